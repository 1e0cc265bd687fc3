#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "char_table.h"
#include "shared/record_walk.h"

// Two-letter entries proposed for a translation: the pairs of one-byte
// characters that, each given a code of its own (C0=th), would save the
// most bytes in the translation's texts as the encoder writes them (with
// the fewest bytes).
//
// Chosen greedily: each round counts, in every text as the table with the
// pairs chosen so far writes it, the places where two one-byte characters
// stand side by side on a code each (not overlapping themselves: "aaa"
// holds "aa" once), takes the pair seen most (ties to the lowest bytes),
// and writes every text again with it, so that pairs that overlap ("th" and
// "he" in "the") are not counted twice. A pair's saving is what the
// texts' bytes lose by it, as the encoder writes them.

// The codes a two-letter entry may take: text codes that the table leaves
// empty and no message of the image uses, except 80 and 81, which after a
// text code are its voicing mark; lowest first.
std::vector<unsigned char> free_codes(const CharTable& table, const WalkedRegion& walked);

struct ProposedPair {
    unsigned char code;
    unsigned char letters[2];
    std::size_t saved; // bytes
};

struct PairPlan {
    std::vector<ProposedPair> pairs;        // in the order chosen, on the codes in order
    std::size_t bytes_before = 0, bytes_after = 0; // of the texts the table can write
    std::size_t unwritable = 0;             // texts the table cannot write, left out
};

// At most `wanted` pairs, on `codes` in order.
PairPlan propose_pairs(const CharTable& table, const std::vector<std::string>& texts,
                       const std::vector<unsigned char>& codes, std::size_t wanted);
