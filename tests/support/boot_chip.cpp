/*
 * Builds the boot side of a test image: a header checksum computed by the boot code's own
 * algorithm over the 0x100000 bytes from 0x1000, and boot code forged to carry the CRC-32 a chip
 * is known by. sign_image joins the two. It plants filler at 0x40 and forges its last four bytes.
 * It then reads the first 0x101000 bytes back and writes the two checksum words at 0x10 and 0x14,
 * so everything else in that range must be planted before it is called.
 */
#include "support/boot_chip.h"

#include <bit>

#include "shared/crc32.h"

namespace {

std::uint32_t read_word(std::span<const unsigned char> image, std::size_t at)
{
    return std::uint32_t{image[at]} << 24 | std::uint32_t{image[at + 1]} << 16 | std::uint32_t{image[at + 2]} << 8 |
           image[at + 3];
}

// 6101, 6102 and any other chip number take the default seed.
std::uint32_t seed_of(int chip)
{
    switch (chip) {
    case 6103: return 0xA3886759;
    case 6105: return 0xDF26F436;
    case 6106: return 0x1FEA617A;
    default: return 0xF8CA4DDC;
    }
}

} // namespace

BootChecksum plain_boot_checksum(std::span<const unsigned char> image, int chip)
{
    // In 64-bit arithmetic, masked back to 32 bits at each step.
    const std::uint64_t seed = seed_of(chip), mask = 0xFFFFFFFF;
    std::uint64_t t1 = seed, t2 = seed, t3 = seed, t4 = seed, t5 = seed, t6 = seed;
    for (std::size_t at = 0x1000; at < 0x101000; at += 4) {
        const std::uint32_t d = read_word(image, at);
        const std::uint32_t r = std::rotl(d, static_cast<int>(d & 31));
        // The carry out of t6 + d is counted in t4, so it is tested before t6 is masked.
        if (t6 + d > mask) t4 = (t4 + 1) & mask;
        t6 = (t6 + d) & mask;
        t3 ^= d;
        t5 = (t5 + r) & mask;
        t2 ^= t2 > d ? r : t6 ^ d;
        // For 6105, at & 0xFF steps from 0x00 to 0xFC, so the word comes from 0x750 to 0x84C,
        // inside the boot code filler; that is why sign_image plants the filler before it sums.
        const std::uint64_t added = chip == 6105 ? read_word(image, 0x750 + (at & 0xFF)) : t5;
        t1 = (t1 + (added ^ d)) & mask;
    }
    if (chip == 6103) return {static_cast<std::uint32_t>((t6 ^ t4) + t3), static_cast<std::uint32_t>((t5 ^ t2) + t1)};
    if (chip == 6106) return {static_cast<std::uint32_t>(t6 * t4 + t3), static_cast<std::uint32_t>(t5 * t2 + t1)};
    return {static_cast<std::uint32_t>(t6 ^ t4 ^ t3), static_cast<std::uint32_t>(t5 ^ t2 ^ t1)};
}

std::uint32_t boot_code_crc(int chip)
{
    switch (chip) {
    case 6101: return 0x6170A4A1;
    case 6102: return 0x90BB6CB5;
    case 6103: return 0x0B050EE0;
    case 6105: return 0x98BC2C86;
    default: return 0xACC8580A;
    }
}

void forge_crc_tail(std::string& bytes, std::size_t from, std::size_t tail_at, std::uint32_t target)
{
    // The register after the four bytes depends on their table indices only.
    std::uint32_t table[256];
    for (std::uint32_t n = 0; n < 256; ++n) {
        std::uint32_t crc = n;
        for (int bit = 0; bit < 8; ++bit) crc = crc & 1 ? 0xEDB88320u ^ (crc >> 1) : crc >> 1;
        table[n] = crc;
    }
    unsigned char index[4];
    std::uint32_t wanted = ~target;
    // Works backward from the complemented target: the top byte of the final register comes only
    // from the last step's table entry, and the 256 entries' top bytes all differ, so the search
    // finds exactly one index; xoring that entry out and shifting by 8 exposes the top byte the
    // step before must supply.
    for (int k = 3; k >= 0; --k) {
        std::uint32_t n = 0;
        while (table[n] >> 24 != wanted >> 24) ++n;
        index[k] = static_cast<unsigned char>(n);
        wanted = (wanted ^ table[n]) << 8;
    }
    std::uint32_t reg = ~crc32(std::string_view(bytes).substr(from, tail_at - from));
    for (int k = 0; k < 4; ++k) {
        // Each byte is chosen so that the register's low byte xor it is the index picked above,
        // which makes the final register independent of what came before the tail.
        bytes[tail_at + k] = static_cast<char>((reg ^ index[k]) & 0xFF);
        reg = reg >> 8 ^ table[index[k]];
    }
}

void sign_image(SparseImage& image, int boot_code, int words)
{
    std::string filler;
    for (unsigned k = 0; filler.size() < 0x1000 - 0x40; ++k) filler += "boot code of the tests, line " + std::to_string(k) + ". ";
    filler.resize(0x1000 - 0x40);
    if (boot_code != 0) forge_crc_tail(filler, 0, filler.size() - 4, boot_code_crc(boot_code));
    image.put(0x40, filler);
    const std::string start = image_bytes(image, 0, 0x101000);
    const auto* data = reinterpret_cast<const unsigned char*>(start.data());
    const BootChecksum checksum =
        words != 0 ? plain_boot_checksum({data, start.size()}, words) : BootChecksum{0x12345678, 0x9ABCDEF0};
    image.put_word32(0x10, checksum.crc1);
    image.put_word32(0x14, checksum.crc2);
}
