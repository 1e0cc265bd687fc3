#include "shared/rom_region.h"

#include <algorithm>
#include <cstdio>

RegionBytes read_region_bytes(RomStream& rom, RomByteOrder order, std::uint32_t start, std::uint32_t end)
{
    RegionBytes region{{}, {}, false};
    if (end < start) return region;
    // A byte-swapped image swaps the bytes of each half-word, a little-endian
    // one reverses each word: big-endian byte o lies at o ^ 1 or o ^ 3. Whole
    // groups are read around the region and put back in order.
    const std::uint64_t group = order == ROM_BYTE_SWAPPED ? 2 : order == ROM_LITTLE_ENDIAN ? 4 : 1;
    const std::uint64_t from = start - start % group;
    const std::uint64_t wanted_to = std::uint64_t{end} + 2; // past the byte after the region
    const std::uint64_t to = (wanted_to + group - 1) / group * group;

    // Read straight into the memory that keeps the bytes: the region is
    // tens of kilobytes, and neither filled with zeros first nor copied.
    const std::size_t wanted = static_cast<std::size_t>(to - from);
    region.storage.reset(new unsigned char[wanted]);
    unsigned char* const bytes = region.storage.get();
    std::size_t got = 0;
    if (rom_seek(rom, from)) got = rom_read(rom, bytes, wanted);
    region.read_failed = std::ferror(rom.file) != 0;

    got -= got % group;
    for (std::size_t at = 0; group > 1 && at < got; at += group) {
        std::reverse(bytes + at, bytes + at + group);
    }
    // Only the bytes from `start` on, up to the one after the region.
    const std::size_t skipped = static_cast<std::size_t>(start - from);
    const std::size_t kept = std::min<std::size_t>(got > skipped ? got - skipped : 0, wanted_to - start);
    region.bytes = {bytes + std::min(skipped, got), kept};
    return region;
}
