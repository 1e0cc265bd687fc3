#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "code_kinds.h"

// The message region read plainly, record by record and, through next_code,
// one code at a time: the walk that tolmsg's fast decoder is checked against,
// and that the other programs build on. It reads the records exactly as
// tolmsg does:
//
//   - 0x00 between records is filler;
//   - a header is one byte L (0x02-0xFF), or 0x01 and a byte B for L = 256 + B;
//   - L body bytes follow: codes, then a last byte that only ends the message;
//   - a text code takes a voicing mark after it, even when the mark is the
//     record's last byte or the byte after the region's end;
//   - the walk stops once it has passed the region's end, even inside a
//     record, or where the image ends.

struct MessageCode {
    std::uint32_t offset; // in the image
    unsigned char code;
    unsigned char mark; // VOICED_MARK or SEMI_VOICED_MARK taken with a text code, else 0
};

struct Message {
    std::size_t number;   // 1 for the region's first record
    std::uint32_t offset; // of the header's first byte
    std::size_t length;   // L, from the header; 256 where a long header's second byte lies past the image
    bool complete;        // the walk got to the record's last byte (or a mark took it)
    bool last_byte_taken; // the last byte was a voicing mark that the code before it took

    // The record's bytes as far as the walk got: the header, the codes, and
    // the last byte when it was reached.
    std::span<const unsigned char> record;
    // The codes: the body up to, not including, its last byte (but with the
    // last byte when a mark took it), or as far as the walk got.
    std::span<const unsigned char> codes;
    std::uint32_t codes_offset; // of codes[0] in the image
};

// The code at message.codes[at], and the mark it takes; moves `at` past both.
inline MessageCode next_code(const Message& message, std::size_t& at)
{
    const std::span<const unsigned char> codes = message.codes;
    MessageCode code{static_cast<std::uint32_t>(message.codes_offset + at), codes[at], 0};
    ++at;
    if (kind_of(code.code) == CODE_TEXT && at < codes.size() && is_voicing_mark(codes[at])) {
        code.mark = codes[at];
        ++at;
    }
    return code;
}

struct WalkedRegion {
    std::vector<Message> messages; // their spans point into the walk's bytes
    bool complete;                 // the image reaches the region's end
};

// Walks the region from `start` to `end` (inclusive). `bytes` holds the image
// from offset `start` on: the region and the byte after it, as far as the
// image has them (bytes past that are not read).
WalkedRegion walk_region(std::span<const unsigned char> bytes, std::uint32_t start, std::uint32_t end);
