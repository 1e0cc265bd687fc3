#pragma once

#include <cstddef>
#include <string>

#include "shared/chance_text.h"

// How tolmsg-table find tells a table from chance.
//
// Each table that the words imply is judged by how likely chance alone would
// make its places, as if the region's codes were random bytes:
//
//   - Under a table, a word of k codes (its kana, and the mark after each
//     voiced or semi-voiced one) has one row of codes; a random place holds
//     it once in 256^k. Over the N text codes of the region the count of
//     such places is about Poisson with mean lambda = N / 256^k, and the
//     word's part is the chance of at least m places, m those it has.
//   - A table under an order is fixed before the region is looked at, but
//     the search tries every order at every code where some word's kana
//     fall on text codes: its chance is the product of its words' parts,
//     times the count of those tables (a union bound over them).
//   - A table under the pattern is made by its first place. The pattern of
//     a word fixes only its repeats, its marks and, with a known table, the
//     codes of the kana it holds: c of its codes, so its first place turns
//     up once in 256^c at a random place (the union over the places is in
//     lambda = N / 256^c). Its further places, and the other words', have
//     every code fixed as under an order. The word whose first place chance
//     gives most easily is taken as the first, and the chance is multiplied
//     by the count of words searched by pattern. A word whose kana are all
//     different fixes nothing (c would be its marks alone), and is never
//     searched by pattern.
//   - A place of a word that lies inside a place of a longer word under the
//     same table (こそ in ようこそ) is the same codes seen twice: it is not
//     counted again.
//
// A table is found when that chance is below 1 in 100; a table that chance
// explains is neither reported nor listed. The tables rank by their chance,
// lowest first, and the best is clearly ahead when every other table's
// chance is more than 100 times its own.

inline constexpr double FOUND_BELOW = 1e-2;   // most chance a found table may have
inline constexpr double CLEARLY_AHEAD = 1e2;  // how many times more likely by chance the next table must be

// ln P(X >= m) for X Poisson with mean exp(ln_mean): 0 for m = 0.
double ln_poisson_tail(double ln_mean, std::size_t m);

// ln of a word's mean count of places at random: N / 256^fixed, for the
// region's N text codes and the codes of the word that the table fixes.
double ln_mean_places(std::size_t text_codes, std::size_t fixed_codes);

// A word's part in a table's chance: the means of its places with every code
// fixed, and of a first place under the pattern; and its places there.
struct WordEvidence {
    double ln_mean_fixed = 0;
    double ln_mean_first = 0; // under the pattern only
    std::size_t places = 0;
};

// ln of the chance of a table under an order, `ln_tables` the ln of the
// count of tables tried under orders; of one under the pattern, `ln_words`
// the ln of the count of words searched by pattern. At most 0.
double order_table_ln_chance(const WordEvidence* words, std::size_t count, double ln_tables);
double pattern_table_ln_chance(const WordEvidence* words, std::size_t count, double ln_words);
