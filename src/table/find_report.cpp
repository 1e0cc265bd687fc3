/*
 * Turns the kana search's results into what tolmsg-table find writes: match lines, disagreement
 * lines, a count for standard error, and a table listing. The listing is built as a table image
 * with two bytes for each code. It is filled first from the known table and then from the found
 * table's entries, which never overwrite a filled code. list_table then writes it, and
 * tail_candidates adds comment lines for tail codes still empty. Each FoundTable's words are read
 * at the same index as the KanaWord they were searched for.
 */
#include "table/find_report.h"

#include <algorithm>
#include <cstdio>
#include <optional>
#include <set>

#include "code_kinds.h"
#include "platform/cp932.h"
#include "table/find_chance.h"
#include "shared/table_listing.h"
#include "shared/utf8.h"

namespace {

// Only the low byte is printed, as two upper-case hex digits: 0x2A gives "2A". The buffer holds
// those two digits and the terminator.
std::string hex_code(unsigned code)
{
    char text[4];
    std::snprintf(text, sizeof text, "%02X", code & 0xFFu);
    return text;
}

std::string entry_text(KanaEntry entry) { return hex_code(entry.code) + "=" + utf8_of(entry.kana); }

// "@0xFB5C56 #1"
std::string place_text(const FoundMatch& match)
{
    char text[48];
    // %06lX pads the offset to six digits, so 0x1234 prints as 0x001234.
    std::snprintf(text, sizeof text, "@0x%06lX #%zu", static_cast<unsigned long>(match.offset), match.message);
    return text;
}

std::string counted(std::size_t count, const char* one, const char* many)
{
    // Picks the noun by count: 1 gives "1 word", 3 gives "3 words".
    return std::to_string(count) + " " + (count == 1 ? one : many);
}

std::string fit_of(const FoundTable& table, std::span<const KanaOrder> orders)
{
    // A pattern table has no order, so table.order is read only when pattern is false.
    return table.pattern ? "pattern" : orders[table.order].fit;
}

// "@0xFB5C56 #1 unicode ようこそ: 25=う 2E=こ 33=そ 4E=よ (chance 1e-4)"
std::string match_line(const FoundTable& table, const FoundMatch& match, std::span<const KanaOrder> orders,
                       const KanaWord& word, const WordMatches& matches, const std::string& chance)
{
    std::string line = place_text(match) + " " + fit_of(table, orders) + " " + word.text + ":";
    // Appended piece by piece: GCC 12 at -O3 warns, wrongly, of an overlapping
    // copy in " " + text.
    for (const KanaEntry entry : matches.entries) {
        line += ' ';
        line += entry_text(entry);
    }
    line += " (chance ";
    line += chance;
    line += ')';
    return line;
}

// The known table's entry at `code`, as a listing writes it: "2A=あ".
std::string known_entry_text(const CharTable& known, unsigned char code)
{
    // Every code but `code` stays zero, so the listing holds that entry alone. Its trailing
    // newline is cut so the text can sit inside a sentence.
    std::string file(TABLE_FILE_SIZE, '\0');
    file[2 * code] = static_cast<char>(known[code][0]);
    file[2 * code + 1] = static_cast<char>(known[code][1]);
    std::string listed = list_table(file);
    if (!listed.empty() && listed.back() == '\n') listed.pop_back();
    return listed;
}

// The kana that the words found under the table hold: their entries are
// proven wherever in the order they lie.
std::set<char32_t> kana_of_the_words(const FoundTable& table)
{
    std::set<char32_t> kana;
    for (const WordMatches& word : table.words) {
        for (const KanaEntry entry : word.entries) kana.insert(entry.kana);
    }
    return kana;
}

// The kana's two bytes in CP932, or none (every kana of an order has a
// two-byte form; the tail's readings may not).
std::optional<std::string> two_bytes_of(char32_t kana)
{
    // A kana whose CP932 form is one byte, or that has none, cannot be an entry, since an entry
    // holds two bytes.
    std::optional<std::string> bytes = cp932_from_utf8(utf8_of(kana));
    if (!bytes || bytes->size() != 2) return std::nullopt;
    return bytes;
}

void put_entry(std::string& file, unsigned char code, char32_t kana)
{
    // Never overwrites a filled code, so entries put in earlier (those of the known table) win.
    if (file[2 * code] != 0 || file[2 * code + 1] != 0) return;
    if (const std::optional<std::string> bytes = two_bytes_of(kana)) file.replace(2 * code, 2, *bytes);
}

bool file_holds(const std::string& file, const std::string& bytes)
{
    // Steps two bytes at a time, so only whole entries are compared, never bytes that straddle two
    // of them.
    for (std::size_t at = 0; at < file.size(); at += 2) {
        if (file.compare(at, 2, bytes) == 0) return true;
    }
    return false;
}

// Whether `tail`, from `first` on, agrees with the listing: each of its
// kana on its code or nowhere yet, and its codes empty or holding its kana
// ('_', a code holding something else, agrees with anything).
bool tail_fits(const std::string& file, std::u32string_view tail, int first)
{
    for (std::size_t k = 0; k < tail.size(); ++k) {
        const int code = first + static_cast<int>(k);
        const std::optional<std::string> bytes = two_bytes_of(tail[k]);
        // Tail codes may fall outside 00-FF. There nothing is read from the file, and only the
        // kana already standing elsewhere can refuse the tail.
        const bool in_table = code >= 0 && code <= 0xFF;
        const bool empty = in_table && file[2 * code] == 0 && file[2 * code + 1] == 0;
        const bool holds = in_table && bytes && file.compare(2 * code, 2, *bytes) == 0;
        if (tail[k] == OTHER_CODE || holds) continue;
        // Refused when the code holds another entry, or when the kana already stands on some other
        // code. For example, a tail ヴヵヶ from C9 fits when C9 to CB are empty and none of the three
        // kana is listed.
        if ((in_table && !empty) || (bytes && file_holds(file, *bytes))) return false;
    }
    return true;
}

// The order's tail as comments, one line for each reading that a tail
// agreeing with the listing gives an empty text code: "# C9=ヴ?". A
// person who knows the game's font takes one in by removing "# " and "?".
std::string tail_candidates(const std::string& file, const KanaOrder& order, int first_code)
{
    // The tail's first code is the order's first code plus the tail's start within the order.
    const int first = first_code + static_cast<int>(order_tail_start(order));
    std::vector<std::u32string> readings;
    for (const std::u32string& tail : order_tails(order)) {
        if (!tail_fits(file, tail, first)) continue;
        // Tails may differ in length. readings[k] collects, once each and in first-seen order,
        // every kana a fitting tail puts on its k-th code. With ヴヵヶ and ヵヶ both fitting, the first
        // code gets ヴ and ヵ, the second ヵ and ヶ, and the third ヶ.
        if (readings.size() < tail.size()) readings.resize(tail.size());
        for (std::size_t k = 0; k < tail.size(); ++k) {
            if (tail[k] != OTHER_CODE && readings[k].find(tail[k]) == std::u32string::npos) readings[k] += tail[k];
        }
    }
    std::string lines;
    for (std::size_t k = 0; k < readings.size(); ++k) {
        const int code = first + static_cast<int>(k);
        // Comments are written only for empty text codes within 00-FF, and only for kana with a
        // two-byte form, since only those can be listing entries.
        if (code < 0 || code > 0xFF || kind_of(static_cast<unsigned char>(code)) != CODE_TEXT) continue;
        if (file[2 * code] != 0 || file[2 * code + 1] != 0) continue;
        for (const char32_t kana : readings[k]) {
            if (!two_bytes_of(kana)) continue;
            lines += "# " + hex_code(static_cast<unsigned>(code)) + "=" + utf8_of(kana) + "?\n";
        }
    }
    return lines;
}

} // namespace

std::string found_table_name(const FoundTable& table, std::span<const KanaOrder> orders)
{
    if (table.pattern) return "pattern";
    const KanaOrder& order = orders[table.order];
    // Its first kana within 00-FF: the order may start before 00.
    std::size_t first = static_cast<std::size_t>(std::max(0, -table.first_code));
    while (first + 1 < order.kana.size() && order.kana[first] == OTHER_CODE) ++first;
    // The unsigned sum wraps, so with first_code -2, first is 2 and the code printed is 00.
    // OTHER_CODE entries are skipped to reach a real kana.
    return order.name + ", " + utf8_of(order.kana[first]) + "=" + hex_code(static_cast<unsigned>(table.first_code) + first);
}

std::string match_lines(std::span<const FoundTable> tables, std::span<const KanaOrder> orders,
                        std::span<const KanaWord> words)
{
    std::string lines;
    for (const FoundTable& table : tables) {
        // Formatted once per table and repeated on each of its lines.
        const std::string chance = chance_text(table.ln_chance);
        for (std::size_t w = 0; w < words.size(); ++w) {
            // Words go in the order given, with table.words[w] belonging to words[w], so a table's
            // lines are grouped word by word.
            for (const FoundMatch& match : table.words[w].shown) {
                lines += match_line(table, match, orders, words[w], table.words[w], chance) + "\n";
            }
        }
    }
    return lines;
}

std::string found_count(const KanaFinds& finds, std::size_t word_count)
{
    std::string text = "no word found";
    if (finds.table_count > 0) {
        text = std::to_string(finds.words_found) + " of " + counted(word_count, "word", "words") +
               " found: " + counted(finds.match_count, "match", "matches") + " in " +
               counted(finds.table_count, "table", "tables");
    }
    // The lines were cut when fewer tables were kept than counted, or when any word kept fewer
    // matches than it had.
    bool cut = finds.tables.size() < finds.table_count;
    for (const FoundTable& table : finds.tables) {
        for (const WordMatches& word : table.words) cut = cut || word.shown.size() < word.count;
    }
    if (cut) {
        text += "; shown: the first " + counted(FIND_SHOWN.tables, "table", "tables") + ", " +
                counted(FIND_SHOWN.matches_a_word, "match", "matches") + " of a word in each";
    }
    // This can also follow "no word found", when every fit was left out as chance.
    if (finds.chance_tables > 0) {
        text += "; left out as chance: " + counted(finds.chance_fits, "fit", "fits") + " in " +
                counted(finds.chance_tables, "table", "tables");
    }
    return text;
}

std::string not_clearly_ahead(const KanaFinds& finds)
{
    // counted supplies the verb too: 1 gives "1 other table has", and 2 gives "2 other tables
    // have".
    return "the best table is not clearly ahead: " +
           counted(finds.close_to_best, "other table has", "other tables have") +
           " a chance less than 100 times its own";
}

std::vector<std::string> disagreement_lines(const KanaFinds& finds, std::span<const KanaOrder> orders,
                                            std::span<const KanaWord> words, const CharTable& known,
                                            std::size_t most)
{
    std::vector<std::string> lines;
    for (const FoundTable& table : finds.disagreeing) {
        // A table listed as disagreeing is expected to carry its disagreement.
        const Disagreement& disagreement = *table.disagreement;
        const std::string why = entry_text(disagreement.entry) + ", but the table has " +
                                known_entry_text(known, disagreement.known_code);
        for (std::size_t w = 0; w < words.size(); ++w) {
            for (const FoundMatch& match : table.words[w].shown) {
                // The break leaves only the inner loop, but every later pass stops at once as
                // well, so at most `most` lines are made.
                if (lines.size() == most) break;
                lines.push_back(place_text(match) + " " + fit_of(table, orders) + " " + words[w].text + ": " + why);
            }
        }
    }
    // The rest go into one line. With 12 disagreeing matches and most 5, there are five lines and
    // then "7 more matches disagree with it".
    if (finds.disagreeing_matches > lines.size()) {
        lines.push_back(counted(finds.disagreeing_matches - lines.size(), "more match disagrees", "more matches disagree") +
                        " with it");
    }
    return lines;
}

std::string found_listing(const FoundTable& table, std::span<const KanaOrder> orders,
                          std::span<const KanaWord> words, const CharTable* known)
{
    std::string comment = "# " + found_table_name(table, orders) + ", found by tolmsg-table find:";
    bool first_word = true;
    for (std::size_t w = 0; w < words.size(); ++w) {
        const WordMatches& matches = table.words[w];
        // Words without a match are left out. The first word shown follows a space, and the others
        // follow "; ".
        if (matches.count == 0) continue;
        comment += first_word ? " " : "; ";
        comment += words[w].text;
        first_word = false;
        for (const FoundMatch& match : matches.shown) {
            comment += ' ';
            comment += place_text(match);
        }
        // Matches past those shown are only counted: 8 matches with 5 shown end in " and 3 more".
        if (matches.count > matches.shown.size()) {
            comment += " and ";
            comment += std::to_string(matches.count - matches.shown.size());
            comment += " more";
        }
    }

    std::string file(TABLE_FILE_SIZE, '\0');
    // Known entries go in first, so put_entry keeps them over the found table's.
    for (std::size_t code = 0; known != nullptr && code < 256; ++code) {
        file[2 * code] = static_cast<char>((*known)[code][0]);
        file[2 * code + 1] = static_cast<char>((*known)[code][1]);
    }
    const KanaOrder* order = table.pattern ? nullptr : &orders[table.order];
    const std::set<char32_t> proven = kana_of_the_words(table);
    for (const KanaEntry entry : table.entries) {
        // An entry is in the tail when its position in the order (its code less first_code)
        // reaches the tail's start. Such an entry is listed only if a word found holds its kana;
        // otherwise it is left to the candidate comments.
        const bool in_tail = order != nullptr && entry.code - table.first_code >= static_cast<int>(order_tail_start(*order));
        if (in_tail && !proven.count(entry.kana)) continue;
        put_entry(file, entry.code, entry.kana);
    }
    std::string candidates;
    // Candidates are made from the filled image, so they agree with the known and proven entries.
    // A pattern table has no order and so gets no candidates.
    if (order != nullptr) candidates = tail_candidates(file, *order, table.first_code);
    return comment + "\n" + list_table(file) + candidates;
}
