/*
 * Checks the two conversions between UTF-8 and CP932 against fixed byte strings. Exact pairs must
 * convert identically in both directions, and duplicate codes read as a character that writes back
 * to a different code. Input with no counterpart in the other encoding must give an empty optional
 * rather than any substitute. Each parameterised suite names its cases from their what field, so a
 * failure shows the case by name.
 */
#include "platform/cp932.h"

#include <gtest/gtest.h>

namespace {

// Pairs that convert exactly, both ways, on every platform: CP932 is
// Microsoft's Shift-JIS, so 5C is the backslash and 7E the tilde, and its
// wave dash and minus are the full-width forms.
struct ExactPair {
    // Becomes the case's test name through the generator lambda, so it may hold only letters,
    // digits and underscores.
    const char* what;
    std::string utf8;
    std::string cp932;
};

class Cp932ExactPair : public testing::TestWithParam<ExactPair> {};

TEST_P(Cp932ExactPair, ConvertsBothWays)
{
    // The two directions are checked separately, so a case that converts only one way fails on one
    // line, which shows the direction.
    EXPECT_EQ(cp932_from_utf8(GetParam().utf8), GetParam().cp932);
    EXPECT_EQ(utf8_from_cp932(GetParam().cp932), GetParam().utf8);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Cp932ExactPair,
    testing::Values(ExactPair{"empty", "", ""},
                    ExactPair{"ascii", "A", "A"},
                    ExactPair{"backslash", "\\", "\x5C"},
                    ExactPair{"tilde", "~", "\x7E"},
                    ExactPair{"hiragana", "か", "\x82\xA9"},
                    ExactPair{"halfwidth_katakana", "ｱ", "\xB1"},
                    ExactPair{"kanji", "竜", "\x97\xB3"},
                    ExactPair{"fullwidth_tilde", "～", "\x81\x60"},
                    ExactPair{"fullwidth_minus", "－", "\x81\x7C"},
                    ExactPair{"nec_circled_digit", "①", "\x87\x40"},
                    ExactPair{"ibm_kanji", "纊", "\xFA\x5C"},
                    ExactPair{"several_characters", "かA", "\x82\xA9\x41"}),
    [](const auto& info) { return std::string(info.param.what); });

// NEC's and IBM's duplicate codes read as a character that is written back
// as its other code.
TEST(Cp932, DuplicateCodesReadAsTheCharacterOfTheirTwin)
{
    // Not an exact pair: this code reads as the character in the next line, which writes back as a
    // different two-byte code.
    EXPECT_EQ(utf8_from_cp932("\x87\x90"), "≒");
    EXPECT_EQ(cp932_from_utf8("≒"), "\x81\xE0");
    // This code reads as the same character as the ibm_kanji pair, so writing its result back
    // gives FA 5C, not ED 40.
    EXPECT_EQ(utf8_from_cp932("\xED\x40"), "纊");
}

struct Unconvertible {
    const char* what;
    std::string text;
};

class Cp932HasNoUtf8Form : public testing::TestWithParam<Unconvertible> {};

TEST_P(Cp932HasNoUtf8Form, GivesNothing) { EXPECT_EQ(utf8_from_cp932(GetParam().text), std::nullopt); }

INSTANTIATE_TEST_SUITE_P(Cases, Cp932HasNoUtf8Form,
                         testing::Values(Unconvertible{"lone_lead_byte", "\x82"},
                                         Unconvertible{"lead_byte_then_line_feed", "\x82\x0A"},
                                         Unconvertible{"lead_byte_then_zero", std::string("\x82\x00", 2)},
                                         Unconvertible{"lead_byte_at_the_end", "A\x82"},
                                         Unconvertible{"unassigned_code", "\x85\x40"}),
                         [](const auto& info) { return std::string(info.param.what); });

class Utf8HasNoCp932Form : public testing::TestWithParam<Unconvertible> {};

// Nothing at all, never a question mark or a lookalike.
TEST_P(Utf8HasNoCp932Form, GivesNothing) { EXPECT_EQ(cp932_from_utf8(GetParam().text), std::nullopt); }

// One bad character fails the whole string: after_a_good_character gives nothing even though its
// first character converts.
INSTANTIATE_TEST_SUITE_P(Cases, Utf8HasNoCp932Form,
                         testing::Values(Unconvertible{"euro_sign", "€"},
                                         Unconvertible{"latin_a_with_ring", "Å"},
                                         Unconvertible{"hangul", "한"},
                                         Unconvertible{"emoji", "😀"},
                                         Unconvertible{"after_a_good_character", "か€"},
                                         Unconvertible{"invalid_utf8", "\xFF"},
                                         Unconvertible{"cut_utf8", "\xE3\x81"}),
                         [](const auto& info) { return std::string(info.param.what); });

} // namespace
