/*
 * Computes the reflected CRC-32 from tables built at compile time. The main loop folds eight input
 * bytes into the CRC per turn through eight tables, and a byte-at-a-time loop finishes the tail.
 * crc32 starts from zero, while crc32_more inverts the running value on entry and exit so that
 * results chain.
 */
#include "shared/crc32.h"

#include <array>
#include <cstring>

namespace {

using Tables = std::array<std::array<std::uint32_t, 256>, 8>;

// tables[0] is the byte-at-a-time table; tables[k][b] is the CRC of b
// followed by k zero bytes, so that eight bytes are looked up at once.
constexpr Tables TABLES = [] {
    Tables tables{};
    for (std::uint32_t byte = 0; byte < 256; ++byte) {
        std::uint32_t crc = byte;
        // Each bit shifts right, and the reflected polynomial is xored in when the bit shifted out
        // was 1.
        for (int bit = 0; bit < 8; ++bit) crc = crc & 1 ? 0xEDB88320u ^ (crc >> 1) : crc >> 1;
        tables[0][byte] = crc;
    }
    for (std::size_t k = 1; k < 8; ++k) {
        for (std::size_t byte = 0; byte < 256; ++byte) {
            const std::uint32_t before = tables[k - 1][byte];
            // Appending one zero byte to table k-1's CRC shifts its low byte out and folds that
            // byte back through tables[0].
            tables[k][byte] = (before >> 8) ^ tables[0][before & 0xFF];
        }
    }
    return tables;
}();

std::uint32_t little_endian_32(const unsigned char* at)
{
    return std::uint32_t{at[0]} | std::uint32_t{at[1]} << 8 | std::uint32_t{at[2]} << 16 | std::uint32_t{at[3]} << 24;
}

} // namespace

std::uint32_t crc32_more(std::uint32_t crc, std::string_view bytes)
{
    const auto* at = reinterpret_cast<const unsigned char*>(bytes.data());
    const unsigned char* const end = at + bytes.size();
    // Inverting undoes the previous result's final inversion, and a start of 0 becomes the usual
    // all-ones register.
    crc = ~crc;
    for (; end - at >= 8; at += 8) {
        // Only the first four bytes take the CRC, read little-endian, since the reflected
        // register's low byte meets the first input byte. That byte lies furthest from the end, so
        // it goes through tables[7].
        const std::uint32_t low = little_endian_32(at) ^ crc, high = little_endian_32(at + 4);
        crc = TABLES[7][low & 0xFF] ^ TABLES[6][low >> 8 & 0xFF] ^ TABLES[5][low >> 16 & 0xFF] ^ TABLES[4][low >> 24] ^
              TABLES[3][high & 0xFF] ^ TABLES[2][high >> 8 & 0xFF] ^ TABLES[1][high >> 16 & 0xFF] ^ TABLES[0][high >> 24];
    }
    // Here the last zero to seven bytes are folded one at a time.
    for (; at < end; ++at) crc = (crc >> 8) ^ TABLES[0][(crc ^ *at) & 0xFF];
    return ~crc;
}

std::uint32_t crc32(std::string_view bytes) { return crc32_more(0, bytes); }
