/*
 * Reads and writes the value a listed pointer holds in the big-endian image, and turns that value
 * into the offset it points at (or back) under the pointer's DELTA. pointer_value checks bounds,
 * alignment and, for a code pair, the lui opcode, the low instruction's opcode and that its base
 * register is the lui's target. put_pointer_value checks none of this, so a pointer should be read
 * with pointer_value before it is written. pointed_offset and value_pointing_at undo each other
 * modulo the pointer's width.
 */
#include "shared/pointer_value.h"

namespace {

constexpr std::uint32_t LUI = 0x0F, ADDIU = 0x09, ORI = 0x0D;

bool holds(std::span<const unsigned char> image, std::uint32_t offset, std::uint32_t size)
{
    // The sum is taken in 64 bits so that it cannot wrap: offset 0xFFFFFFFC with size 4 gives
    // 2^32, which would be 0 in 32 bits.
    return offset % size == 0 && std::uint64_t{offset} + size <= image.size();
}

std::uint32_t read_big_endian(std::span<const unsigned char> image, std::uint32_t offset, std::uint32_t size)
{
    std::uint32_t value = 0;
    for (std::uint32_t k = 0; k < size; ++k) value = value << 8 | image[offset + k];
    return value;
}

void write_big_endian(std::span<unsigned char> image, std::uint32_t offset, std::uint32_t size, std::uint32_t value)
{
    for (std::uint32_t k = 0; k < size; ++k) image[offset + k] = static_cast<unsigned char>(value >> 8 * (size - 1 - k));
}

std::uint32_t opcode_of(std::uint32_t instruction) { return instruction >> 26; }
std::uint32_t rs_of(std::uint32_t instruction) { return instruction >> 21 & 31; }
std::uint32_t rt_of(std::uint32_t instruction) { return instruction >> 16 & 31; }

// Whether the instruction adds a sign-extended immediate to its base rs:
// addiu, and the loads and stores.
bool adds_signed_low(std::uint32_t opcode)
{
    switch (opcode) {
    case ADDIU:
    case 0x20: case 0x21: case 0x23: case 0x24: case 0x25: // lb lh lw lbu lhu
    case 0x28: case 0x29: case 0x2B:                       // sb sh sw
        return true;
    default:
        return false;
    }
}

std::uint32_t width_mask(PointerKind kind) { return kind == PointerKind::WORD16 ? 0xFFFFu : 0xFFFFFFFFu; }

} // namespace

std::optional<std::uint32_t> pointer_value(std::span<const unsigned char> image, const Pointer& pointer)
{
    switch (pointer.kind) {
    case PointerKind::WORD32:
        if (!holds(image, pointer.offset, 4)) return std::nullopt;
        return read_big_endian(image, pointer.offset, 4);
    case PointerKind::WORD16:
        if (!holds(image, pointer.offset, 2)) return std::nullopt;
        return read_big_endian(image, pointer.offset, 2);
    case PointerKind::CODE:
        break;
    }
    if (!holds(image, pointer.offset, 4) || !holds(image, pointer.low_offset, 4)) return std::nullopt;
    const std::uint32_t lui = read_big_endian(image, pointer.offset, 4);
    const std::uint32_t low = read_big_endian(image, pointer.low_offset, 4);
    const std::uint32_t opcode = opcode_of(low);
    // The low instruction must use the register the lui loaded as its base, or the two halves do
    // not make one address.
    if (opcode_of(lui) != LUI || rs_of(low) != rt_of(lui) || (opcode != ORI && !adds_signed_low(opcode))) {
        return std::nullopt;
    }
    const std::uint32_t immediate = low & 0xFFFF;
    // A sign-extended low part subtracts. For example, lui 0x8012 with addiu 0x8010 gives
    // 0x80120000 + 0xFFFF8010 = 0x80118010.
    const std::uint32_t added = opcode == ORI ? immediate : static_cast<std::uint32_t>(static_cast<std::int16_t>(immediate));
    // The addition wraps modulo 2^32, as the processor's does.
    return ((lui & 0xFFFF) << 16) + added;
}

std::uint32_t pointed_offset(const Pointer& pointer, std::uint32_t value)
{
    // For WORD16 the result is cut to 16 bits: a value of 0x0005 with DELTA 0x10 gives 0xFFF5.
    return (value - pointer.delta) & width_mask(pointer.kind);
}

std::uint32_t value_pointing_at(const Pointer& pointer, std::uint32_t offset)
{
    return (offset + pointer.delta) & width_mask(pointer.kind);
}

void put_pointer_value(std::span<unsigned char> image, const Pointer& pointer, std::uint32_t value)
{
    switch (pointer.kind) {
    case PointerKind::WORD32:
        write_big_endian(image, pointer.offset, 4, value);
        return;
    case PointerKind::WORD16:
        // Only the low 16 bits fit the half-word.
        write_big_endian(image, pointer.offset, 2, value & 0xFFFF);
        return;
    case PointerKind::CODE:
        break;
    }
    // The old instructions are read so that their opcodes and registers are kept; only the two
    // immediates change.
    const std::uint32_t lui = read_big_endian(image, pointer.offset, 4);
    const std::uint32_t low = read_big_endian(image, pointer.low_offset, 4);
    // A sign-extended low part below 0x8000 borrows one from the high half.
    const std::uint32_t high = (opcode_of(low) == ORI ? value >> 16 : (value + 0x8000) >> 16) & 0xFFFF;
    // For example, 0x80118010 with addiu gives high (0x80118010 + 0x8000) >> 16 = 0x8012 and low
    // 0x8010, which pointer_value reads back as the same value.
    write_big_endian(image, pointer.offset, 4, (lui & 0xFFFF0000) | high);
    write_big_endian(image, pointer.low_offset, 4, (low & 0xFFFF0000) | (value & 0xFFFF));
}
