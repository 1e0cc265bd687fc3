#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "shared/boot_checksum.h"
#include "support/pointer_image.h"

// The boot chip's side of an image, made by the tests' own code: the
// header's checksum computed plainly from the boot code's algorithm (not by
// the program's), and boot code that the program takes for a chip's.

// CRC1 and CRC2 for chip 6101, 6102, 6103, 6105 or 6106 over the big-endian
// image (at least 0x101000 bytes).
BootChecksum plain_boot_checksum(std::span<const unsigned char> image, int chip);

// The CRC-32 the boot code of each chip has (what the program knows it by).
std::uint32_t boot_code_crc(int chip);

// Four bytes at `tail_at` of `bytes` that make the CRC-32 of bytes[from,
// tail_at + 4) equal `target`.
void forge_crc_tail(std::string& bytes, std::size_t from, std::size_t tail_at, std::uint32_t target);

// Puts 0xFC0 bytes of filler at 0x40 as the boot code, forged to be chip
// `boot_code`'s (none when 0); then the checksum words, valid for chip
// `words` (wrong ones, no chip's, when 0). Call it after everything in the
// first 0x101000 bytes is planted.
void sign_image(SparseImage& image, int boot_code, int words);
