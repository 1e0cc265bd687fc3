#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "character_codes.h"
#include "kana_orders.h"
#include "record_walk.h"

// Finding the codes of the kana without the table: a table that holds its
// kana in a known order puts them on codes one after another, so a word's
// codes differ from each other as its kana's places in the order do,
// wherever in the table the order starts.
//
// Under a fit, an order lies on the character codes (character_codes.h) one
// after another, and must lie on them whole. A fit is an order and the
// character code of its first entry. Under a fit a word is found where its
// kana's codes stand one after another in a message's codes, each with the
// mark its kana takes and with no other.

struct KanaFit {
    std::size_t order;        // in the orders searched
    unsigned char first_code; // of the order's first entry
};

// The code each kana of the order has under the fit, in the order's order
// ('_' entries have none).
struct KanaCode {
    unsigned char code;
    char32_t kana;
};
std::vector<KanaCode> codes_of_fit(const KanaOrder& order, unsigned char first_code);

struct FoundPlace {
    std::uint32_t offset;   // of the word's first code in the image
    std::size_t message;    // its number, 1 for the region's first
};

struct WordFinds {
    std::size_t count = 0;          // places found
    std::vector<FoundPlace> places; // the first of them, in the image's order
};

struct FitFinds {
    KanaFit fit;
    std::vector<WordFinds> words; // one for each word searched
    std::size_t words_found = 0;  // words found at least once
    std::size_t places = 0;       // places found, all words
};

// Every fit under which one of the words is found, best first: more words
// found, then more places, then the orders' order and lower codes. Each
// word keeps its first `places_kept` places. A word is looked for under each
// order that holds all its kana.
std::vector<FitFinds> find_kana_words(const WalkedRegion& region, std::span<const KanaOrder> orders,
                                      std::span<const KanaWord> words, std::size_t places_kept);
