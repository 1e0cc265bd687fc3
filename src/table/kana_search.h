#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "char_table.h"
#include "table/find_chance.h"
#include "table/kana_orders.h"
#include "shared/record_walk.h"

// Finding the codes of the kana without the table, from words the game says.
// A word is matched against one message's codes as the record walk reads
// them (next_code): every code a text code, a voiced kana its plain kana's
// code with 0x80 after it, a semi-voiced one with 0x81, a plain kana a code
// with no mark. A match fits in one of two ways:
//
//   - an order: the table holds the order's entries on codes one after
//     another, entry i on B + i for some B; the word's codes differ as its
//     kana's places in the order do, and each falls on a text code (so
//     within 00-FF: the order need not lie there whole). The order's kana
//     that fall on codes that are not text codes, or outside 00-FF, have no
//     code under it.
//   - the pattern, for a word with a repeated kana that no table found
//     under an order holds: its codes are equal exactly where its kana are
//     (a voiced kana sharing its plain kana's code), and different
//     elsewhere. A word whose kana are all different has no pattern fit.
//
// Each match implies a table: under an order, every kana of the order at
// the code where it falls; under the pattern, the word's kana at their
// codes. Matches are grouped by the table they imply, each table judged by
// how likely chance alone would give its places (table/find_chance.h), and
// only the tables that chance does not explain are found.

struct KanaEntry {
    unsigned char code;
    char32_t kana; // a plain kana, as the table holds it
    bool operator==(const KanaEntry&) const = default;
};

struct FoundMatch {
    std::uint32_t offset; // of the word's first code in the image
    std::size_t message;  // its number, 1 for the region's first
};

struct WordMatches {
    std::size_t count = 0;          // matches of the word
    std::vector<FoundMatch> shown;  // the first of them, in the image's order
    std::vector<KanaEntry> entries; // the entries the word implies here, in code order
};

// Where a table that the matches imply contradicts the known table: one of
// its entries, and the code where the known table holds another character
// (that entry's code) or this kana (another code).
struct Disagreement {
    KanaEntry entry;
    unsigned char known_code;
};

struct FoundTable {
    bool pattern = false;
    double ln_chance = 0;           // of its places by chance, over all the tables tried (find_chance.h)
    std::size_t order = 0;          // not pattern: in the orders searched
    int first_code = 0;             // not pattern: the code the order's first entry falls on
    std::vector<KanaEntry> entries; // the table it implies, in code order
    std::vector<WordMatches> words; // one for each word searched
    std::size_t words_found = 0;    // words with a match
    std::size_t matches = 0;        // matches of all words, those inside another word's included
    std::optional<Disagreement> disagreement;
};

struct KanaSearchLimits {
    std::size_t tables;         // tables kept of those that agree, and of those that do not
    std::size_t matches_a_word; // matches kept of each word in a table
    double found_below = FOUND_BELOW; // the chance a table must be below to be found; above 1, every table is
};

struct KanaFinds {
    // The tables found that agree with the known table (all, when there is
    // none), best first: least chance, then order fits before the pattern,
    // the orders' order and lower codes.
    std::vector<FoundTable> tables;
    std::size_t table_count = 0; // tables found that agree, kept or not
    std::size_t match_count = 0; // their matches
    std::size_t words_found = 0; // words with a match in one of them
    // The tables that agree but that chance explains, and their fits.
    std::size_t chance_tables = 0;
    std::size_t chance_fits = 0;
    // When a table is found: the other tables that agree, found or not,
    // whose chance is less than CLEARLY_AHEAD times the best's.
    std::size_t close_to_best = 0;
    // The tables found that disagree with the known table, ranked alike;
    // those that chance explains are dropped.
    std::vector<FoundTable> disagreeing;
    std::size_t disagreeing_count = 0;
    std::size_t disagreeing_matches = 0;
};

// `words` are different words. `known`, when given, is a table whose
// entries the tables found must agree with: an entry's code holds nothing
// there or the same kana, and the kana is held at no other code. A word
// with a repeated kana is tried under the pattern when no table found under
// an order that agrees holds a match of it.
KanaFinds find_kana_words(const WalkedRegion& region, std::span<const KanaOrder> orders,
                          std::span<const KanaWord> words, const CharTable* known, KanaSearchLimits limits);
