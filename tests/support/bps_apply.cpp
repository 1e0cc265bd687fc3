/*
 * Applies a BPS1 patch to a source. apply_bps first checks the patch's own CRC-32 and the source's
 * against the 12-byte footer. It then uses PatchReader to read the three sizes, skip the metadata
 * and replay each action into a new string, checking the target's CRC-32 last. Any failure ends
 * the call with no target and a message naming it.
 */
#include "support/bps_apply.h"

#include <cstdint>

// Bitwise reflected CRC-32 with an all-ones start and a final inversion; "123456789" gives
// 0xCBF43926.
unsigned long plain_crc32(std::string_view bytes)
{
    std::uint32_t crc = 0xFFFFFFFF;
    for (const char byte : bytes) {
        crc ^= static_cast<unsigned char>(byte);
        for (int bit = 0; bit < 8; ++bit) crc = (crc >> 1) ^ (crc & 1 ? 0xEDB88320 : 0);
    }
    return ~crc;
}

namespace {

class PatchReader {
public:
    explicit PatchReader(std::string_view patch, std::size_t end) : patch_(patch), end_(end) {}
    bool at_end() const { return at_ >= end_; }
    std::optional<std::uint64_t> number()
    {
        // Each byte adds seven bits, a set high bit ends the number, and each byte that goes on
        // adds the next shift, so every value has one spelling: 00 81 gives 128 from the first
        // byte and 128 more from the second, 256.
        std::uint64_t data = 0, shift = 1;
        for (;;) {
            // Past 2^56 a further seven bits could overflow 64 bits, so such numbers fail just as
            // a cut one does.
            if (at_ >= end_ || shift > (std::uint64_t{1} << 56)) return std::nullopt;
            const auto x = static_cast<unsigned char>(patch_[at_++]);
            data += (x & 0x7F) * shift;
            if (x & 0x80) return data;
            shift <<= 7;
            data += shift;
        }
    }
    std::optional<std::string_view> bytes(std::uint64_t count)
    {
        if (count > end_ - at_) return std::nullopt;
        const std::string_view taken = patch_.substr(at_, count);
        at_ += count;
        return taken;
    }

private:
    std::string_view patch_;
    // Reading starts past the four-byte magic and stops at the footer, so numbers and bytes never
    // run into the CRCs.
    std::size_t end_, at_ = 4;
};

std::uint32_t little_endian_at(std::string_view bytes, std::size_t at)
{
    std::uint32_t value = 0;
    for (int k = 3; k >= 0; --k) value = value << 8 | static_cast<unsigned char>(bytes[at + k]);
    return value;
}

} // namespace

BpsResult apply_bps(std::string_view patch, std::string_view source)
{
    if (patch.size() < 4 + 3 + 12 || patch.substr(0, 4) != "BPS1") return {std::nullopt, "not a BPS1 patch"};
    const std::size_t footer = patch.size() - 12;
    if (plain_crc32(patch.substr(0, patch.size() - 4)) != little_endian_at(patch, patch.size() - 4)) {
        return {std::nullopt, "the patch's own CRC-32 is wrong"};
    }
    if (plain_crc32(source) != little_endian_at(patch, footer)) return {std::nullopt, "the source's CRC-32 is wrong"};
    PatchReader read(patch, footer);
    const auto source_size = read.number(), target_size = read.number(), metadata_size = read.number();
    if (!source_size || !target_size || !metadata_size) return {std::nullopt, "the header is cut"};
    if (*source_size != source.size()) return {std::nullopt, "the source size is wrong"};
    if (!read.bytes(*metadata_size)) return {std::nullopt, "the metadata is cut"};
    std::string target;
    std::int64_t source_cursor = 0, target_cursor = 0;
    while (!read.at_end()) {
        const auto action = read.number();
        if (!action) return {std::nullopt, "an action is cut"};
        // The low two bits give the kind, the rest the length less one: action 0x0D is a
        // TargetRead of 4 bytes.
        const std::uint64_t length = (*action >> 2) + 1;
        if (target.size() + length > *target_size) return {std::nullopt, "an action writes past the target's size"};
        switch (*action & 3) {
        case 0: // SourceRead
            // SourceRead takes the source bytes at the target's own current offset.
            if (target.size() + length > source.size()) return {std::nullopt, "SourceRead past the source"};
            target.append(source.substr(target.size(), length));
            break;
        case 1: { // TargetRead
            const auto taken = read.bytes(length);
            if (!taken) return {std::nullopt, "TargetRead past the patch"};
            target.append(*taken);
            break;
        }
        case 2:
        case 3: {
            const auto relative = read.number();
            if (!relative) return {std::nullopt, "a copy's offset is cut"};
            // The low bit is the sign: 5 moves back 2. Each copy kind keeps its own cursor across
            // actions.
            const std::int64_t moved = static_cast<std::int64_t>(*relative >> 1) * (*relative & 1 ? -1 : 1);
            std::int64_t& cursor = (*action & 3) == 2 ? source_cursor : target_cursor;
            cursor += moved;
            for (std::uint64_t k = 0; k < length; ++k, ++cursor) {
                // Copied one byte at a time, with the view made anew each time, so a target copy
                // may read bytes it has just written even after push_back reallocates.
                const std::string_view from = (*action & 3) == 2 ? source : std::string_view(target);
                if (cursor < 0 || static_cast<std::uint64_t>(cursor) >= from.size()) return {std::nullopt, "a copy reads outside"};
                target.push_back(from[static_cast<std::size_t>(cursor)]);
            }
            break;
        }
        }
    }
    if (target.size() != *target_size) return {std::nullopt, "the actions give a target of the wrong size"};
    if (plain_crc32(target) != little_endian_at(patch, footer + 4)) return {std::nullopt, "the target's CRC-32 is wrong"};
    return {target, ""};
}
