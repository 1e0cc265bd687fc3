// The header's checksum words, against the tests' own computation written
// plainly from the boot code's algorithm, for every chip.

#include <bit>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "shared/boot_checksum.h"
#include "shared/crc32.h"

namespace {

using Bytes = std::vector<unsigned char>;

std::uint32_t read_word(const Bytes& image, std::size_t at)
{
    return std::uint32_t{image[at]} << 24 | std::uint32_t{image[at + 1]} << 16 | std::uint32_t{image[at + 2]} << 8 |
           image[at + 3];
}

void put_word(Bytes& image, std::size_t at, std::uint32_t word)
{
    for (int k = 0; k < 4; ++k) image[at + k] = static_cast<unsigned char>(word >> (24 - 8 * k));
}

// The algorithm as the boot code runs it, in 64-bit arithmetic.
BootChecksum plain_checksum(const Bytes& image, std::uint32_t seed, int chip)
{
    std::uint64_t t1 = seed, t2 = seed, t3 = seed, t4 = seed, t5 = seed, t6 = seed;
    const std::uint64_t mask = 0xFFFFFFFF;
    for (std::size_t at = 0x1000; at < 0x101000; at += 4) {
        const std::uint32_t d = read_word(image, at);
        const std::uint32_t r = std::rotl(d, static_cast<int>(d & 31));
        if (t6 + d > mask) t4 = (t4 + 1) & mask;
        t6 = (t6 + d) & mask;
        t3 ^= d;
        t5 = (t5 + r) & mask;
        t2 ^= t2 > d ? r : t6 ^ d;
        const std::uint64_t added = chip == 6105 ? read_word(image, 0x750 + (at & 0xFF)) : t5;
        t1 = (t1 + (added ^ d)) & mask;
    }
    if (chip == 6103) return {static_cast<std::uint32_t>((t6 ^ t4) + t3), static_cast<std::uint32_t>((t5 ^ t2) + t1)};
    if (chip == 6106) return {static_cast<std::uint32_t>(t6 * t4 + t3), static_cast<std::uint32_t>(t5 * t2 + t1)};
    return {static_cast<std::uint32_t>(t6 ^ t4 ^ t3), static_cast<std::uint32_t>(t5 ^ t2 ^ t1)};
}

Bytes random_image(unsigned seed)
{
    Bytes image(0x101000 + 64);
    std::mt19937 random(seed);
    for (unsigned char& byte : image) byte = static_cast<unsigned char>(random());
    // Stretches of equal and of small words, where the comparisons and
    // carries of the algorithm turn.
    std::fill(image.begin() + 0x2000, image.begin() + 0x3000, 0xFF);
    std::fill(image.begin() + 0x3000, image.begin() + 0x4000, 0x00);
    return image;
}

struct ChipCase {
    BootChip chip;
    int number;
    std::uint32_t seed;
};

const ChipCase CHIP_CASES[] = {
    {BootChip::CIC_6101, 6101, 0xF8CA4DDC}, {BootChip::CIC_6102, 6102, 0xF8CA4DDC},
    {BootChip::CIC_6103, 6103, 0xA3886759}, {BootChip::CIC_6105, 6105, 0xDF26F436},
    {BootChip::CIC_6106, 6106, 0x1FEA617A},
};

TEST(BootChecksum, AgreesWithThePlainComputationForEveryChip)
{
    for (unsigned seed = 1; seed <= 3; ++seed) {
        const Bytes image = random_image(seed);
        for (const ChipCase& chip : CHIP_CASES) {
            EXPECT_EQ(boot_checksum(image, chip.chip), plain_checksum(image, chip.seed, chip.number))
                << chip.number << " seed " << seed;
        }
    }
}

TEST(BootChecksum, CoversExactlyTheMegabyteAfterTheBootCode)
{
    const Bytes image = random_image(4);
    for (const ChipCase& chip : CHIP_CASES) {
        const BootChecksum before = boot_checksum(image, chip.chip);
        for (const std::size_t at : {0x1000u, 0x100FFFu, 0x80000u}) {
            Bytes changed = image;
            changed[at] ^= 0x01;
            EXPECT_NE(boot_checksum(changed, chip.chip), before) << chip.number << " at " << at;
        }
        for (const std::size_t at : {0xFFFu, 0x101000u, 0x10u, 0x14u}) {
            Bytes changed = image;
            changed[at] ^= 0x01;
            EXPECT_EQ(boot_checksum(changed, chip.chip), before) << chip.number << " at " << at;
        }
    }
}

TEST(BootChecksum, TheHeaderTellsItsChip)
{
    const Bytes image = random_image(5);
    EXPECT_EQ(chip_of_checksum(image), std::nullopt);
    for (const ChipCase& chip : CHIP_CASES) {
        Bytes signed_image = image;
        const BootChecksum words = boot_checksum(image, chip.chip);
        put_word(signed_image, 0x10, words.crc1);
        put_word(signed_image, 0x14, words.crc2);
        EXPECT_EQ(header_checksum(signed_image), words);
        const BootChip expected = chip.chip == BootChip::CIC_6101 ? BootChip::CIC_6102 : chip.chip;
        EXPECT_EQ(chip_of_checksum(signed_image), expected) << chip.number;
        put_word(signed_image, 0x14, words.crc2 ^ 1);
        EXPECT_EQ(chip_of_checksum(signed_image), std::nullopt) << chip.number;
    }
}

// Four bytes that, put at the end of what a CRC-32 has read so far, make
// it `target`: the register after them depends on their table indices only.
void forge_crc_tail(Bytes& bytes, std::size_t tail_at, std::uint32_t target)
{
    std::uint32_t table[256];
    for (std::uint32_t n = 0; n < 256; ++n) {
        std::uint32_t crc = n;
        for (int bit = 0; bit < 8; ++bit) crc = crc & 1 ? 0xEDB88320u ^ (crc >> 1) : crc >> 1;
        table[n] = crc;
    }
    unsigned char index[4];
    std::uint32_t wanted = ~target;
    for (int k = 3; k >= 0; --k) {
        std::uint32_t n = 0;
        while (table[n] >> 24 != wanted >> 24) ++n;
        index[k] = static_cast<unsigned char>(n);
        wanted = (wanted ^ table[n]) << 8;
    }
    const std::string_view before(reinterpret_cast<const char*>(bytes.data()) + 0x40, tail_at - 0x40);
    std::uint32_t reg = ~crc32(before);
    for (int k = 0; k < 4; ++k) {
        bytes[tail_at + k] = static_cast<unsigned char>((reg ^ index[k]) & 0xFF);
        reg = reg >> 8 ^ table[index[k]];
    }
}

TEST(BootChecksum, TheBootCodeTellsItsChip)
{
    Bytes image = random_image(6);
    EXPECT_EQ(chip_of_boot_code(image), std::nullopt);
    const std::pair<BootChip, std::uint32_t> known[] = {
        {BootChip::CIC_6101, 0x6170A4A1}, {BootChip::CIC_6102, 0x90BB6CB5}, {BootChip::CIC_6103, 0x0B050EE0},
        {BootChip::CIC_6105, 0x98BC2C86}, {BootChip::CIC_6106, 0xACC8580A},
    };
    for (const auto& [chip, crc] : known) {
        forge_crc_tail(image, 0xFFC, crc);
        ASSERT_EQ(crc32({reinterpret_cast<const char*>(image.data()) + 0x40, 0x1000 - 0x40}), crc);
        EXPECT_EQ(chip_of_boot_code(image), chip) << boot_chip_name(chip);
    }
    EXPECT_EQ(chip_of_boot_code(Bytes(0x800)), std::nullopt);
}

TEST(BootChecksum, ChipsByTheirNumbers)
{
    for (const ChipCase& chip : CHIP_CASES) {
        EXPECT_EQ(boot_chip_name(chip.chip), std::to_string(chip.number));
        EXPECT_EQ(boot_chip_named(std::to_string(chip.number)), chip.chip);
    }
    for (const char* other : {"", "6104", "CIC-6102", "61020"}) EXPECT_EQ(boot_chip_named(other), std::nullopt) << other;
}

} // namespace
