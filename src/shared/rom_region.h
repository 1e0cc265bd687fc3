#pragma once

#include <cstdint>
#include <memory>
#include <span>

#include "rom_check.h"
#include "rom_stream.h"

// The message region as the companion programs read it: into memory, and
// from an image in any of the three byte orders, as the big-endian image it
// stands for (offsets stay big-endian offsets).

struct RegionBytes {
    std::unique_ptr<unsigned char[]> storage; // what `bytes` lies in
    // The big-endian image's bytes from `start` through `end + 1` (the byte
    // a walk may look at past the region), as far as the image has them. A
    // byte-swapped or little-endian image whose length is not a whole number of
    // half-words or words ends before its incomplete last one.
    std::span<const unsigned char> bytes;
    bool read_failed; // a read failed before the image's end
};

// `order` is the image's own, ROM_BIG_ENDIAN, ROM_BYTE_SWAPPED or
// ROM_LITTLE_ENDIAN. A forward-only stream must not have passed `start`
// rounded down to a whole word.
RegionBytes read_region_bytes(RomStream& rom, RomByteOrder order, std::uint32_t start, std::uint32_t end);
