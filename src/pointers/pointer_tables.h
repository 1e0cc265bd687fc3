#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "pointers/pointer_runs.h"

// Tables made of the runs: runs of one width, stride, target and D that
// continue one another across a few holes (an entry that is 0 or points
// elsewhere, in a message's place or between two messages' entries) are one
// table, as is an entry that points at the next messages a few holes past
// either end. Each is judged against chance by its distinct differences.

// At most this many holes in a row within a table.
inline constexpr std::uint32_t MOST_HOLES_IN_A_ROW = 3;

struct PointerTable {
    int layout;
    PointerTarget target;
    std::uint32_t delta;
    std::vector<Pointer> pointers; // the entries that point at messages, in order
    std::uint32_t slots;           // entries from the first to the last, holes included
    std::size_t distinct_differences;
    double ln_chance;

    std::uint32_t holes() const { return slots - static_cast<std::uint32_t>(pointers.size()); }
};

// Every table the runs make, each once, with its chance.
std::vector<PointerTable> tables_of_runs(std::span<const unsigned char> image, const MessageTargetOffsets& targets,
                                         const RunScan& scan);

// The tables that chance does not explain, each place of the image under
// one of them only: word32 over word16, then the one with more entries, then
// the less likely by chance. In the order of their offsets.
std::vector<PointerTable> found_tables(std::vector<PointerTable> tables);
