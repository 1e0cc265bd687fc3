#pragma once

#include <optional>
#include <span>
#include <string>

#include "shared/boot_checksum.h"

// The header's checksum words kept right when pointers in the megabyte they
// cover change. Which boot chip the image has: the one whose checksum the
// words are (a valid image tells its own), else the one whose boot code it
// holds, else the one the user names (--cic).

// What the image tells of its chip, worked out once.
struct ChipEvidence {
    std::optional<BootChip> by_words;     // its checksum words are this chip's (6102 for 6101 too)
    std::optional<BootChip> by_boot_code; // its boot code is this chip's
};
// `image`: the big-endian image from 0 through at least CHECKSUMMED_END.
ChipEvidence chip_evidence(std::span<const unsigned char> image);

// What is wrong with naming `cic` for an image that tells another chip by
// its words or its boot code (6101 and 6102 compute alike), naming both; an
// empty text when nothing is.
std::string cic_contradiction(const ChipEvidence& evidence, BootChip cic);

struct ChecksumUpdate {
    std::optional<BootChecksum> words; // the words to write; nothing when they stay
    std::optional<BootChip> chip;      // the chip they were computed for
    std::string error;                 // why the image cannot be changed (the chip unknown)
    std::string note;                  // what the user is told: wrong words written right, or left
    bool warning = false;              // the note is a warning
};

// `before` and `after` are the big-endian image before and after the
// pointers changed, from 0 through at least CHECKSUMMED_END. When a byte
// the words cover changed, the words are computed again for the image's
// chip (an error when nothing tells it); when none did, they stay as they
// are, with a warning when they were wrong.
ChecksumUpdate update_checksum(const ChipEvidence& evidence, std::optional<BootChip> cic,
                               std::span<const unsigned char> before, std::span<const unsigned char> after);
