#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "pointers/pointer_chance.h"
#include "pointers/pointer_targets.h"

// Runs of values at a fixed stride that move exactly as consecutive
// messages' offsets move: the first step of finding a table. One pass over
// the image per width; at each place and stride, a cheap test throws away
// every value that is not a little above the one a stride before it, and
// only two differences in a row that are both messages' differences are
// looked up among the messages' pairs of differences.

struct PointerRun {
    int layout; // width and stride (pointer_chance.h)
    PointerTarget target;
    std::uint32_t delta; // modulo the width
    std::uint32_t at;    // the first entry's offset
    std::uint32_t first; // the first entry's message index (from 0)
    std::uint32_t count; // entries, three or more
};

struct RunScan {
    std::vector<PointerRun> runs; // each maximal, once
    DifferenceCounts differences;
};

// `image` is the whole image in big-endian order; no entry lies in the
// message region.
RunScan scan_for_runs(std::span<const unsigned char> image, const MessageTargetOffsets& targets);

// Helpers the later steps share: a value of the width at `at`, the width's
// mask, and whether `size` bytes at `at` lie outside the message region.
std::uint32_t value_at(std::span<const unsigned char> image, PointerKind kind, std::uint32_t at);
std::uint32_t width_mask(PointerKind kind);
std::uint32_t width_of(PointerKind kind);
bool outside_region(std::uint32_t at, std::uint32_t size);
