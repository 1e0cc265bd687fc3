/*
 * Computes and recognizes the two checksum words in a console image's header. Each chip's seed and
 * boot-code CRC sit in one table read by the enum's value. boot_checksum runs the word loop over
 * the checksummed stretch and finishes it by chip. chip_of_checksum tries each distinct
 * computation against the header's words, while chip_of_boot_code tells the chip apart by the
 * CRC-32 of the boot code instead.
 */
#include "shared/boot_checksum.h"

#include <array>
#include <string_view>

#include "shared/crc32.h"

namespace {

struct ChipFacts {
    BootChip chip;
    const char* name;
    std::uint32_t seed;
    std::uint32_t boot_code_crc; // CRC-32 of the boot code at 0x40-0xFFF
};

// Ordered as BootChip's enumerators, since facts_of indexes this table by the enum's value.
constexpr std::array<ChipFacts, 5> CHIPS = {{
    {BootChip::CIC_6101, "6101", 0xF8CA4DDC, 0x6170A4A1},
    {BootChip::CIC_6102, "6102", 0xF8CA4DDC, 0x90BB6CB5},
    {BootChip::CIC_6103, "6103", 0xA3886759, 0x0B050EE0},
    {BootChip::CIC_6105, "6105", 0xDF26F436, 0x98BC2C86},
    {BootChip::CIC_6106, "6106", 0x1FEA617A, 0xACC8580A},
}};

const ChipFacts& facts_of(BootChip chip) { return CHIPS[static_cast<std::size_t>(chip)]; }

std::uint32_t word_at(std::span<const unsigned char> image, std::size_t at)
{
    std::uint32_t word = 0;
    // Big-endian: byte at is the most significant; bytes past the image read as zero, so if only
    // AB CD remain the word is 0xABCD0000.
    for (std::size_t k = 0; k < 4; ++k) word = word << 8 | (at + k < image.size() ? image[at + k] : 0u);
    return word;
}

std::uint32_t rotated_left(std::uint32_t value, unsigned by)
{
    by &= 31;
    // A shift by 32 bits is undefined in C++, so a rotation by 0 returns the value unchanged
    // instead of shifting right by 32.
    return by == 0 ? value : value << by | value >> (32 - by);
}

} // namespace

std::string boot_chip_name(BootChip chip) { return facts_of(chip).name; }

std::optional<BootChip> boot_chip_named(const std::string& name)
{
    for (const ChipFacts& facts : CHIPS) {
        if (name == facts.name) return facts.chip;
    }
    return std::nullopt;
}

BootChecksum boot_checksum(std::span<const unsigned char> image, BootChip chip)
{
    const std::uint32_t seed = facts_of(chip).seed;
    std::uint32_t t1 = seed, t2 = seed, t3 = seed, t4 = seed, t5 = seed, t6 = seed;
    for (std::uint32_t at = CHECKSUMMED_START; at < CHECKSUMMED_END; at += 4) {
        const std::uint32_t d = word_at(image, at);
        const std::uint32_t r = rotated_left(d, d & 31);
        // The unsigned sum wraps below t6 exactly when it carries, so t4 counts the carries out of
        // t6.
        if (t6 + d < t6) ++t4;
        t6 += d;
        t3 ^= d;
        t5 += r;
        t2 ^= t2 > d ? r : t6 ^ d;
        // For 6105 the mixed-in word comes from 0x750 onward, cycling through 0x100 bytes of it as
        // at advances.
        t1 += (chip == BootChip::CIC_6105 ? word_at(image, 0x750 + (at & 0xFF)) : t5) ^ d;
    }
    switch (chip) {
    case BootChip::CIC_6103:
        return {(t6 ^ t4) + t3, (t5 ^ t2) + t1};
    case BootChip::CIC_6106:
        return {t6 * t4 + t3, t5 * t2 + t1};
    default:
        return {t6 ^ t4 ^ t3, t5 ^ t2 ^ t1};
    }
}

BootChecksum header_checksum(std::span<const unsigned char> image)
{
    return {word_at(image, CHECKSUM_WORDS_AT), word_at(image, CHECKSUM_WORDS_AT + 4)};
}

std::optional<BootChip> chip_of_checksum(std::span<const unsigned char> image)
{
    const BootChecksum present = header_checksum(image);
    // 6101 computes as 6102 does: one of the two is tried.
    for (const BootChip chip : {BootChip::CIC_6102, BootChip::CIC_6103, BootChip::CIC_6105, BootChip::CIC_6106}) {
        if (boot_checksum(image, chip) == present) return chip;
    }
    return std::nullopt;
}

std::optional<BootChip> chip_of_boot_code(std::span<const unsigned char> image)
{
    // An image too short to hold the whole boot code gets no chip.
    if (image.size() < CHECKSUMMED_START) return std::nullopt;
    const std::string_view boot_code(reinterpret_cast<const char*>(image.data()) + BOOT_CODE_START,
                                     CHECKSUMMED_START - BOOT_CODE_START);
    const std::uint32_t crc = crc32(boot_code);
    for (const ChipFacts& facts : CHIPS) {
        if (crc == facts.boot_code_crc) return facts.chip;
    }
    return std::nullopt;
}
