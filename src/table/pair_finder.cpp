/*
 * Proposes two-letter entries for a char table in greedy rounds. propose_pairs encodes every text
 * with write_all and counts adjacent one-byte letter pairs with pair_counts. It puts the most
 * frequent pair on the next code given, then encodes again to measure what that saved. Each round
 * counts under the table left by the round before. free_codes supplies the candidates in ascending
 * order: codes the table leaves empty and no walked message uses.
 */
#include "table/pair_finder.h"

#include <array>
#include <map>

#include "code_kinds.h"
#include "shared/table_listing.h"
#include "shared/text_encoder.h"

namespace {

// The texts as a table writes them: their codes, and their bytes in all.
struct Written {
    std::vector<std::string> codes; // one for each text the table can write
    std::size_t bytes = 0, unwritable = 0;
};

Written write_all(const CharTable& table, const std::vector<std::string>& texts)
{
    const TextEncoder encoder(table);
    Written written;
    for (const std::string& text : texts) {
        EncodedText encoded = encoder.encode(text);
        // A text the table cannot encode adds nothing to the bytes and is left out of every pair
        // count.
        if (!encoded.errors.empty()) {
            ++written.unwritable;
            continue;
        }
        written.bytes += encoded.codes.size();
        written.codes.push_back(std::move(encoded.codes));
    }
    return written;
}

// The one-byte character a code writes alone, or 0.
unsigned char letter_of(const CharTable& table, const MessageCode& code)
{
    if (kind_of(code.code) != CODE_TEXT || code.mark != 0) return 0;
    const CharTableEntry& entry = table[code.code];
    // Only a one-byte entry counts as a letter, so a code holding a two-byte character or an
    // earlier pair breaks a run.
    return entry[1] == 0 && is_one_byte_character(entry[0]) ? entry[0] : 0;
}

// How often each pair of letters stands side by side, a code each.
std::map<std::array<unsigned char, 2>, std::size_t> pair_counts(const CharTable& table, const Written& written)
{
    std::map<std::array<unsigned char, 2>, std::size_t> counts;
    std::map<std::array<unsigned char, 2>, std::size_t> last_end; // where each pair's last counted place ends, + 1
    std::size_t place = 0; // counts letters across all texts, with a gap between runs
    for (const std::string& codes : written.codes) {
        Message message{};
        message.codes = {reinterpret_cast<const unsigned char*>(codes.data()), codes.size()};
        // Starting at 0 keeps a pair from spanning two texts, and a code that is no letter sets it
        // back to 0 at the loop's end.
        unsigned char before = 0;
        for (std::size_t at = 0; at < codes.size();) {
            const unsigned char letter = letter_of(table, next_code(message, at));
            ++place;
            if (before != 0 && letter != 0) {
                const std::array<unsigned char, 2> pair{before, letter};
                std::size_t& end = last_end[pair];
                // Counts each run greedily without overlap, as one code replaces only one pair.
                // For "aaa" the pair aa is counted at place 2 and ends at 3, so place 3 is
                // skipped; "aaaa" counts it twice.
                if (end < place) { // not overlapping the last counted one of the same pair
                    ++counts[pair];
                    end = place + 1;
                }
            }
            before = letter;
        }
        place += 2;
    }
    return counts;
}

} // namespace

std::vector<unsigned char> free_codes(const CharTable& table, const WalkedRegion& walked)
{
    std::array<bool, 256> used{};
    for (const Message& message : walked.messages) {
        for (std::size_t at = 0; at < message.codes.size();) used[next_code(message, at).code] = true;
    }
    std::vector<unsigned char> codes;
    for (unsigned code = 0; code < 256; ++code) {
        const auto byte = static_cast<unsigned char>(code);
        // Voicing-mark codes are never offered, even when unused, since the record walk reads them
        // as marks on the code before.
        if (kind_of(byte) == CODE_TEXT && !is_voicing_mark(byte) && !used[code] && table[code][0] == 0 && table[code][1] == 0) {
            codes.push_back(byte);
        }
    }
    return codes;
}

PairPlan propose_pairs(const CharTable& table, const std::vector<std::string>& texts,
                       const std::vector<unsigned char>& codes, std::size_t wanted)
{
    PairPlan plan;
    CharTable with_pairs = table;
    Written written = write_all(with_pairs, texts);
    plan.bytes_before = plan.bytes_after = written.bytes;
    plan.unwritable = written.unwritable;
    for (std::size_t round = 0; round < wanted && round < codes.size(); ++round) {
        const auto counts = pair_counts(with_pairs, written);
        const std::array<unsigned char, 2>* best = nullptr;
        std::size_t best_count = 0;
        for (const auto& [pair, count] : counts) {
            // Strict comparison keeps the first of equal counts, the lowest pair in the map's byte
            // order.
            if (count > best_count) {
                best = &pair;
                best_count = count;
            }
        }
        if (best == nullptr) break;
        const unsigned char code = codes[round];
        with_pairs[code] = {(*best)[0], (*best)[1], 0};
        Written again = write_all(with_pairs, texts);
        // The saving comes from encoding again, since the encoder decides where the new entry
        // applies; it is held at 0 should the bytes grow.
        const std::size_t saved = written.bytes > again.bytes ? written.bytes - again.bytes : 0;
        plan.pairs.push_back({code, {(*best)[0], (*best)[1]}, saved});
        written = std::move(again);
        plan.bytes_after = written.bytes;
    }
    return plan;
}
