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

// The bytes message k's record may take from its offset on: up to the next
// message's header, or to the region's last byte `end`; at least the
// record's own bytes. Where the image ends inside the region, the last
// message has only its own bytes: what follows it is not known.
inline std::size_t message_space(const WalkedRegion& walked, std::size_t k, std::uint32_t end)
{
    const Message& message = walked.messages[k];
    const std::size_t own = record_header_size(message.length) + message.length;
    const bool last = k + 1 == walked.messages.size();
    if (last && !walked.complete) return own;
    const std::uint64_t until = last ? std::uint64_t{end} + 1 : walked.messages[k + 1].offset;
    const auto space = static_cast<std::size_t>(until > message.offset ? until - message.offset : 0);
    return space > own ? space : own;
}

// Message k's room: the largest L that fits its space.
inline std::size_t message_room(const WalkedRegion& walked, std::size_t k, std::uint32_t end)
{
    return room_in_bytes(message_space(walked, k, end));
}

// Every message's space, in order.
std::vector<std::size_t> message_spaces(const WalkedRegion& walked, std::uint32_t end);
