#pragma once

#include <cstddef>
#include <span>
#include <string>
#include <vector>

#include "char_table.h"
#include "table/kana_orders.h"
#include "table/kana_search.h"

// What tolmsg-table find writes, as UTF-8 with LF line ends.
//
// One line for each match under the tables found (those that chance does
// not explain), best first, each table's matches word by word in the
// image's order:
//
//   @0xFB5C56 #1 unicode ようこそ: 25=う 2E=こ 33=そ 4E=よ (chance 1e-4)
//
// the offset of the word's first code, the message's number, the fit
// (gojuon, unicode, order or pattern), the word, the entries it implies in
// code order, and the chance of the table's places over all the tables
// tried (find_chance.h). The lines stop at FIND_SHOWN: ten tables, five
// matches a word in each.

inline constexpr KanaSearchLimits FIND_SHOWN{10, 5};

// "unicode hiragana, ぁ=20" (the order and the code of its first kana within
// 00-FF), or "pattern".
std::string found_table_name(const FoundTable& table, std::span<const KanaOrder> orders);

std::string match_lines(std::span<const FoundTable> tables, std::span<const KanaOrder> orders,
                        std::span<const KanaWord> words);

// The count for standard error: "2 of 2 words found: 3 matches in 2 tables"
// or "no word found", what of them was left out of the lines, if anything
// was, and the fits left out as chance: "; left out as chance: 9 fits in 8
// tables".
std::string found_count(const KanaFinds& finds, std::size_t word_count);

// "the best table is not clearly ahead: 2 other tables have a chance less
// than 100 times its own"
std::string not_clearly_ahead(const KanaFinds& finds);

// For each match (as far as the lines go) under a table that disagrees with
// `known`: "@0xFB5CB1 #4 gojuon むかし: 2A=か, but the table has 2A=あ".
// At most `most` lines, then "N more matches disagree with it".
std::vector<std::string> disagreement_lines(const KanaFinds& finds, std::span<const KanaOrder> orders,
                                            std::span<const KanaWord> words, const CharTable& known,
                                            std::size_t most);

// The listing of a table found, as tolmsg-table build reads it: a comment
// naming it and the matches behind it, then the entries of `known` (when
// given) and the table's own on codes that `known` leaves empty, in code
// order. Under an order that is every kana of the order's proven part on a
// text code (within 00-FF), and of its tail those that a word found holds;
// the rest of the tail follows as comments, a line for each reading of each
// empty code that a tail agreeing with the entries gives (order_tails):
// "# C9=ヴ?". Under the pattern, the words' kana.
std::string found_listing(const FoundTable& table, std::span<const KanaOrder> orders,
                          std::span<const KanaWord> words, const CharTable* known);
