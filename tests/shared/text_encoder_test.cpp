// The encoder: a text as tolmsg-script shows it back into the codes that
// show it so, every code kind and every way a kana is written, and the
// characters it cannot write, with their places.

#include <map>
#include <tuple>

#include <gtest/gtest.h>

#include "shared/text_encoder.h"
#include "support/test_support.h"

namespace {

// か on 2A and again on 40, が on 2B only after 40 (so が is 2B, the
// lowest plain code), は on 30 (ぱ only as 30 81), ば on 80 (so ば after a
// text code must be 30 80), ひ on 81 alone (nothing else writes it), A,
// braces, a space and ー.
const CharTable TABLE = table_with({{0x2A, "\x82\xA9"}, {0x40, "\x82\xA9"}, {0x2B, "\x82\xAA"}, {0x30, "\x82\xCD"},
                                    {0x80, "\x82\xCE"}, {0x81, "\x82\xD0"}, {0x31, "A"}, {0x37, "{"},
                                    {0x38, "}"}, {0xAC, " "}, {0x1A, "\x81\x5B"}});

TEST(TextEncoder, WritesEachCharacterAndTagAsTheScriptReadsIt)
{
    const TextEncoder encoder(TABLE);
    const std::pair<std::string, std::string> cases[] = {
        {"か", bytes({0x2A})},                         // the lowest of two codes
        {"が", bytes({0x2B})},                         // a plain code before a code and mark
        {"ぱ", bytes({0x30, 0x81})},                   // only as は and the mark
        {"ば", bytes({0x80})},                         // on a code of its own...
        {"Aば", bytes({0x31, 0x30, 0x80})},            // ...which after a text code would be a mark
        {"ぱば", bytes({0x30, 0x81, 0x80})},           // after a code that took its mark, it is not
        {"{05}ば", bytes({0x05, 0x80})},               // nor after a control code
        {"A\nA{00}\nA{0B}\nA", bytes({0x31, 0x0A, 0x31, 0x00, 0x31, 0x0B, 0x31})},
        {"{00}A", bytes({0x00, 0x31})},                // {00} without its line break is still 00
        {"{{}}{11}{FF}", bytes({0x37, 0x38, 0x11, 0xFF})},
        {"{AC}{2A}{80}", bytes({0xAC, 0x2A, 0x80})},   // tags are bytes, whatever the table holds
        {"ーA", bytes({0x1A, 0x31})},
        {"A A", bytes({0x31, 0xAC, 0x31})},            // a space is text like any other
    };
    for (const auto& [text, codes] : cases) {
        const EncodedText encoded = encoder.encode(text);
        EXPECT_TRUE(encoded.errors.empty()) << text << ": " << encoded.errors[0].message;
        EXPECT_EQ(encoded.codes, codes) << text;
    }
}

TEST(TextEncoder, NamesWhatTheTableCannotWriteByLineAndColumn)
{
    const TextEncoder encoder(TABLE);
    struct Case {
        std::string text;
        std::size_t line, column;
        std::string message;
    };
    const Case cases[] = {
        {"かか\nAぷ", 2, 2, "U+3077 'ぷ': the table has no code for it"},
        {"Aひ", 1, 2, "U+3072 'ひ': the table has it only on a code that, right after a text code, is read as"},
        {"A\tA", 1, 2, "U+0009: the table has no code for it"},
        {"A{2a}", 1, 2, "a '{' that starts no tag"},
        {"A}", 1, 2, "a '}' that ends no tag"},
        {"{", 1, 1, "a '{' that starts no tag"},
    };
    for (const Case& wrong : cases) {
        const EncodedText encoded = encoder.encode(wrong.text);
        ASSERT_FALSE(encoded.errors.empty()) << wrong.text;
        EXPECT_EQ(encoded.errors[0].line, wrong.line) << wrong.text;
        EXPECT_EQ(encoded.errors[0].column, wrong.column) << wrong.text;
        EXPECT_EQ(encoded.errors[0].message.substr(0, wrong.message.size()), wrong.message) << wrong.text;
    }
    EXPECT_TRUE(encoder.encode("ひ").errors.empty()); // first in the message, 81 is a code of its own
}

// Whatever the encoder writes reads back, by the script's rule, as the text
// it was given.
TEST(TextEncoder, WhatItWritesReadsBackAsTheText)
{
    const TextEncoder encoder(TABLE);
    for (const std::string text : {"かがぱばAば", "ひかば\n{05}ー{{", "{00}\nぱ{0B}\nば"}) {
        const EncodedText encoded = encoder.encode(text);
        ASSERT_TRUE(encoded.errors.empty()) << text;
        const std::string record = std::string(1, static_cast<char>(encoded.codes.size() + 1)) + encoded.codes + '\xFF';
        const auto* data = reinterpret_cast<const unsigned char*>(record.data());
        const WalkedRegion walked = walk_region({data, record.size()}, 0, static_cast<std::uint32_t>(record.size() - 1));
        ASSERT_EQ(walked.messages.size(), 1u);
        EXPECT_EQ(message_text(walked.messages[0], encoder.texts()), text);
    }
}

// A code and a mark stand for a character only where the mark voices the
// code's own kana: a kanji or a small kana one or two CP932 codes after an
// entry is that entry with a mark to the decoder, but not on the screen.
TEST(TextEncoder, WritesACodeAndAMarkOnlyForTheVoicedFormOfItsKana)
{
    // か, は, カ, ゝ, 竜 (97 B3; 龍 is 97 B4), ァ (83 40; ア is 83 41), ウ (83 45;
    // ヴ is 83 94, no arithmetic away)
    const CharTable table = table_with({{0x2A, "\x82\xA9"}, {0x30, "\x82\xCD"}, {0x50, "\x83\x4A"}, {0x51, "\x81\x54"},
                                        {0xA1, "\x97\xB3"}, {0x52, "\x83\x40"}, {0x53, "\x83\x45"}});
    const TextEncoder encoder(table);
    struct Case {
        std::string text, codes, error; // codes when it is written, the error when not
    };
    const Case cases[] = {
        {"が", bytes({0x2A, 0x80}), ""},
        {"ぱば", bytes({0x30, 0x81, 0x30, 0x80}), ""},
        {"ガ", bytes({0x50, 0x80}), ""},
        {"ゞ", bytes({0x51, 0x80}), ""},
        {"竜", bytes({0xA1}), ""},
        {"龍", "", "U+9F8D '龍': the table has no code for it; {A1}{80} reads as it, but that is 竜 with a voicing mark: "
                  "write those tags for that"},
        {"ア", "", "U+30A2 'ア': the table has no code for it; {52}{80} reads as it, but that is ァ with a voicing mark: "
                  "write those tags for that"},
        {"き", "", "U+304D 'き': the table has no code for it; {2A}{81} reads as it, but that is か with a voicing mark: "
                  "write those tags for that"},
        {"ヴ", "", "U+30F4 'ヴ': the table has no code for it"},
    };
    for (const Case& one : cases) {
        const EncodedText encoded = encoder.encode(one.text);
        EXPECT_EQ(encoded.codes, one.codes) << one.text;
        EXPECT_EQ(encoded.errors.empty() ? "" : encoded.errors[0].message, one.error) << one.text;
    }
    // ヴ where the table holds it.
    EXPECT_EQ(TextEncoder(table_with({{0x53, "\x83\x94"}})).encode("ヴ").codes, bytes({0x53}));
}

// a and b each on two codes, c only on 81 (after a text code, its mark),
// the two-letter entries ab, ba and ac, and か (が only with its mark).
const CharTable LETTERS = table_with({{0x21, "a"}, {0x22, "b"}, {0x23, "ab"}, {0x24, "ba"}, {0x25, "a"}, {0x26, "ac"},
                                      {0x30, "\x82\xA9"}, {0x80, "b"}, {0x81, "c"}});

TEST(TextEncoder, WritesTheFewestBytesTwoLetterEntriesIncluded)
{
    const TextEncoder encoder(LETTERS);
    const std::pair<std::string, std::string> cases[] = {
        {"ab", bytes({0x23})},
        {"aba", bytes({0x21, 0x24})},       // as short as ab then a: the lower code first
        {"abab", bytes({0x23, 0x23})},
        {"ac", bytes({0x26})},              // c would be a's mark
        {"c", bytes({0x81})},
        {"がb", bytes({0x30, 0x80, 0x22})}, // 80 after the mark is a code of its own, but 22 is lower
        {"a\nb", bytes({0x21, 0x0A, 0x22})}, // no two letters across a line break
        {"a{{", ""},
    };
    for (const auto& [text, codes] : cases) {
        const EncodedText encoded = encoder.encode(text);
        EXPECT_EQ(encoded.codes, codes) << text;
    }
    const EncodedText marks = encoder.encode("aac\nbc");
    ASSERT_EQ(marks.errors.size(), 1u); // aac is a then ac
    EXPECT_EQ(marks.errors[0].line, 2u);
    EXPECT_EQ(marks.errors[0].column, 2u);
    EXPECT_EQ(marks.errors[0].message, "U+0063 'c': the table has it only on a code that, right after a text code, is "
                                       "read as that code's voicing mark");
}

// Against every way to write short texts: each string of up to five of the
// table's codes, read back by the script's rule; for each text read so, the
// shortest strings, and of those the lowest, is what the encoder writes.
TEST(TextEncoder, WritesWhatABruteForceFindsShortest)
{
    const TextEncoder encoder(LETTERS);
    const unsigned char alphabet[] = {0x21, 0x22, 0x23, 0x24, 0x25, 0x26, 0x30, 0x80, 0x81};
    std::map<std::string, std::string> best; // text -> its shortest, lowest codes
    std::vector<std::string> strings = {""};
    for (int size = 1; size <= 5; ++size) {
        std::vector<std::string> longer;
        for (const std::string& shorter : strings) {
            for (const unsigned char code : alphabet) longer.push_back(shorter + static_cast<char>(code));
        }
        for (const std::string& codes : longer) {
            Message message{};
            message.codes = {reinterpret_cast<const unsigned char*>(codes.data()), codes.size()};
            const std::string text = message_text(message, encoder.texts());
            if (text.find('{') == std::string::npos) best.emplace(text, codes); // shortest, then lowest, comes first
        }
        strings = std::move(longer);
    }
    std::size_t compared = 0;
    for (const auto& [text, codes] : best) {
        const EncodedText encoded = encoder.encode(text);
        if (!encoded.errors.empty()) continue; // き is か and 81 only by the decoder's arithmetic
        EXPECT_EQ(encoded.codes, codes) << text;
        ++compared;
    }
    EXPECT_GT(compared, 1000u);
}

// E, ｶ (half-width), キ, Ａ (full-width), ', -, ., “, a space.
const CharTable NEAR = table_with({{0x31, "E"}, {0x32, "\xB6"}, {0x33, "\x83\x4C"}, {0x34, "\x82\x60"}, {0x35, "'"},
                                   {0x36, "-"}, {0x37, "."}, {0x38, "\x81\x67"}, {0x39, " "}});

TEST(TextEncoder, NamesTheNearMissThatTheTableWrites)
{
    const TextEncoder encoder(NEAR);
    const std::pair<std::string, std::string> cases[] = {
        {"e", "U+0065 'e': the table has no code for it, but has 'E' (--fold writes that)"},
        {"ｅ", "U+FF45 'ｅ': the table has no code for it, but has 'E' (--fold writes that)"},
        {"A", "U+0041 'A': the table has no code for it, but has 'Ａ' (--fold writes that)"},
        {"ａ", "U+FF41 'ａ': the table has no code for it, but has 'Ａ' (--fold writes that)"},
        {"カ", "U+30AB 'カ': the table has no code for it, but has 'ｶ' (--fold writes that)"},
        {"ｷ", "U+FF77 'ｷ': the table has no code for it, but has 'キ' (--fold writes that)"},
        {"’", "U+2019 '’': the table has no code for it, but has ''' (--fold writes that)"},
        {"—", "U+2014 '—': the table has no code for it, but has '-' (--fold writes that)"},
        {"…", "U+2026 '…': the table has no code for it, but has '...' (--fold writes that)"},
        {"\"", "U+0022 '\"': the table has no code for it, but has '“' (--fold writes that)"},
        {"　", "U+3000 '　': the table has no code for it, but has ' ' (--fold writes that)"},
        {"z", "U+007A 'z': the table has no code for it"},
    };
    for (const auto& [text, message] : cases) {
        const EncodedText encoded = encoder.encode(text);
        ASSERT_EQ(encoded.errors.size(), 1u) << text;
        EXPECT_EQ(encoded.errors[0].message, message);
    }
}

TEST(TextEncoder, FoldsEachNearMissAndSaysWhere)
{
    const TextEncoder encoder(NEAR);
    const FoldedText folded = fold_text("{05}E’e\n…z{{", encoder);
    EXPECT_EQ(folded.text, "{05}E'E\n...z{{");
    ASSERT_EQ(folded.changes.size(), 3u);
    const std::tuple<std::size_t, std::size_t, std::string> places[] = {{1, 6, "'"}, {1, 7, "E"}, {2, 1, "..."}};
    for (std::size_t k = 0; k < 3; ++k) {
        EXPECT_EQ(folded.changes[k].line, std::get<0>(places[k]));
        EXPECT_EQ(folded.changes[k].column, std::get<1>(places[k]));
        EXPECT_EQ(folded.changes[k].near_miss, std::get<2>(places[k]));
    }
    // What has no near miss stays, for the encoder to name.
    EXPECT_EQ(encoder.encode(folded.text).errors.size(), 2u);
    EXPECT_EQ(fold_text("E'", encoder).changes.size(), 0u);
}

TEST(TextEncoder, TellsTextsThatSpellCodesAsTags)
{
    const CodeTexts texts = code_texts(TABLE);
    EXPECT_FALSE(spells_codes_as_tags("か{05}{00}\n{11}{{2A}}", texts));
    EXPECT_TRUE(spells_codes_as_tags("{2A}", texts));
    EXPECT_TRUE(spells_codes_as_tags("か{80}", texts));
    EXPECT_TRUE(spells_codes_as_tags("{00}A", texts));
}

} // namespace
