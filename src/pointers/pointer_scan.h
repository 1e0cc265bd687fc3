#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "pointers/pointer_tables.h"

// Once a table has established D, the whole image is looked through once
// more for single 32-bit words and MIPS lui pairs (code) whose value is a
// message's header or body offset plus that D, outside the message region
// and the tables found.

struct ScanFinds {
    std::vector<Pointer> code_pairs; // in the order of their offsets
    std::vector<Pointer> singles;    // word32, in the order of their offsets; none shares a byte with a code pair
};

// `deltas`: the word32 tables' D, each once.
ScanFinds scan_under_deltas(std::span<const unsigned char> image, const MessageTargetOffsets& targets,
                            const std::vector<std::uint32_t>& deltas, const std::vector<PointerTable>& tables);

// The address a lui at `at` and the low part after it make (within eight
// instructions, no jump or branch between), and where that low part is; 0
// for `low_at` when there is none.
struct AddressLoad {
    std::uint32_t low_at = 0;
    std::uint32_t address = 0;
};
AddressLoad address_load_at(std::span<const unsigned char> image, std::uint32_t at);
