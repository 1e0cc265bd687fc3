// The kana of words and orders, the character codes, and the search for
// the fits of an order under which words are found in a region.

#include "kana_search.h"

#include <gtest/gtest.h>

#include "find_report.h"
#include "message_decoder.h"
#include "utf8.h"

namespace {

// Regions built here are laid at START, and summary gives each place as its distance from START,
// so a first record's first code shows as 3.
constexpr std::uint32_t START = MESSAGE_REGION_START;

// A region of records, each of the codes given and a last byte FF, with two
// filler bytes before each: the first record's codes start at START + 3.
std::vector<unsigned char> region_of(std::initializer_list<std::vector<int>> records)
{
    // Each record is two zero bytes, a length byte counting the codes and the closing FF, then the
    // codes and FF: {0x2A, 0x2B, 0x2C} becomes 00 00 04 2A 2B 2C FF, with its codes at 3 to 5 and
    // the next record's filler at 7.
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
        // EXPECT rather than ASSERT: a word that fails to parse marks the test failed, but its
        // word is still pushed and the search still runs.
        EXPECT_EQ(parsed.error, "") << text;
        words.push_back(std::move(parsed.word));
    }
    return words;
}

// The default name is what summary lines show for orders made here, as in "order 1, か=50".
KanaOrder order_of(const char* text, const char* name = "order 1")
{
    ParsedOrder parsed = parse_kana_order(text, name);
    EXPECT_EQ(parsed.error, "") << text;
    return parsed.order;
}

// Each fit as "name: word@offset-from-START/message ...", best first.
std::vector<std::string> summary(const std::vector<FitFinds>& finds, std::span<const KanaOrder> orders,
                                 std::span<const KanaWord> words)
{
    std::vector<std::string> lines;
    for (const FitFinds& find : finds) {
        // Places are listed word by word, in the order the words were given, not merged by offset.
        // Only the places the search kept for each word appear, not its full count.
        std::string line = fit_name(find.fit, orders) + ":";
        for (std::size_t w = 0; w < words.size(); ++w) {
            for (const FoundPlace& place : find.words[w].places) {
                line += " " + words[w].text + "@" + std::to_string(place.offset - START) + "/" +
                        std::to_string(place.message);
            }
        }
        lines.push_back(line);
    }
    return lines;
}

using Lines = std::vector<std::string>;

// The slotted codes are 0E to 10 (slots 0 to 2), 1A to 7F (3 to 104) and 82 to FE (105 to 229),
// 230 in all. Codes below 0E, 11 to 19, the marks 80 and 81, FF and anything past a byte have
// none.
TEST(CharacterCodes, AreTheTextCodesBesideTheMarksInARow)
{
    const std::pair<unsigned, int> slots[] = {{0x00, -1}, {0x0D, -1}, {0x0E, 0},   {0x10, 2},   {0x11, -1},
                                              {0x19, -1}, {0x1A, 3},  {0x7F, 104}, {0x80, -1},  {0x81, -1},
                                              {0x82, 105}, {0xFE, 229}, {0xFF, -1}, {0x100, -1}};
    for (const auto& [code, slot] : slots) EXPECT_EQ(character_slot(code), slot) << code;
    for (int slot = 0; slot < CHARACTER_CODE_COUNT; ++slot) EXPECT_EQ(character_slot(character_code(slot)), slot);
}

TEST(KanaOrders, BuiltinOrdersHoldThePlainKanaOfEachScript)
{
    const std::vector<KanaOrder> orders = builtin_kana_orders();
    // The gojuon orders hold the 46 plain kana. The unicode ones also hold small and archaic kana,
    // in Unicode order with the voiced and semi-voiced kana left out.
    ASSERT_EQ(orders.size(), 4u);
    const std::pair<const char*, std::u32string> expected[] = {
        {"gojuon hiragana", U"あいうえおかきくけこさしすせそたちつてとなにぬねのはひふへほまみむめもやゆよらりるれろわをん"},
        {"gojuon katakana", U"アイウエオカキクケコサシスセソタチツテトナニヌネノハヒフヘホマミムメモヤユヨラリルレロワヲン"},
        {"unicode hiragana",
         U"ぁあぃいぅうぇえぉおかきくけこさしすせそたちっつてとなにぬねのはひふへほまみむめもゃやゅゆょよらりるれろゎわゐゑをん"},
        {"unicode katakana",
         U"ァアィイゥウェエォオカキクケコサシスセソタチッツテトナニヌネノハヒフヘホマミムメモャヤュユョヨラリルレロヮワヰヱヲンヵヶ"}};
    for (std::size_t k = 0; k < orders.size(); ++k) {
        EXPECT_EQ(orders[k].name, expected[k].first);
        EXPECT_TRUE(orders[k].kana == expected[k].second) << orders[k].name;
    }
    // "unicode" gives both unicode orders in the tests below, while "iroha" names no built-in
    // order.
    EXPECT_EQ(kana_orders_named("iroha").size(), 0u);
}

// The kana expected keep gaps as '_'; an empty error means the text should parse.
struct OrderCase {
    const char* what;
    std::string text;
    std::u32string kana;
    std::string error;
};

class OrderWrittenOut : public testing::TestWithParam<OrderCase> {};

TEST_P(OrderWrittenOut, GivesItsKanaOrWhatIsWrong)
{
    const ParsedOrder parsed = parse_kana_order(GetParam().text, "order 2");
    EXPECT_EQ(parsed.error, GetParam().error);
    if (GetParam().error.empty()) {
        EXPECT_TRUE(parsed.order.kana == GetParam().kana);
        EXPECT_EQ(parsed.order.name, "order 2");
    }
}

// '_' is a gap kept in the kana, and white space, the ideographic space included, is dropped. Gaps
// count toward the length: two kana and 228 gaps make the 230 entries the character codes allow,
// and one more is refused.
INSTANTIATE_TEST_SUITE_P(
    Cases, OrderWrittenOut,
    testing::Values(
        OrderCase{"kana_gaps_and_white_space", "いろは_に\r\n ほ\u3000\tへ", U"いろは_にほへ", ""},
        OrderCase{"control_character", "あ\x01い", U"", "'\x01' (U+0001) is not a plain kana"},
        OrderCase{"both_scripts", "あア", U"あア", ""},
        OrderCase{"voiced_kana", "かが", U"", "'が' (U+304C) is voiced: the game writes it as か and a mark, so the table holds か"},
        OrderCase{"semi_voiced_kana", "はパ", U"",
                  "'パ' (U+30D1) is semi-voiced: the game writes it as ハ and a mark, so the table holds ハ"},
        OrderCase{"kanji", "あ字", U"", "'字' (U+5B57) is not a plain kana"},
        OrderCase{"kana_twice", "あいあ", U"", "'あ' (U+3042) stands twice"},
        OrderCase{"one_kana", "_あ_", U"", "an order needs two kana at least"},
        OrderCase{"not_utf8", "\x82\xA0\x82\xA2", U"", "not valid UTF-8"},
        OrderCase{"longer_than_the_codes", "あい" + std::string(229, '_'), U"",
                  "231 entries, more than the 230 codes a table has for characters"},
        OrderCase{"as_long_as_the_codes", "あい" + std::string(228, '_'), U"あい" + std::u32string(228, U'_'), ""}),
    [](const auto& info) { return std::string(info.param.what); });

// Each kana is expected as its plain kana and a mark byte: 0x80 for voiced, 0x81 for semi-voiced,
// 0 for none.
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
    // kana_text rebuilds each voiced or semi-voiced kana from its plain kana and mark, so it must
    // give back the word's own characters.
    EXPECT_TRUE(utf8_characters(GetParam().text) == kana_text(parsed.word));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, WordToFind,
    testing::Values(
        WordCase{"voiced_and_semi_voiced", "がぱっつ", {{U'か', 0x80}, {U'は', 0x81}, {U'っ', 0}, {U'つ', 0}}, ""},
        WordCase{"katakana", "ヅヶポ", {{U'ツ', 0x80}, {U'ヶ', 0}, {U'ホ', 0x81}}, ""},
        WordCase{"kanji", "勇しゃ", {}, "word '勇しゃ': '勇' (U+52C7) is not a kana"},
        WordCase{"latin", "hp", {}, "word 'hp': 'h' (U+0068) is not a kana"},
        WordCase{"long_vowel_mark", "ポーション", {}, "word 'ポーション': 'ー' (U+30FC) is none of the kana a table holds or a mark makes"},
        WordCase{"voiced_u", "ヴァ", {}, "word 'ヴァ': 'ヴ' (U+30F4) is none of the kana a table holds or a mark makes"},
        WordCase{"one_kana", "が", {}, "word 'が': one kana is found everywhere; give two or more"},
        WordCase{"empty", "", {}, "an empty word"},
        WordCase{"not_utf8", "\xE3\x81", {}, "word '\xEF\xBF\xBD\xEF\xBF\xBD': not valid UTF-8"}),
    [](const auto& info) { return std::string(info.param.what); });

// ka-ga-ku: か and く are two apart in both hiragana orders, so both fit,
// each at the code that puts か on 2A. ぁ is in the unicode order only.
TEST(FindKanaWords, FindsAWordUnderEveryOrderThatHoldsItsKana)
{
    // In gojuon hiragana か is five after あ, so あ on 25 puts か on 2A and く on 2C. In unicode
    // hiragana か is ten after ぁ, so ぁ on 20 does the same. The word starts at 4, after the control
    // code 05, with が as 2A 80.
    const std::vector<unsigned char> bytes = region_of({{0x05, 0x2A, 0x2A, 0x80, 0x2C}, {0x40, 0x41}});
    const std::vector<KanaOrder> orders = builtin_kana_orders();
    const std::vector<KanaWord> words = words_of({"かがく", "ぁあ"});
    EXPECT_EQ(summary(find_kana_words(walk(bytes), orders, words, 5), orders, words),
              (Lines{"gojuon hiragana, あ=25: かがく@4/1", "unicode hiragana, ぁ=20: かがく@4/1",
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
    // Under unicode hiragana only ぁ on 20 puts these words on these codes, so a find is one line
    // at 3 in message 1, and a miss gives no line.
    const Lines expected = GetParam().found ? Lines{"unicode hiragana, ぁ=20: " + std::string(GetParam().word) + "@3/1"} : Lines{};
    EXPECT_EQ(summary(find_kana_words(walk(bytes), orders, words, 5), orders, words), expected);
}

// A mark binds to the code before it, so a missing, extra or other mark breaks the match, as does
// a line break, control code or placeholder between the kana.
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
// 21, which is か when ぁ is on 0E, the first character code, before the
// record's end, a control code and ぁ itself.
TEST(FindKanaWords, WordsDoNotRunIntoTheLastByteOrTheNextMessage)
{
    // ぁ on 0E is slot 0, so か, ten kana on, is slot 10, which is 1A plus 7, code 21. かぁ is found
    // only in the sixth message, not where 21 meets the record's end or 05. Record 1's 2A 2B would
    // be かき under ぁ on 20, and record 2's 2B 2C きく, but each second code is the last byte, so both
    // words are found only in the third message, at 7.
    const std::vector<unsigned char> bytes{0x02, 0x2A, 0x2B, 0x02, 0x2B, 0x2C, 0x03, 0x2A, 0x2B, 0xFF,
                                           0x02, 0x21, 0xFF, 0x03, 0x21, 0x05, 0xFF, 0x03, 0x21, 0x0E, 0xFF};
    const std::vector<KanaOrder> orders = kana_orders_named("unicode");
    const std::vector<KanaWord> words = words_of({"かき", "きく", "かぁ"});
    EXPECT_EQ(summary(find_kana_words(walk(bytes), orders, words, 5), orders, words),
              (Lines{"unicode hiragana, ぁ=0E: かぁ@18/6", "unicode hiragana, ぁ=1F: きく@7/3",
                     "unicode hiragana, ぁ=20: かき@7/3"}));
}

// An order lies on the character codes one after another, over the
// placeholders and the marks, and only where it lies on them whole.
TEST(FindKanaWords, OrdersLieWholeOnTheCharacterCodes)
{
    // ぃ is slot 2 (10) and う slot 5 (1C), across 11 to 19. ァ on 5A is slot 67, so ミ, 37 kana on,
    // is slot 104 (7F), and メ is slot 106 (83), past the marks. C5 is slot 172, leaving exactly
    // the 58 slots unicode hiragana needs; C6 would push its last kana past slot 229.
    const std::vector<unsigned char> bytes = region_of({{0x10, 0x1C},   // ぃう: ぁ on 0E
                                                        {0x7F, 0x83},   // ミメ: ァ on 5A
                                                        {0xC5, 0xCB},   // ぁぇ: the last 58 codes
                                                        {0xC6, 0xCC},   // ぁぇ: one code too far
                                                        {0x0E, 0x1B}}); // あう: ぁ would be on 0D
    const std::vector<KanaOrder> orders = kana_orders_named("unicode");
    const std::vector<KanaWord> words = words_of({"ぃう", "ミメ", "ぁぇ", "あう"});
    EXPECT_EQ(summary(find_kana_words(walk(bytes), orders, words, 5), orders, words),
              (Lines{"unicode hiragana, ぁ=0E: ぃう@3/1", "unicode hiragana, ぁ=C5: ぁぇ@15/3",
                     "unicode katakana, ァ=5A: ミメ@9/2"}));
}

TEST(FindKanaWords, OrdersWrittenOutKeepTheirGaps)
{
    const std::vector<unsigned char> bytes = region_of({{0x31, 0x32, 0x35, 0x36}, {0x31, 0x32, 0x34, 0x35}});
    // い on 31 puts は on 33, the gap on 34 and に on 35, so the first record matches. The second,
    // which fits only if the gap is dropped, does not.
    const std::vector<KanaOrder> orders{order_of("いろは_にほ")};
    const std::vector<KanaWord> words = words_of({"いろにほ"});
    EXPECT_EQ(summary(find_kana_words(walk(bytes), orders, words, 5), orders, words),
              (Lines{"order 1, い=31: いろにほ@3/1"}));
}

// More words found ranks first, then more places; each word keeps its first
// places, in the image's order, and counts them all. The fit with two words
// is found first, the one with more places next.
TEST(FindKanaWords, RanksFitsAndKeepsTheFirstPlaces)
{
    const std::vector<unsigned char> bytes = region_of({{0x50, 0x52, 0x51, 0x50}, {0x30, 0x32, 0x30, 0x32, 0x30, 0x32}});
    const std::vector<KanaOrder> orders{order_of("かきくけ")};
    const std::vector<KanaWord> words = words_of({"かく", "きか"});
    // With か on 50, かく is 50 52 at 3 and きか is 51 50 at 5: two words. か on 30 finds かく three times
    // in message 2, and the limit of 2 keeps two of them. か on 51 puts きか on 52 51 at 4. Both
    // count and places total every find, kept or not.
    const std::vector<FitFinds> finds = find_kana_words(walk(bytes), orders, words, 2);
    EXPECT_EQ(summary(finds, orders, words), (Lines{"order 1, か=50: かく@3/1 きか@5/1", "order 1, か=30: かく@11/2 かく@13/2",
                                                   "order 1, か=51: きか@4/1"}));
    ASSERT_EQ(finds.size(), 3u);
    EXPECT_EQ(finds[0].words_found, 2u);
    EXPECT_EQ(finds[0].places, 2u);
    EXPECT_EQ(finds[1].words_found, 1u);
    EXPECT_EQ(finds[1].words[0].count, 3u);
    EXPECT_EQ(finds[1].places, 3u);
}

TEST(FindReport, ShowsAtMostTenFitsAndFivePlacesAWord)
{
    std::vector<int> codes;
    for (int code = 0x1A; code < 0x30; ++code) codes.insert(codes.end(), {code, code});
    codes.insert(codes.end(), 6, 0x40);
    const std::vector<unsigned char> bytes = region_of({codes, {0x40, 0x40, 0x40}});
    const std::vector<KanaOrder> orders{order_of("かき")};
    const std::vector<KanaWord> words = words_of({"かか"});
    // か on 1A to 2F gives 22 one-place fits. か on 40 gives seven overlapping places: five in
    // message 1's six 40s and two in message 2's three. That makes 23 fits. The addresses put
    // START at 0xFB5C54, so the first 40, after 44 codes, is at 0xFB5C83.
    const std::vector<FitFinds> finds = find_kana_words(walk(bytes), orders, words, PLACES_SHOWN);
    ASSERT_EQ(finds.size(), 23u);
    // The fit with the most places comes first, then the one-place fits by code. The report stops
    // at ten fits and five places a word and counts the rest.
    EXPECT_EQ(find_report(finds, orders, words),
              "order 1, か=40: 1 of 1 word, 7 places\n"
              "  かか: 0xFB5C83 (message 1), 0xFB5C84 (message 1), 0xFB5C85 (message 1), 0xFB5C86 (message 1), "
              "0xFB5C87 (message 1), and 2 more\n"
              "order 1, か=1A: 1 of 1 word, 1 place\n"
              "  かか: 0xFB5C57 (message 1)\n"
              "order 1, か=1B: 1 of 1 word, 1 place\n"
              "  かか: 0xFB5C59 (message 1)\n"
              "order 1, か=1C: 1 of 1 word, 1 place\n"
              "  かか: 0xFB5C5B (message 1)\n"
              "order 1, か=1D: 1 of 1 word, 1 place\n"
              "  かか: 0xFB5C5D (message 1)\n"
              "order 1, か=1E: 1 of 1 word, 1 place\n"
              "  かか: 0xFB5C5F (message 1)\n"
              "order 1, か=1F: 1 of 1 word, 1 place\n"
              "  かか: 0xFB5C61 (message 1)\n"
              "order 1, か=20: 1 of 1 word, 1 place\n"
              "  かか: 0xFB5C63 (message 1)\n"
              "order 1, か=21: 1 of 1 word, 1 place\n"
              "  かか: 0xFB5C65 (message 1)\n"
              "order 1, か=22: 1 of 1 word, 1 place\n"
              "  かか: 0xFB5C67 (message 1)\n"
              "and 13 more fits\n");
}

TEST(FitListing, ListsTheKanaOfTheOrderOnTheirCodes)
{
    // あ lands on slot 104 (7F) and い two slots on at 83, skipping the marks. The fit is named by
    // its first kana, not the leading gap, and the listing names only kana, and only the word
    // found.
    const std::vector<unsigned char> bytes = region_of({{0x7F, 0x83}});
    const std::vector<KanaOrder> orders{order_of("_あ_い")};
    const std::vector<KanaWord> words = words_of({"あい", "いあ"});
    const std::vector<FitFinds> finds = find_kana_words(walk(bytes), orders, words, PLACES_SHOWN);
    ASSERT_EQ(finds.size(), 1u);
    EXPECT_EQ(fit_listing(finds[0], orders, words), "# order 1, あ=7F, as tolmsg-table find fits: あい\n"
                                                    "7F=あ\n"
                                                    "83=い\n");
}

} // namespace
