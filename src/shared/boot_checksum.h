#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>

// The two words at 0x10 and 0x14 of an N64 image's header that the console's
// boot code checks before it starts the game: CRC1 and CRC2, computed over
// the megabyte from 0x1000 through 0x100FFF as big-endian words. The
// computation's seed and its last step depend on the boot chip (CIC) the
// cartridge carries; 6101 and 6102 compute the same.

enum class BootChip { CIC_6101, CIC_6102, CIC_6103, CIC_6105, CIC_6106 };

inline constexpr std::uint32_t CHECKSUM_WORDS_AT = 0x10;   // CRC1, then CRC2 at 0x14
inline constexpr std::uint32_t BOOT_CODE_START = 0x40;     // the boot code, through 0xFFF
inline constexpr std::uint32_t CHECKSUMMED_START = 0x1000; // the stretch the words cover
inline constexpr std::uint32_t CHECKSUMMED_END = 0x101000; // just past it

struct BootChecksum {
    std::uint32_t crc1, crc2;
    bool operator==(const BootChecksum&) const = default;
};

// The chip's number as people write it ("6102"), and back (nothing for
// another text).
std::string boot_chip_name(BootChip chip);
std::optional<BootChip> boot_chip_named(const std::string& name);

// `image` holds the big-endian image from offset 0 through at least
// CHECKSUMMED_END (a shorter one reads as if padded with zeros).
BootChecksum boot_checksum(std::span<const unsigned char> image, BootChip chip);

// The words the header holds now.
BootChecksum header_checksum(std::span<const unsigned char> image);

// The chip whose checksum the header's words are (6102 for 6101 and 6102,
// which compute alike), or nothing when they are no chip's.
std::optional<BootChip> chip_of_checksum(std::span<const unsigned char> image);

// The chip whose known boot code lies at 0x40-0xFFF (by its CRC-32), or
// nothing.
std::optional<BootChip> chip_of_boot_code(std::span<const unsigned char> image);
