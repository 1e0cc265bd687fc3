// The kana search checked against a plain one, on inputs read from bytes:
// shared by the fuzz target and the tests. The input: a byte of flags (bit 0:
// a known table; bits 1-2: the orders), a count of words, then for each word
// its source, length and kana, one byte each; with a known table, 16 entries
// of a code and a kana; the rest is the message region. Each word is drawn
// from the kana of an order searched or from all the kana a table holds
// (small ones, the long vowel mark, both scripts), plain or with a mark they
// take, and read back by the word reader.
//
// Checked:
//   - every match kept re-reads as its word when the listing of its table is
//     built into a table and the codes there are decoded as tolmsg decodes
//     them;
//   - a plain search, trying every code of every message as the start of
//     each word under each order at every first code (the order need not
//     lie within 00-FF whole) and under the pattern (for the words with a
//     repeated kana that no table found under an order holds), and judging
//     each table by the same rule (table/find_chance.h: its words' places,
//     those inside a longer word's left out, the tables tried under orders
//     and the words searched by pattern counted here by brute force), finds
//     the same tables with the same matches and chances: the tables found
//     and their matches, those that chance explains and their fits, the
//     words found, the tables close to the best, and each kept table's
//     count of each word and first matches;
//   - the tables kept are found, agree with the known table and come best
//     first, and none left out has less chance than the last kept; the
//     tables found that disagree do.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "support/kana_search_check.h"

#include "code_kinds.h"
#include "platform/cp932.h"
#include "table/find_chance.h"
#include "table/find_report.h"
#include "table/kana_search.h"
#include "message_decoder.h"
#include "shared/table_listing.h"
#include "shared/utf8.h"

namespace {

// What the search got wrong, thrown from deep in a check to its caller.
struct Broken {
    const char* what;
};

void check(bool holds, const char* what)
{
    if (!holds) throw Broken{what};
}

constexpr std::u32string_view TAKES_VOICED_MARK = U"かきくけこさしすせそたちつてとはひふへほカキクケコサシスセソタチツテトハヒフヘホ";
constexpr std::u32string_view TAKES_SEMI_VOICED_MARK = U"はひふへほハヒフヘホ";

// The kana of `order` without its gaps.
std::u32string kana_of(const KanaOrder& order)
{
    std::u32string kana;
    for (const char32_t c : order.kana) {
        if (c != OTHER_CODE) kana += c;
    }
    return kana;
}

std::vector<KanaOrder> orders_for(unsigned pick)
{
    switch (pick % 4) {
    case 1: return kana_orders_named("gojuon");
    case 2: return kana_orders_named("unicode");
    case 3: return {parse_kana_order("ん_をわろれる__りらよゆやカキクケコ_アー").order};
    default: return builtin_kana_orders();
    }
}

// Every kana a table holds: the plain kana of both scripts and the mark.
std::u32string every_kana()
{
    std::u32string kana = U"ー";
    for (const KanaOrder& order : builtin_kana_orders()) {
        for (const char32_t c : kana_of(order)) {
            if (kana.find(c) == std::u32string::npos) kana += c;
        }
    }
    return kana;
}

std::string sjis_of(char32_t c) { return cp932_from_utf8(utf8_of(c)).value(); }

// The word as tolmsg prints the codes at `match` under a table file; empty
// when the match is not where a code starts.
std::string reread(const WalkedRegion& region, const FoundMatch& match, std::size_t count, const std::string& table)
{
    check(match.message >= 1 && match.message <= region.messages.size(), "a match names a message of the region");
    const Message& message = region.messages[match.message - 1];
    std::string sjis;
    std::size_t at = 0;
    while (at < message.codes.size() && message.codes_offset + at < match.offset) next_code(message, at);
    if (message.codes_offset + at != match.offset) return "";
    for (std::size_t k = 0; k < count; ++k) {
        if (at >= message.codes.size()) return "";
        const MessageCode code = next_code(message, at);
        const unsigned char lead = static_cast<unsigned char>(table[2 * code.code]);
        const unsigned char trail = static_cast<unsigned char>(table[2 * code.code + 1]);
        const int raise = code.mark == VOICED_MARK ? 1 : code.mark == SEMI_VOICED_MARK ? 2 : 0;
        sjis += static_cast<char>(lead);
        if (trail != 0 || raise != 0) sjis += static_cast<char>(trail + raise);
    }
    return utf8_from_cp932(sjis).value_or("");
}

// A table the plain search finds: an order at a code, or a pattern's entries.
struct Key {
    int order = -1; // -1 for the pattern
    int first_code = 0;
    std::set<std::pair<int, char32_t>> entries; // the pattern's, by code
    bool operator<(const Key& other) const
    {
        return std::tie(order, first_code, entries) < std::tie(other.order, other.first_code, other.entries);
    }
};

struct Plain {
    std::vector<std::size_t> counts;                 // by word
    std::vector<std::vector<std::uint32_t>> offsets; // by word, in the image's order
    std::vector<std::set<std::pair<std::size_t, std::size_t>>> starts; // by word: message and code
    bool agrees = true;
    double ln_chance = 0;
    bool found() const { return ln_chance < std::log(FOUND_BELOW); }
};

// The known table's character at each code: 0 for none, U+FFFF for one that
// is not a single character.
std::vector<char32_t> characters_of(const CharTable& table)
{
    std::vector<char32_t> at(256, 0);
    for (int code = 0; code < 256; ++code) {
        if (table[code][0] == 0) continue;
        std::string bytes(1, static_cast<char>(table[code][0]));
        if (table[code][1] != 0) bytes += static_cast<char>(table[code][1]);
        const std::optional<std::u32string> text = utf8_characters(utf8_from_cp932(bytes).value_or(""));
        at[code] = text && text->size() == 1 ? (*text)[0] : 0xFFFF;
    }
    return at;
}

bool agrees(const std::vector<char32_t>& known, int code, char32_t kana)
{
    if (known[code] == kana) return true;
    if (known[code] != 0) return false;
    return std::find(known.begin(), known.end(), kana) == known.end();
}

bool is_text(int code) { return code >= 0 && code <= 0xFF && kind_of(static_cast<unsigned char>(code)) == CODE_TEXT; }

// Where `word` stands inside `longer`, as kana and marks.
std::vector<std::size_t> places_inside(const KanaWord& word, const KanaWord& longer)
{
    std::vector<std::size_t> at;
    for (std::size_t k = 0; longer.kana.size() > word.kana.size() && k + word.kana.size() <= longer.kana.size(); ++k) {
        bool same = true;
        for (std::size_t i = 0; i < word.kana.size(); ++i) {
            same = same && word.kana[i].plain == longer.kana[k + i].plain && word.kana[i].mark == longer.kana[k + i].mark;
        }
        if (same) at.push_back(k);
    }
    return at;
}

std::size_t marks_of(const KanaWord& word)
{
    return static_cast<std::size_t>(std::count_if(word.kana.begin(), word.kana.end(), [](const WordKana& k) { return k.mark != 0; }));
}

std::set<char32_t> distinct_of(const KanaWord& word)
{
    std::set<char32_t> distinct;
    for (const WordKana& k : word.kana) distinct.insert(k.plain);
    return distinct;
}

// Each table's chance, by the rule of find_chance.h.
void judge(std::map<Key, Plain>& found, const std::vector<KanaWord>& words, std::size_t text_codes,
           double ln_order_tables, double ln_pattern_words, const std::vector<char32_t>* known)
{
    for (auto& [key, plain] : found) {
        std::vector<WordEvidence> evidence;
        for (std::size_t w = 0; w < words.size(); ++w) {
            const std::set<char32_t> distinct = distinct_of(words[w]);
            std::size_t known_kana = 0;
            for (const char32_t kana : distinct) {
                known_kana += known && plain.agrees && std::find(known->begin(), known->end(), kana) != known->end();
            }
            const std::size_t pattern_codes = words[w].kana.size() - distinct.size() + marks_of(words[w]);
            WordEvidence word{ln_mean_places(text_codes, words[w].kana.size() + marks_of(words[w])),
                              ln_mean_places(text_codes, pattern_codes + known_kana), 0};
            for (const auto& [message, code] : plain.starts[w]) {
                bool inside = false;
                for (std::size_t longer = 0; longer < words.size(); ++longer) {
                    for (const std::size_t at : places_inside(words[w], words[longer])) {
                        inside = inside || (code >= at && plain.starts[longer].count({message, code - at}) > 0);
                    }
                }
                word.places += !inside;
            }
            evidence.push_back(word);
        }
        plain.ln_chance = key.order < 0 ? pattern_table_ln_chance(evidence.data(), evidence.size(), ln_pattern_words)
                                        : order_table_ln_chance(evidence.data(), evidence.size(), ln_order_tables);
    }
}

std::map<Key, Plain> plain_search(const WalkedRegion& region, const std::vector<KanaOrder>& orders,
                                  const std::vector<KanaWord>& words, const std::vector<char32_t>* known)
{
    std::map<Key, Plain> found;
    const auto add = [&](const Key& key, std::size_t w, const MessageCode& at, std::size_t message, std::size_t code,
                         bool key_agrees) {
        Plain& plain = found[key];
        plain.counts.resize(words.size());
        plain.offsets.resize(words.size());
        plain.starts.resize(words.size());
        ++plain.counts[w];
        plain.offsets[w].push_back(at.offset);
        plain.starts[w].insert({message, code});
        plain.agrees = key_agrees;
    };
    std::vector<std::vector<MessageCode>> messages;
    std::size_t text_codes = 0;
    for (const Message& message : region.messages) {
        messages.emplace_back();
        for (std::size_t at = 0; at < message.codes.size();) {
            messages.back().push_back(next_code(message, at));
            text_codes += is_text(messages.back().back().code);
        }
    }

    // The tables tried under orders: each order at each first code where
    // some word's kana all fall on text codes.
    std::size_t tried = 0;
    for (const KanaOrder& order : orders) {
        for (int first = -0xFF; first <= 0xFF; ++first) {
            bool fits = false;
            for (const KanaWord& word : words) {
                bool all = true;
                for (const WordKana& kana : word.kana) {
                    const std::size_t place = order.kana.find(kana.plain);
                    all = all && place != std::u32string::npos && is_text(first + static_cast<int>(place));
                }
                fits = fits || all;
            }
            tried += fits;
        }
    }

    for (std::size_t w = 0; w < words.size(); ++w) {
        const std::vector<WordKana>& kana = words[w].kana;
        for (std::size_t o = 0; o < orders.size(); ++o) {
            const std::u32string& order = orders[o].kana;
            if (order.find(kana[0].plain) == std::u32string::npos) continue;
            for (std::size_t m = 0; m < messages.size(); ++m) {
                const std::vector<MessageCode>& codes = messages[m];
                for (std::size_t start = 0; start + kana.size() <= codes.size(); ++start) {
                    const int first = codes[start].code - static_cast<int>(order.find(kana[0].plain));
                    bool match = true;
                    for (std::size_t k = 0; k < kana.size() && match; ++k) {
                        const MessageCode& code = codes[start + k];
                        const std::size_t place = order.find(kana[k].plain);
                        match = place != std::u32string::npos && kind_of(code.code) == CODE_TEXT &&
                                code.mark == kana[k].mark && code.code == first + static_cast<int>(place);
                    }
                    if (!match) continue;
                    bool key_agrees = true;
                    for (std::size_t k = 0; known && k < order.size(); ++k) {
                        const int code = first + static_cast<int>(k);
                        if (order[k] != OTHER_CODE && is_text(code)) {
                            key_agrees = key_agrees && agrees(*known, code, order[k]);
                        }
                    }
                    add({static_cast<int>(o), first, {}}, w, codes[start], m, start, key_agrees);
                }
            }
        }
    }
    judge(found, words, text_codes, std::log(static_cast<double>(std::max<std::size_t>(tried, 1))), 0, known);

    // The pattern, for the words with a repeated kana that no table found
    // under an order holds.
    std::vector<std::size_t> by_pattern;
    for (std::size_t w = 0; w < words.size(); ++w) {
        bool found_by_order = false;
        for (const auto& [key, plain] : found) found_by_order = found_by_order || (plain.agrees && plain.found() && plain.counts[w] > 0);
        if (!found_by_order && distinct_of(words[w]).size() < words[w].kana.size()) by_pattern.push_back(w);
    }
    std::map<Key, Plain> pattern;
    for (const std::size_t w : by_pattern) {
        const std::vector<WordKana>& kana = words[w].kana;
        for (std::size_t m = 0; m < messages.size(); ++m) {
            const std::vector<MessageCode>& codes = messages[m];
            for (std::size_t start = 0; start + kana.size() <= codes.size(); ++start) {
                bool match = true;
                Key key;
                for (std::size_t i = 0; i < kana.size() && match; ++i) {
                    const MessageCode& code = codes[start + i];
                    match = kind_of(code.code) == CODE_TEXT && code.mark == kana[i].mark;
                    for (std::size_t j = 0; j < i && match; ++j) {
                        match = (kana[i].plain == kana[j].plain) == (code.code == codes[start + j].code);
                    }
                    key.entries.insert({code.code, kana[i].plain});
                }
                if (!match) continue;
                bool key_agrees = true;
                for (const auto& [code, plain] : key.entries) key_agrees = key_agrees && (!known || agrees(*known, code, plain));
                Plain& plain = pattern[key];
                plain.counts.resize(words.size());
                plain.offsets.resize(words.size());
                plain.starts.resize(words.size());
                ++plain.counts[w];
                plain.offsets[w].push_back(codes[start].offset);
                plain.starts[w].insert({m, start});
                plain.agrees = key_agrees;
            }
        }
    }
    judge(pattern, words, text_codes, 0, std::log(static_cast<double>(std::max<std::size_t>(by_pattern.size(), 1))), known);
    found.insert(pattern.begin(), pattern.end());
    return found;
}

Key key_of(const FoundTable& table)
{
    Key key;
    if (table.pattern) {
        for (const KanaEntry entry : table.entries) key.entries.insert({entry.code, entry.kana});
    } else {
        key.order = static_cast<int>(table.order);
        key.first_code = table.first_code;
    }
    return key;
}

std::pair<std::size_t, std::size_t> support(const Plain& plain)
{
    std::size_t words = 0, matches = 0;
    for (const std::size_t count : plain.counts) {
        words += count > 0;
        matches += count;
    }
    return {words, matches};
}

void check_kept(std::span<const FoundTable> tables, bool agreeing, const std::map<Key, Plain>& plain,
                std::size_t count, KanaSearchLimits limits, const WalkedRegion& walked,
                const std::vector<KanaOrder>& orders, const std::vector<KanaWord>& words, const CharTable* known)
{
    check(tables.size() == std::min<std::size_t>(count, limits.tables), "the first tables are kept");
    // The best, best first: their chances are the least of all the tables found.
    std::vector<double> best;
    for (const auto& [key, found] : plain) {
        if (found.agrees == agreeing && found.found()) best.push_back(found.ln_chance);
    }
    std::sort(best.begin(), best.end());
    best.resize(tables.size());
    std::vector<double> kept;
    for (const FoundTable& table : tables) {
        const auto expected = plain.find(key_of(table));
        check(expected != plain.end(), "a table kept is one the plain search finds");
        check(expected->second.agrees == agreeing && table.disagreement.has_value() != agreeing,
              "a table agrees with the known table exactly when the plain search says so");
        for (std::size_t w = 0; w < words.size(); ++w) {
            const std::vector<std::uint32_t>& offsets = expected->second.offsets[w];
            check(table.words[w].count == expected->second.counts[w], "a word matches as often as the plain search says");
            check(table.words[w].shown.size() == std::min(offsets.size(), limits.matches_a_word), "a word's first matches are kept");
            for (std::size_t k = 0; k < table.words[w].shown.size(); ++k) {
                check(table.words[w].shown[k].offset == offsets[k], "the matches kept are the first, in the image's order");
            }
        }
        const std::pair<std::size_t, std::size_t> own = support(expected->second);
        check(own.first == table.words_found && own.second == table.matches, "a table's totals add up");
        check(expected->second.found() && table.ln_chance == expected->second.ln_chance,
              "a table kept is found, with the chance the plain search gives it");
        kept.push_back(expected->second.ln_chance);

        // A table that disagrees is listed alone: the known entries would
        // stand where it differs.
        const BuiltTable listing = build_table(found_listing(table, orders, words, agreeing ? known : nullptr));
        check(!listing.has_errors(), "a table's listing builds without an error");
        for (std::size_t w = 0; w < words.size(); ++w) {
            for (const FoundMatch& match : table.words[w].shown) {
                check(reread(walked, match, words[w].kana.size(), listing.bytes) == words[w].text,
                      "a match re-reads as its word under its table");
            }
        }
    }
    check(kept == best, "the tables kept are the best, best first");
}

} // namespace

KanaSearchCase kana_search_case(const std::uint8_t* data, std::size_t size)
{
    static const std::u32string all_kana = every_kana();
    std::size_t at = 0;
    const auto next = [&]() -> unsigned { return at < size ? data[at++] : 0; };

    const unsigned flags = next();
    KanaSearchCase found;
    found.orders = orders_for(flags >> 1);
    const std::vector<KanaOrder>& orders = found.orders;
    const unsigned word_count = next() % 4 + 1;
    for (unsigned w = 0; w < word_count; ++w) {
        const unsigned source = next() % (orders.size() + 1);
        const std::u32string kana = source < orders.size() ? kana_of(orders[source]) : all_kana;
        const unsigned length = next() % 6 + 2;
        std::string text;
        for (unsigned k = 0; k < length; ++k) {
            const unsigned pick = next();
            const char32_t plain = kana[pick % kana.size()];
            const unsigned mark = pick / kana.size() % 3;
            const bool voiced = mark == 1 && TAKES_VOICED_MARK.find(plain) != std::u32string_view::npos;
            const bool semi_voiced = mark == 2 && TAKES_SEMI_VOICED_MARK.find(plain) != std::u32string_view::npos;
            text += utf8_of(plain + (voiced ? 1 : semi_voiced ? 2 : 0));
        }
        ParsedWord parsed = parse_kana_word(text);
        check(parsed.error.empty(), "a word of kana reads as a word");
        check(kana_text(parsed.word) == utf8_characters(text).value(), "a word's kana read back as its text");
        // A word given twice is one word, as on the command line.
        if (std::none_of(found.words.begin(), found.words.end(), [&](const KanaWord& w) { return w.text == text; })) {
            found.words.push_back(std::move(parsed.word));
        }
    }

    std::optional<CharTable>& known = found.known;
    if (flags & 1) {
        known = CharTable{};
        for (int k = 0; k < 16; ++k) {
            const unsigned code = next(), pick = next();
            // A kana, or now and then a kanji.
            const std::string bytes = pick % 8 == 7 ? std::string("\x88\x9F") : sjis_of(all_kana[pick % all_kana.size()]);
            (*known)[code] = {static_cast<unsigned char>(bytes[0]), static_cast<unsigned char>(bytes[1]), 0};
        }
    }

    found.region_at = std::min(at, size);
    return found;
}

std::string kana_search_fault(const std::uint8_t* data, std::size_t size)
{
    try {
        const KanaSearchCase found = kana_search_case(data, size);
        const std::vector<KanaOrder>& orders = found.orders;
        const std::vector<KanaWord>& words = found.words;
        const std::optional<CharTable>& known = found.known;
        const std::vector<unsigned char> region(data + found.region_at, data + size);
        const std::uint32_t end = MESSAGE_REGION_START + static_cast<std::uint32_t>(region.size() > 1 ? region.size() - 2 : 0);
        const WalkedRegion walked = walk_region(region, MESSAGE_REGION_START, end);
        const CharTable* known_table = known ? &*known : nullptr;
        const std::vector<char32_t> known_characters = known ? characters_of(*known) : std::vector<char32_t>{};
        const std::map<Key, Plain> plain = plain_search(walked, orders, words, known ? &known_characters : nullptr);

        for (const KanaSearchLimits limits : {FIND_SHOWN, KanaSearchLimits{2, 1}}) {
            const KanaFinds finds = find_kana_words(walked, orders, words, known_table, limits);
            std::size_t agreeing = 0, matches = 0, disagreeing = 0, disagreeing_matches = 0, chance = 0, chance_fits = 0;
            std::vector<bool> word_found(words.size(), false);
            double best = HUGE_VAL;
            for (const auto& [key, table] : plain) {
                if (!table.found()) {
                    chance += table.agrees;
                    chance_fits += table.agrees ? support(table).second : 0;
                    continue;
                }
                (table.agrees ? agreeing : disagreeing) += 1;
                (table.agrees ? matches : disagreeing_matches) += support(table).second;
                if (table.agrees) best = std::min(best, table.ln_chance);
                for (std::size_t w = 0; w < words.size(); ++w) {
                    if (table.agrees && table.counts[w] > 0) word_found[w] = true;
                }
            }
            std::size_t close = 0;
            for (const auto& [key, table] : plain) close += agreeing > 0 && table.agrees && table.ln_chance - best < std::log(CLEARLY_AHEAD);
            check(finds.table_count == agreeing && finds.match_count == matches, "every table found that agrees is found");
            check(finds.chance_tables == chance && finds.chance_fits == chance_fits, "the tables that chance explains are counted");
            check(finds.close_to_best == (agreeing > 0 ? close - 1 : 0), "the tables close to the best are counted");
            check(finds.disagreeing_count == disagreeing && finds.disagreeing_matches == disagreeing_matches,
                  "every table found that disagrees is found");
            check(finds.words_found == static_cast<std::size_t>(std::count(word_found.begin(), word_found.end(), true)),
                  "the words found are counted");
            check_kept(finds.tables, true, plain, agreeing, limits, walked, orders, words, known_table);
            check_kept(finds.disagreeing, false, plain, disagreeing, limits, walked, orders, words, known_table);
        }
    } catch (const Broken& broken) {
        return broken.what;
    }
    return "";
}
