/*
 * Builds the text the find command prints from fits that are already ranked and counted, without
 * searching anything itself. fit_name labels a fit by its order's name and the code of its first
 * kana. find_report lists each fit with the words found under it and their places. fit_listing
 * writes one fit out as code-to-kana entries. Each FitFinds holds its word results indexed in step
 * with `words`.
 */
#include "find_report.h"

#include <cstdio>

#include "utf8.h"

namespace {

std::string hex_code(unsigned code)
{
    // Room for two hex digits and the terminator, so a code of 32 gives "20".
    char text[4];
    std::snprintf(text, sizeof text, "%02X", code);
    return text;
}

std::string place_text(const FoundPlace& place)
{
    char text[64];
    // %06lX pads the offset to six hex digits but does not cut a longer one, as in "0xFB5C57
    // (message 1)".
    std::snprintf(text, sizeof text, "0x%06lX (message %zu)", static_cast<unsigned long>(place.offset), place.message);
    return text;
}

std::string counted(std::size_t count, const char* one, const char* many)
{
    // Only a count of exactly 1 takes the singular: "1 word", but "0 words" and "2 words".
    return std::to_string(count) + " " + (count == 1 ? one : many);
}

} // namespace

std::string fit_name(const KanaFit& fit, std::span<const KanaOrder> orders)
{
    const KanaOrder& order = orders[fit.order];
    // A fit is named by the kana and code it starts from.
    const KanaCode first = codes_of_fit(order, fit.first_code).front();
    return order.name + ", " + utf8_of(first.kana) + "=" + hex_code(first.code);
}

std::string find_report(std::span<const FitFinds> finds, std::span<const KanaOrder> orders,
                        std::span<const KanaWord> words)
{
    std::string report;
    // Stops after FITS_SHOWN fits; the ones left over are counted in a single line after the loop.
    for (std::size_t f = 0; f < finds.size() && f < FITS_SHOWN; ++f) {
        const FitFinds& find = finds[f];
        report += fit_name(find.fit, orders) + ": " + std::to_string(find.words_found) + " of " +
                  counted(words.size(), "word", "words") + ", " + counted(find.places, "place", "places") + "\n";
        for (std::size_t w = 0; w < words.size(); ++w) {
            // find.words is indexed like `words`, so it needs at least words.size() entries.
            const WordFinds& word = find.words[w];
            if (word.count == 0) continue;
            report += "  " + words[w].text + ":";
            for (std::size_t k = 0; k < word.places.size(); ++k) {
                report += (k == 0 ? " " : ", ") + place_text(word.places[k]);
            }
            // The count can exceed the places kept: a count of 8 with 5 places gives ", and 3
            // more".
            if (word.count > word.places.size()) {
                report += ", and " + std::to_string(word.count - word.places.size()) + " more";
            }
            report += "\n";
        }
    }
    if (finds.size() > FITS_SHOWN) {
        report += "and " + counted(finds.size() - FITS_SHOWN, "more fit", "more fits") + "\n";
    }
    return report;
}

std::string fit_listing(const FitFinds& find, std::span<const KanaOrder> orders, std::span<const KanaWord> words)
{
    std::string found;
    for (std::size_t w = 0; w < words.size(); ++w) {
        // The found words are joined by single spaces, with none before the first.
        if (find.words[w].count > 0) found += (found.empty() ? "" : " ") + words[w].text;
    }
    std::string listing = "# " + fit_name(find.fit, orders) + ", as tolmsg-table find fits: " + found + "\n";
    // One line for each kana of the order, hex code first, as "20=ぁ".
    for (const KanaCode& code : codes_of_fit(orders[find.fit.order], find.fit.first_code)) {
        listing += hex_code(code.code) + "=" + utf8_of(code.kana) + "\n";
    }
    return listing;
}
