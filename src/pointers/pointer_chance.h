#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "shared/pointer_listing.h"

// How likely chance makes a table: the search tries every aligned place of
// the image at each width and stride against every message and both
// targets, and a run is evidence only of its distinct differences, each as
// common as the image's own differences at that width and stride make it.

// The widths and strides searched, as a layout: word32 at strides 4, 8, 12
// and 16, word16 at strides 2 to 16.
inline constexpr int LAYOUTS = 12;
int layout_of(PointerKind kind, std::uint32_t stride);
PointerKind kind_of_layout(int layout);
std::uint32_t stride_of_layout(int layout);

// For each layout, how many of the image's places (value at p and at p +
// stride) differ by d, for each d that is a difference between two
// messages; and how many places were counted in all.
struct DifferenceCounts {
    std::vector<std::uint32_t> counts[LAYOUTS]; // by difference, up to the largest between messages
    std::uint64_t places[LAYOUTS] = {};
};
DifferenceCounts empty_difference_counts(std::uint32_t largest_difference);

// ln of the number of (place, first message) pairs tried, over every layout
// and both targets.
double ln_pairs_tried(const DifferenceCounts& counts, std::size_t messages);

// ln of the chance of a run with these distinct differences in that layout:
// the pairs tried times, for each difference, the share of the layout's
// places that differ by it (never below 1 in 2^width).
double ln_table_chance(const DifferenceCounts& counts, int layout, const std::vector<std::uint32_t>& distinct,
                       double ln_tried);

// Below one in a thousand: a table chance does not explain.
bool chance_rules_out(double ln_chance);
