#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "shared/record_walk.h"

// The room of a message: the largest length L its record may take without
// moving. A message keeps the offset of its header, since the game may reach
// it through a pointer to that header; its record may use its own bytes and
// the 0x00 filler after it, up to the next record's header or the region's
// end, never past it. A record that already runs past the region's end, or
// that the image cuts, has its own bytes (header and L).

inline constexpr std::size_t LONGEST_SHORT_RECORD = 255; // L of a one-byte header
inline constexpr std::size_t LONGEST_RECORD = 511;       // L of a long header 01 FF
inline constexpr std::size_t SHORTEST_RECORD = 2;        // a header byte 01 starts a long header

// The header's size for a record of length L: 1 up to 255, 2 from 256.
constexpr std::size_t record_header_size(std::size_t length) { return length <= LONGEST_SHORT_RECORD ? 1 : 2; }

// The largest L whose record fits in `bytes` bytes (header included), at
// most LONGEST_RECORD; 0 when not even the shortest record fits.
constexpr std::size_t room_in_bytes(std::size_t bytes)
{
    if (bytes >= 2 + LONGEST_SHORT_RECORD + 1) return bytes - 2 < LONGEST_RECORD ? bytes - 2 : LONGEST_RECORD;
    if (bytes >= 1 + SHORTEST_RECORD) return bytes - 1 < LONGEST_SHORT_RECORD ? bytes - 1 : LONGEST_SHORT_RECORD;
    return 0;
}

// The bytes each message's record may take from its offset on: up to the
// next message's header, or to the region's last byte `end`; at least the
// record's own bytes. Where the image ends inside the region, the last
// message has only its own bytes: what follows it is not known.
std::vector<std::size_t> message_spaces(const WalkedRegion& walked, std::uint32_t end);

// Each message's room: room_in_bytes of its space.
std::vector<std::size_t> message_rooms(const WalkedRegion& walked, std::uint32_t end);
