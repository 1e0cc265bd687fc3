#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

// The kana that tolmsg-table find looks for, and the orders in which a
// game's table may hold them.
//
// The game writes a voiced or semi-voiced kana as the plain kana and a mark
// (ga as ka and 0x80, pa as ha and 0x81), so its table holds plain kana only
// (small ones and the long vowel mark among them), and an order is a row of
// them as the game's font lays them out, one code after another.

// In an order written out by hand: a code that holds something else.
inline constexpr char32_t OTHER_CODE = U'_';

struct KanaOrder {
    std::string fit;     // what the order is called on a match's line: "gojuon", "unicode" or "order"
    std::string name;    // "gojuon hiragana", "unicode katakana", "order"
    std::u32string kana; // plain kana, each once, and OTHER_CODE for a code that holds something else
};

// The orders tried when none is named: gojuon (the 46 kana a-i-u-e-o ...
// wa-wo-n, no small kana) and unicode (every plain kana, small ones
// included, in the order of their character numbers), each for hiragana and
// katakana. Neither holds the long vowel mark.
std::vector<KanaOrder> builtin_kana_orders();

// The hiragana and the katakana order of "gojuon" or "unicode"; none for any
// other name.
std::vector<KanaOrder> kana_orders_named(std::string_view name);

struct ParsedOrder {
    KanaOrder order;
    std::string error; // empty when the text is an order
};

// An order written out, as read off the game's font: plain kana (hiragana,
// katakana or both, small ones and the long vowel mark too), each once, and
// '_' for each code between them that holds something else; white space is
// skipped. At least two kana, at most 256 entries.
ParsedOrder parse_kana_order(std::string_view utf8);

// One kana of a word: the plain kana the table holds, and the mark the game
// writes after its code (0, VOICED_MARK or SEMI_VOICED_MARK).
struct WordKana {
    char32_t plain;
    unsigned char mark;
};

struct KanaWord {
    std::string text; // as given, UTF-8
    std::vector<WordKana> kana;
};

struct ParsedWord {
    KanaWord word;
    std::string error; // empty when the text is a word to look for
};

// A word to look for: two kana or more, hiragana or katakana (or both), plain,
// small, voiced or semi-voiced, and the long vowel mark. Anything else in it,
// a kanji, a letter, or a kana that no plain kana and mark make (vu), is an
// error.
ParsedWord parse_kana_word(std::string_view utf8);

// What an order holds for certain and what it does not. Every table holds
// the kana up to ん and ン in the order's places, and a word found proves
// them all; past them tables differ from game to game (after ン one holds ヴ,
// ヵ and ヶ, another ヵ and ヶ, a third neither), so the order's tail, past
// its last ん or ン, is a guess that only a word holding the kana proves.
// Where the tail starts: the end of an order with neither.
std::size_t order_tail_start(const KanaOrder& order);

// What a table may hold from the start of the order's tail on, each
// alternative once: the order's own tail, and past ン ヴヵヶ and ヵヶ.
// Past ん nothing more: CP932 has none of the kana that follow it.
std::vector<std::u32string> order_tails(const KanaOrder& order);

// Where `plain` stands in `order`, or npos.
std::size_t position_in_order(const KanaOrder& order, char32_t plain);

// The word's kana as text again: each plain kana raised by its mark.
std::u32string kana_text(const KanaWord& word);
