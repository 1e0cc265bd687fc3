/*
 * Runs the pipeline that finds message pointers in a big-endian image. The walked region's message
 * offsets feed a scan for runs. The runs become tables, judged by chance and filtered. The D of
 * each word32 table found then guides a second scan for lui pairs and single words. Last, the
 * messages reached by at least one found pointer are counted.
 */
#include "pointers/pointer_chance.h"

#include <algorithm>
#include <cmath>

// Word32 strides 4, 8, 12 and 16 map to layouts 0 to 3, and word16 strides 2 to 16 map to 4 to 11.
// For example, word16 stride 6 gives 4 + 3 - 1 = 6, and stride_of_layout(6) gives 2 * 3 = 6 back.
int layout_of(PointerKind kind, std::uint32_t stride)
{
    return kind == PointerKind::WORD32 ? static_cast<int>(stride / 4 - 1) : static_cast<int>(4 + stride / 2 - 1);
}

PointerKind kind_of_layout(int layout) { return layout < 4 ? PointerKind::WORD32 : PointerKind::WORD16; }

std::uint32_t stride_of_layout(int layout)
{
    return layout < 4 ? 4 * static_cast<std::uint32_t>(layout + 1) : 2 * static_cast<std::uint32_t>(layout - 4 + 1);
}

DifferenceCounts empty_difference_counts(std::uint32_t largest_difference)
{
    DifferenceCounts counts;
    for (std::vector<std::uint32_t>& layout : counts.counts) layout.assign(largest_difference + 1, 0);
    return counts;
}

double ln_pairs_tried(const DifferenceCounts& counts, std::size_t messages)
{
    double tried = 0;
    for (const std::uint64_t places : counts.places) tried += static_cast<double>(places);
    // The places of every layout are summed and then multiplied by two targets and by the message
    // count. Clamping to 1 keeps the log at zero or above.
    return std::log(std::max(1.0, tried * 2.0 * static_cast<double>(messages)));
}

double ln_table_chance(const DifferenceCounts& counts, int layout, const std::vector<std::uint32_t>& distinct,
                       double ln_tried)
{
    const double ln_floor = -std::log(2.0) * (kind_of_layout(layout) == PointerKind::WORD32 ? 32 : 16);
    // Clamped to 1 so that a layout with no places counted does not divide by zero.
    const double places = static_cast<double>(std::max<std::uint64_t>(1, counts.places[layout]));
    double ln_chance = ln_tried;
    for (const std::uint32_t d : distinct) {
        const double share = static_cast<double>(d < counts.counts[layout].size() ? counts.counts[layout][d] : 0) / places;
        // A difference the scan never counted, or one past the counts' end, gets the floor: one in
        // 2^32 for word32, or one in 2^16 for word16.
        ln_chance += std::max(ln_floor, share > 0 ? std::log(share) : ln_floor);
    }
    return ln_chance;
}

// ln(1e-3) is about -6.91, so a table needs a log-chance below that.
bool chance_rules_out(double ln_chance) { return ln_chance < std::log(1e-3); }
