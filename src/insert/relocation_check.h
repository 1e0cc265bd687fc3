#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "insert/region_insert.h"
#include "rom_check.h"
#include "shared/boot_checksum.h"
#include "shared/pointer_listing.h"

// The new image read back before anything is written, when messages moved:
// everything it must hold, looked at again in the image itself rather than
// in the pieces it was made from.

struct RelocatedImage {
    std::string_view before, after; // the whole image, in its own byte order
    RomByteOrder order;
    std::string_view region;         // the new region as it was made (from the region's start)
    const std::vector<RecordPlace>* places_before;
    const std::vector<RecordPlace>* places_after;
    const std::vector<bool>* pinned; // by message
    const std::vector<Pointer>* pointers;
    std::optional<BootChecksum> words; // the checksum words written, if any
    std::optional<BootChip> chip;      // which they were computed for
};

// What the new image does not hold as it should, each a fault of the
// program's own: the new region in place, walking to the same number of
// messages at their new places, the pinned ones where they were; every
// pointer reading back as the new place of its message's header or body;
// every byte outside the region, the pointers and the checksum words as it
// was; the checksum words written equal to the checksum computed again.
std::vector<std::string> read_back_faults(const RelocatedImage& image);
