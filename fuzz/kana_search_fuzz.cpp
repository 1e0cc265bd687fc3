// Fuzzes the kana search with random regions and words: each word is drawn
// from one of the orders searched, its kana plain or with a mark they take,
// and read back by the word reader.
//
// Checked besides "no crash": every place reported re-reads as its word
// when the fit's listing is built into a table and the codes there are
// decoded as tolmsg decodes them; each fit's counts are those of a plain
// search of every code of every message; and the fits come best first.
//
// Input: a count of words, then for each word an order, a length and its
// kana, one byte each; the rest is the message region.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "code_kinds.h"
#include "cp932.h"
#include "find_report.h"
#include "kana_search.h"
#include "message_decoder.h"
#include "table_listing.h"
#include "utf8.h"

namespace {

void check(bool holds, const char* what)
{
    if (!holds) {
        std::fprintf(stderr, "invariant broken: %s\n", what);
        std::abort();
    }
}

constexpr std::u32string_view TAKES_VOICED_MARK = U"かきくけこさしすせそたちつてとはひふへほカキクケコサシスセソタチツテトハヒフヘホ";
constexpr std::u32string_view TAKES_SEMI_VOICED_MARK = U"はひふへほハヒフヘホ";

std::vector<KanaOrder> searched_orders()
{
    std::vector<KanaOrder> orders = builtin_kana_orders();
    orders.push_back(parse_kana_order("ん_をわろれる__りらよゆやカキクケコ_ア", "order 1").order);
    return orders;
}

// The kana of `order` without its gaps.
std::u32string kana_of(const KanaOrder& order)
{
    std::u32string kana;
    for (const char32_t c : order.kana) {
        if (c != OTHER_CODE) kana += c;
    }
    return kana;
}

// Each code's place among the codes a table gives characters, counted here
// from the code kinds alone.
std::vector<int> character_slots()
{
    std::vector<int> slots(256, -1);
    int next = 0;
    for (unsigned code = 0; code < 256; ++code) {
        if (kind_of(code) == CODE_TEXT && !is_voicing_mark(code)) slots[code] = next++;
    }
    return slots;
}

// The word as tolmsg prints the codes at `place` under a table built from
// the fit's listing; empty when the place is not where a code starts.
std::string reread(const WalkedRegion& region, const FoundPlace& place, std::size_t count, const std::string& table)
{
    check(place.message >= 1 && place.message <= region.messages.size(), "a place names a message of the region");
    const Message& message = region.messages[place.message - 1];
    std::string sjis;
    std::size_t at = 0;
    while (at < message.codes.size() && message.codes_offset + at < place.offset) next_code(message, at);
    if (message.codes_offset + at != place.offset) return "";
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

using Counts = std::map<std::pair<std::size_t, int>, std::vector<std::size_t>>;

// Every fit's count of each word, found by trying each code of each message
// as the start of each word under each order.
Counts plain_search(const WalkedRegion& region, const std::vector<KanaOrder>& orders, const std::vector<KanaWord>& words)
{
    static const std::vector<int> slots = character_slots();
    Counts counts;
    for (const Message& message : region.messages) {
        std::vector<MessageCode> codes;
        for (std::size_t at = 0; at < message.codes.size();) codes.push_back(next_code(message, at));
        for (std::size_t start = 0; start < codes.size(); ++start) {
            for (std::size_t o = 0; o < orders.size(); ++o) {
                for (std::size_t w = 0; w < words.size(); ++w) {
                    const std::vector<WordKana>& kana = words[w].kana;
                    if (start + kana.size() > codes.size()) continue;
                    const int first = slots[codes[start].code] - static_cast<int>(orders[o].kana.find(kana[0].plain));
                    if (slots[codes[start].code] < 0 || orders[o].kana.find(kana[0].plain) == std::u32string::npos ||
                        first < 0 || first + static_cast<int>(orders[o].kana.size()) > CHARACTER_CODE_COUNT) {
                        continue;
                    }
                    bool found = true;
                    for (std::size_t k = 0; k < kana.size() && found; ++k) {
                        const std::size_t place = orders[o].kana.find(kana[k].plain);
                        found = place != std::u32string::npos && codes[start + k].mark == kana[k].mark &&
                                slots[codes[start + k].code] == first + static_cast<int>(place);
                    }
                    if (!found) continue;
                    std::vector<std::size_t>& count = counts[{o, first}];
                    count.resize(words.size());
                    ++count[w];
                }
            }
        }
    }
    return counts;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const std::vector<KanaOrder> orders = searched_orders();
    static const std::vector<int> slots = character_slots();
    std::size_t at = 0;
    const auto next = [&]() -> unsigned { return at < size ? data[at++] : 0; };

    std::vector<KanaWord> words;
    const unsigned word_count = next() % 4 + 1;
    for (unsigned w = 0; w < word_count; ++w) {
        const std::u32string kana = kana_of(orders[next() % orders.size()]);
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
        check(parsed.error.empty(), "a word of kana from an order reads as a word");
        check(kana_text(parsed.word) == utf8_characters(text).value(), "a word's kana read back as its text");
        words.push_back(std::move(parsed.word));
    }

    const std::vector<unsigned char> region(data + at, data + size);
    const std::uint32_t end = MESSAGE_REGION_START + static_cast<std::uint32_t>(region.size() > 1 ? region.size() - 2 : 0);
    const WalkedRegion walked = walk_region(region, MESSAGE_REGION_START, end);
    const std::vector<FitFinds> finds = find_kana_words(walked, orders, words, PLACES_SHOWN);
    const Counts counts = plain_search(walked, orders, words);
    check(finds.size() == counts.size(), "every fit of the plain search is found, and no other");

    for (std::size_t f = 0; f < finds.size(); ++f) {
        const FitFinds& find = finds[f];
        const int first = slots[find.fit.first_code];
        check(first >= 0, "a fit starts on a character code");
        const auto expected = counts.find({find.fit.order, first});
        check(expected != counts.end(), "a fit is one the plain search finds");
        std::size_t words_found = 0, places = 0;
        for (std::size_t w = 0; w < words.size(); ++w) {
            check(find.words[w].count == expected->second[w], "a word is found as often as the plain search finds it");
            check(find.words[w].places.size() == std::min(find.words[w].count, PLACES_SHOWN), "the first places are kept");
            words_found += find.words[w].count > 0;
            places += find.words[w].count;
        }
        check(find.words_found == words_found && find.places == places, "a fit's totals add up");
        if (f > 0) {
            const FitFinds& before = finds[f - 1];
            check(before.words_found > find.words_found ||
                      (before.words_found == find.words_found && before.places >= find.places),
                  "fits come best first");
        }

        const BuiltTable table = build_table(fit_listing(find, orders, words));
        check(!table.has_errors(), "a fit's listing builds without an error");
        for (std::size_t w = 0; w < words.size(); ++w) {
            for (const FoundPlace& place : find.words[w].places) {
                check(reread(walked, place, words[w].kana.size(), table.bytes) == words[w].text,
                      "a place re-reads as its word under its fit");
            }
        }
    }
    return 0;
}
