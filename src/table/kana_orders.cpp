/*
 * Holds the kana orders a table may follow, and reads the orders and words a person gives. Orders
 * keep only plain kana, as a table holds them. split_kana breaks a voiced or semi-voiced kana into
 * its plain kana and a mark: parse_kana_order refuses such a kana, parse_kana_word keeps the
 * split, and kana_text joins it back. The tail helpers find what follows the last ん or ン in an
 * order and the readings it may have, for the listing of a table found.
 */
#include "table/kana_orders.h"

#include <algorithm>
#include <cstdio>

#include "code_kinds.h"
#include "shared/utf8.h"

namespace {

constexpr std::u32string_view GOJUON_HIRAGANA = U"あいうえおかきくけこさしすせそたちつてとなにぬねのはひふへほまみむめもやゆよらりるれろわをん";
constexpr std::u32string_view GOJUON_KATAKANA = U"アイウエオカキクケコサシスセソタチツテトナニヌネノハヒフヘホマミムメモヤユヨラリルレロワヲン";
// Code point order with the voiced and semi-voiced kana left out, since the game writes those as
// the plain kana and a mark. The katakana ends with ヵヶ after ン, which makes them that order's
// tail.
constexpr std::u32string_view UNICODE_HIRAGANA =
    U"ぁあぃいぅうぇえぉおかきくけこさしすせそたちっつてとなにぬねのはひふへほまみむめもゃやゅゆょよらりるれろゎわゐゑをん";
constexpr std::u32string_view UNICODE_KATAKANA =
    U"ァアィイゥウェエォオカキクケコサシスセソタチッツテトナニヌネノハヒフヘホマミムメモャヤュユョヨラリルレロヮワヰヱヲンヵヶ";

// The kana a mark raises: in Unicode, as in Shift-JIS, the voiced kana is
// the character after the plain one, and the semi-voiced kana the one after
// that.
constexpr std::u32string_view TAKES_VOICED_MARK = U"かきくけこさしすせそたちつてとはひふへほカキクケコサシスセソタチツテトハヒフヘホ";
constexpr std::u32string_view TAKES_SEMI_VOICED_MARK = U"はひふへほハヒフヘホ";

constexpr char32_t LONG_VOWEL_MARK = U'ー';

// A kana that a table holds as itself.
bool is_plain_kana(char32_t c)
{
    return c == LONG_VOWEL_MARK || UNICODE_HIRAGANA.find(c) != std::u32string_view::npos ||
           UNICODE_KATAKANA.find(c) != std::u32string_view::npos;
}

// The plain kana and mark that make `c`, if any do.
bool split_kana(char32_t c, WordKana& kana)
{
    if (is_plain_kana(c)) {
        kana = {c, 0};
        return true;
    }
    // A voiced kana is one past its plain kana: が (U+304C) less one is か. ヴ less one is ウ, which
    // is not listed, so ヴ is not split.
    if (TAKES_VOICED_MARK.find(c - 1) != std::u32string_view::npos) {
        kana = {c - 1, VOICED_MARK};
        return true;
    }
    // A semi-voiced kana is two past its plain kana: ぱ (U+3071) less two is は.
    if (TAKES_SEMI_VOICED_MARK.find(c - 2) != std::u32string_view::npos) {
        kana = {c - 2, SEMI_VOICED_MARK};
        return true;
    }
    return false;
}

// "'か' (U+304B)". Appended piece by piece: "'" + utf8_of(c) makes g++ 12
// at -O3 warn of an overlapping copy that cannot happen.
std::string shown(char32_t c)
{
    char number[24];
    std::snprintf(number, sizeof number, "' (U+%04X)", static_cast<unsigned>(c));
    std::string text(1, '\'');
    text += utf8_of(c);
    text += number;
    return text;
}

bool is_kana_block(char32_t c) { return c >= 0x3040 && c <= 0x30FF; }

// Includes the ideographic space U+3000. Only orders skip white space, so a space in a word is
// refused as not a kana.
bool is_white_space(char32_t c) { return c == U' ' || c == U'\t' || c == U'\r' || c == U'\n' || c == 0x3000; }

} // namespace

std::vector<KanaOrder> builtin_kana_orders()
{
    // Four orders: gojuon hiragana and katakana, then unicode hiragana and katakana.
    std::vector<KanaOrder> orders = kana_orders_named("gojuon");
    for (KanaOrder& order : kana_orders_named("unicode")) orders.push_back(std::move(order));
    return orders;
}

std::vector<KanaOrder> kana_orders_named(std::string_view name)
{
    if (name == "gojuon") {
        return {{"gojuon", "gojuon hiragana", std::u32string(GOJUON_HIRAGANA)},
                {"gojuon", "gojuon katakana", std::u32string(GOJUON_KATAKANA)}};
    }
    if (name == "unicode") {
        return {{"unicode", "unicode hiragana", std::u32string(UNICODE_HIRAGANA)},
                {"unicode", "unicode katakana", std::u32string(UNICODE_KATAKANA)}};
    }
    // An unknown name gives no orders.
    return {};
}

ParsedOrder parse_kana_order(std::string_view utf8)
{
    ParsedOrder parsed{{"order", "order", {}}, {}};
    const std::optional<std::u32string> characters = utf8_characters(utf8);
    if (!characters) {
        parsed.error = "not valid UTF-8";
        return parsed;
    }
    std::u32string& kana = parsed.order.kana;
    std::size_t count = 0;
    for (const char32_t c : *characters) {
        if (is_white_space(c)) continue;
        // OTHER_CODE stands for a code that holds something else. It may repeat, and it is kept in
        // the order but not counted as a kana.
        if (c != OTHER_CODE && !is_plain_kana(c)) {
            WordKana split{};
            if (split_kana(c, split)) {
                // For が this gives "'が' (U+304C) is voiced: the game writes it as か and a mark, so
                // the table holds か".
                parsed.error = shown(c) + " is " + (split.mark == VOICED_MARK ? "voiced" : "semi-voiced") +
                               ": the game writes it as " + utf8_of(split.plain) +
                               " and a mark, so the table holds " + utf8_of(split.plain);
            } else {
                parsed.error = shown(c) + " is not a plain kana";
            }
            return parsed;
        }
        if (c != OTHER_CODE && kana.find(c) != std::u32string::npos) {
            parsed.error = shown(c) + " stands twice";
            return parsed;
        }
        kana += c;
        if (c != OTHER_CODE) ++count;
    }
    // Too few kana is reported before too many entries. The 256 limit counts OTHER_CODE as well,
    // since every entry takes a code.
    if (count < 2) {
        parsed.error = "an order needs two kana at least";
    } else if (kana.size() > 256) {
        parsed.error = std::to_string(kana.size()) + " entries, more than the 256 codes of a table";
    }
    return parsed;
}

ParsedWord parse_kana_word(std::string_view utf8)
{
    // The text is kept as given so errors can quote it. Only the not-UTF-8 error passes it through
    // valid_utf8 first.
    ParsedWord parsed{{std::string(utf8), {}}, {}};
    const std::optional<std::u32string> characters = utf8_characters(utf8);
    if (!characters) {
        parsed.error = "word '" + valid_utf8(utf8) + "': not valid UTF-8";
        return parsed;
    }
    if (characters->empty()) {
        parsed.error = "an empty word";
        return parsed;
    }
    for (const char32_t c : *characters) {
        WordKana kana{};
        if (!split_kana(c, kana)) {
            parsed.error = "word '" + parsed.word.text + "': " + shown(c) +
                           (is_kana_block(c) ? " is none of the kana a table holds or a mark makes" : " is not a kana");
            return parsed;
        }
        parsed.word.kana.push_back(kana);
    }
    // Counted after splitting, so a lone が (one kana with a mark) is refused.
    if (parsed.word.kana.size() < 2) {
        parsed.error = "word '" + parsed.word.text + "': one kana is found everywhere; give two or more";
    }
    return parsed;
}

std::size_t order_tail_start(const KanaOrder& order)
{
    // The tail starts after the last ん or ン. With neither, the start is the order's size and the
    // tail is empty. In the unicode katakana order the tail is ヵヶ.
    const std::size_t last = order.kana.find_last_of(U"んン");
    return last == std::u32string::npos ? order.kana.size() : last + 1;
}

std::vector<std::u32string> order_tails(const KanaOrder& order)
{
    const std::size_t start = order_tail_start(order);
    std::vector<std::u32string> tails;
    // After ン both readings are offered, with and without ヴ, and the order's own tail is added
    // when it is neither. Gojuon katakana ends at ン, so it gets just these two; the hiragana
    // orders end at ん and get none.
    if (start > 0 && order.kana[start - 1] == U'ン') tails = {U"ヴヵヶ", U"ヵヶ"};
    const std::u32string own = order.kana.substr(start);
    if (!own.empty() && std::find(tails.begin(), tails.end(), own) == tails.end()) tails.push_back(own);
    return tails;
}

std::size_t position_in_order(const KanaOrder& order, char32_t plain)
{
    // OTHER_CODE never has a position, though it may stand in the order.
    return plain == OTHER_CODE ? std::u32string::npos : order.kana.find(plain);
}

std::u32string kana_text(const KanaWord& word)
{
    std::u32string text;
    for (const WordKana& kana : word.kana) {
        // Reverses split_kana: は with the semi-voiced mark becomes は + 2, which is ぱ.
        text += kana.plain + (kana.mark == VOICED_MARK ? 1 : kana.mark == SEMI_VOICED_MARK ? 2 : 0);
    }
    return text;
}
