#include "pointers/pointer_runs.h"

#include <algorithm>
#include <cstring>

#include "message_decoder.h"

namespace {

// A pair shared by more messages than this is not tried (evenly spaced
// messages): a run through it is still found from its other pairs.
constexpr std::size_t MOST_MESSAGES_A_PAIR = 64;

template <typename T>
T load_big_endian(const unsigned char* at)
{
    T value = 0;
    for (std::size_t k = 0; k < sizeof(T); ++k) value = static_cast<T>(value << 8 | at[k]);
    return value;
}

// Values in the machine's order from big-endian bytes.
template <typename T>
void load_values(const unsigned char* bytes, T* values, std::size_t count)
{
    std::memcpy(values, bytes, count * sizeof(T));
    for (std::size_t t = 0; t < count; ++t) {
        if constexpr (sizeof(T) == 2) values[t] = __builtin_bswap16(values[t]);
        else values[t] = __builtin_bswap32(values[t]);
    }
}

// Whether any of 32 places has a value from 1 to `limit` above the one `k`
// before it: a loop the compiler makes vector instructions of.
template <typename T>
bool any_close_above(const T* values, std::size_t k, T limit)
{
    T any = 0;
    for (std::size_t t = 0; t < 32; ++t) {
        const T d = static_cast<T>(static_cast<T>(values[t + k] - values[t]) - T{1});
        any |= static_cast<T>(d < limit);
    }
    return any != 0;
}

// The scan of one width: its places, the runs found, and the runs still
// open at each stride (a place inside one is not a new run).
class WidthScan {
public:
    WidthScan(std::span<const unsigned char> image, const MessageTargetOffsets& targets, PointerKind kind, RunScan& scan)
        : image_(image), targets_(targets), kind_(kind), width_(width_of(kind)), mask_(width_mask(kind)), scan_(scan)
    {
    }

    // A difference `d` (a messages' difference) between the values at
    // element j and j + k.
    void on_difference(std::size_t j, std::uint32_t k, std::uint32_t d)
    {
        const int layout = layout_of(kind_, k * width_);
        ++scan_.differences.counts[layout][d];
        const std::uint64_t at = j * width_, stride = std::uint64_t{k} * width_;
        if (at + 2 * stride + width_ > image_.size()) return;
        const std::uint32_t here = value(at), next = value(at + stride), after = value(at + 2 * stride);
        const std::uint32_t d2 = (after - next) & mask_;
        if (!targets_.is_difference(d2)) return;
        const PairRange starts = messages_with_pair(targets_, d, d2, MOST_MESSAGES_A_PAIR);
        for (const auto* start = starts.begin; start != starts.end; ++start) {
            const auto target = static_cast<PointerTarget>(start->target);
            const std::uint32_t delta = (here - targets_.of(target)[start->first]) & mask_;
            try_run({layout, target, delta, static_cast<std::uint32_t>(at), start->first, 3});
        }
    }

private:
    std::uint32_t value(std::uint64_t at) const { return value_at(image_, kind_, static_cast<std::uint32_t>(at)); }

    bool entry_points(std::uint64_t at, const PointerRun& run, std::uint32_t index) const
    {
        return at + width_ <= image_.size() && outside_region(static_cast<std::uint32_t>(at), width_) &&
               value(at) == ((targets_.of(run.target)[index] + run.delta) & mask_);
    }

    bool covered(const PointerRun& run)
    {
        std::vector<PointerRun>& open = open_[run.layout];
        const std::uint32_t stride = stride_of_layout(run.layout);
        std::erase_if(open, [&](const PointerRun& r) { return r.at + (r.count - 1) * stride < run.at; });
        return std::any_of(open.begin(), open.end(), [&](const PointerRun& r) {
            const std::uint32_t from = run.at - r.at;
            return r.target == run.target && from % stride == 0 && r.first + from / stride == run.first &&
                   r.delta == run.delta;
        });
    }

    void try_run(PointerRun run)
    {
        const std::uint32_t stride = stride_of_layout(run.layout);
        for (std::uint32_t entry = 0; entry < 3; ++entry) {
            if (!outside_region(run.at + entry * stride, width_)) return;
        }
        if (covered(run)) return;
        while (run.at >= stride && run.first > 0 && entry_points(run.at - stride, run, run.first - 1)) {
            run.at -= stride;
            --run.first;
            ++run.count;
        }
        const std::size_t messages = targets_.count();
        while (run.first + run.count < messages &&
               entry_points(std::uint64_t{run.at} + std::uint64_t{run.count} * stride, run, run.first + run.count)) {
            ++run.count;
        }
        open_[run.layout].push_back(run);
        scan_.runs.push_back(run);
    }

    std::span<const unsigned char> image_;
    const MessageTargetOffsets& targets_;
    PointerKind kind_;
    std::uint32_t width_, mask_;
    RunScan& scan_;
    std::vector<PointerRun> open_[LAYOUTS];
};

// Every place of the width T at each stride, a block at a time: the block's
// values in the machine's order, then for each stride a test of 32 places
// at once (which the compiler makes vector instructions) for a value a
// little above the one a stride before; only where one is, each place.
template <typename T>
void scan_width(std::span<const unsigned char> image, const MessageTargetOffsets& targets, RunScan& scan)
{
    constexpr std::size_t BLOCK = 4096, WIDTH = sizeof(T), MOST_K = 16 / WIDTH, GROUP = 32; // as any_close_above
    const PointerKind kind = WIDTH == 4 ? PointerKind::WORD32 : PointerKind::WORD16;
    const std::size_t elements = image.size() / WIDTH;
    const T limit = static_cast<T>(targets.largest_difference); // 1 <= d <= largest: d - 1 < largest
    if (limit == 0) return;
    WidthScan width(image, targets, kind, scan);
    for (std::uint32_t k = 1; k <= MOST_K; ++k) {
        const int layout = layout_of(kind, k * WIDTH);
        scan.differences.places[layout] = elements > k ? elements - k : 0;
    }
    alignas(16) T values[BLOCK + MOST_K];
    for (std::size_t first = 0; first < elements; first += BLOCK) {
        const std::size_t have = std::min(BLOCK + MOST_K, elements - first);
        const unsigned char* bytes = image.data() + first * WIDTH;
        load_values(bytes, values, have);
        for (std::uint32_t k = 1; k <= MOST_K; ++k) {
            const std::size_t places = have > k ? std::min(BLOCK, have - k) : 0;
            for (std::size_t group = 0; group < places; group += GROUP) {
                if (group + GROUP <= places && !any_close_above(values + group, k, limit)) continue;
                const std::size_t end = std::min(group + GROUP, places);
                for (std::size_t t = group; t < end; ++t) {
                    const T d = static_cast<T>(values[t + k] - values[t]);
                    if (static_cast<T>(d - 1) < limit && targets.is_difference(d)) width.on_difference(first + t, k, d);
                }
            }
        }
    }
}

} // namespace

std::uint32_t width_mask(PointerKind kind) { return kind == PointerKind::WORD16 ? 0xFFFFu : 0xFFFFFFFFu; }
std::uint32_t width_of(PointerKind kind) { return kind == PointerKind::WORD16 ? 2 : 4; }

std::uint32_t value_at(std::span<const unsigned char> image, PointerKind kind, std::uint32_t at)
{
    return kind == PointerKind::WORD16 ? load_big_endian<std::uint16_t>(image.data() + at)
                                       : load_big_endian<std::uint32_t>(image.data() + at);
}

bool outside_region(std::uint32_t at, std::uint32_t size)
{
    return std::uint64_t{at} + size <= MESSAGE_REGION_START || at > MESSAGE_REGION_END;
}

RunScan scan_for_runs(std::span<const unsigned char> image, const MessageTargetOffsets& targets)
{
    RunScan scan;
    scan.differences = empty_difference_counts(targets.largest_difference);
    if (targets.count() < 3) return scan;
    scan_width<std::uint32_t>(image, targets, scan);
    scan_width<std::uint16_t>(image, targets, scan);
    return scan;
}
