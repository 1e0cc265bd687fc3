/*
 * Finds, for each kana order, the character codes the order would have to lie on for the words to
 * appear in the region's messages, and ranks those fits. code_row flattens every message into one
 * row of units, one per code, with a 0 after each message and zero padding at the end. pair_index
 * buckets each position that starts two adjacent character units by the pair's key.
 * find_kana_words takes each word's first two kana as a key, checks every position in that bucket
 * against the rest of the word, and tallies the matches by fit before sorting with better.
 */
#include "kana_search.h"

#include <algorithm>
#include <array>

namespace {

// The region's codes as one row of units, a unit for each code and the mark
// it takes: 0 for a code that holds no character, else 1 + 4 * slot + form
// (0 plain, 1 voiced, 2 semi-voiced). A 0 also stands after each message, so
// that no word runs from one message into the next.
struct CodeRow {
    // Padded at the end with as many zeros as the longest word has kana, so a match started at any
    // real position can read its whole length without leaving the row.
    std::vector<std::uint16_t> units;
    std::vector<std::uint32_t> offsets;     // of each unit's code in the image
    std::vector<std::size_t> message_first; // the unit each message starts at
};

// Any byte other than the two marks reads as plain, so a code with no mark after it is form 0.
int form_of(unsigned char mark) { return mark == VOICED_MARK ? 1 : mark == SEMI_VOICED_MARK ? 2 : 0; }

// Slot 5 voiced gives 1 + 20 + 1 = 22, and back: (22 - 1) >> 2 = 5 and (22 - 1) & 3 = 1. Unit 0 is
// never a character.
std::uint16_t unit_of(int slot, int form) { return static_cast<std::uint16_t>(1 + 4 * slot + form); }
int slot_of(int unit) { return (unit - 1) >> 2; }
int form_of_unit(int unit) { return (unit - 1) & 3; }

// Each code's unit in each form, looked up rather than worked out a code.
using UnitTable = std::array<std::array<std::uint16_t, 3>, 256>;

// Codes that character_slot gives no slot for map to 0 in all three forms, so they break a word
// the same way a message's end does.
UnitTable unit_table()
{
    UnitTable table{};
    for (unsigned code = 0; code < 256; ++code) {
        const int slot = character_slot(code);
        for (int form = 0; form < 3; ++form) table[code][form] = slot < 0 ? 0 : unit_of(slot, form);
    }
    return table;
}

// next_code advances `at`, past a mark when the code takes one, so each unit's offset is its
// code's own. Offsets get no padding entries; only positions that start a pair are ever looked up
// there.
CodeRow code_row(const WalkedRegion& region, std::size_t padding)
{
    const UnitTable units = unit_table();
    std::size_t codes = 0;
    for (const Message& message : region.messages) codes += message.codes.size() + 1;
    CodeRow row;
    row.units.reserve(codes + padding);
    row.offsets.reserve(codes);
    row.message_first.reserve(region.messages.size());
    for (const Message& message : region.messages) {
        row.message_first.push_back(row.units.size());
        for (std::size_t at = 0; at < message.codes.size();) {
            const MessageCode code = next_code(message, at);
            row.units.push_back(units[code.code][form_of(code.mark)]);
            row.offsets.push_back(code.offset);
        }
        row.units.push_back(0);
        row.offsets.push_back(0);
    }
    row.units.resize(row.units.size() + padding, 0);
    return row;
}

// Two units side by side as one key: how far apart their slots are, and
// their forms.
constexpr int SLOT_DISTANCES = 2 * CHARACTER_CODE_COUNT - 1;
// Slot distances run from -(CHARACTER_CODE_COUNT - 1) to +(CHARACTER_CODE_COUNT - 1), and each
// distance has 16 keys, of which forms 0 to 2 use up to 4 * 2 + 2 = 10.
constexpr int PAIR_KEYS = SLOT_DISTANCES * 16;

int pair_key(int slot_distance, int first_form, int second_form)
{
    return (slot_distance + CHARACTER_CODE_COUNT - 1) * 16 + first_form * 4 + second_form;
}

// Every unit that starts a pair of character codes, by the pair's key:
// positions[starts[key]] up to positions[starts[key + 1]], in the row's order.
struct PairIndex {
    std::vector<std::uint32_t> starts;
    std::vector<std::uint32_t> positions;
};

// A counting sort in two passes. The first counts each key into starts[key + 1] and the prefix sum
// turns the counts into bucket starts. The second places positions in rising p, so each bucket
// stays in row order. NO_PAIR equals PAIR_KEYS, one past every real key, and marks positions where
// either unit is 0.
PairIndex pair_index(const std::vector<std::uint16_t>& units)
{
    constexpr std::uint16_t NO_PAIR = PAIR_KEYS;
    std::vector<std::uint16_t> keys(units.size(), NO_PAIR);
    PairIndex index{std::vector<std::uint32_t>(PAIR_KEYS + 1, 0), {}};
    for (std::size_t p = 0; p + 1 < units.size(); ++p) {
        const int first = units[p], second = units[p + 1];
        if (first == 0 || second == 0) continue;
        keys[p] = static_cast<std::uint16_t>(
            pair_key(slot_of(second) - slot_of(first), form_of_unit(first), form_of_unit(second)));
        ++index.starts[keys[p] + 1];
    }
    for (int key = 0; key < PAIR_KEYS; ++key) index.starts[key + 1] += index.starts[key];
    index.positions.resize(index.starts[PAIR_KEYS]);
    // Each bucket's next free slot, advanced as its positions are written.
    std::vector<std::uint32_t> next(index.starts.begin(), index.starts.end() - 1);
    for (std::size_t p = 0; p < keys.size(); ++p) {
        if (keys[p] != NO_PAIR) index.positions[next[keys[p]]++] = static_cast<std::uint32_t>(p);
    }
    return index;
}

// The word's kana as places in the order; none when the order lacks one.
std::vector<int> places_in_order(const KanaOrder& order, const KanaWord& word)
{
    std::vector<int> places;
    for (const WordKana& kana : word.kana) {
        const std::size_t place = position_in_order(order, kana.plain);
        // Returning empty makes find_kana_words skip the word, as it does any word under two kana.
        if (place == std::u32string::npos) return {};
        places.push_back(static_cast<int>(place));
    }
    return places;
}

// Each fit occurs in the finds only once, so this order never ties two entries.
bool better(const FitFinds& a, const FitFinds& b)
{
    if (a.words_found != b.words_found) return a.words_found > b.words_found;
    if (a.places != b.places) return a.places > b.places;
    if (a.fit.order != b.fit.order) return a.fit.order < b.fit.order;
    return a.fit.first_code < b.fit.first_code;
}

} // namespace

// Entry k lies on the code k slots after first_code's. OTHER_CODE entries get no code but still
// take their slot.
std::vector<KanaCode> codes_of_fit(const KanaOrder& order, unsigned char first_code)
{
    std::vector<KanaCode> codes;
    const int first = character_slot(first_code);
    for (std::size_t k = 0; k < order.kana.size(); ++k) {
        if (order.kana[k] == OTHER_CODE) continue;
        codes.push_back({character_code(first + static_cast<int>(k)), order.kana[k]});
    }
    return codes;
}

std::vector<FitFinds> find_kana_words(const WalkedRegion& region, std::span<const KanaOrder> orders,
                                      std::span<const KanaWord> words, std::size_t places_kept)
{
    std::size_t longest = 0;
    for (const KanaWord& word : words) longest = std::max(longest, word.kana.size());
    const CodeRow row = code_row(region, longest);
    const PairIndex index = pair_index(row.units);

    std::vector<FitFinds> finds;
    // Index into finds for each order and first slot, -1 until that fit's first find.
    std::vector<int> find_of_fit(orders.size() * CHARACTER_CODE_COUNT, -1);
    for (std::size_t o = 0; o < orders.size(); ++o) {
        // The whole order must fit on the character codes: first slot + order size may not pass
        // CHARACTER_CODE_COUNT.
        const int last_first_slot = CHARACTER_CODE_COUNT - static_cast<int>(orders[o].kana.size());
        for (std::size_t w = 0; w < words.size(); ++w) {
            const std::vector<int> places = places_in_order(orders[o], words[w]);
            if (places.size() < 2) continue;
            const std::vector<WordKana>& kana = words[w].kana;
            const int key = pair_key(places[1] - places[0], form_of(kana[0].mark), form_of(kana[1].mark));
            for (std::uint32_t k = index.starts[key]; k < index.starts[key + 1]; ++k) {
                const std::size_t p = index.positions[k];
                // If the unit's slot is 10 and the word's first kana has place 3, the order starts
                // at slot 7.
                const int first_slot = slot_of(row.units[p]) - places[0];
                if (first_slot < 0 || first_slot > last_first_slot) continue;
                std::size_t matched = 2;
                // Units are compared whole, so a wrong mark fails the match, and a message's
                // trailing 0 stops any match from running into the next message.
                while (matched < kana.size() &&
                       row.units[p + matched] == unit_of(first_slot + places[matched], form_of(kana[matched].mark))) {
                    ++matched;
                }
                if (matched < kana.size()) continue;

                int& found = find_of_fit[o * CHARACTER_CODE_COUNT + static_cast<std::size_t>(first_slot)];
                if (found < 0) {
                    found = static_cast<int>(finds.size());
                    finds.push_back({{o, character_code(first_slot)}, std::vector<WordFinds>(words.size()), 0, 0});
                }
                FitFinds& fit = finds[static_cast<std::size_t>(found)];
                WordFinds& word = fit.words[w];
                // words_found rises only on a word's first place under this fit, and places rises
                // on every place.
                if (word.count++ == 0) ++fit.words_found;
                ++fit.places;
                if (word.places.size() < places_kept) {
                    // Message starts at or before p are counted, which gives p's message as a
                    // 1-based number.
                    const auto message = std::upper_bound(row.message_first.begin(), row.message_first.end(), p);
                    const auto number = static_cast<std::size_t>(message - row.message_first.begin());
                    word.places.push_back({row.offsets[p], number});
                }
            }
        }
    }
    std::sort(finds.begin(), finds.end(), better);
    return finds;
}
