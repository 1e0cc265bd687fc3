/*
 * Decides whether the header's checksum words are computed again after pointers change, and for
 * which boot chip. chip_evidence reads once what the words and the boot code tell.
 * cic_contradiction checks a --cic against that evidence. update_checksum recomputes the words
 * only when a byte in [CHECKSUMMED_START, CHECKSUMMED_END) differs between before and after. It
 * returns the words to write, a note, or an error.
 */
#include "insert/checksum_update.h"

#include <algorithm>

namespace {

bool covered_bytes_changed(std::span<const unsigned char> before, std::span<const unsigned char> after)
{
    // Both ends are clamped to the image's size, so a short image gives a shorter or empty span
    // instead of reading past its end.
    const auto covered = [](std::span<const unsigned char> image) {
        const std::size_t end = std::min<std::size_t>(image.size(), CHECKSUMMED_END);
        return image.subspan(std::min<std::size_t>(CHECKSUMMED_START, end), end - std::min<std::size_t>(CHECKSUMMED_START, end));
    };
    const std::span<const unsigned char> a = covered(before), b = covered(after);
    // The four-iterator form also compares lengths, so covered spans of different lengths count as
    // changed.
    return !std::equal(a.begin(), a.end(), b.begin(), b.end());
}

bool compute_alike(BootChip a, BootChip b)
{
    // 6101 is folded into 6102, since the two compute the checksum alike.
    const auto plain = [](BootChip chip) { return chip == BootChip::CIC_6101 ? BootChip::CIC_6102 : chip; };
    return plain(a) == plain(b);
}

} // namespace

ChipEvidence chip_evidence(std::span<const unsigned char> image)
{
    return {chip_of_checksum(image), chip_of_boot_code(image)};
}

std::string cic_contradiction(const ChipEvidence& evidence, BootChip cic)
{
    const std::string named = "--cic " + boot_chip_name(cic);
    if (evidence.by_words) {
        // Naming 6101 for words that read as 6102 passes, since by_words reports 6102 for both.
        if (compute_alike(*evidence.by_words, cic)) return "";
        return named + " contradicts the image's checksum words, which are " + boot_chip_name(*evidence.by_words) +
               "'s: leave --cic out";
    }
    // The boot code is consulted only when the words tell no chip, and it must match exactly.
    if (evidence.by_boot_code && *evidence.by_boot_code != cic) {
        return named + " contradicts the image's boot code, which is " + boot_chip_name(*evidence.by_boot_code) +
               "'s: leave --cic out";
    }
    return "";
}

ChecksumUpdate update_checksum(const ChipEvidence& evidence, std::optional<BootChip> cic,
                               std::span<const unsigned char> before, std::span<const unsigned char> after)
{
    ChecksumUpdate update;
    const bool changed = covered_bytes_changed(before, after);
    if (evidence.by_words) {
        // 6101 and 6102 compute alike: the name the user or the boot code gives.
        update.chip = cic ? *cic : evidence.by_boot_code && compute_alike(*evidence.by_boot_code, *evidence.by_words)
                                       ? *evidence.by_boot_code
                                       : *evidence.by_words;
        // Valid words are recomputed only when a covered byte changed; otherwise they stay, with
        // no note.
        if (changed) update.words = boot_checksum(after, *update.chip);
        return update;
    }
    // When the words match no chip, the boot code is preferred over --cic.
    update.chip = evidence.by_boot_code ? evidence.by_boot_code : cic;
    // Nothing covered changed, so the wrong words are left alone, and this is only a warning.
    if (!changed) {
        update.note = "the checksum words at 0x10 match no boot chip's checksum; left as they were, since no byte "
                      "they cover changed";
        update.warning = true;
        return update;
    }
    // Without a chip, the new words cannot be computed, so the result is an error and carries no
    // words.
    if (!update.chip) {
        update.error = "pointers in the checksummed megabyte (0x1000-0x100FFF) change, and neither the checksum words "
                       "nor the boot code tell the boot chip to compute them for: give --cic 6101, 6102, 6103, 6105 "
                       "or 6106";
        return update;
    }
    // The covered bytes change anyway, so the wrong words are replaced with right ones for the
    // chosen chip.
    update.words = boot_checksum(after, *update.chip);
    update.note = "the checksum words at 0x10 were wrong (they match no boot chip's checksum); written right for " +
                  boot_chip_name(*update.chip);
    return update;
}
