/*
 * Compares the codes a translation must keep against the original's and phrases each difference.
 * codes_to_keep reduces a message to its kept codes. code_differences then marks a longest common
 * subsequence of the two lists with mark_common. surplus takes from each side the codes it holds
 * more of than the other, preferring codes outside that subsequence. Whatever remains on both
 * sides is compared for order.
 */
#include "insert/code_check.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdint>

#include "code_kinds.h"

namespace {

using Codes = std::vector<unsigned char>;

// Text codes and the bare line break 0x0A are the translator's to change, so they are not kept.
bool is_code_to_keep(unsigned char code) { return kind_of(code) != CODE_TEXT && code != 0x0A; }

std::string tags(const Codes& codes)
{
    std::string text;
    for (const unsigned char code : codes) {
        char tag[8];
        std::snprintf(tag, sizeof tag, "{%02X}", static_cast<unsigned>(code));
        text += tag;
    }
    return text;
}

// Which codes of `a` and of `b` a longest common subsequence of the two
// takes (the same codes in the same order).
void mark_common(const Codes& a, const Codes& b, std::vector<bool>& in_a, std::vector<bool>& in_b)
{
    const std::size_t n = a.size(), m = b.size();
    // longest[i][j]: of a[i..] and b[j..].
    std::vector<std::uint16_t> longest((n + 1) * (m + 1), 0);
    const auto at = [&](std::size_t i, std::size_t j) -> std::uint16_t& { return longest[i * (m + 1) + j]; };
    for (std::size_t i = n; i-- > 0;) {
        for (std::size_t j = m; j-- > 0;) {
            at(i, j) = a[i] == b[j] ? static_cast<std::uint16_t>(at(i + 1, j + 1) + 1) : std::max(at(i + 1, j), at(i, j + 1));
        }
    }
    in_a.assign(n, false);
    in_b.assign(m, false);
    // Walks forward, taking a match whenever the codes are equal, else skipping on the side that
    // keeps the longer remainder; a tie skips in `a`.
    for (std::size_t i = 0, j = 0; i < n && j < m;) {
        if (a[i] == b[j]) {
            in_a[i++] = in_b[j++] = true;
        } else if (at(i + 1, j) >= at(i, j + 1)) {
            ++i;
        } else {
            ++j;
        }
    }
}

// The codes of `from` that `other` lacks (more of a code than `other`
// has), those outside the common run first; `rest` gets the others.
Codes surplus(const Codes& from, const std::vector<bool>& common, const Codes& other, Codes& rest)
{
    // How many more of each code `from` has than `other`; this can go negative.
    std::array<int, 256> extra{};
    for (const unsigned char code : from) ++extra[code];
    for (const unsigned char code : other) --extra[code];
    std::vector<bool> taken(from.size(), false);
    Codes taken_codes;
    for (std::size_t k = 0; k < from.size(); ++k) {
        // Only codes outside the common subsequence can be taken, and only as many as the excess,
        // so a code both sides hold equally often is never reported.
        if (!common[k] && extra[from[k]] > 0) {
            --extra[from[k]];
            taken[k] = true;
        }
    }
    // Both outputs keep `from`'s order.
    for (std::size_t k = 0; k < from.size(); ++k) (taken[k] ? taken_codes : rest).push_back(from[k]);
    return taken_codes;
}

} // namespace

std::vector<unsigned char> codes_to_keep(std::span<const unsigned char> codes)
{
    Codes kept;
    for (std::size_t at = 0; at < codes.size(); ++at) {
        const unsigned char code = codes[at];
        // A voicing mark directly after a text code belongs to it and is skipped, so it is not
        // read as a code of its own.
        if (kind_of(code) == CODE_TEXT) {
            if (at + 1 < codes.size() && is_voicing_mark(codes[at + 1])) ++at; // its mark
        } else if (is_code_to_keep(code)) {
            kept.push_back(code);
        }
    }
    return kept;
}

std::vector<std::string> code_differences(std::span<const unsigned char> original, std::span<const unsigned char> codes)
{
    const Codes before = codes_to_keep(original), after = codes_to_keep(codes);
    std::vector<std::string> differences;
    // Identical kept codes need no subsequence work.
    if (before == after) return differences;
    std::vector<bool> common_before, common_after;
    mark_common(before, after, common_before, common_after);
    Codes kept_before, kept_after;
    const Codes dropped = surplus(before, common_before, after, kept_before);
    const Codes added = surplus(after, common_after, before, kept_after);
    if (!dropped.empty()) differences.push_back(tags(dropped) + " dropped");
    if (!added.empty()) differences.push_back(tags(added) + " added");
    // With {05}{12} before and {12}{05} after, the common run is {12}, and neither side has a
    // surplus. The remainders then differ in order, giving "{12}{05} in another order than the
    // original's {05}{12}".
    if (kept_before != kept_after) {
        differences.push_back(tags(kept_after) + " in another order than the original's " + tags(kept_before));
    }
    return differences;
}
