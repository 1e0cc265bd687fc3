#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "rom_check.h"

// A whole image in memory, in its own byte order, and its message region
// as the big-endian image it stands for: big-endian byte o lies at o in a
// big-endian image, o ^ 1 in a byte-swapped one, o ^ 3 in a little-endian one.

// The order its first four bytes tell, or ROM_UNRECOGNISED.
RomByteOrder image_byte_order(std::string_view image);

// How many of the big-endian image's bytes the image holds: its size less
// an incomplete last half-word or word in the other orders.
std::uint64_t big_endian_size(std::string_view image, RomByteOrder order);

// The big-endian bytes [from, from + count) of the image, as far as it has them.
std::string big_endian_bytes(std::string_view image, RomByteOrder order, std::uint64_t from, std::uint64_t count);

// Puts `bytes` at big-endian offset `from` of the image, which holds them.
void put_big_endian_bytes(std::string& image, RomByteOrder order, std::uint64_t from, std::string_view bytes);

// Where the file's bytes that hold big-endian bytes [from, to) lie: whole
// half-words or words around them.
struct FileStretch {
    std::uint64_t from, to;
};
FileStretch file_stretch_of(RomByteOrder order, std::uint64_t from, std::uint64_t to);

// The whole image in another byte order: every whole group of bytes put in
// `to`'s order (half-words between big-endian and byte-swapped, words where
// either order is little-endian), a last incomplete group as it is.
std::string image_in_byte_order(std::string_view image, RomByteOrder from, RomByteOrder to);
