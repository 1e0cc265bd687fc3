#pragma once

#include <cstddef>
#include <span>
#include <string>

#include "kana_orders.h"
#include "kana_search.h"

// What tolmsg-table find prints, as UTF-8 with LF line ends. The report
// shows each fit on a line of its own, best first, with the words found
// under it and their places beneath:
//
//   unicode hiragana, ぁ=20: 2 of 2 words, 3 places
//     ようこそ: 0xFB5C57 (message 1)
//     むかし: 0xFB5CE2 (message 4), 0xFB5CE8 (message 4)
//
// A short word is found in many places under many fits, so the report stays
// short: at most FITS_SHOWN fits, then a line "and N more fits", and at most
// PLACES_SHOWN places a word, then ", and N more".

inline constexpr std::size_t FITS_SHOWN = 10;
inline constexpr std::size_t PLACES_SHOWN = 5;

// "unicode hiragana, ぁ=20": the order and the code of its first kana.
std::string fit_name(const KanaFit& fit, std::span<const KanaOrder> orders);

std::string find_report(std::span<const FitFinds> finds, std::span<const KanaOrder> orders,
                        std::span<const KanaWord> words);

// The fit as a listing that tolmsg-table build reads: a comment naming the
// fit and the words found under it, then an entry for each kana of the
// order, in code order.
std::string fit_listing(const FitFinds& find, std::span<const KanaOrder> orders, std::span<const KanaWord> words);
