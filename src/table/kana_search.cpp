#include "table/kana_search.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <string>

#include "code_kinds.h"
#include "shared/table_listing.h"
#include "table/find_chance.h"
#include "shared/utf8.h"

namespace {

// An array whose every element the code writes before it reads it: not
// filled first (the region's rows are tens of thousands of elements).
template <typename T> class Unfilled {
public:
    Unfilled() = default;
    explicit Unfilled(std::size_t size) : values_(new T[size]), size_(size) {}
    T* data() { return values_.get(); }
    const T* data() const { return values_.get(); }
    T& operator[](std::size_t at) { return values_[at]; }
    const T& operator[](std::size_t at) const { return values_[at]; }
    std::size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }

private:
    std::unique_ptr<T[]> values_;
    std::size_t size_ = 0;
};

// The region's codes as one row of units, a unit for each code and the mark
// it takes: 0 for a code that is not a text code, else 1 + 4 * code + form
// (0 plain, 1 voiced, 2 semi-voiced). A 0 also stands after each message, so
// that no word runs from one message into the next, and after the row as
// many as the longest word has kana.
struct CodeRow {
    Unfilled<std::uint16_t> units;          // `length` of them, then the padding
    Unfilled<std::uint32_t> offsets;        // of each unit's code in the image
    std::size_t length = 0;                 // units before the padding
    std::vector<std::size_t> message_first; // the unit each message starts at
};

int form_of(unsigned char mark) { return mark == VOICED_MARK ? 1 : mark == SEMI_VOICED_MARK ? 2 : 0; }

std::uint16_t unit_of(int code, int form) { return static_cast<std::uint16_t>(1 + 4 * code + form); }
int code_of_unit(int unit) { return (unit - 1) >> 2; }
int form_of_unit(int unit) { return (unit - 1) & 3; }

// Each code's unit in each form, looked up rather than worked out a code.
using UnitTable = std::array<std::array<std::uint16_t, 3>, 256>;

UnitTable unit_table()
{
    UnitTable table{};
    for (unsigned code = 0; code < 256; ++code) {
        const bool text = kind_of(static_cast<unsigned char>(code)) == CODE_TEXT;
        for (int form = 0; form < 3; ++form) table[code][form] = text ? unit_of(static_cast<int>(code), form) : 0;
    }
    return table;
}

CodeRow code_row(const WalkedRegion& region, std::size_t padding)
{
    const UnitTable units = unit_table();
    std::size_t codes = 0;
    for (const Message& message : region.messages) codes += message.codes.size() + 1;
    CodeRow row;
    row.units = Unfilled<std::uint16_t>(codes + padding);
    row.offsets = Unfilled<std::uint32_t>(codes);
    row.message_first.reserve(region.messages.size());
    std::uint16_t* unit = row.units.data();
    std::uint32_t* offset = row.offsets.data();
    // As next_code reads the codes, without a call for each.
    for (const Message& message : region.messages) {
        row.message_first.push_back(static_cast<std::size_t>(unit - row.units.data()));
        const unsigned char* code = message.codes.data();
        const std::size_t count = message.codes.size();
        for (std::size_t at = 0; at < count;) {
            const unsigned char byte = code[at];
            *offset++ = message.codes_offset + static_cast<std::uint32_t>(at);
            ++at;
            int form = 0;
            if (at < count && is_voicing_mark(code[at]) && kind_of(byte) == CODE_TEXT) form = form_of(code[at++]);
            *unit++ = units[byte][form];
        }
        *unit++ = 0;
        *offset++ = 0;
    }
    // A code and its mark are one unit: the row can be shorter than its
    // room, and everything after it is padding.
    row.length = static_cast<std::size_t>(offset - row.offsets.data());
    std::fill(unit, row.units.data() + row.units.size(), 0);
    return row;
}

// Two units side by side as one key: how far apart their codes are, and
// their forms.
constexpr int PAIR_KEYS = 511 * 16;

int pair_key(int code_distance, int first_form, int second_form)
{
    return (code_distance + 255) * 16 + first_form * 4 + second_form;
}

// The units that start a pair of text codes with one of the keys wanted,
// for each such key in the row's order: only the pairs that begin some word
// under some order are gathered.
std::vector<std::vector<std::uint32_t>> pairs_with_keys(const CodeRow& row, const std::vector<int>& bucket_of_key,
                                                        std::size_t buckets)
{
    std::vector<std::vector<std::uint32_t>> pairs(buckets);
    const std::uint16_t* units = row.units.data();
    for (std::size_t p = 0; p < row.length; ++p) {
        const int first = units[p], second = units[p + 1];
        if (first == 0 || second == 0) continue;
        const int bucket =
            bucket_of_key[pair_key(code_of_unit(second) - code_of_unit(first), form_of_unit(first), form_of_unit(second))];
        if (bucket >= 0) pairs[static_cast<std::size_t>(bucket)].push_back(static_cast<std::uint32_t>(p));
    }
    return pairs;
}

// What the pattern asks of each unit, worked out once for all words:
//
//   - its signature: its form and how far back the same code stood last in
//     its message, as one number that a word's kana checks with one
//     comparison: form << 30 | distance (NEVER_BEFORE when it did not stand
//     there), and NO_CHARACTER for a unit that is no text code;
//   - its run: how many units from it on are text codes with no mark and no
//     two of them the same code, all in its message. A word whose first k
//     kana are plain and different starts only where the run is k or more.
constexpr std::uint32_t NEVER_BEFORE = (1u << 30) - 1;
constexpr std::uint32_t NO_CHARACTER = UINT32_MAX;

struct PatternRow {
    Unfilled<std::uint32_t> signatures, runs;
};

PatternRow pattern_row(const CodeRow& row)
{
    const std::size_t size = row.units.size();
    const std::uint16_t* units = row.units.data();
    PatternRow pattern{Unfilled<std::uint32_t>(size), Unfilled<std::uint32_t>(size)};
    std::uint32_t* signatures = pattern.signatures.data();
    std::uint32_t* runs = pattern.runs.data();
    // Walked backwards: where each code stands next tells that unit how far
    // back this one is.
    std::array<std::size_t, 256> next{}; // 1 + where the code stands next, 0 for nowhere
    std::size_t message_end = size;
    std::uint32_t run_after = 0;
    for (std::size_t p = size; p-- > 0;) {
        const int unit = units[p];
        if (unit == 0) {
            signatures[p] = NO_CHARACTER;
            runs[p] = run_after = 0;
            message_end = p;
            continue;
        }
        const int code = code_of_unit(unit);
        const int form = form_of_unit(unit);
        std::size_t next_same = message_end;
        if (next[code] != 0 && next[code] - 1 < message_end) {
            next_same = next[code] - 1;
            signatures[next_same] = (signatures[next_same] & ~NEVER_BEFORE) | static_cast<std::uint32_t>(next_same - p);
        }
        next[code] = p + 1;
        signatures[p] = static_cast<std::uint32_t>(form) << 30 | NEVER_BEFORE;
        run_after = form != 0 ? 0 : static_cast<std::uint32_t>(std::min<std::size_t>(run_after + 1, next_same - p));
        runs[p] = run_after;
    }
    return pattern;
}

// The known table as the search asks it: the kana at each code, and the
// first code that holds each kana.
constexpr char32_t NO_ENTRY = 0;
constexpr char32_t OTHER_ENTRY = 0x110000; // an entry that is not one character
constexpr char32_t KANA_BLOCK = 0x3000;    // the kana, the long vowel mark among them, lie in U+3000-U+30FF

struct KnownTable {
    std::array<char32_t, 256> at{};
    std::array<int, 256> code_of{}; // by kana - KANA_BLOCK; -1 for none
};

KnownTable known_table(const CharTable& table)
{
    std::string entry_lines;
    for (const CharTableEntry& entry : table) {
        std::string printed;
        if (entry[0] != 0) printed += static_cast<char>(entry[0]);
        if (entry[0] != 0 && entry[1] != 0) printed += static_cast<char>(entry[1]);
        append_entry_line(entry_lines, printed);
    }
    const std::string characters = characters_of_entries(entry_lines);
    KnownTable known;
    known.code_of.fill(-1);
    std::size_t line = 0;
    for (int code = 0; code < 256; ++code) {
        const std::size_t end = characters.find('\n', line);
        const std::optional<std::u32string> character = utf8_characters(std::string_view(characters).substr(line, end - line));
        line = end + 1;
        if (table[code][0] == 0) continue;
        known.at[code] = character && character->size() == 1 ? (*character)[0] : OTHER_ENTRY;
        const char32_t kana = known.at[code];
        if (kana >= KANA_BLOCK && kana < KANA_BLOCK + 256 && known.code_of[kana - KANA_BLOCK] < 0) {
            known.code_of[kana - KANA_BLOCK] = code;
        }
    }
    return known;
}

// Where the entry contradicts the known table, if it does.
std::optional<Disagreement> disagreement_with(const KnownTable& known, KanaEntry entry)
{
    const char32_t there = known.at[entry.code];
    if (there == entry.kana) return std::nullopt;
    if (there != NO_ENTRY) return Disagreement{entry, entry.code};
    const int elsewhere = entry.kana >= KANA_BLOCK && entry.kana < KANA_BLOCK + 256 ? known.code_of[entry.kana - KANA_BLOCK] : -1;
    if (elsewhere >= 0) return Disagreement{entry, static_cast<unsigned char>(elsewhere)};
    return std::nullopt;
}

// The first of the entries, in code order, that contradicts the known table.
std::optional<Disagreement> first_disagreement(const KnownTable* known, std::span<const KanaEntry> entries)
{
    if (known == nullptr) return std::nullopt;
    std::optional<Disagreement> first;
    for (const KanaEntry entry : entries) {
        const std::optional<Disagreement> found = disagreement_with(*known, entry);
        if (found && (!first || found->entry.code < first->entry.code)) first = found;
    }
    return first;
}

// The entries an order places at `first_code`, in code order: its kana that
// fall on text codes, within 00-FF.
std::vector<KanaEntry> order_entries(const KanaOrder& order, int first_code)
{
    std::vector<KanaEntry> entries;
    for (std::size_t k = 0; k < order.kana.size(); ++k) {
        const int code = first_code + static_cast<int>(k);
        if (order.kana[k] == OTHER_CODE || code < 0 || code > 0xFF ||
            kind_of(static_cast<unsigned char>(code)) != CODE_TEXT) {
            continue;
        }
        entries.push_back({static_cast<unsigned char>(code), order.kana[k]});
    }
    return entries;
}

// A word as the pattern sees it: each kana's form, and how far back the same
// plain kana stood last in the word (0 for none); its distinct plain kana in
// character order, and where each first stands.
struct WordShape {
    std::vector<int> forms;
    std::size_t marks = 0;   // kana with a mark
    std::size_t repeats = 0; // kana the same as one before them
    std::uint32_t plain_distinct = 0; // how many kana from the first are plain and different
    // Kana i fits a unit whose signature s has s - lowest[i] < spread[i]:
    // its form, and the same code as far back as the same kana stands in
    // the word, or none closer than the word's start.
    std::vector<std::uint32_t> lowest, spread;
    std::u32string distinct;
    std::vector<std::size_t> first_at;
};

WordShape word_shape(const KanaWord& word)
{
    WordShape shape;
    for (std::size_t i = 0; i < word.kana.size(); ++i) {
        shape.forms.push_back(form_of(word.kana[i].mark));
        std::uint32_t back = 0;
        for (std::size_t j = i; j-- > 0;) {
            if (word.kana[j].plain == word.kana[i].plain) {
                back = static_cast<std::uint32_t>(i - j);
                break;
            }
        }
        const std::uint32_t form = static_cast<std::uint32_t>(shape.forms.back()) << 30;
        shape.lowest.push_back(back != 0 ? form | back : form | static_cast<std::uint32_t>(std::min<std::size_t>(i + 1, NEVER_BEFORE)));
        shape.spread.push_back(back != 0 ? 1 : NEVER_BEFORE + 1 - shape.lowest.back() + form);
        if (back == 0) shape.distinct += word.kana[i].plain;
        shape.marks += word.kana[i].mark != 0;
    }
    shape.repeats = word.kana.size() - shape.distinct.size();
    while (shape.plain_distinct < word.kana.size() && shape.forms[shape.plain_distinct] == 0 &&
           shape.distinct.find(word.kana[shape.plain_distinct].plain) == shape.plain_distinct) {
        ++shape.plain_distinct;
    }
    std::sort(shape.distinct.begin(), shape.distinct.end());
    for (const char32_t kana : shape.distinct) {
        std::size_t i = 0;
        while (word.kana[i].plain != kana) ++i;
        shape.first_at.push_back(i);
    }
    return shape;
}

// A table that matches imply, while the search runs: an order at a code, or
// the pattern's entries, those of the match that found it first.
struct Table {
    std::uint32_t matches = 0, words = 0, last_word = UINT32_MAX;
    double ln_chance = 0; // of its places by chance (find_chance.h)
    int order = -1; // -1 for the pattern
    int first_code = 0;
    std::uint32_t first_word = 0, first_position = 0;
    int disagreement = -1; // where the known table's disagreements hold its own, if it has one
    int kept = 0;          // 1 + its place among the tables kept, negative among those that disagree; 0 for none
};

struct Match {
    std::uint32_t table, word, position;
};

bool better(const Table& a, const Table& b)
{
    if (a.ln_chance != b.ln_chance) return a.ln_chance < b.ln_chance;
    const bool a_pattern = a.order < 0, b_pattern = b.order < 0;
    if (a_pattern != b_pattern) return b_pattern;
    if (a.order != b.order) return a.order < b.order;
    if (a.first_code != b.first_code) return a.first_code < b.first_code;
    if (a.first_word != b.first_word) return a.first_word < b.first_word;
    return a.first_position < b.first_position;
}

// Pattern tables by a hash of their entries (a sum over entries, so that it
// does not depend on the word's order), open addressing. The slots come from
// calloc: fresh zero pages, not filled by hand.
class PatternTables {
public:
    explicit PatternTables(std::size_t expected)
    {
        std::size_t slots = 1024;
        while (slots < 2 * expected) slots *= 2;
        allocate(slots);
        hashes_.reserve(expected);
        tables_.reserve(expected);
    }

    // The table whose entries `same` says are the match's, or -1; `hash` is
    // the match's.
    template <typename Same> int find(std::uint64_t hash, Same same) const
    {
        for (std::size_t at = hash & mask_;; at = (at + 1) & mask_) {
            const std::uint32_t slot = slots_[at];
            if (slot == 0) return -1;
            if (hashes_[slot - 1] == hash && same(tables_[slot - 1])) return static_cast<int>(tables_[slot - 1]);
        }
    }

    void add(std::uint64_t hash, std::uint32_t table)
    {
        if (2 * (hashes_.size() + 1) > mask_ + 1) {
            allocate(2 * (mask_ + 1));
            for (std::size_t slot = 1; slot <= hashes_.size(); ++slot) place(slot);
        }
        hashes_.push_back(hash);
        tables_.push_back(table);
        place(hashes_.size());
    }

private:
    struct Free {
        void operator()(std::uint32_t* slots) const { std::free(slots); }
    };

    void allocate(std::size_t count)
    {
        slots_.reset(static_cast<std::uint32_t*>(std::calloc(count, sizeof(std::uint32_t))));
        if (!slots_) throw std::bad_alloc();
        mask_ = count - 1;
    }
    void place(std::size_t slot)
    {
        std::size_t at = hashes_[slot - 1] & mask_;
        while (slots_[at] != 0) at = (at + 1) & mask_;
        slots_[at] = static_cast<std::uint32_t>(slot);
    }

    std::unique_ptr<std::uint32_t[], Free> slots_; // 1 + index into hashes_ and tables_, 0 for none
    std::size_t mask_ = 0;
    std::vector<std::uint64_t> hashes_;
    std::vector<std::uint32_t> tables_;
};

std::uint64_t mixed(std::uint64_t value)
{
    value = (value ^ (value >> 30)) * 0xBF58476D1CE4E5B9u;
    value = (value ^ (value >> 27)) * 0x94D049BB133111EBu;
    return value ^ (value >> 31);
}

std::size_t longest(std::span<const KanaWord> words)
{
    std::size_t most = 0;
    for (const KanaWord& word : words) most = std::max(most, word.kana.size());
    return most;
}

// Where each word stands inside a longer one, as kana and marks: its places
// there are the longer word's codes seen again.
struct Inside {
    std::uint32_t longer;
    std::uint32_t at; // the kana of the longer word it starts at
};

std::vector<std::vector<Inside>> words_inside(std::span<const KanaWord> words)
{
    const auto same = [](const WordKana& a, const WordKana& b) { return a.plain == b.plain && a.mark == b.mark; };
    std::vector<std::vector<Inside>> inside(words.size());
    for (std::size_t w = 0; w < words.size(); ++w) {
        const std::vector<WordKana>& kana = words[w].kana;
        for (std::size_t longer = 0; longer < words.size(); ++longer) {
            const std::vector<WordKana>& other = words[longer].kana;
            if (other.size() <= kana.size()) continue;
            for (std::size_t at = 0; at + kana.size() <= other.size(); ++at) {
                if (std::equal(kana.begin(), kana.end(), other.begin() + static_cast<std::ptrdiff_t>(at), same)) {
                    inside[w].push_back({static_cast<std::uint32_t>(longer), static_cast<std::uint32_t>(at)});
                }
            }
        }
    }
    return inside;
}

std::size_t text_codes_of(const CodeRow& row)
{
    return static_cast<std::size_t>(
        std::count_if(row.units.data(), row.units.data() + row.length, [](std::uint16_t unit) { return unit != 0; }));
}

class Search {
public:
    Search(const WalkedRegion& region, std::span<const KanaOrder> orders, std::span<const KanaWord> words,
           const CharTable* known, double found_below)
        : orders_(orders), words_(words), row_(code_row(region, longest(words))), pattern_tables_(row_.length),
          inside_(words_inside(words)), ln_found_below_(std::log(found_below))
    {
        if (known != nullptr) known_ = known_table(*known);
        for (const KanaWord& word : words) shapes_.push_back(word_shape(word));
        // Room for a match and a table at about every code, taken only as used.
        tables_.reserve(row_.length);
        matches_.reserve(row_.length);

        // Each word's mean count of places by chance: with every code fixed,
        // and the first place of its pattern, with and without the known
        // table's kana fixed too.
        const std::size_t text_codes = text_codes_of(row_);
        for (std::size_t w = 0; w < words.size(); ++w) {
            const WordShape& shape = shapes_[w];
            const std::size_t pattern_codes = shape.repeats + shape.marks;
            std::size_t known_kana = 0;
            for (const char32_t kana : shape.distinct) {
                known_kana += known_ && kana >= KANA_BLOCK && kana < KANA_BLOCK + 256 && known_->code_of[kana - KANA_BLOCK] >= 0;
            }
            ln_mean_fixed_.push_back(ln_mean_places(text_codes, words[w].kana.size() + shape.marks));
            ln_mean_first_.push_back(ln_mean_places(text_codes, pattern_codes));
            ln_mean_first_known_.push_back(ln_mean_places(text_codes, pattern_codes + known_kana));
        }
    }

    void run()
    {
        search_orders();
        const std::size_t order_tables = tables_.size(), order_matches = matches_.size();
        judge(0, 0, order_matches);
        std::vector<bool> found_by_order(words_.size(), false);
        for (std::size_t m = 0; m < order_matches; ++m) {
            const Table& table = tables_[matches_[m].table];
            if (table.disagreement < 0 && found(table)) found_by_order[matches_[m].word] = true;
        }
        std::vector<std::size_t> by_pattern;
        for (std::size_t w = 0; w < words_.size(); ++w) {
            if (!found_by_order[w] && shapes_[w].repeats > 0) by_pattern.push_back(w);
        }
        ln_pattern_words_ = std::log(static_cast<double>(std::max<std::size_t>(by_pattern.size(), 1)));
        for (const std::size_t w : by_pattern) search_pattern(w);
        judge(order_tables, order_matches, matches_.size());
    }

    // What was found; marks the tables kept.
    KanaFinds finds(KanaSearchLimits limits);

private:
    const KnownTable* known() const { return known_ ? &*known_ : nullptr; }
    bool found(const Table& table) const { return table.ln_chance < ln_found_below_; }

    void add_match(std::uint32_t table, std::size_t word, std::size_t position)
    {
        Table& found = tables_[table];
        ++found.matches;
        if (found.last_word != word) {
            found.last_word = static_cast<std::uint32_t>(word);
            ++found.words;
        }
        matches_.push_back({table, static_cast<std::uint32_t>(word), static_cast<std::uint32_t>(position)});
    }

    void note_disagreement(Table& table, std::span<const KanaEntry> entries)
    {
        const std::optional<Disagreement> found = first_disagreement(known(), entries);
        if (!found) return;
        table.disagreement = static_cast<int>(disagreements_.size());
        disagreements_.push_back(*found);
    }

    void search_orders();
    void search_pattern(std::size_t w);
    void judge(std::size_t first_table, std::size_t first_match, std::size_t end_match);
    std::vector<KanaEntry> pattern_entries(const Table& table) const;
    FoundTable found_table(const Table& table) const;

    std::span<const KanaOrder> orders_;
    std::span<const KanaWord> words_;
    CodeRow row_;
    std::optional<KnownTable> known_;
    std::vector<WordShape> shapes_;
    std::vector<Table> tables_;
    std::vector<Match> matches_;
    std::vector<Disagreement> disagreements_;
    PatternTables pattern_tables_;
    PatternRow pattern_row_; // made for the first word searched under the pattern
    std::vector<std::vector<Inside>> inside_;
    std::vector<double> ln_mean_fixed_, ln_mean_first_, ln_mean_first_known_;
    double ln_order_tables_ = 0;  // of the count of tables tried under orders
    double ln_pattern_words_ = 0; // of the count of words searched by pattern
    double ln_found_below_;
};

// Judges the tables from `first_table` on, whose matches are those from
// `first_match` to `end_match`: counts each word's places, those inside a
// place of a longer word left out, and works out the table's chance.
void Search::judge(std::size_t first_table, std::size_t first_match, std::size_t end_match)
{
    const std::size_t table_count = tables_.size() - first_table;
    // The matches by table, each table's in the order they were found: by
    // word, then by place.
    std::vector<std::uint32_t> start(table_count + 1, 0);
    for (std::size_t m = first_match; m < end_match; ++m) ++start[matches_[m].table - first_table + 1];
    for (std::size_t t = 0; t < table_count; ++t) start[t + 1] += start[t];
    std::vector<std::uint32_t> by_table(end_match - first_match);
    {
        std::vector<std::uint32_t> next(start.begin(), start.end() - 1);
        for (std::size_t m = first_match; m < end_match; ++m) {
            by_table[next[matches_[m].table - first_table]++] = static_cast<std::uint32_t>(m);
        }
    }

    std::vector<WordEvidence> evidence(words_.size());
    for (std::size_t t = 0; t < table_count; ++t) {
        Table& table = tables_[first_table + t];
        const std::uint32_t* begin = by_table.data() + start[t];
        const std::uint32_t* end = by_table.data() + start[t + 1];
        const auto has_match = [&](std::uint32_t word, std::uint32_t position) {
            const std::uint32_t* at = std::lower_bound(begin, end, std::pair{word, position}, [&](std::uint32_t m, std::pair<std::uint32_t, std::uint32_t> key) {
                return std::pair{matches_[m].word, matches_[m].position} < key;
            });
            return at != end && matches_[*at].word == word && matches_[*at].position == position;
        };
        const bool agrees = table.disagreement < 0;
        for (std::size_t w = 0; w < words_.size(); ++w) {
            evidence[w] = {ln_mean_fixed_[w], agrees ? ln_mean_first_known_[w] : ln_mean_first_[w], 0};
        }
        for (const std::uint32_t* m = begin; m != end; ++m) {
            const Match& match = matches_[*m];
            bool seen = false;
            for (const Inside& in : inside_[match.word]) {
                seen = seen || (match.position >= in.at && has_match(in.longer, match.position - in.at));
            }
            if (!seen) ++evidence[match.word].places;
        }
        table.ln_chance = table.order < 0 ? pattern_table_ln_chance(evidence.data(), evidence.size(), ln_pattern_words_)
                                          : order_table_ln_chance(evidence.data(), evidence.size(), ln_order_tables_);
    }
}

void Search::search_orders()
{
    // Each word's kana as places in each order (none when the order lacks
    // one), and the pair of units that starts it there.
    std::vector<std::vector<int>> places(orders_.size() * words_.size());
    std::vector<int> bucket_of_key(PAIR_KEYS, -1);
    std::size_t buckets = 0;
    for (std::size_t o = 0; o < orders_.size(); ++o) {
        for (std::size_t w = 0; w < words_.size(); ++w) {
            std::vector<int>& in_order = places[o * words_.size() + w];
            for (const WordKana& one : words_[w].kana) {
                const std::size_t place = position_in_order(orders_[o], one.plain);
                if (place == std::u32string::npos) break;
                in_order.push_back(static_cast<int>(place));
            }
            if (in_order.size() < words_[w].kana.size() || in_order.size() < 2) {
                in_order.clear();
                continue;
            }
            int& bucket = bucket_of_key[pair_key(in_order[1] - in_order[0], shapes_[w].forms[0], shapes_[w].forms[1])];
            if (bucket < 0) bucket = static_cast<int>(buckets++);
        }
    }

    // The tables tried: each order at each first code where some word's
    // kana all fall on text codes.
    std::size_t tried = 0;
    for (std::size_t o = 0; o < orders_.size(); ++o) {
        for (int first_code = -0xFF; first_code <= 0xFF; ++first_code) {
            bool fits = false;
            for (std::size_t w = 0; w < words_.size() && !fits; ++w) {
                const std::vector<int>& in_order = places[o * words_.size() + w];
                fits = !in_order.empty() && std::all_of(in_order.begin(), in_order.end(), [&](int place) {
                    const int code = first_code + place;
                    return code >= 0 && code <= 0xFF && kind_of(static_cast<unsigned char>(code)) == CODE_TEXT;
                });
            }
            tried += fits;
        }
    }
    ln_order_tables_ = std::log(static_cast<double>(std::max<std::size_t>(tried, 1)));

    const std::vector<std::vector<std::uint32_t>> pairs = pairs_with_keys(row_, bucket_of_key, buckets);
    // By order and first code, from -FF (an order whose first entries lie
    // before 00) to FF.
    std::vector<int> table_of_fit(orders_.size() * 512, -1);
    for (std::size_t o = 0; o < orders_.size(); ++o) {
        for (std::size_t w = 0; w < words_.size(); ++w) {
            const std::vector<WordKana>& kana = words_[w].kana;
            const std::vector<int>& in_order = places[o * words_.size() + w];
            if (in_order.empty()) continue;
            const std::vector<int>& forms = shapes_[w].forms;
            const int lowest = *std::min_element(in_order.begin(), in_order.end());
            const int highest = *std::max_element(in_order.begin(), in_order.end());
            const int key = pair_key(in_order[1] - in_order[0], forms[0], forms[1]);
            for (const std::size_t p : pairs[static_cast<std::size_t>(bucket_of_key[key])]) {
                const int first_code = code_of_unit(row_.units[p]) - in_order[0];
                if (first_code + lowest < 0 || first_code + highest > 0xFF) continue;
                std::size_t matched = 2;
                while (matched < kana.size() &&
                       row_.units[p + matched] == unit_of(first_code + in_order[matched], forms[matched])) {
                    ++matched;
                }
                if (matched < kana.size()) continue;

                int& table = table_of_fit[o * 512 + static_cast<std::size_t>(first_code + 256)];
                if (table < 0) {
                    table = static_cast<int>(tables_.size());
                    Table found;
                    found.order = static_cast<int>(o);
                    found.first_code = first_code;
                    found.first_word = static_cast<std::uint32_t>(w);
                    found.first_position = static_cast<std::uint32_t>(p);
                    if (known_) note_disagreement(found, order_entries(orders_[o], first_code));
                    tables_.push_back(found);
                }
                add_match(static_cast<std::uint32_t>(table), w, p);
            }
        }
    }
}

void Search::search_pattern(std::size_t w)
{
    if (pattern_row_.signatures.empty()) pattern_row_ = pattern_row(row_);
    const WordShape& shape = shapes_[w];
    const std::size_t length = shape.forms.size();
    // Each distinct kana's part of the hash, for each code it may have.
    std::vector<std::uint64_t> hash_parts(shape.distinct.size() * 256);
    for (std::size_t j = 0; j < shape.distinct.size(); ++j) {
        for (std::size_t code = 0; code < 256; ++code) {
            hash_parts[j * 256 + code] = mixed(std::uint64_t{shape.distinct[j]} << 8 | code);
        }
    }
    const std::uint16_t* units = row_.units.data();
    const std::uint32_t* signatures = pattern_row_.signatures.data();
    const std::uint32_t* lowest = shape.lowest.data();
    const std::uint32_t* spread = shape.spread.data();
    const std::uint32_t* runs = pattern_row_.runs.data();
    const std::size_t distinct = shape.distinct.size();
    const std::size_t* first_at = shape.first_at.data();
    const std::uint32_t checked = shape.plain_distinct;
    const std::size_t end = row_.length;
    for (std::size_t p = 0; p < end; ++p) {
        if (runs[p] < checked) continue;
        std::size_t i = checked;
        while (i < length && signatures[p + i] - lowest[i] < spread[i]) ++i;
        if (i < length) {
            if (signatures[p + i] == NO_CHARACTER) p += i; // no match starts before the unit after it
            continue;
        }

        std::uint64_t hash = 0;
        for (std::size_t j = 0; j < distinct; ++j) {
            hash += hash_parts[j * 256 + static_cast<std::size_t>(code_of_unit(units[p + first_at[j]]))];
        }
        const auto same_entries = [&](std::uint32_t table) {
            const Table& found = tables_[table];
            const WordShape& other = shapes_[found.first_word];
            if (other.distinct != shape.distinct) return false;
            for (std::size_t j = 0; j < shape.distinct.size(); ++j) {
                if (code_of_unit(units[found.first_position + other.first_at[j]]) != code_of_unit(units[p + shape.first_at[j]])) {
                    return false;
                }
            }
            return true;
        };
        int table = pattern_tables_.find(hash, same_entries);
        if (table < 0) {
            table = static_cast<int>(tables_.size());
            Table found;
            found.first_word = static_cast<std::uint32_t>(w);
            found.first_position = static_cast<std::uint32_t>(p);
            if (known_) note_disagreement(found, pattern_entries(found));
            tables_.push_back(found);
            pattern_tables_.add(hash, static_cast<std::uint32_t>(table));
        }
        add_match(static_cast<std::uint32_t>(table), w, p);
    }
}

std::vector<KanaEntry> Search::pattern_entries(const Table& table) const
{
    const WordShape& shape = shapes_[table.first_word];
    std::vector<KanaEntry> entries;
    for (std::size_t j = 0; j < shape.distinct.size(); ++j) {
        const int unit = row_.units[table.first_position + shape.first_at[j]];
        entries.push_back({static_cast<unsigned char>(code_of_unit(unit)), shape.distinct[j]});
    }
    std::sort(entries.begin(), entries.end(), [](KanaEntry a, KanaEntry b) { return a.code < b.code; });
    return entries;
}

FoundTable Search::found_table(const Table& table) const
{
    FoundTable found;
    found.pattern = table.order < 0;
    found.order = found.pattern ? 0 : static_cast<std::size_t>(table.order);
    found.first_code = table.first_code;
    found.ln_chance = table.ln_chance;
    found.entries = found.pattern ? pattern_entries(table) : order_entries(orders_[found.order], table.first_code);
    found.words.resize(words_.size());
    found.words_found = table.words;
    found.matches = table.matches;
    if (table.disagreement >= 0) found.disagreement = disagreements_[static_cast<std::size_t>(table.disagreement)];
    return found;
}

KanaFinds Search::finds(KanaSearchLimits limits)
{
    KanaFinds finds;
    std::vector<std::uint32_t> agreeing, disagreeing;
    agreeing.reserve(tables_.size());
    // Only the tables found: chance explains the others.
    for (std::uint32_t t = 0; t < tables_.size(); ++t) {
        if (found(tables_[t])) (tables_[t].disagreement < 0 ? agreeing : disagreeing).push_back(t);
    }
    finds.table_count = agreeing.size();
    finds.disagreeing_count = disagreeing.size();

    const auto by_rank = [&](std::uint32_t a, std::uint32_t b) { return better(tables_[a], tables_[b]); };
    for (std::vector<std::uint32_t>* ranked : {&agreeing, &disagreeing}) {
        const std::size_t count = std::min(limits.tables, ranked->size());
        std::partial_sort(ranked->begin(), ranked->begin() + static_cast<std::ptrdiff_t>(count), ranked->end(), by_rank);
        std::vector<FoundTable>& found = ranked == &agreeing ? finds.tables : finds.disagreeing;
        for (std::size_t k = 0; k < count; ++k) {
            tables_[(*ranked)[k]].kept = (ranked == &agreeing ? 1 : -1) * static_cast<int>(k + 1);
            found.push_back(found_table(tables_[(*ranked)[k]]));
        }
    }
    if (!agreeing.empty()) {
        const double best = tables_[agreeing[0]].ln_chance;
        for (std::uint32_t t = 0; t < tables_.size(); ++t) {
            finds.close_to_best += t != agreeing[0] && tables_[t].disagreement < 0 &&
                                   tables_[t].ln_chance - best < std::log(CLEARLY_AHEAD);
        }
    }

    std::vector<bool> word_found(words_.size(), false);
    for (const Match& match : matches_) {
        const Table& from = tables_[match.table];
        if (from.disagreement >= 0) {
            finds.disagreeing_matches += found(from);
        } else if (found(from)) {
            ++finds.match_count;
            word_found[match.word] = true;
        } else {
            ++finds.chance_fits;
        }
        const int place = from.kept;
        if (place == 0) continue;
        FoundTable& table = place > 0 ? finds.tables[static_cast<std::size_t>(place - 1)]
                                      : finds.disagreeing[static_cast<std::size_t>(-place - 1)];
        WordMatches& word = table.words[match.word];
        ++word.count;
        if (word.shown.size() < limits.matches_a_word) {
            const auto message = std::upper_bound(row_.message_first.begin(), row_.message_first.end(), match.position);
            word.shown.push_back({row_.offsets[match.position], static_cast<std::size_t>(message - row_.message_first.begin())});
        }
    }
    finds.words_found = static_cast<std::size_t>(std::count(word_found.begin(), word_found.end(), true));
    for (const Table& table : tables_) finds.chance_tables += table.disagreement < 0 && !found(table);

    // The entries each word implies in each kept table.
    for (std::vector<FoundTable>* kept_tables : {&finds.tables, &finds.disagreeing}) {
        for (FoundTable& table : *kept_tables) {
            for (std::size_t w = 0; w < words_.size(); ++w) {
                if (table.words[w].count == 0) continue;
                std::vector<KanaEntry>& entries = table.words[w].entries;
                for (const WordKana& kana : words_[w].kana) {
                    const auto entry = std::find_if(table.entries.begin(), table.entries.end(),
                                                    [&](KanaEntry e) { return e.kana == kana.plain; });
                    if (entry != table.entries.end() && std::find(entries.begin(), entries.end(), *entry) == entries.end()) {
                        entries.push_back(*entry);
                    }
                }
                std::sort(entries.begin(), entries.end(), [](KanaEntry a, KanaEntry b) { return a.code < b.code; });
            }
        }
    }
    return finds;
}

} // namespace

KanaFinds find_kana_words(const WalkedRegion& region, std::span<const KanaOrder> orders,
                          std::span<const KanaWord> words, const CharTable* known, KanaSearchLimits limits)
{
    Search search(region, orders, words, known, limits.found_below);
    search.run();
    return search.finds(limits);
}
