// The kana of words and orders, and the search for the tables that words
// found in a region imply: under an order, under the pattern, and against a
// known table; and what find writes of them.

#include "table/kana_search.h"

#include <gtest/gtest.h>

#include <map>
#include <random>

#include "table/find_report.h"
#include "support/kana_search_check.h"
#include "message_decoder.h"
#include "support/test_support.h"
#include "shared/utf8.h"

namespace {

constexpr std::uint32_t START = MESSAGE_REGION_START;
// Every table kept, and every table found, whatever its chance: for the
// tests of what fits where.
constexpr KanaSearchLimits ALL{1000, 1000, 2.0};

// A region of records, each of the codes given and a last byte FF, with two
// filler bytes before each: the first record's codes start at START + 3.
std::vector<unsigned char> region_of(std::initializer_list<std::vector<int>> records)
{
    std::vector<unsigned char> bytes;
    for (const std::vector<int>& codes : records) {
        bytes.insert(bytes.end(), {0x00, 0x00, static_cast<unsigned char>(codes.size() + 1)});
        for (const int code : codes) bytes.push_back(static_cast<unsigned char>(code));
        bytes.push_back(0xFF);
    }
    return bytes;
}

WalkedRegion walk(const std::vector<unsigned char>& bytes)
{
    return walk_region(bytes, START, START + static_cast<std::uint32_t>(bytes.size()) - 1);
}

std::vector<KanaWord> words_of(std::initializer_list<const char*> texts)
{
    std::vector<KanaWord> words;
    for (const char* text : texts) {
        ParsedWord parsed = parse_kana_word(text);
        EXPECT_EQ(parsed.error, "") << text;
        words.push_back(std::move(parsed.word));
    }
    return words;
}

KanaOrder order_of(const char* text)
{
    ParsedOrder parsed = parse_kana_order(text);
    EXPECT_EQ(parsed.error, "") << text;
    return parsed.order;
}

std::string entries_text(const std::vector<KanaEntry>& entries)
{
    std::string text;
    for (const KanaEntry entry : entries) {
        char code[4];
        std::snprintf(code, sizeof code, "%02X", entry.code);
        text += (text.empty() ? "" : " ") + std::string(code) + "=" + utf8_of(entry.kana);
    }
    return text;
}

// Each table as "name: word@offset-from-START/message ...", best first.
std::vector<std::string> summary(std::span<const FoundTable> tables, std::span<const KanaOrder> orders,
                                 std::span<const KanaWord> words)
{
    std::vector<std::string> lines;
    for (const FoundTable& table : tables) {
        std::string line = found_table_name(table, orders) + ":";
        for (std::size_t w = 0; w < words.size(); ++w) {
            for (const FoundMatch& match : table.words[w].shown) {
                line += " " + words[w].text + "@" + std::to_string(match.offset - START) + "/" + std::to_string(match.message);
            }
        }
        lines.push_back(line);
    }
    return lines;
}

using Lines = std::vector<std::string>;

Lines found(const std::vector<unsigned char>& bytes, std::span<const KanaOrder> orders, std::span<const KanaWord> words)
{
    return summary(find_kana_words(walk(bytes), orders, words, nullptr, ALL).tables, orders, words);
}

// The same for the tables under an order only: a word that no order fits
// matches any run of different codes by pattern.
Lines found_under_orders(const std::vector<unsigned char>& bytes, std::span<const KanaOrder> orders,
                         std::span<const KanaWord> words)
{
    std::vector<FoundTable> tables = find_kana_words(walk(bytes), orders, words, nullptr, ALL).tables;
    std::erase_if(tables, [](const FoundTable& table) { return table.pattern; });
    return summary(tables, orders, words);
}

TEST(KanaOrders, BuiltinOrdersHoldThePlainKanaOfEachScript)
{
    const std::vector<KanaOrder> orders = builtin_kana_orders();
    ASSERT_EQ(orders.size(), 4u);
    const std::tuple<const char*, const char*, std::u32string> expected[] = {
        {"gojuon", "gojuon hiragana", U"あいうえおかきくけこさしすせそたちつてとなにぬねのはひふへほまみむめもやゆよらりるれろわをん"},
        {"gojuon", "gojuon katakana", U"アイウエオカキクケコサシスセソタチツテトナニヌネノハヒフヘホマミムメモヤユヨラリルレロワヲン"},
        {"unicode", "unicode hiragana",
         U"ぁあぃいぅうぇえぉおかきくけこさしすせそたちっつてとなにぬねのはひふへほまみむめもゃやゅゆょよらりるれろゎわゐゑをん"},
        {"unicode", "unicode katakana",
         U"ァアィイゥウェエォオカキクケコサシスセソタチッツテトナニヌネノハヒフヘホマミムメモャヤュユョヨラリルレロヮワヰヱヲンヵヶ"}};
    for (std::size_t k = 0; k < orders.size(); ++k) {
        EXPECT_EQ(orders[k].fit, std::get<0>(expected[k]));
        EXPECT_EQ(orders[k].name, std::get<1>(expected[k]));
        EXPECT_TRUE(orders[k].kana == std::get<2>(expected[k])) << orders[k].name;
    }
    EXPECT_EQ(kana_orders_named("iroha").size(), 0u);
}

struct OrderCase {
    const char* what;
    std::string text;
    std::u32string kana;
    std::string error;
};

class OrderWrittenOut : public testing::TestWithParam<OrderCase> {};

TEST_P(OrderWrittenOut, GivesItsKanaOrWhatIsWrong)
{
    const ParsedOrder parsed = parse_kana_order(GetParam().text);
    EXPECT_EQ(parsed.error, GetParam().error);
    if (GetParam().error.empty()) {
        EXPECT_TRUE(parsed.order.kana == GetParam().kana);
        EXPECT_EQ(parsed.order.name, "order");
        EXPECT_EQ(parsed.order.fit, "order");
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, OrderWrittenOut,
    testing::Values(
        OrderCase{"kana_gaps_and_white_space", "いろは_に\r\n ほ\u3000\tへ", U"いろは_にほへ", ""},
        OrderCase{"long_vowel_mark_and_small_kana", "アーァ", U"アーァ", ""},
        OrderCase{"control_character", "あ\x01い", U"", "'\x01' (U+0001) is not a plain kana"},
        OrderCase{"both_scripts", "あア", U"あア", ""},
        OrderCase{"voiced_kana", "かが", U"", "'が' (U+304C) is voiced: the game writes it as か and a mark, so the table holds か"},
        OrderCase{"semi_voiced_kana", "はパ", U"",
                  "'パ' (U+30D1) is semi-voiced: the game writes it as ハ and a mark, so the table holds ハ"},
        OrderCase{"kanji", "あ字", U"", "'字' (U+5B57) is not a plain kana"},
        OrderCase{"first_of_two_wrong_characters", "かが字", U"", "'が' (U+304C) is voiced: the game writes it as か and a mark, so the table holds か"},
        OrderCase{"kana_twice", "あいあ", U"", "'あ' (U+3042) stands twice"},
        OrderCase{"one_kana", "_あ_", U"", "an order needs two kana at least"},
        OrderCase{"not_utf8", "\x82\xA0\x82\xA2", U"", "not valid UTF-8"},
        OrderCase{"longer_than_the_codes", "あい" + std::string(255, '_'), U"",
                  "257 entries, more than the 256 codes of a table"},
        OrderCase{"as_long_as_the_codes", "あい" + std::string(254, '_'), U"あい" + std::u32string(254, U'_'), ""}),
    [](const auto& info) { return std::string(info.param.what); });

struct WordCase {
    const char* what;
    const char* text;
    std::vector<std::pair<char32_t, unsigned char>> kana;
    std::string error;
};

class WordToFind : public testing::TestWithParam<WordCase> {};

TEST_P(WordToFind, GivesItsPlainKanaAndMarksOrWhatIsWrong)
{
    const ParsedWord parsed = parse_kana_word(GetParam().text);
    EXPECT_EQ(parsed.error, GetParam().error);
    if (!GetParam().error.empty()) return;
    std::vector<std::pair<char32_t, unsigned char>> kana;
    for (const WordKana& k : parsed.word.kana) kana.emplace_back(k.plain, k.mark);
    EXPECT_EQ(kana, GetParam().kana);
    EXPECT_EQ(parsed.word.text, GetParam().text);
    EXPECT_TRUE(utf8_characters(GetParam().text) == kana_text(parsed.word));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, WordToFind,
    testing::Values(
        WordCase{"voiced_and_semi_voiced", "がぱっつ", {{U'か', 0x80}, {U'は', 0x81}, {U'っ', 0}, {U'つ', 0}}, ""},
        WordCase{"katakana", "ヅヶポ", {{U'ツ', 0x80}, {U'ヶ', 0}, {U'ホ', 0x81}}, ""},
        WordCase{"long_vowel_mark", "ポーション",
                 {{U'ホ', 0x81}, {U'ー', 0}, {U'シ', 0}, {U'ョ', 0}, {U'ン', 0}}, ""},
        WordCase{"both_scripts", "ひらカタ", {{U'ひ', 0}, {U'ら', 0}, {U'カ', 0}, {U'タ', 0}}, ""},
        WordCase{"kanji", "勇しゃ", {}, "word '勇しゃ': '勇' (U+52C7) is not a kana"},
        WordCase{"latin", "hp", {}, "word 'hp': 'h' (U+0068) is not a kana"},
        WordCase{"voiced_u", "ヴァ", {}, "word 'ヴァ': 'ヴ' (U+30F4) is none of the kana a table holds or a mark makes"},
        WordCase{"one_kana", "が", {}, "word 'が': one kana is found everywhere; give two or more"},
        WordCase{"empty", "", {}, "an empty word"},
        WordCase{"not_utf8", "\xE3\x81", {}, "word '\xEF\xBF\xBD\xEF\xBF\xBD': not valid UTF-8"}),
    [](const auto& info) { return std::string(info.param.what); });

// ka-ga-ku: か and く are two apart in both hiragana orders, so both fit,
// each at the code that puts か on 2A. ぁ is in the unicode order only.
TEST(OrderFits, FindAWordUnderEveryOrderThatHoldsItsKana)
{
    const std::vector<unsigned char> bytes = region_of({{0x05, 0x2A, 0x2A, 0x80, 0x2C}, {0x40, 0x41}});
    const std::vector<KanaOrder> orders = builtin_kana_orders();
    const std::vector<KanaWord> words = words_of({"かがく", "ぁあ"});
    EXPECT_EQ(found(bytes, orders, words), (Lines{"gojuon hiragana, あ=25: かがく@4/1", "unicode hiragana, ぁ=20: かがく@4/1",
                                                  "unicode hiragana, ぁ=40: ぁあ@12/2"}));
}

// Each case: one record's codes, and whether unicode hiragana with ぁ on 20
// (か 2A, き 2B, く 2C, は 3F) finds the word in them.
struct MatchCase {
    const char* what;
    std::vector<int> codes;
    const char* word;
    bool found;
};

class WordInCodes : public testing::TestWithParam<MatchCase> {};

TEST_P(WordInCodes, IsFoundOnlyWhereItsCodesAndMarksStandInARow)
{
    const std::vector<unsigned char> bytes = region_of({GetParam().codes});
    const std::vector<KanaOrder> orders = kana_orders_named("unicode");
    const std::vector<KanaWord> words = words_of({GetParam().word});
    const Lines expected = GetParam().found ? Lines{"unicode hiragana, ぁ=20: " + std::string(GetParam().word) + "@3/1"} : Lines{};
    EXPECT_EQ(found_under_orders(bytes, orders, words), expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, WordInCodes,
    testing::Values(MatchCase{"plain", {0x2A, 0x2B, 0x2C}, "かきく", true},
                    MatchCase{"voiced", {0x2A, 0x2B, 0x80, 0x2C}, "かぎく", true},
                    MatchCase{"semi_voiced_last", {0x2A, 0x3F, 0x81}, "かぱ", true},
                    MatchCase{"mark_missing", {0x2A, 0x2B, 0x2C}, "かぎく", false},
                    MatchCase{"semi_voiced_mark_missing", {0x2A, 0x3F}, "かぱ", false},
                    MatchCase{"mark_not_in_the_word", {0x2A, 0x2B, 0x80, 0x2C}, "かきく", false},
                    MatchCase{"other_mark", {0x2A, 0x3F, 0x80}, "かぱ", false},
                    MatchCase{"third_code_off_by_one", {0x2A, 0x2B, 0x2D}, "かきく", false},
                    MatchCase{"line_break_between", {0x2A, 0x0A, 0x2B}, "かき", false},
                    MatchCase{"control_code_between", {0x2A, 0x05, 0x2B}, "かき", false},
                    MatchCase{"placeholder_between", {0x2A, 0x12, 0x2B}, "かき", false}),
    [](const auto& info) { return std::string(info.param.what); });

// Records: 2A and the last byte 2B, 2B and the last byte 2C, 2A 2B; then
// 1B, which is か when ぁ is on 11, before the record's end, a control code
// and the code 11 (a placeholder, where ぁ has no code).
TEST(OrderFits, WordsDoNotRunIntoTheLastByteOrTheNextMessage)
{
    const std::vector<unsigned char> bytes{0x02, 0x2A, 0x2B, 0x02, 0x2B, 0x2C, 0x03, 0x2A, 0x2B, 0xFF,
                                           0x02, 0x1B, 0xFF, 0x03, 0x1B, 0x05, 0xFF, 0x03, 0x1B, 0x11, 0xFF};
    const std::vector<KanaOrder> orders = kana_orders_named("unicode");
    const std::vector<KanaWord> words = words_of({"かき", "きく", "かぁ"});
    EXPECT_EQ(found_under_orders(bytes, orders, words),
              (Lines{"unicode hiragana, ぁ=1F: きく@7/3", "unicode hiragana, ぁ=20: かき@7/3"}));
}

// Entry i of an order lies on the code B + i: over the placeholders and the
// marks, which hold none of its kana. The order need not lie within 00-FF
// whole (a font may hold part of a row in its last codes): a word fits
// where its own kana fall on text codes. The unicode hiragana are 58 kana,
// ぁ 0 to ん 57 (ゎ 52, を 56, な 26).
TEST(OrderFits, PlaceEachKanaOnTheFirstCodePlusItsPlace)
{
    const std::vector<unsigned char> bytes = region_of({{0x10, 0x1A},   // ぃく: ぁ on 0E, い-き on 11-19
                                                        {0x7F, 0x82},   // ミモ: ァ on 5A, ム and メ on 80 and 81
                                                        {0xC6, 0xC7},   // ぁあ: the order's last kana, ん, on FF
                                                        {0xC7, 0xC8},   // ぁあ: ん past FF
                                                        {0x1A, 0x1E},   // ゎを: ぁ 26 codes before 00, な on 00
                                                        {0x0E, 0x12}}); // ゎを: を on a placeholder
    const std::vector<KanaOrder> orders = kana_orders_named("unicode");
    const std::vector<KanaWord> words = words_of({"ぃく", "ミモ", "ぁあ", "ゎを"});
    EXPECT_EQ(found_under_orders(bytes, orders, words),
              (Lines{"unicode hiragana, な=00: ゎを@27/5", "unicode hiragana, ぁ=0E: ぃく@3/1",
                     "unicode hiragana, ぁ=C6: ぁあ@15/3", "unicode hiragana, ぁ=C7: ぁあ@21/4",
                     "unicode katakana, ァ=5A: ミモ@9/2"}));
}

// The listing of an order that lies partly past FF holds its kana up to
// FE, the last text code: the katakana from E0 on.
TEST(OrderFits, ImplyOnlyTheKanaWithinTheCodes)
{
    // ガイコツ with ァ on E0: カ E0 + 10, イ E0 + 3, コ E0 + 14, ツ E0 + 23.
    const std::vector<unsigned char> bytes = region_of({{0xEA, 0x80, 0xE3, 0xEE, 0xF7}});
    const std::vector<KanaOrder> orders = kana_orders_named("unicode");
    const std::vector<KanaWord> words = words_of({"ガイコツ"});
    const KanaFinds finds = find_kana_words(walk(bytes), orders, words, nullptr, FIND_SHOWN);
    ASSERT_EQ(finds.tables.size(), 1u);
    EXPECT_EQ(found_table_name(finds.tables[0], orders), "unicode katakana, ァ=E0");
    EXPECT_EQ(entries_text(finds.tables[0].entries),
              "E0=ァ E1=ア E2=ィ E3=イ E4=ゥ E5=ウ E6=ェ E7=エ E8=ォ E9=オ EA=カ EB=キ EC=ク ED=ケ EE=コ EF=サ F0=シ "
              "F1=ス F2=セ F3=ソ F4=タ F5=チ F6=ッ F7=ツ F8=テ F9=ト FA=ナ FB=ニ FC=ヌ FD=ネ FE=ノ");
}

TEST(OrderFits, ImplyEveryKanaOfTheOrderOnATextCode)
{
    const std::vector<unsigned char> bytes = region_of({{0x0E, 0x1A}});
    const std::vector<KanaOrder> orders{order_of("あいう_えおかきくけこさしす")};
    const std::vector<KanaWord> words = words_of({"いす"});
    const KanaFinds finds = find_kana_words(walk(bytes), orders, words, nullptr, ALL);
    ASSERT_EQ(finds.tables.size(), 1u);
    // あ on 0D, a control code, い and う on 0E and 0F, え-し on 11-19
    // (placeholders), す on 1A.
    EXPECT_EQ(entries_text(finds.tables[0].entries), "0E=い 0F=う 1A=す");
    EXPECT_EQ(found_table_name(finds.tables[0], orders), "order, あ=0D");
}

// The pattern: equal codes exactly where the word has equal kana, a voiced
// kana sharing its plain kana's code, and the marks as the word has them.
// Each case: one record's codes and a word no order holds (both scripts, or
// the long vowel mark), and whether the pattern finds it.
struct PatternCase {
    const char* what;
    std::vector<int> codes;
    const char* word;
    bool found;
};

class WordByPattern : public testing::TestWithParam<PatternCase> {};

TEST_P(WordByPattern, IsFoundWhereItsCodesAreEqualExactlyWhereItsKanaAre)
{
    const std::vector<unsigned char> bytes = region_of({GetParam().codes});
    const std::vector<KanaOrder> orders = builtin_kana_orders();
    const std::vector<KanaWord> words = words_of({GetParam().word});
    EXPECT_EQ(found(bytes, orders, words),
              GetParam().found ? Lines{"pattern: " + std::string(GetParam().word) + "@3/1"} : Lines{});
}

INSTANTIATE_TEST_SUITE_P(
    Cases, WordByPattern,
    testing::Values(PatternCase{"repeated", {0x41, 0x62, 0x41, 0x62}, "かカかカ", true},
                    PatternCase{"repeated_after_others", {0x41, 0x62, 0x70, 0x41}, "かカーか", true},
                    PatternCase{"voiced_sharing_its_plain_code", {0x41, 0x80, 0x62, 0x41}, "がカか", true},
                    PatternCase{"voiced_on_another_code", {0x41, 0x80, 0x62, 0x42}, "がカか", false},
                    PatternCase{"semi_voiced", {0x3F, 0x81, 0x70, 0x3F, 0x80}, "ぱーば", true},
                    PatternCase{"different_codes_where_equal", {0x41, 0x62, 0x42, 0x62}, "かカかカ", false},
                    PatternCase{"equal_codes_where_different", {0x41, 0x41, 0x70}, "かカー", false},
                    PatternCase{"all_kana_different", {0x41, 0x62, 0x70}, "かカー", false},
                    PatternCase{"all_kana_different_with_a_mark", {0x41, 0x80, 0x62, 0x70}, "がカー", false},
                    PatternCase{"equal_codes_far_apart", {0x41, 0x62, 0x70, 0x41}, "かカーキ", false},
                    PatternCase{"mark_missing", {0x41, 0x70, 0x41}, "がーか", false},
                    PatternCase{"mark_not_in_the_word", {0x41, 0x80, 0x70, 0x41}, "かーか", false},
                    PatternCase{"line_break_inside", {0x41, 0x0A, 0x41}, "かーか", false},
                    PatternCase{"placeholder_inside", {0x41, 0x12, 0x41}, "かーか", false}),
    [](const auto& info) { return std::string(info.param.what); });

// A word that a table found under an order holds is not tried under the
// pattern (かきか would match 50 30 50 too); one that no order fits is,
// even when every order holds its kana (かしか, which 2A 2B 2A also matches
// by pattern).
TEST(PatternFit, IsTriedOnlyForWordsThatNoOrderFits)
{
    const std::vector<unsigned char> bytes = region_of({{0x2A, 0x2B, 0x2A}, {0x50, 0x30, 0x50}});
    const std::vector<KanaOrder> orders = kana_orders_named("unicode");
    const std::vector<KanaWord> words = words_of({"かきか", "かしか"});
    const KanaFinds finds = find_kana_words(walk(bytes), orders, words, nullptr, ALL);
    EXPECT_EQ(summary(finds.tables, orders, words),
              (Lines{"unicode hiragana, ぁ=20: かきか@3/1", "pattern: かしか@3/1", "pattern: かしか@10/2"}));
    EXPECT_EQ(entries_text(finds.tables[1].entries), "2A=か 2B=し");
    EXPECT_EQ(entries_text(finds.tables[2].entries), "30=し 50=か");
}

// Matches that imply the same table go together: of two words under one
// order at one code (かき and きく, ぁ on 20), and under the pattern of two
// words with the same kana on the same codes (かしか and しかか, か on 50
// and し on 30). Ranked by their chance: the pattern's two words of three
// kana first, then two words of two kana, then one word of two kana; at a
// tie, lower codes first.
TEST(FoundTables, GroupTheMatchesThatImplyTheSameTable)
{
    const std::vector<unsigned char> bytes = region_of({{0x50, 0x30, 0x50}, {0x30, 0x50, 0x50}, {0x2A, 0x2B, 0x2C}});
    const std::vector<KanaOrder> orders = kana_orders_named("unicode");
    const std::vector<KanaWord> words = words_of({"かしか", "しかか", "かき", "きく"});
    const KanaFinds finds = find_kana_words(walk(bytes), orders, words, nullptr, ALL);
    EXPECT_EQ(summary(finds.tables, orders, words),
              (Lines{"pattern: かしか@3/1 しかか@10/2", "unicode hiragana, ぁ=20: かき@17/3 きく@18/3",
                     "unicode hiragana, ぁ=1F: きく@17/3", "unicode hiragana, ぁ=21: かき@18/3"}));
    EXPECT_EQ(finds.table_count, 4u);
    EXPECT_EQ(finds.match_count, 6u);
    EXPECT_EQ(finds.words_found, 4u);
    ASSERT_EQ(finds.tables.size(), 4u);
    EXPECT_EQ(finds.tables[0].words_found, 2u);
    EXPECT_EQ(finds.tables[0].matches, 2u);
    EXPECT_EQ(entries_text(finds.tables[0].entries), "30=し 50=か");
    EXPECT_LT(finds.tables[0].ln_chance, finds.tables[1].ln_chance);
    EXPECT_LT(finds.tables[1].ln_chance, finds.tables[2].ln_chance);
    EXPECT_EQ(finds.tables[2].ln_chance, finds.tables[3].ln_chance);
}

// The tables rank by their chance, not by their count of words or places:
// three places of かく are rarer by chance than one of かく and one of きか.
// The limits keep the first tables and a word's first matches in each, and
// count them all.
TEST(FoundTables, RankBestFirstAndKeepTheFirstMatches)
{
    const std::vector<unsigned char> bytes = region_of({{0x50, 0x52, 0x51, 0x50}, {0x30, 0x32, 0x30, 0x32, 0x30, 0x32}});
    const std::vector<KanaOrder> orders{order_of("かきくけ")};
    const std::vector<KanaWord> words = words_of({"かく", "きか"});
    const KanaFinds finds = find_kana_words(walk(bytes), orders, words, nullptr, {2, 2, 2.0});
    EXPECT_EQ(summary(finds.tables, orders, words),
              (Lines{"order, か=30: かく@11/2 かく@13/2", "order, か=50: かく@3/1 きか@5/1"}));
    EXPECT_EQ(finds.table_count, 3u);
    EXPECT_EQ(finds.match_count, 6u);
    ASSERT_EQ(finds.tables.size(), 2u);
    EXPECT_EQ(finds.tables[0].words[0].count, 3u);
    EXPECT_EQ(finds.tables[0].matches, 3u);
    EXPECT_EQ(finds.close_to_best, 0u);
}

// A known table: a table found that puts another kana on one of its codes,
// or one of its kana on another code, disagrees, and so do the matches
// under it; a word with a repeated kana whose order tables all disagree is
// tried by pattern.
// か and き are 2A and 2B with ぁ on 20, 2B and 2C with ぁ on 21; 50 30 50
// is き か き, or か き from its second code, by pattern.
TEST(KnownTable, KeepsOnlyTheTablesThatAgreeWithIt)
{
    const std::vector<unsigned char> bytes = region_of({{0x2A, 0x2B}, {0x2B, 0x2C}, {0x50, 0x30, 0x50}});
    const std::vector<KanaOrder> orders = kana_orders_named("unicode");
    const std::vector<KanaWord> words = words_of({"かき", "きかき"});

    // か on 2A: ぁ on 20 agrees; ぁ on 21 puts お on 2A; the pattern of
    // きかき puts か on 30.
    const CharTable on_2a = table_with({{0x2A, "\x82\xA9"}, {0xAD, "A"}});
    KanaFinds finds = find_kana_words(walk(bytes), orders, words, &on_2a, ALL);
    EXPECT_EQ(summary(finds.tables, orders, words), (Lines{"unicode hiragana, ぁ=20: かき@3/1"}));
    EXPECT_EQ(summary(finds.disagreeing, orders, words), (Lines{"unicode hiragana, ぁ=21: かき@9/2", "pattern: きかき@15/3"}));
    ASSERT_EQ(finds.disagreeing.size(), 2u);
    EXPECT_EQ(entries_text({finds.disagreeing[0].disagreement->entry}), "2A=お");
    EXPECT_EQ(finds.disagreeing[0].disagreement->known_code, 0x2A);
    EXPECT_EQ(entries_text({finds.disagreeing[1].disagreement->entry}), "30=か");
    EXPECT_EQ(finds.disagreeing[1].disagreement->known_code, 0x2A);
    EXPECT_EQ(finds.disagreeing_count, 2u);
    EXPECT_EQ(finds.disagreeing_matches, 2u);

    // か on 30: both order tables put か elsewhere. かき, whose kana are
    // all different, has no pattern fit; きかき's puts か on 30 and agrees.
    const CharTable on_30 = table_with({{0x30, "\x82\xA9"}});
    finds = find_kana_words(walk(bytes), orders, words, &on_30, ALL);
    EXPECT_EQ(summary(finds.tables, orders, words), (Lines{"pattern: きかき@15/3"}));
    EXPECT_EQ(summary(finds.disagreeing, orders, words),
              (Lines{"unicode hiragana, ぁ=20: かき@3/1", "unicode hiragana, ぁ=21: かき@9/2"}));
    EXPECT_EQ(entries_text({finds.disagreeing[0].disagreement->entry}), "2A=か");
    EXPECT_EQ(finds.disagreeing[0].disagreement->known_code, 0x30);
    EXPECT_EQ(finds.words_found, 1u);
}

// What tells a table from chance: a word's places in a region of 20,000
// codes besides them (F0, which no word of different kana fits), coded as
// the unicode hiragana from 20 code them. One place of a four-kana word, or
// a hundred of a two-kana one, is no accident; one place of a two- or
// three-kana word is, and so are two places of a two-kana word.
struct JudgedCase {
    const char* what;
    const char* word;
    std::vector<int> codes;
    int places;
    bool found;
};

class WordsPlaces : public testing::TestWithParam<JudgedCase> {};

TEST_P(WordsPlaces, AreFoundOnlyWhenChanceDoesNotExplainThem)
{
    std::vector<unsigned char> bytes;
    for (int k = 0; k < GetParam().places; ++k) {
        const std::vector<unsigned char> record = region_of({GetParam().codes});
        bytes.insert(bytes.end(), record.begin(), record.end());
    }
    for (int k = 0; k < 100; ++k) {
        const std::vector<unsigned char> record = region_of({std::vector<int>(200, 0xF0)});
        bytes.insert(bytes.end(), record.begin(), record.end());
    }
    const std::vector<KanaOrder> orders = builtin_kana_orders();
    const std::vector<KanaWord> words = words_of({GetParam().word});
    const KanaFinds finds = find_kana_words(walk(bytes), orders, words, nullptr, FIND_SHOWN);
    EXPECT_EQ(finds.words_found, GetParam().found ? 1u : 0u);
    if (GetParam().found) {
        ASSERT_FALSE(finds.tables.empty());
        EXPECT_EQ(finds.tables[0].words[0].count, static_cast<std::size_t>(GetParam().places));
    } else {
        EXPECT_TRUE(finds.tables.empty());
        EXPECT_GT(finds.chance_tables, 0u);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, WordsPlaces,
    testing::Values(JudgedCase{"two_kana_once", "こそ", {0x2E, 0x33}, 1, false},
                    JudgedCase{"two_kana_twice", "こそ", {0x2E, 0x33}, 2, false},
                    JudgedCase{"two_kana_a_hundred_times", "こそ", {0x2E, 0x33}, 100, true},
                    JudgedCase{"three_kana_once", "さくら", {0x2F, 0x2C, 0x4F}, 1, false},
                    JudgedCase{"three_kana_three_times", "さくら", {0x2F, 0x2C, 0x4F}, 3, true},
                    JudgedCase{"four_kana_once", "ようこそ", {0x4E, 0x25, 0x2E, 0x33}, 1, true},
                    JudgedCase{"a_voiced_kana_counts_its_mark", "ござ", {0x2E, 0x80, 0x2F, 0x80}, 1, true}),
    [](const auto& info) { return std::string(info.param.what); });

// A place of こそ inside one of ようこそ under the same table is the same
// codes seen again: only こそ's place of its own adds to the chance.
TEST(TableChance, CountsAPlaceInsideALongerWordsOnce)
{
    const std::vector<unsigned char> inside = region_of({{0x4E, 0x25, 0x2E, 0x33}, {0xF0, 0xF0}});
    const std::vector<unsigned char> apart = region_of({{0x4E, 0x25, 0x2E, 0x33}, {0x2E, 0x33}});
    const std::vector<KanaOrder> orders = kana_orders_named("unicode");
    const std::vector<KanaWord> words = words_of({"ようこそ", "こそ"});
    const KanaFinds only_inside = find_kana_words(walk(inside), orders, words, nullptr, FIND_SHOWN);
    const KanaFinds also_apart = find_kana_words(walk(apart), orders, words, nullptr, FIND_SHOWN);
    ASSERT_EQ(only_inside.tables.size(), 1u);
    ASSERT_EQ(also_apart.tables.size(), 1u);
    EXPECT_EQ(only_inside.tables[0].words[1].count, 1u);
    EXPECT_EQ(also_apart.tables[0].words[1].count, 2u);
    EXPECT_NEAR(also_apart.tables[0].ln_chance - only_inside.tables[0].ln_chance, ln_poisson_tail(ln_mean_places(6, 2), 1), 1e-9);
}

TEST(FindReport, WritesALineAMatchWithTheEntriesItImplies)
{
    const std::vector<unsigned char> bytes =
        region_of({{0x05, 0x4E, 0x25, 0x2E, 0x33}, {0x46, 0x2A, 0x30, 0x46, 0x2A, 0x30}, {0x70, 0x71, 0x70, 0x71, 0x70}});
    const std::vector<KanaOrder> orders = builtin_kana_orders();
    const std::vector<KanaWord> words = words_of({"ようこそ", "むかしむかし", "ーむーむー"});
    const KanaFinds finds = find_kana_words(walk(bytes), orders, words, nullptr, FIND_SHOWN);
    EXPECT_EQ(match_lines(finds.tables, orders, words),
              "@0xFB5C58 #1 unicode ようこそ: 25=う 2E=こ 33=そ 4E=よ (chance 8e-20)\n"
              "@0xFB5C60 #2 unicode むかしむかし: 2A=か 30=し 46=む (chance 8e-20)\n"
              "@0xFB5C6A #3 pattern ーむーむー: 70=ー 71=む (chance 9e-7)\n");
    EXPECT_EQ(found_count(finds, words.size()), "3 of 3 words found: 3 matches in 2 tables");
}

TEST(FindReport, CountSaysWhatTheLinesLeaveOut)
{
    std::vector<int> codes;
    for (int code = 0x1A; code < 0x30; ++code) codes.insert(codes.end(), {code, code});
    codes.insert(codes.end(), 6, 0x40);
    const std::vector<unsigned char> bytes = region_of({codes});
    const std::vector<KanaOrder> orders{order_of("かき")};
    const std::vector<KanaWord> words = words_of({"かか"});
    const KanaFinds finds = find_kana_words(walk(bytes), orders, words, nullptr, {10, 5, 2.0});
    EXPECT_EQ(finds.tables.size(), 10u);
    EXPECT_EQ(finds.tables[0].words[0].shown.size(), 5u);
    EXPECT_EQ(found_count(finds, words.size()),
              "1 of 1 word found: 27 matches in 23 tables; shown: the first 10 tables, 5 matches of a word in each");

    // Judged: five places of かか on 40 are no accident in 55 codes, one
    // elsewhere is; and one place alone among 2,000 codes is, under the
    // order and under the pattern.
    const KanaFinds judged = find_kana_words(walk(bytes), orders, words, nullptr, FIND_SHOWN);
    EXPECT_EQ(found_count(judged, words.size()), "1 of 1 word found: 5 matches in 1 table; left out as chance: 22 fits in 22 tables");
    std::vector<int> others;
    for (int k = 0; k < 200; ++k) others.push_back(0x50 + k % 2 * 0x10);
    const KanaFinds none = find_kana_words(
        walk(region_of({{0x40, 0x40}, others, others, others, others, others, others, others, others, others, others})),
        orders, words, nullptr, FIND_SHOWN);
    EXPECT_EQ(found_count(none, words.size()), "no word found; left out as chance: 2 fits in 2 tables");
}

TEST(FindReport, SaysWhereMatchesDisagreeWithTheKnownTable)
{
    const std::vector<unsigned char> bytes = region_of({{0x2A, 0x2B}, {0x2B, 0x2C}, {0x2B, 0x2C}});
    const std::vector<KanaOrder> orders = kana_orders_named("unicode");
    const std::vector<KanaWord> words = words_of({"かき"});
    const CharTable known = table_with({{0x2A, "\x82\xA9"}, {0x30, "\x82\xAB"}});
    const KanaFinds finds = find_kana_words(walk(bytes), orders, words, &known, FIND_SHOWN);
    // ぁ on 21 (か 2B, き 2C, twice) puts お on 2A; ぁ on 20 (か 2A, once)
    // puts き on 2B, but one place of two kana is chance, and is dropped
    // unsaid.
    EXPECT_EQ(disagreement_lines(finds, orders, words, known, 10),
              (std::vector<std::string>{"@0xFB5C5D #2 unicode かき: 2A=お, but the table has 2A=か",
                                        "@0xFB5C63 #3 unicode かき: 2A=お, but the table has 2A=か"}));
    EXPECT_EQ(disagreement_lines(finds, orders, words, known, 1),
              (std::vector<std::string>{"@0xFB5C5D #2 unicode かき: 2A=お, but the table has 2A=か",
                                        "1 more match disagrees with it"}));
    const KanaFinds every = find_kana_words(walk(bytes), orders, words, &known, {10, 5, 2.0});
    EXPECT_EQ(disagreement_lines(every, orders, words, known, 10).back(),
              "@0xFB5C57 #1 unicode かき: 2B=き, but the table has 30=き");
}

// The listing of an order table holds every kana of the order on a text
// code; of a pattern table, the words' kana; with a known table, its entries
// too, none of them changed.
TEST(FoundListing, HoldsTheTableAndTheMatchesBehindIt)
{
    const std::vector<unsigned char> bytes = region_of({{0x30, 0x32}, {0x40, 0x62, 0x41, 0x62}});
    const std::vector<KanaOrder> orders{order_of("_あ_い")};
    const std::vector<KanaWord> words = words_of({"あい", "ひカぁカ"});
    const KanaFinds finds = find_kana_words(walk(bytes), orders, words, nullptr, ALL);
    ASSERT_EQ(finds.tables.size(), 2u);
    EXPECT_EQ(found_listing(finds.tables[0], orders, words, nullptr), "# order, あ=30, found by tolmsg-table find: あい @0xFB5C57 #1\n"
                                                                      "30=あ\n"
                                                                      "32=い\n");
    const CharTable known = table_with({{0x40, "\x82\xD0"}, {0x0E, "\x81\x42"}, {0xC0, "\x88\x9F"}});
    const KanaFinds with_known = find_kana_words(walk(bytes), orders, words, &known, ALL);
    ASSERT_EQ(with_known.tables.size(), 2u);
    // The known ひ on 40 makes the pattern's place rarer by chance: it ranks first.
    ASSERT_TRUE(with_known.tables[0].pattern);
    EXPECT_EQ(found_listing(with_known.tables[0], orders, words, &known),
              "# pattern, found by tolmsg-table find: ひカぁカ @0xFB5C5D #2\n"
              "0E=。\n"
              "40=ひ\n"
              "41=ぁ\n"
              "62=カ\n"
              "C0=亜\n");
}

// A word found more often than its matches shown says how many more.
TEST(FoundListing, CountsTheMatchesItsCommentLeavesOut)
{
    const std::vector<unsigned char> bytes = region_of({{0x30, 0x32}, {0x30, 0x32, 0x05, 0x30, 0x32}});
    const std::vector<KanaOrder> orders{order_of("_あ_い")};
    const std::vector<KanaWord> words = words_of({"あい"});
    const KanaFinds finds = find_kana_words(walk(bytes), orders, words, nullptr, KanaSearchLimits{10, 1});
    ASSERT_EQ(finds.tables.size(), 1u);
    EXPECT_EQ(found_listing(finds.tables[0], orders, words, nullptr),
              "# order, あ=30, found by tolmsg-table find: あい @0xFB5C57 #1 and 2 more\n"
              "30=あ\n"
              "32=い\n");
}

// Words planted in random records under an order searched or by their
// pattern, among filler, marks, control codes and other text codes: the
// search finds the tables and matches that a plain search finds (trying
// every code of every message as every word's start), and every match it
// keeps re-reads as its word under its table.
TEST(KanaSearch, FindsWhatAPlainSearchFindsInRandomRecords)
{
    std::mt19937 random(20261213);
    const auto below = [&](std::size_t n) { return static_cast<std::size_t>(random() % n); };
    const auto text_code = [&] {
        unsigned char code = 0;
        do code = static_cast<unsigned char>(below(256)); while (kind_of(code) != CODE_TEXT || is_voicing_mark(code));
        return code;
    };
    for (int round = 0; round < 400; ++round) {
        // The words, orders and known table that random bytes ask for.
        std::vector<std::uint8_t> input(80);
        for (std::uint8_t& byte : input) byte = static_cast<std::uint8_t>(below(256));
        const KanaSearchCase asked = kana_search_case(input.data(), input.size());
        input.resize(asked.region_at);

        for (std::size_t records = 1 + below(6); records-- > 0;) {
            input.insert(input.end(), below(3), 0x00);
            std::vector<std::uint8_t> body;
            for (std::size_t pieces = 1 + below(4); pieces-- > 0;) {
                const KanaWord& word = asked.words[below(asked.words.size())];
                const KanaOrder& order = asked.orders[below(asked.orders.size())];
                const std::size_t first = below(256 - order.kana.size() + 1);
                std::map<char32_t, unsigned char> pattern;
                const bool by_order = below(3) != 0;
                switch (below(3)) {
                case 0: // other codes
                    for (std::size_t n = 1 + below(4); n-- > 0;) {
                        const unsigned char others[] = {0x05, 0x0A, 0x12, VOICED_MARK, SEMI_VOICED_MARK, text_code()};
                        body.push_back(others[below(sizeof others)]);
                    }
                    break;
                default: // the word, under the order where it holds the word's kana, else by its pattern
                    for (const WordKana& kana : word.kana) {
                        const std::size_t place = order.kana.find(kana.plain);
                        if (by_order && place != std::u32string::npos) {
                            body.push_back(static_cast<std::uint8_t>(first + place));
                        } else {
                            if (!pattern.count(kana.plain)) pattern[kana.plain] = text_code();
                            body.push_back(pattern[kana.plain]);
                        }
                        if (kana.mark != 0) body.push_back(kana.mark);
                    }
                }
            }
            body.resize(std::min<std::size_t>(body.size(), 250));
            input.push_back(static_cast<std::uint8_t>(body.size() + 1));
            input.insert(input.end(), body.begin(), body.end());
            input.push_back(below(2) != 0 ? 0xFF : VOICED_MARK);
        }
        // The region ends two bytes before the input does.
        input.insert(input.end(), below(4), 0x00);

        SCOPED_TRACE("round " + std::to_string(round));
        ASSERT_EQ(kana_search_fault(input.data(), input.size()), "");
    }
}

} // namespace
