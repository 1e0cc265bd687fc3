// The header's checksum words, against the tests' own computation written
// plainly from the boot code's algorithm, for every chip.

#include <algorithm>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "shared/boot_checksum.h"
#include "shared/crc32.h"
#include "support/boot_chip.h"

namespace {

using Bytes = std::vector<unsigned char>;

// Writes the word big-endian, most significant byte first: 0x12345678 at 0x10 puts 0x12 at 0x10
// and 0x78 at 0x13. Nothing checks bounds, so at + 3 must lie inside the image.
void put_word(Bytes& image, std::size_t at, std::uint32_t word)
{
    for (int k = 0; k < 4; ++k) image[at + k] = static_cast<unsigned char>(word >> (24 - 8 * k));
}

Bytes random_image(unsigned seed)
{
    // 0x1000 bytes of boot code plus the 0x100000-byte megabyte end at 0x101000; the 64 bytes past
    // that make a byte at 0x101000 exist, which a test flips to show it lies outside the checksum.
    Bytes image(0x101000 + 64);
    std::mt19937 random(seed);
    // A fixed seed makes each image, and so each failure, repeat from run to run.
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
};

const ChipCase CHIP_CASES[] = {
    {BootChip::CIC_6101, 6101}, {BootChip::CIC_6102, 6102}, {BootChip::CIC_6103, 6103},
    {BootChip::CIC_6105, 6105}, {BootChip::CIC_6106, 6106},
};

TEST(BootChecksum, AgreesWithThePlainComputationForEveryChip)
{
    for (unsigned seed = 1; seed <= 3; ++seed) {
        const Bytes image = random_image(seed);
        for (const ChipCase& chip : CHIP_CASES) {
            EXPECT_EQ(boot_checksum(image, chip.chip), plain_boot_checksum(image, chip.number))
                << chip.number << " seed " << seed;
        }
    }
}

TEST(BootChecksum, CoversExactlyTheMegabyteAfterTheBootCode)
{
    const Bytes image = random_image(4);
    for (const ChipCase& chip : CHIP_CASES) {
        const BootChecksum before = boot_checksum(image, chip.chip);
        // These are the first byte after the boot code, the megabyte's last byte, and one in its
        // middle. A flipped bit in any of them must change the words.
        for (const std::size_t at : {0x1000u, 0x100FFFu, 0x80000u}) {
            Bytes changed = image;
            changed[at] ^= 0x01;
            EXPECT_NE(boot_checksum(changed, chip.chip), before) << chip.number << " at " << at;
        }
        // These are the boot code's last byte, the first byte past the megabyte, and the header's
        // two checksum words. Writing the words into the header must therefore leave the checksum
        // as it was.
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
    // The random header words match no chip.
    EXPECT_EQ(chip_of_checksum(image), std::nullopt);
    for (const ChipCase& chip : CHIP_CASES) {
        Bytes signed_image = image;
        const BootChecksum words = boot_checksum(image, chip.chip);
        put_word(signed_image, 0x10, words.crc1);
        put_word(signed_image, 0x14, words.crc2);
        EXPECT_EQ(header_checksum(signed_image), words);
        // The test expects words computed for 6101 to be read back as 6102.
        const BootChip expected = chip.chip == BootChip::CIC_6101 ? BootChip::CIC_6102 : chip.chip;
        EXPECT_EQ(chip_of_checksum(signed_image), expected) << chip.number;
        // One flipped bit in the second word makes the pair match no chip.
        put_word(signed_image, 0x14, words.crc2 ^ 1);
        EXPECT_EQ(chip_of_checksum(signed_image), std::nullopt) << chip.number;
    }
}

TEST(BootChecksum, TheBootCodeTellsItsChip)
{
    Bytes image = random_image(6);
    EXPECT_EQ(chip_of_boot_code(image), std::nullopt);
    for (const ChipCase& chip : CHIP_CASES) {
        const std::uint32_t crc = boot_code_crc(chip.number);
        // forge_crc_tail rewrites the boot code's end so that the CRC-32 of bytes 0x40 up to
        // 0x1000 equals the chip's value. The ASSERT checks this before the chip is looked up.
        std::string boot_code(image.begin(), image.begin() + 0x1000);
        forge_crc_tail(boot_code, 0x40, 0xFFC, crc);
        std::copy(boot_code.begin(), boot_code.end(), image.begin());
        ASSERT_EQ(crc32({reinterpret_cast<const char*>(image.data()) + 0x40, 0x1000 - 0x40}), crc);
        EXPECT_EQ(chip_of_boot_code(image), chip.chip) << chip.number;
    }
    // A zeroed image of 0x800 bytes is shorter than the boot code and tells no chip.
    EXPECT_EQ(chip_of_boot_code(Bytes(0x800)), std::nullopt);
}

TEST(BootChecksum, ChipsByTheirNumbers)
{
    for (const ChipCase& chip : CHIP_CASES) {
        EXPECT_EQ(boot_chip_name(chip.chip), std::to_string(chip.number));
        EXPECT_EQ(boot_chip_named(std::to_string(chip.number)), chip.chip);
    }
    // Only the bare number names a chip: not an empty name, an unknown number, a prefix, or an
    // extra digit.
    for (const char* other : {"", "6104", "CIC-6102", "61020"}) EXPECT_EQ(boot_chip_named(other), std::nullopt) << other;
}

} // namespace
