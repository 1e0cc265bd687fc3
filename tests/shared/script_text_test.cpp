#include "shared/script_text.h"

#include <random>

#include <gtest/gtest.h>

#include "support/test_support.h"

namespace {

// Entries of every sort a table holds: kana, a one-byte letter, empty, a
// lone lead byte, an NEC/IBM duplicate, control characters, spaces, braces.
const CharTable TABLE = table_with({{0x2A, "\x82\xA9"},       // ka
                                    {0x30, "\x82\xCD"},       // ha
                                    {0x31, "A"},
                                    {0x32, "\x82"},           // a lead byte alone
                                    {0x33, "\xED\x40"},       // NEC-selected IBM row: CP932 writes it as FA 5C
                                    {0x34, "\x0A"},           // a line feed
                                    {0x35, " "},
                                    {0x36, "\x81\x40"},       // ideographic space
                                    {0x37, "{"},
                                    {0x38, "}"},
                                    {0x39, "\x82\xFF"},       // no character; raised: FF + 1 wraps to 00
                                    {0x3A, "\xB1"},           // half-width katakana a
                                    {0x3B, "\\"},
                                    {0x3C, "th"},             // two-letter entries
                                    {0x3D, "{a"},
                                    {0x3E, "\xB6\xDE"},       // half-width ka and the half-width voiced mark
                                    {0x3F, "A\t"},            // a letter and a control character: no two letters
                                    {0x80, "\x82\xA0"},       // a
                                    {0x05, "\x82\xA9"}});     // a control code: its entry is never used

struct Case {
    const char* what;
    unsigned code;
    CodeForm form;
    std::string text;
};

class TextOfCode : public testing::TestWithParam<Case> {};

TEST_P(TextOfCode, ShowsEachCodeAsTheScriptDoes)
{
    static const auto texts = code_texts(TABLE);
    EXPECT_EQ(texts[GetParam().code + 256 * GetParam().form].view(), GetParam().text);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, TextOfCode,
    testing::Values(Case{"kana", 0x2A, FORM_PLAIN, "か"}, Case{"voiced_kana", 0x2A, FORM_VOICED, "が"},
                    Case{"semi_voiced_raises_by_two", 0x2A, FORM_SEMI_VOICED, "き"},
                    Case{"semi_voiced_kana", 0x30, FORM_SEMI_VOICED, "ぱ"}, Case{"one_byte_letter", 0x31, FORM_PLAIN, "A"},
                    Case{"letter_with_a_mark_is_two_bytes_that_are_no_character", 0x31, FORM_VOICED, "{31}{80}"},
                    Case{"empty_entry", 0x40, FORM_PLAIN, "{40}"}, Case{"empty_entry_semi_voiced", 0x40, FORM_SEMI_VOICED, "{40}{81}"},
                    Case{"lone_lead_byte", 0x32, FORM_PLAIN, "{32}"},
                    Case{"duplicate_that_cp932_writes_otherwise", 0x33, FORM_PLAIN, "{33}"},
                    Case{"control_character", 0x34, FORM_PLAIN, "{34}"}, Case{"space", 0x35, FORM_PLAIN, " "},
                    Case{"space_with_a_mark", 0x35, FORM_VOICED, "{35}{80}"},
                    Case{"ideographic_space", 0x36, FORM_PLAIN, "{36}"}, Case{"opening_brace", 0x37, FORM_PLAIN, "{{"},
                    Case{"closing_brace", 0x38, FORM_PLAIN, "}}"}, Case{"no_character", 0x39, FORM_PLAIN, "{39}"},
                    Case{"raised_past_ff", 0x39, FORM_VOICED, "{39}{80}"}, Case{"half_width_katakana", 0x3A, FORM_PLAIN, "ｱ"},
                    Case{"backslash", 0x3B, FORM_PLAIN, "\\"}, Case{"mark_as_a_code_of_its_own", 0x80, FORM_PLAIN, "あ"},
                    Case{"line_break", 0x0A, FORM_PLAIN, "\n"}, Case{"line_break_00", 0x00, FORM_PLAIN, "{00}\n"},
                    Case{"line_break_0b", 0x0B, FORM_PLAIN, "{0B}\n"}, Case{"control_code", 0x05, FORM_PLAIN, "{05}"},
                    Case{"control_code_ff", 0xFF, FORM_PLAIN, "{FF}"}, Case{"control_code_0d", 0x0D, FORM_PLAIN, "{0D}"},
                    Case{"two_letters", 0x3C, FORM_PLAIN, "th"}, Case{"two_letters_with_a_mark", 0x3C, FORM_VOICED, "{3C}{80}"},
                    Case{"two_letters_with_a_brace", 0x3D, FORM_PLAIN, "{{a"},
                    Case{"two_half_width_katakana", 0x3E, FORM_PLAIN, "ｶﾞ"},
                    Case{"letter_and_control_character", 0x3F, FORM_PLAIN, "{3F}"},
                    Case{"placeholder", 0x11, FORM_PLAIN, "{11}"}, Case{"placeholder_19", 0x19, FORM_PLAIN, "{19}"}),
    [](const auto& info) { return std::string(info.param.what); });

// The text each format copies, piece by piece and eight bytes at a time, is
// what reading the codes one at a time gives, for any codes: random bodies
// built mostly of the bytes where the rules meet (marks after every kind of
// code, runs of marks, a mark as the last code).
TEST(MessageText, PiecesGiveWhatReadingOneCodeAtATimeGives)
{
    const ::CodeTexts texts = code_texts(TABLE);
    const CodePieces pieces = code_pieces(texts, [](const std::string& text) { return text; });
    std::mt19937 random(7);
    const unsigned char interesting[] = {0x2A, 0x30, 0x31, 0x80, 0x81, 0x80, 0x81, 0x05, 0x12, 0x0A,
                                         0x00, 0x0B, 0x37, 0x33, 0xFF, 0x40};
    for (int round = 0; round < 2000; ++round) {
        std::string codes;
        const int size = 1 + static_cast<int>(random() % 80);
        for (int k = 0; k < size; ++k) {
            codes += static_cast<char>(random() % 3 == 0 ? random() % 256 : interesting[random() % sizeof interesting]);
        }
        Message message{};
        message.codes = {reinterpret_cast<const unsigned char*>(codes.data()), codes.size()};
        TextBuffer rendered;
        append_message_text(rendered, message, pieces);
        ASSERT_EQ(rendered.view(), message_text(message, texts)) << "round " << round;
    }
}

} // namespace
