/*
 * Lists the characters a code point may have been meant as, in a fixed order. The order comes from
 * the order of the `add` calls: the other case first, then one width branch chosen by the point's
 * range, then PLAIN_FORMS in both directions. `add` drops the 0 that other_case returns for
 * anything but an ASCII letter. Nothing is deduplicated. A result may name a character that the
 * table cannot write either; the caller picks among them.
 */
#include "shared/near_miss.h"

#include "shared/utf8.h"

namespace {

// Example: 'A' (0x41) + 0xFEE0 = 0xFF21, the full-width Ａ.
constexpr char32_t FULL_WIDTH_OFFSET = 0xFEE0; // U+FF01 is '!' + this

// Half-width katakana and punctuation, U+FF61 to U+FF9D, as their full-width
// forms (Unicode's compatibility decompositions).
constexpr char32_t FULL_WIDTH_OF_HALF[] = {
    0x3002, 0x300C, 0x300D, 0x3001, 0x30FB, 0x30F2, 0x30A1, 0x30A3, 0x30A5, 0x30A7, 0x30A9, 0x30E3, 0x30E5,
    0x30E7, 0x30C3, 0x30FC, 0x30A2, 0x30A4, 0x30A6, 0x30A8, 0x30AA, 0x30AB, 0x30AD, 0x30AF, 0x30B1, 0x30B3,
    0x30B5, 0x30B7, 0x30B9, 0x30BB, 0x30BD, 0x30BF, 0x30C1, 0x30C4, 0x30C6, 0x30C8, 0x30CA, 0x30CB, 0x30CC,
    0x30CD, 0x30CE, 0x30CF, 0x30D2, 0x30D5, 0x30D8, 0x30DB, 0x30DE, 0x30DF, 0x30E0, 0x30E1, 0x30E2, 0x30E4,
    0x30E6, 0x30E8, 0x30E9, 0x30EA, 0x30EB, 0x30EC, 0x30ED, 0x30EF, 0x30F3,
};
// Index into FULL_WIDTH_OF_HALF is point - 0xFF61; the table's 61 entries reach 0xFF9D.
constexpr char32_t FIRST_HALF_WIDTH = 0xFF61;

// Typographic characters and their plain forms.
struct Plain {
    char32_t typographic;
    const char* plain;
};
// Several typographic forms share one plain form, so the reverse lookup below yields each of them,
// in table order.
constexpr Plain PLAIN_FORMS[] = {
    {0x2018, "'"},  {0x2019, "'"},  {0x201A, "'"},  {0x2032, "'"},  {0x201C, "\""}, {0x201D, "\""},
    {0x201E, "\""}, {0x2033, "\""}, {0x2010, "-"},  {0x2011, "-"},  {0x2013, "-"},  {0x2014, "-"},
    {0x2015, "-"},  {0x2212, "-"},  {0x2026, "..."}, {0x2025, ".."},
};

bool is_lower(char32_t point) { return point >= 'a' && point <= 'z'; }
bool is_upper(char32_t point) { return point >= 'A' && point <= 'Z'; }

// The other case of an ASCII letter, or 0.
char32_t other_case(char32_t point)
{
    // Shifts within the ASCII alphabet, for example 'e' - 'a' + 'A' = 'E'.
    if (is_lower(point)) return point - 'a' + 'A';
    if (is_upper(point)) return point - 'A' + 'a';
    return 0;
}

} // namespace

std::vector<std::string> near_misses(char32_t point)
{
    std::vector<std::string> found;
    // 0 stands for "no such character" and is never added.
    const auto add = [&](char32_t other) {
        if (other != 0) found.push_back(utf8_of(other));
    };
    // Case, then width, then width and case.
    add(other_case(point));
    // Printable ASCII. For 'e' the result so far is 'E' (from the case step), then 'ｅ' (0xFF45),
    // then 'Ｅ' (0xFF25).
    if (point >= 0x21 && point <= 0x7E) {
        add(point + FULL_WIDTH_OFFSET);
        if (const char32_t other = other_case(point)) add(other + FULL_WIDTH_OFFSET);
    } else if (point >= 0xFF01 && point <= 0xFF5E) {
        const char32_t plain = point - FULL_WIDTH_OFFSET;
        if (const char32_t other = other_case(plain)) add(other + FULL_WIDTH_OFFSET);
        add(plain);
        add(other_case(plain));
    } else if (point == 0x20) {
        add(0x3000);
    } else if (point == 0x3000) {
        add(0x20);
    } else if (point >= FIRST_HALF_WIDTH && point < FIRST_HALF_WIDTH + std::size(FULL_WIDTH_OF_HALF)) {
        add(FULL_WIDTH_OF_HALF[point - FIRST_HALF_WIDTH]);
    } else {
        // Any other point is looked up in reverse, so a full-width katakana yields its half-width
        // form.
        for (std::size_t k = 0; k < std::size(FULL_WIDTH_OF_HALF); ++k) {
            if (FULL_WIDTH_OF_HALF[k] == point) add(FIRST_HALF_WIDTH + static_cast<char32_t>(k));
        }
    }
    // Typographic and plain forms, both ways.
    for (const Plain& form : PLAIN_FORMS) {
        // Pushed directly rather than through `add`, since a plain form may be several characters,
        // as "..." is.
        if (form.typographic == point) found.push_back(form.plain);
    }
    const std::string character = utf8_of(point);
    // A single character never equals ".." or "...", so the reverse direction reaches only quotes,
    // apostrophes and dashes. For example, '-' yields the six dashes after its full-width form.
    for (const Plain& form : PLAIN_FORMS) {
        if (form.plain == character) add(form.typographic);
    }
    return found;
}
