// A new text checked against its message's original codes: the game's codes
// dropped, added or reordered, and lines and boxes wider or longer than the
// game's window, a table of cases for each rule.

#include <gtest/gtest.h>

#include "insert/code_check.h"
#include "insert/line_width_check.h"
#include "insert/text_checks.h"
#include "support/test_support.h"

namespace {

// Ends every phrase with a newline, so no phrases give an empty string and each expected string
// below holds one line per phrase: {"a", "b"} gives "a\nb\n".
std::string joined(const std::vector<std::string>& phrases)
{
    std::string text;
    for (const std::string& phrase : phrases) text += phrase + "\n";
    return text;
}

// One row of the table: the original's bytes, the new text's bytes, and the differences expected,
// joined a line each.
struct CodeCase {
    const char* what;
    std::string original, codes; // 31 is a text code, 2A 80 a voiced kana
    std::string differences;
};

TEST(CodeCheck, NamesTheCodesDroppedAddedAndReordered)
{
    // The first row shows that line breaks are not compared: one 0A in the original, two in the
    // new text, and no difference. In a reordering the new text's order is named first, then the
    // original's.
    const CodeCase cases[] = {
        {"the same codes, other text and line breaks", bytes({0x05, 0x31, 0x0A, 0x11, 0x31}),
         bytes({0x05, 0x31, 0x31, 0x31, 0x11, 0x0A, 0x0A}), ""},
        {"a placeholder dropped", bytes({0x05, 0x11, 0x31, 0x0B, 0x31}), bytes({0x05, 0x31, 0x0B, 0x31}),
         "{11} dropped\n"},
        {"one of two alike dropped", bytes({0x05, 0x11, 0x05}), bytes({0x05, 0x11}), "{05} dropped\n"},
        {"a page break, {00} and {FF} added", bytes({0x31}), bytes({0x0B, 0x31, 0x00, 0xFF}), "{0B}{00}{FF} added\n"},
        {"every kind of code kept is one", bytes({0x01, 0x09, 0x0C, 0x0D, 0x19}), bytes({0x31}),
         "{01}{09}{0C}{0D}{19} dropped\n"},
        {"two swapped", bytes({0x05, 0x31, 0x12}), bytes({0x12, 0x31, 0x05}),
         "{12}{05} in another order than the original's {05}{12}\n"},
        {"dropped, added and reordered at once", bytes({0x05, 0x11, 0x12, 0x0B, 0x13}),
         bytes({0x12, 0x11, 0x0B, 0x14}),
         "{05}{13} dropped\n{14} added\n{12}{11}{0B} in another order than the original's {11}{12}{0B}\n"},
        // A mark taken by a text code is no code; 80 and 81 alone are text codes.
        {"marks are not codes", bytes({0x2A, 0x80, 0x05}), bytes({0x05, 0x80, 0x81, 0x2A, 0x81}), ""},
        {"a code where the original has only text", bytes({0x31, 0x80}), bytes({0x31, 0x80, 0x0C}), "{0C} added\n"},
    };
    // Each row's name goes with a failing check, so the message tells which row failed.
    for (const CodeCase& c : cases) {
        // Both sides go through code_bytes before they are compared, and joining the result also
        // checks the order of the differences.
        EXPECT_EQ(joined(code_differences(code_bytes(c.original), code_bytes(c.codes))), c.differences) << c.what;
    }
}

// A limit of 0 sets no limit, as the "no limits" row shows.
struct WidthCase {
    const char* what;
    std::string codes;
    std::size_t max_width, max_lines;
    std::string warnings;
};

TEST(LineWidthCheck, NamesTheLinesAndBoxesOverTheLimits)
{
    const std::string four = bytes({0x31, 0x31, 0x31, 0x31});
    const WidthCase cases[] = {
        {"no limits", four + four, 0, 0, ""},
        {"exactly the width", four, 4, 0, ""},
        {"one glyph too many", four + bytes({0x31}), 4, 0, "line 1 is 5 glyphs wide, more than 4\n"},
        {"a voiced kana is one glyph, codes are none", bytes({0x05, 0x2A, 0x80, 0x2A, 0x81, 0x11, 0x31, 0x31}), 4, 0,
         ""},
        {"80 on its own is a glyph", bytes({0x05, 0x80, 0x31, 0x31, 0x31, 0x31}), 4, 0,
         "line 1 is 5 glyphs wide, more than 4\n"},
        {"lines counted through the boxes", four + bytes({0x0A, 0x31, 0x0B}) + four + bytes({0x31, 0x00}) + four, 4,
         0, "line 3 is 5 glyphs wide, more than 4\n"},
        {"lines of a box", four + bytes({0x0A, 0x31, 0x0A, 0x31}), 0, 2, "box 1 has 3 lines, more than 2\n"},
        {"an empty last line is none", bytes({0x31, 0x0A, 0x31, 0x0A, 0x0B, 0x31, 0x0A}), 0, 2, ""},
        {"a line of codes only is a line", bytes({0x31, 0x0A, 0x31, 0x0A, 0x05}), 0, 2, "box 1 has 3 lines, more than 2\n"},
        {"each box on its own", bytes({0x31, 0x0B, 0x31, 0x0A, 0x31, 0x00, 0x31, 0x0B, 0x31}), 4, 2,
         "box 2 has 3 lines, more than 2\n"},
        {"both", four + four + bytes({0x0A, 0x31, 0x0A, 0x31}), 4, 1,
         "line 1 is 8 glyphs wide, more than 4\nbox 1 has 3 lines, more than 1\n"},
        {"a one-glyph line", bytes({0x31, 0x31}), 1, 0, "line 1 is 2 glyphs wide, more than 1\n"},
    };
    // As in the codes test, the row's name goes with a failing check.
    for (const WidthCase& c : cases) {
        EXPECT_EQ(joined(line_width_warnings(code_bytes(c.codes), c.max_width, c.max_lines)), c.warnings) << c.what;
    }
}

// text_warnings gives both kinds in one list, the codes' differences first and then the widths,
// and about_codes tells them apart.
TEST(TextChecks, TellsTheCodesWarningsFromTheOthers)
{
    const std::string original = bytes({0x05, 0x31});
    // Only the original goes through code_bytes here; the width of 2 is the one the second message
    // names.
    const std::vector<TextWarning> warnings = text_warnings(code_bytes(original), bytes({0x31, 0x31, 0x31}), {2, 0, false});
    // ASSERT rather than EXPECT, so the indexing below never runs past the end.
    ASSERT_EQ(warnings.size(), 2u);
    EXPECT_EQ(warnings[0].message, "{05} dropped");
    EXPECT_TRUE(warnings[0].about_codes);
    EXPECT_EQ(warnings[1].message, "line 1 is 3 glyphs wide, more than 2");
    EXPECT_FALSE(warnings[1].about_codes);
}

} // namespace
