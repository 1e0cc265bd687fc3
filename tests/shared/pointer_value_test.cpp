// A pointer's value read from the image and put back: the words, and the
// MIPS pairs whose two immediates make an address.

#include <cstdint>
#include <random>
#include <vector>

#include <gtest/gtest.h>

#include "shared/pointer_value.h"

namespace {

using Bytes = std::vector<unsigned char>;

// Tests for reading and writing a pointer's value in a byte image: big-endian 32- and 16-bit
// words, and MIPS code pairs, where a lui's immediate and a following instruction's immediate add
// up to an address. The helpers encode words and I-type instructions directly into a byte vector.
// Each test then checks pointer_value, put_pointer_value, value_pointing_at and pointed_offset
// against it, including the cases that must read as no value.
void put_word(Bytes& image, std::size_t at, std::uint32_t word)
{
    // Most significant byte first: k = 0 takes bits 31-24.
    for (int k = 0; k < 4; ++k) image[at + k] = static_cast<unsigned char>(word >> (24 - 8 * k));
}

std::uint32_t instruction(std::uint32_t opcode, std::uint32_t rs, std::uint32_t rt, std::uint32_t immediate)
{
    // MIPS I-type layout: six opcode bits, then rs and rt at five bits each, then a 16-bit
    // immediate, masked so a wider value cannot reach the register fields.
    return opcode << 26 | rs << 21 | rt << 16 | (immediate & 0xFFFF);
}

Pointer code_pointer(std::uint32_t lui_at, std::uint32_t low_at)
{
    // Target, number and delta are fixed, because only the two offsets matter for reading and
    // writing values.
    return {lui_at, low_at, PointerKind::CODE, PointerTarget::HEADER, 1, 0};
}

struct CodeCase {
    const char* name;
    std::uint32_t low_opcode;
    std::uint32_t hi, lo;
    std::uint32_t value;
};

TEST(PointerValue, CodePairsAddTheirLowPartAsTheInstructionDoes)
{
    // The value is hi << 16 plus the low immediate, extended as the low opcode extends it. For
    // addiu, 0x9234 sign-extends, so 0x80110000 + 0xFFFF9234 = 0x80109234. For ori, 0x80100000 |
    // 0x9234 gives the same value with hi one lower. For lbu, hi 0 and lo 0x8000 give 0xFFFF8000.
    const CodeCase cases[] = {
        {"addiu positive", 0x09, 0x8010, 0x1234, 0x80101234},
        {"addiu negative borrows", 0x09, 0x8011, 0x9234, 0x80109234},
        {"ori zero-extends", 0x0D, 0x8010, 0x9234, 0x80109234},
        {"lw", 0x23, 0x8011, 0xFFFC, 0x8010FFFC},
        {"lbu", 0x24, 0x0000, 0x8000, 0xFFFF8000},
        {"sw", 0x2B, 0xB000, 0x0010, 0xB0000010},
        {"lh", 0x21, 0x8001, 0x7FFF, 0x80017FFF},
        {"sb", 0x28, 0x8001, 0x0000, 0x80010000},
    };
    for (const CodeCase& c : cases) {
        Bytes image(64);
        put_word(image, 8, instruction(0x0F, 0, 4, c.hi));          // lui a0
        // The low instruction uses the lui's target register (4) as rs. A gap of three words shows
        // the pair need not be adjacent.
        put_word(image, 20, instruction(c.low_opcode, 4, 5, c.lo)); // OP a1, lo(a0)
        EXPECT_EQ(pointer_value(image, code_pointer(8, 20)), c.value) << c.name;

        // Put back: the same value gives the same bytes, and any value
        // reads back as itself, the other bits kept.
        Bytes again = image;
        put_pointer_value(again, code_pointer(8, 20), c.value);
        // Writing the value that was just read must choose the same hi. For sign-extending
        // opcodes, that means adding one to hi when lo's top bit is set.
        EXPECT_EQ(again, image) << c.name;
        // The values straddle the 0x8000 sign boundary of the low half, along with both extremes.
        for (const std::uint32_t value : {0x80108000u, 0x80107FFFu, 0x00000000u, 0xFFFFFFFFu, 0x8034ABCDu}) {
            put_pointer_value(again, code_pointer(8, 20), value);
            EXPECT_EQ(pointer_value(again, code_pointer(8, 20)), value) << c.name << " " << value;
            // The top six bits of each instruction's first byte are its opcode, which must survive
            // rewriting.
            EXPECT_EQ(again[8] >> 2, 0x0F) << c.name;
            EXPECT_EQ(again[20] >> 2, static_cast<int>(c.low_opcode)) << c.name;
            // Byte 21 holds the low three bits of rs and all five of rt, so an unchanged byte
            // means unchanged registers.
            EXPECT_EQ(again[21], image[21]) << c.name; // registers kept
        }
    }
}

TEST(PointerValue, WhatIsNoPointerReadsAsNothing)
{
    Bytes image(64);
    put_word(image, 0, instruction(0x0F, 0, 4, 0x8010));
    put_word(image, 4, instruction(0x09, 5, 4, 0x0010));  // base register is not the lui's
    put_word(image, 8, instruction(0x0E, 4, 4, 0x0010));  // xori adds nothing
    put_word(image, 12, instruction(0x09, 4, 4, 0x0010)); // a good low part
    put_word(image, 16, instruction(0x09, 0, 4, 0x8010)); // addiu, not a lui
    const struct {
        const char* name;
        Pointer pointer;
    } cases[] = {
        {"other register", code_pointer(0, 4)},
        {"other opcode", code_pointer(0, 8)},
        {"no lui", code_pointer(16, 12)},
        {"lui misaligned", code_pointer(2, 12)},
        {"low part past the image", code_pointer(0, 64)},
        {"word32 misaligned", {6, 6, PointerKind::WORD32, PointerTarget::HEADER, 1, 0}},
        {"word32 past the image", {64, 64, PointerKind::WORD32, PointerTarget::HEADER, 1, 0}},
        {"word32 across the end", {62, 62, PointerKind::WORD32, PointerTarget::HEADER, 1, 0}},
        {"word16 misaligned", {5, 5, PointerKind::WORD16, PointerTarget::HEADER, 1, 0}},
        {"word16 past the image", {64, 64, PointerKind::WORD16, PointerTarget::HEADER, 1, 0}},
    };
    // std::nullopt covers a bad code pair, a misaligned offset and bytes that run past the image
    // alike.
    for (const auto& c : cases) EXPECT_EQ(pointer_value(image, c.pointer), std::nullopt) << c.name;
    // The same lui at 0 paired with the valid addiu at 12 reads 0x80100010, so the failures above
    // come from their partners, not from the lui.
    EXPECT_EQ(pointer_value(image, code_pointer(0, 12)), 0x80100010u);
}

TEST(PointerValue, WordsAndTheirDeltasModuloTheWidth)
{
    Bytes image(16);
    const Pointer word32{4, 4, PointerKind::WORD32, PointerTarget::BODY, 7, 0x7F0A43ACu};
    // value_pointing_at adds the delta: 0x00FB5C55 + 0x7F0A43AC = 0x8005A001, stored big-endian as
    // bytes 80 05 A0 01.
    put_pointer_value(image, word32, value_pointing_at(word32, 0x00FB5C55));
    EXPECT_EQ(image[4], 0x80);
    EXPECT_EQ(image[7], 0x01);
    EXPECT_EQ(pointed_offset(word32, *pointer_value(image, word32)), 0x00FB5C55u);

    const Pointer word16{10, 10, PointerKind::WORD16, PointerTarget::HEADER, 7, 0x04A4u}; // offset from the region's start
    put_pointer_value(image, word16, value_pointing_at(word16, 0x00FB5C54 + 0x1234));
    // Word16 keeps only the low 16 bits: 0x5C54 + 0x1234 + 0x04A4 = 0x732C.
    EXPECT_EQ(*pointer_value(image, word16), (0x5C54u + 0x1234u + 0x04A4u) & 0xFFFF);
    // pointed_offset subtracts the delta back and can only recover the offset's low half, here
    // 0x6E88.
    EXPECT_EQ(pointed_offset(word16, *pointer_value(image, word16)), (0xFB5C54u + 0x1234u) & 0xFFFF);
    EXPECT_EQ(image[8], 0);
    EXPECT_EQ(image[12], 0); // the bytes beside it kept

    // The fixed seed makes the thousand round trips the same on every run. Odd k uses full 32-bit
    // deltas and offsets for word32, even k uses 16-bit ones for word16.
    std::mt19937 random(3);
    for (int k = 0; k < 1000; ++k) {
        const Pointer pointer{0, 0, k % 2 ? PointerKind::WORD32 : PointerKind::WORD16, PointerTarget::HEADER, 1,
                              static_cast<std::uint32_t>(random()) & (k % 2 ? 0xFFFFFFFF : 0xFFFF)};
        const std::uint32_t offset = random() & (k % 2 ? 0xFFFFFFFF : 0xFFFF);
        EXPECT_EQ(pointed_offset(pointer, value_pointing_at(pointer, offset)), offset);
    }
}

} // namespace
