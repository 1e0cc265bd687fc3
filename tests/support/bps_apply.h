#pragma once

#include <optional>
#include <string>
#include <string_view>

// A BPS patcher written from the format's public description, to check the
// patches tolmsg-insert writes against:
//
//   "BPS1", then numbers of seven bits a byte (low bits first, the high bit
//   marking the last byte, each later byte's value counted one higher):
//   source size, target size, metadata size and the metadata; then actions
//   until the last 12 bytes, each a number (length - 1) << 2 | kind:
//     0 SourceRead  the source's bytes at the target's own offset
//     1 TargetRead  bytes that follow in the patch
//     2 SourceCopy  source bytes from a cursor moved by a signed number
//     3 TargetCopy  target bytes (written already) from a cursor the same way
//   (a signed number: its low bit the sign, the rest the amount); and last the
//   CRC-32 of the source, of the target and of the patch before these four
//   bytes, each little-endian.
//
// The target, or why the patch cannot be applied to the source.
struct BpsResult {
    std::optional<std::string> target;
    std::string error;
};
BpsResult apply_bps(std::string_view patch, std::string_view source);

// The CRC-32 as zlib computes it, a bit at a time: independent of the
// program's own.
unsigned long plain_crc32(std::string_view bytes);
