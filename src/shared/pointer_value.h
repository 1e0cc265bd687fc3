#pragma once

#include <cstdint>
#include <optional>
#include <span>

#include "shared/pointer_listing.h"

// The value a pointer holds in the big-endian image, and a new value put in
// its place.
//
//   word32: the 32-bit big-endian word at `offset`;
//   word16: the 16-bit big-endian value at `offset`;
//   code:   a MIPS lui at `offset` (opcode 0x0F; rt gets imm << 16) and, at
//           `low_offset`, an addiu (0x09) or a load or store (lb 0x20, lh
//           0x21, lw 0x23, lbu 0x24, lhu 0x25, sb 0x28, sh 0x29, sw 0x2B)
//           whose sign-extended immediate is added, or an ori (0x0D) whose
//           zero-extended one is, with rs the lui's rt: (hi << 16) + low.

// The value, or nothing where the pointer does not lie inside the image or
// a code pair is not such a pair.
std::optional<std::uint32_t> pointer_value(std::span<const unsigned char> image, const Pointer& pointer);

// The address a value stands for: the value less DELTA, modulo the width.
std::uint32_t pointed_offset(const Pointer& pointer, std::uint32_t value);

// The value that points at `offset` (the target's new offset): offset plus
// DELTA, modulo the width.
std::uint32_t value_pointing_at(const Pointer& pointer, std::uint32_t offset);

// Puts `value` in the pointer's place: the word, or for code the two
// immediates split again (hi = (value + 0x8000) >> 16 where the low part is
// sign-extended, value >> 16 for ori), every other bit of the two
// instructions kept. The pointer must be one that pointer_value reads.
void put_pointer_value(std::span<unsigned char> image, const Pointer& pointer, std::uint32_t value);
