#include "shared/table_listing.h"

#include <ostream>
#include <random>
#include <tuple>

#include <gtest/gtest.h>

#include "support/test_support.h"

// EXPECT_EQ on vectors of notes needs this; all three fields must match.
bool operator==(const ListingNote& a, const ListingNote& b)
{
    return std::tie(a.line, a.is_error, a.text) == std::tie(b.line, b.is_error, b.text);
}

// Googletest prints a failing note through this, in the form a program would report it.
void PrintTo(const ListingNote& note, std::ostream* out)
{
    *out << note.line << (note.is_error ? ": " : ": warning: ") << note.text;
}

namespace {

using Notes = std::vector<ListingNote>;

// Shorthands for the notes a case expects: an error or a warning on a line.
ListingNote error(std::size_t line, std::string text) { return {line, true, std::move(text)}; }
ListingNote warning(std::size_t line, std::string text) { return {line, false, std::move(text)}; }

const std::string EMPTY = "gives no code a character (a line XX=C): the table would be empty";

// A table file whose entries at the given codes hold the given bytes.
std::string table_file(std::initializer_list<std::pair<int, std::string>> entries)
{
    return table_file_bytes(table_with(entries));
}

// The entry of code 0x2A in a built table, as its two bytes.
std::string entry_2a(const BuiltTable& table) { return table.bytes.substr(2 * 0x2A, 2); }

// One listing exercising each kind of line: a BOM and CRLF endings are dropped, a lower-case code
// is accepted, comment and blank lines (even indented, or with a tab) are skipped, and a last line
// with no line feed is still read. DF= sets nothing, so it leaves zeros and raises no note. A
// one-byte character is stored followed by a zero, and ～ becomes 81 60.
TEST(BuildTable, ListingWithBomCrlfAndCommentsGivesTheCp932Bytes)
{
    const std::string listing = "\xEF\xBB\xBF# A sample table\r\n"
                                "\r\n"
                                "2a=か\r\n"
                                "2B=き\r\n"
                                "  # indented comment\r\n"
                                " \t\r\n"
                                "AD=A\r\n"
                                "B1=ｱ\r\n"
                                "98=勇\r\n"
                                "A6=～\r\n"
                                "5C=\\\r\n"
                                "C0=\\x81\\x40\r\n"
                                "DF=";
    const BuiltTable table = build_table(listing);
    EXPECT_EQ(table.notes, Notes{});
    // The bytes a CP932 encoder gives for each character.
    EXPECT_EQ(table.bytes, table_file({{0x2A, "\x82\xA9"}, {0x2B, "\x82\xAB"}, {0xAD, "A"}, {0xB1, "\xB1"},
                                       {0x98, "\x97\x45"}, {0xA6, "\x81\x60"}, {0x5C, "\\"}, {0xC0, "\x81\x40"}}));
}

// A listing that would make an empty table is a mistake: an empty file, or
// one that is no listing.
TEST(BuildTable, ListingWithNoCharacterIsRefused)
{
    // A listing with only empty entries counts as none; refused, the table stays all zeros.
    for (const std::string listing : {"", "\xEF\xBB\xBF", "\n\n", "# nothing\r\n", "2A=\n2B=\\x00\\x00\n"}) {
        const BuiltTable table = build_table(listing);
        EXPECT_EQ(table.bytes, std::string(512, '\0'));
        EXPECT_EQ(table.notes, Notes{error(0, EMPTY)}) << listing;
    }
}

// One listing line for code 2A and the bytes it must store.
struct EntryCase {
    const char* what;
    std::string line;
    std::string entry; // the two bytes stored for code 2A
};

class BuildEntry : public testing::TestWithParam<EntryCase> {};

TEST_P(BuildEntry, StoresTheBytes)
{
    // The line feed is added so that each line is read as a whole line.
    const BuiltTable table = build_table(GetParam().line + "\n");
    // An empty entry alone gives no character: the listing is refused.
    EXPECT_EQ(table.notes, GetParam().entry == bytes({0, 0}) ? Notes{error(0, EMPTY)} : Notes{});
    EXPECT_EQ(entry_2a(table), GetParam().entry);
    // Every other entry stays zero: the 84 bytes before offset 2 × 2A and the 426 bytes from 2 ×
    // 2B on.
    EXPECT_EQ(table.bytes.substr(0, 2 * 0x2A) + table.bytes.substr(2 * 0x2B), std::string(510, '\0'));
}

// After the first '=' everything is the entry, so "=", "#" and "\" are characters; ≒, which CP932
// holds twice, takes its first code 81 E0; a raw form may store a zero first; one character is
// padded with a zero, while two one-byte characters fill both bytes.
INSTANTIATE_TEST_SUITE_P(
    Cases, BuildEntry,
    testing::Values(EntryCase{"two_byte_character", "2A=か", "\x82\xA9"},
                    EntryCase{"one_byte_character_then_zero", "2A=A", bytes({0x41, 0x00})},
                    EntryCase{"halfwidth_katakana_then_zero", "2A=ｱ", bytes({0xB1, 0x00})},
                    EntryCase{"lower_case_code", "2a=か", "\x82\xA9"},
                    EntryCase{"space", "2A= ", bytes({0x20, 0x00})},
                    EntryCase{"equals_sign", "2A==", bytes({0x3D, 0x00})},
                    EntryCase{"hash", "2A=#", bytes({0x23, 0x00})},
                    EntryCase{"backslash", "2A=\\", bytes({0x5C, 0x00})},
                    EntryCase{"nec_duplicate_character_takes_its_first_code", "2A=≒", "\x81\xE0"},
                    EntryCase{"empty", "2A=", bytes({0x00, 0x00})},
                    EntryCase{"raw_two_bytes", "2A=\\x82\\xA9", "\x82\xA9"},
                    EntryCase{"raw_lower_case_hex", "2A=\\x82\\xa9", "\x82\xA9"},
                    EntryCase{"raw_one_byte", "2A=\\x82", bytes({0x82, 0x00})},
                    EntryCase{"raw_zero_then_byte", "2A=\\x00\\x41", bytes({0x00, 0x41})},
                    EntryCase{"raw_zeros", "2A=\\x00\\x00", bytes({0x00, 0x00})},
                    EntryCase{"crlf", "2A=か\r", "\x82\xA9"},
                    EntryCase{"two_letters", "2A=th", "th"},
                    EntryCase{"two_letters_with_a_space", "2A=e ", "e "},
                    EntryCase{"two_half_width_katakana", "2A=ｶﾞ", "\xB6\xDE"},
                    EntryCase{"two_letters_with_a_brace", "2A={a", "{a"}),
    [](const auto& info) { return std::string(info.param.what); });

struct NotesCase {
    const char* what;
    std::string listing;
    Notes notes;
};

class BuildNotes : public testing::TestWithParam<NotesCase> {};

// The notes must come out exactly, in order and with nothing more.
TEST_P(BuildNotes, ReportsEachLine) { EXPECT_EQ(build_table(GetParam().listing).notes, GetParam().notes); }

const std::string NOT_UTF8 = "not valid UTF-8; a Shift-JIS listing can be converted first with iconv -f CP932 -t UTF-8";

INSTANTIATE_TEST_SUITE_P(
    Errors, BuildNotes,
    testing::Values(
        NotesCase{"bad_hex_code", "G1=か\n", {error(1, "bad hex code 'G1': a code is two hex digits, 00 to FF")}},
        NotesCase{"one_digit_code", "A=か\n", {error(1, "bad hex code 'A': a code is two hex digits, 00 to FF")}},
        NotesCase{"empty_code", "=か\n", {error(1, "bad hex code '': a code is two hex digits, 00 to FF")}},
        NotesCase{"spaces_around_equals", "2A = か\n",
                  {error(1, "bad hex code '2A ': a code is two hex digits, 00 to FF")}},
        NotesCase{"code_of_two_bytes", "812A=か\n",
                  {error(1, "code 812A is too long: this game's codes are one byte, 00 to FF")}},
        NotesCase{"code_given_twice", "2A=か\n2B=き\n2a=く\n",
                  {error(3, "code 2A given twice (first on line 1)")}},
        NotesCase{"empty_entry_given_twice", "2A=\n2A=\n", {error(2, "code 2A given twice (first on line 1)")}},
        NotesCase{"character_outside_cp932", "2A=€\n", {error(1, "'€' (U+20AC) has no CP932 form")}},
        NotesCase{"lookalike_of_a_cp932_character", "2A=〜\n2B=¥\n",
                  {error(1, "'〜' (U+301C) has no CP932 form"), error(2, "'¥' (U+00A5) has no CP932 form")}},
        NotesCase{"astral_character", "2A=😀\n", {error(1, "'😀' (U+1F600) has no CP932 form")}},
        NotesCase{"more_than_one_character", "2A=かき\n",
                  {error(1, "more than one character: 'かき' (write one character, two one-byte characters for a two-letter entry, or the bytes as \\xHH\\xHH)")}},
        NotesCase{"three_letters", "2A=the\n",
                  {error(1, "more than one character: 'the' (write one character, two one-byte characters for a two-letter entry, or the bytes as \\xHH\\xHH)")}},
        NotesCase{"trailing_space", "2A=か \n",
                  {error(1, "more than one character: 'か ' (write one character, two one-byte characters for a two-letter entry, or the bytes as \\xHH\\xHH)")}},
        NotesCase{"missing_equals", "2A か\n", {error(1, "missing '=': an entry is written XX=C")}},
        NotesCase{"not_utf8", "2A=\x82\xA9\n", {error(1, NOT_UTF8)}},
        NotesCase{"utf8_surrogate", "2A=\xED\xA0\x80\n", {error(1, NOT_UTF8)}},
        NotesCase{"utf8_overlong", "2A=\xC0\xAF\n", {error(1, NOT_UTF8)}},
        NotesCase{"not_utf8_in_a_comment", "# \x82\xA9\n", {error(1, NOT_UTF8)}},
        NotesCase{"raw_one_digit", "2A=\\x8\n",
                  {error(1, "malformed raw form '\\x8': write one or two bytes as \\xHH or \\xHH\\xHH")}},
        NotesCase{"raw_three_bytes", "2A=\\x82\\xA9\\x00\n",
                  {error(1, "malformed raw form '\\x82\\xA9\\x00': write one or two bytes as \\xHH or \\xHH\\xHH")}},
        NotesCase{"raw_not_hex", "2A=\\xG0\n",
                  {error(1, "malformed raw form '\\xG0': write one or two bytes as \\xHH or \\xHH\\xHH")}},
        NotesCase{"raw_upper_case_x", "2A=\\x82\\XA9\n",
                  {error(1, "malformed raw form '\\x82\\XA9': write one or two bytes as \\xHH or \\xHH\\xHH")}},
        NotesCase{"lines_not_utf8_share_one_note_at_the_first", "2A=か\n2B=\x82\xAB\n# \x82\xA0\n2C=\x82\xAD\n",
                  {error(2, "not valid UTF-8 (nor are 2 more lines, the last on line 4); a Shift-JIS listing can "
                            "be converted first with iconv -f CP932 -t UTF-8")}},
        NotesCase{"two_lines_not_utf8", "2B=\x82\xAB\n\n2C=\x82\xAD\n",
                  {error(1, "not valid UTF-8 (nor is 1 more line, the last on line 3); a Shift-JIS listing can "
                            "be converted first with iconv -f CP932 -t UTF-8")}},
        NotesCase{"table_file", table_file({{0x2A, "\x82\xA9"}}),
                  {error(0, "looks like a char table, not a listing (512 bytes, not text); tolmsg-table list "
                            "prints its listing")}},
        NotesCase{"binary_file", "2A=か\n" + bytes({0x80, 0x37, 0x12, 0x40, 0x00}),
                  {error(0, "binary data, not a listing (a zero byte at offset 11)")}},
        NotesCase{"utf16_listing", bytes({0xFF, 0xFE, '2', 0, 'A', 0, '=', 0}),
                  {error(0, "UTF-16 text, not UTF-8: save the listing as UTF-8")}},
        NotesCase{"only_skipped_lines", "*0A\nFF=[end]\n",
                  {warning(1, "skipped: line-break codes are fixed by the game (00, 0A and 0B)"),
                   warning(2, "skipped label '[end]': code FF is a control code, which the tool never looks up"),
                   error(0, EMPTY)}},
        NotesCase{"every_bad_line_in_order",
                  "# mixed\r\n2A=か\r\nZZ=x\r\n2B=きく\r\n2A=け\r\n\x82\xA9\r\n2C\r\n2D=\\x1\r\n2E=€",
                  {error(3, "bad hex code 'ZZ': a code is two hex digits, 00 to FF"),
                   error(4, "more than one character: 'きく' (write one character, two one-byte characters for a two-letter entry, or the bytes as \\xHH\\xHH)"),
                   error(5, "code 2A given twice (first on line 2)"), error(6, NOT_UTF8),
                   error(7, "missing '=': an entry is written XX=C"),
                   error(8, "malformed raw form '\\x1': write one or two bytes as \\xHH or \\xHH\\xHH"),
                   error(9, "'€' (U+20AC) has no CP932 form")}}),
    [](const auto& info) { return std::string(info.param.what); });

INSTANTIATE_TEST_SUITE_P(
    Warnings, BuildNotes,
    testing::Values(
        NotesCase{"line_break_code_line", "*0A\n2A=か\n",
                  {warning(1, "skipped: line-break codes are fixed by the game (00, 0A and 0B)")}},
        NotesCase{"end_code_lines", "/FF\n\\FF=<end>\n2A=か\n",
                  {warning(1, "skipped: the game ends each message by its length, not by an end code"),
                   warning(2, "skipped: the game ends each message by its length, not by an end code")}},
        NotesCase{"label_on_a_control_code", "FF=[end]\n2A=か\n",
                  {warning(1, "skipped label '[end]': code FF is a control code, which the tool never looks up")}},
        NotesCase{"label_on_a_placeholder", "11=<name>\n2A=か\n",
                  {warning(1, "skipped label '<name>': code 11 is a placeholder, which the tool never looks up")}},
        NotesCase{"entry_on_a_line_break", "0A=か\n",
                  {warning(1, "code 0A is a line break, which the tool never looks up; stored anyway")}},
        NotesCase{"raw_entry_on_a_control_code", "0C=\\x81\\x40\n",
                  {warning(1, "code 0C is a control code, which the tool never looks up; stored anyway")}},
        NotesCase{"empty_entries_on_unused_codes_are_quiet", "00=\n0A=\nFF=\n2A=か\n", {}},
        NotesCase{"text_codes_next_to_unused_ones_are_quiet", "0E=。\n10=！\n1A=ー\nFE=A\n", {}}),
    [](const auto& info) { return std::string(info.param.what); });

TEST(BuildTable, WarnedEntriesAreStoredAndSkippedOnesAreNot)
{
    // Only the warned entry on 0A is stored: the label on FF and the *0B line leave their entries
    // at zero.
    const BuiltTable table = build_table("0A=か\nFF=[end]\n*0B\n");
    EXPECT_EQ(table.bytes, table_file({{0x0A, "\x82\xA9"}}));
}

// The bytes stored for code 2A and the listing that list_table writes for them.
struct ListCase {
    const char* what;
    std::string entry; // the bytes of code 2A
    std::string line;  // what the listing says of it
};

class ListEntry : public testing::TestWithParam<ListCase> {};

TEST_P(ListEntry, WritesThePlainOrTheRawForm)
{
    std::string file(512, '\0');
    // The two bytes at offset 84 are the entry of code 2A.
    file.replace(2 * 0x2A, 2, GetParam().entry);
    EXPECT_EQ(list_table(file), GetParam().line);
}

// The plain form is written only when the bytes are one CP932 character that builds back to them
// (FA 5C as 纊), or two printable one-byte characters. Anything else, spaces, control bytes, lone
// or stray bytes, unassigned codes and duplicates whose character would build to its first code
// (87 90 for ≒), is written raw, and empty entries are left out.
INSTANTIATE_TEST_SUITE_P(
    Cases, ListEntry,
    testing::Values(ListCase{"two_byte_character", "\x82\xA9", "2A=か\n"},
                    ListCase{"one_byte_character", bytes({0x41, 0x00}), "2A=A\n"},
                    ListCase{"halfwidth_katakana", bytes({0xB1, 0x00}), "2A=ｱ\n"},
                    ListCase{"backslash", bytes({0x5C, 0x00}), "2A=\\\n"},
                    ListCase{"ibm_kanji", "\xFA\x5C", "2A=纊\n"},
                    ListCase{"empty_entry_is_left_out", bytes({0x00, 0x00}), ""},
                    ListCase{"zero_then_a_byte", bytes({0x00, 0x41}), "2A=\\x00\\x41\n"},
                    ListCase{"lone_lead_byte", bytes({0x82, 0x00}), "2A=\\x82\n"},
                    ListCase{"lead_byte_then_a_bad_trail", "\x82\x0A", "2A=\\x82\\x0A\n"},
                    ListCase{"unassigned_code", "\x85\x40", "2A=\\x85\\x40\n"},
                    ListCase{"two_one_byte_characters", "AB", "2A=AB\n"},
                    ListCase{"two_half_width_katakana", "\xB6\xDE", "2A=ｶﾞ\n"},
                    ListCase{"two_letters_with_a_space", "e ", "2A=\\x65\\x20\n"},
                    ListCase{"letter_and_a_control_character", "A\t", "2A=\\x41\\x09\n"},
                    ListCase{"one_byte_character_then_lead_byte", "A\x82", "2A=\\x41\\x82\n"},
                    ListCase{"nec_duplicate", "\x87\x90", "2A=\\x87\\x90\n"},
                    ListCase{"nec_selected_ibm_duplicate", "\xED\x40", "2A=\\xED\\x40\n"},
                    ListCase{"nec_selected_ibm_not_sign", "\xEE\xF9", "2A=\\xEE\\xF9\n"},
                    ListCase{"space", bytes({0x20, 0x00}), "2A=\\x20\n"},
                    ListCase{"ideographic_space", "\x81\x40", "2A=\\x81\\x40\n"},
                    ListCase{"line_feed", bytes({0x0A, 0x00}), "2A=\\x0A\n"},
                    ListCase{"tab", bytes({0x09, 0x00}), "2A=\\x09\n"},
                    ListCase{"delete", bytes({0x7F, 0x00}), "2A=\\x7F\n"},
                    ListCase{"byte_80", bytes({0x80, 0x00}), "2A=\\x80\n"},
                    ListCase{"byte_A0", bytes({0xA0, 0x00}), "2A=\\xA0\n"},
                    ListCase{"byte_FD", bytes({0xFD, 0x00}), "2A=\\xFD\n"},
                    ListCase{"angstrom_sign", "\x81\xF0", "2A=\\x81\\xF0\n"},
                    ListCase{"private_use", "\xF0\x40", "2A=\\xF0\\x40\n"}),
    [](const auto& info) { return std::string(info.param.what); });

TEST(ListTable, ListsCodesInOrderInUpperCaseHex)
{
    // Code FF holds FF 00, which is no character, so it is written raw.
    EXPECT_EQ(list_table(table_file({{0xFF, "\xFF"}, {0x00, "\x82\xA0"}, {0xAB, "\x8C\x95"}, {0x0A, "Z"}})),
              "00=あ\n0A=Z\nAB=剣\nFF=\\xFF\n");
}

TEST(ListTable, ShortFileListsItsMissingBytesAsZero)
{
    // The three bytes give code 00 the bytes 82 A0; code 01 gets 41 plus a missing byte read as
    // zero, so it lists as A.
    EXPECT_EQ(list_table("\x82\xA0" "A"), "00=あ\n01=A\n");
    EXPECT_EQ(list_table(""), "");
}

TEST(ListTable, BytesPast512AreIgnored)
{
    // The listing is the same as for the 512 bytes alone: the two bytes past the end are not
    // listed as a code 100.
    EXPECT_EQ(list_table(table_file({{0xFF, "A"}}) + "\x82\xA0"), "FF=A\n");
}

// build(list(T)) gives T back, without an error.
void expect_round_trip(const std::string& file)
{
    // Only a whole table can come back unchanged, since a built table is always 512 bytes.
    ASSERT_EQ(file.size(), 512u);
    const std::string listing = list_table(file);
    const BuiltTable table = build_table(listing);
    // Warnings are allowed, since entries on unused codes are stored with one, but an error would
    // mean the listing does not rebuild.
    for (const ListingNote& note : table.notes) ASSERT_FALSE(note.is_error) << note.line << ": " << note.text;
    ASSERT_EQ(table.bytes, file) << listing;
}

// Every possible entry, 256 to a table: each lead byte with each second byte,
// and each second byte after a zero.
TEST(RoundTrip, EveryTwoByteEntry)
{
    // Each table gives code c the bytes (first, c): one lead byte with every second byte.
    for (int first = 0; first < 256; ++first) {
        std::string file;
        for (int second = 0; second < 256; ++second) file += bytes({first, second});
        expect_round_trip(file);
    }
    // Each table gives code c the bytes (c, second): every first byte, including zero, before one
    // second byte.
    for (int second = 0; second < 256; ++second) {
        std::string file;
        for (int first = 0; first < 256; ++first) file += bytes({first, second});
        expect_round_trip(file);
    }
}

TEST(RoundTrip, RandomTables)
{
    // A fixed seed, so that every run tests the same tables.
    std::mt19937 random(20261212);
    for (int round = 0; round < 200; ++round) {
        std::string file;
        for (int k = 0; k < 512; ++k) file += static_cast<char>(random() & 0xFF);
        expect_round_trip(file);
    }
}

TEST(RoundTrip, OneByteCharactersAndEmptyEntries)
{
    std::string file(512, '\0');
    // Every third code is empty, 00 00; each other code holds its own value as a one-byte entry,
    // control bytes included.
    for (int code = 0; code < 256; ++code) file[2 * code] = static_cast<char>(code % 3 == 0 ? 0 : code);
    expect_round_trip(file);
}

} // namespace
