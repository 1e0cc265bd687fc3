#pragma once

#include <memory>
#include <span>
#include <string>

// The message region of an image named on a command line, as the companion
// programs read it: the image opened by its UTF-8 name ("-" is standard
// input), its byte order told by its first four bytes, and the region read
// into memory as the big-endian image holds it (rom_region.h), ready for
// walk_region with MESSAGE_REGION_START and MESSAGE_REGION_END.
struct NamedRomRegion {
    std::unique_ptr<unsigned char[]> storage; // what `bytes` lies in
    std::span<const unsigned char> bytes; // from MESSAGE_REGION_START, and the byte after the region
    // Why there is no region at all: "cannot open: ...", "cannot read: ..."
    // or "not an N64 image: ...". Empty when the image was read.
    std::string failure;
    // Why the region was read only in part, up to a read error or the
    // image's end: what was read before it holds good. Empty when whole.
    std::string cut;
};

NamedRomRegion read_named_rom_region(const std::string& name);
