/*
 * Reads a relocated image back and lists each thing it does not hold: the new region in place, the
 * messages walked from it at their recorded places, pinned ones unmoved, every pointer's value,
 * the bytes outside the changeable ranges unchanged, and the checksum words. Every read goes
 * through big_endian_bytes, so the checks work in big-endian offsets whatever the file's order.
 * The changeable ranges are built once, sorted and merged, and then walked beside the file to
 * compare everything else. The places, flags and pointers are the caller's, borrowed through
 * pointers that must stay valid for the call.
 */
#include "insert/relocation_check.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <span>

#include "message_decoder.h"
#include "shared/image_bytes.h"
#include "shared/pointer_value.h"
#include "shared/record_walk.h"

namespace {

// Kept in 64 bits so that an end one past 0xFFFFFFFF does not wrap to 0.
struct Range {
    std::uint64_t from, to; // big-endian offsets, [from, to)
};

// Views the text's bytes as unsigned, without copying, for the walk, pointer and checksum readers.
std::span<const unsigned char> as_bytes(std::string_view text)
{
    return {reinterpret_cast<const unsigned char*>(text.data()), text.size()};
}

// Offsets in the image, which the listing's pointers keep below 4 GiB.
std::string hex(std::uint64_t value)
{
    char text[24];
    // Only the low 32 bits are printed, with at least eight digits: 0x1A2B prints as 0x00001A2B.
    std::snprintf(text, sizeof text, "0x%08X", static_cast<unsigned>(value));
    return text;
}

// The bytes that may differ, sorted and merged.
std::vector<Range> changeable_ranges(const RelocatedImage& image)
{
    // The region's end is inclusive, hence the +1; the checksum words take 8 bytes from
    // CHECKSUM_WORDS_AT.
    std::vector<Range> ranges = {{MESSAGE_REGION_START, std::uint64_t{MESSAGE_REGION_END} + 1},
                                 {CHECKSUM_WORDS_AT, CHECKSUM_WORDS_AT + 8}};
    for (const Pointer& pointer : *image.pointers) {
        // A WORD16 pointer takes 2 bytes and every other kind 4; a CODE pointer has a second
        // 4-byte word at low_offset.
        const std::uint32_t size = pointer.kind == PointerKind::WORD16 ? 2 : 4;
        ranges.push_back({pointer.offset, std::uint64_t{pointer.offset} + size});
        if (pointer.kind == PointerKind::CODE) ranges.push_back({pointer.low_offset, std::uint64_t{pointer.low_offset} + 4});
    }
    std::sort(ranges.begin(), ranges.end(), [](const Range& a, const Range& b) { return a.from < b.from; });
    std::vector<Range> merged;
    for (const Range& range : ranges) {
        // Ranges that overlap or only touch are joined: [0x10, 0x14) and [0x14, 0x18) become
        // [0x10, 0x18). This way in_ranges has only one range to look at.
        if (!merged.empty() && range.from <= merged.back().to) merged.back().to = std::max(merged.back().to, range.to);
        else merged.push_back(range);
    }
    return merged;
}

bool in_ranges(const std::vector<Range>& ranges, std::uint64_t offset)
{
    // upper_bound finds the first range starting after the offset. Only the range before it can
    // hold the offset, because the ranges are sorted and apart. With [0x10, 0x18) and [0x20,
    // 0x24), 0x1A finds the second range, and 0x1A is not below 0x18, so it lies outside.
    const auto after = std::upper_bound(ranges.begin(), ranges.end(), offset,
                                        [](std::uint64_t at, const Range& range) { return at < range.from; });
    return after != ranges.begin() && offset < std::prev(after)->to;
}

// The first file byte outside the changeable bytes that differs, or nothing.
std::optional<std::uint64_t> first_other_difference(const RelocatedImage& image, const std::vector<Range>& ranges)
{
    const std::string_view before = image.before, after = image.after;
    // Images of different sizes count as differing at offset 0.
    if (before.size() != after.size()) return 0;
    // File byte k holds big-endian offset k ^ flip: neighbours swap in a byte-swapped image, and
    // each 4-byte word is reversed in a little-endian one (0 and 3, 1 and 2).
    const std::uint64_t flip = image.order == ROM_BYTE_SWAPPED ? 1 : image.order == ROM_LITTLE_ENDIAN ? 3 : 0;
    std::uint64_t at = 0; // file bytes before `at` are checked
    // Compares the file bytes from `at` up to `until`, none of which falls in a range. It uses
    // memcmp first and goes byte by byte only to find where they differ, returning that byte's
    // big-endian offset. Otherwise it moves `at` on to `until`.
    const auto compare_plainly = [&](std::uint64_t until) -> std::optional<std::uint64_t> {
        until = std::min<std::uint64_t>(until, before.size());
        if (at < until && std::memcmp(before.data() + at, after.data() + at, until - at) != 0) {
            for (std::uint64_t k = at; k < until; ++k) {
                if (before[k] != after[k]) return k ^ flip;
            }
        }
        at = std::max(at, until);
        return std::nullopt;
    };
    for (const Range& range : ranges) {
        const FileStretch stretch = file_stretch_of(image.order, range.from, range.to);
        if (const auto difference = compare_plainly(stretch.from)) return difference;
        // Inside a range's file stretch each byte is checked on its own, because under a swapped
        // order a file byte there may still hold an offset outside the ranges.
        for (std::uint64_t k = std::max(at, stretch.from); k < stretch.to && k < before.size(); ++k) {
            if (before[k] != after[k] && !in_ranges(ranges, k ^ flip)) return k ^ flip;
        }
        // `at` only moves forward, so a byte already compared, in an earlier plain run or stretch,
        // is not compared again.
        at = std::max(at, stretch.to);
    }
    // The bytes after the last range.
    return compare_plainly(before.size());
}

} // namespace

std::vector<std::string> read_back_faults(const RelocatedImage& image)
{
    std::vector<std::string> faults;
    const std::uint32_t start = MESSAGE_REGION_START, end = MESSAGE_REGION_END;
    const std::size_t region_size = std::size_t{end} - start + 1;
    // One byte past `end` is read as well, for the walk; only the region's own bytes are compared
    // with the region that was made.
    const std::string region = big_endian_bytes(image.after, image.order, start, region_size + 1);
    // On a mismatch no other check is made, and this is the only fault.
    if (std::string_view(region).substr(0, region_size) != image.region.substr(0, region_size)) {
        faults.push_back("the new region is not in place in the new image");
        return faults;
    }
    const WalkedRegion walked = walk_region(as_bytes(region), start, end);
    const std::vector<RecordPlace>& before = *image.places_before;
    const std::vector<RecordPlace>& after = *image.places_after;
    // A different count ends the checks, since messages could no longer be matched by index with
    // `after`.
    if (walked.messages.size() != after.size()) {
        faults.push_back("the new image holds " + std::to_string(walked.messages.size()) + " messages, not " +
                         std::to_string(after.size()));
        return faults;
    }
    for (std::size_t k = 0; k < after.size(); ++k) {
        const Message& message = walked.messages[k];
        const RecordPlace now{message.offset, message.codes_offset};
        std::string name = "#";
        name += std::to_string(k + 1);
        if (now != after[k]) faults.push_back(name + " is at " + hex(now.header) + ", not at " + hex(after[k].header));
        // A pinned message keeps its header's offset; its body may still
        // shift by a byte when its length crosses 255 and the header
        // changes form.
        else if ((*image.pinned)[k] && now.header != before[k].header) faults.push_back(name + " has no pointer, yet it moved");
    }
    for (const Pointer& pointer : *image.pointers) {
        // The window starts at a 4-byte boundary and covers both of the pointer's words. With
        // offset 0x1006 and low_offset 0x100E it reads 0x1004 through 0x1011, and the local
        // offsets become 2 and 0x0A.
        const std::uint32_t from = std::min(pointer.offset, pointer.low_offset) / 4 * 4;
        const std::uint32_t to = std::max(pointer.offset, pointer.low_offset) + 4;
        const std::string window = big_endian_bytes(image.after, image.order, from, to - from);
        Pointer local = pointer;
        local.offset -= from;
        local.low_offset -= from;
        const std::optional<std::uint32_t> value = pointer_value(as_bytes(window), local);
        // Pointer numbers count from 1; at() throws std::out_of_range for a number past the last
        // message.
        const RecordPlace& place = after.at(pointer.number - 1);
        const std::uint32_t target = pointer.target == PointerTarget::HEADER ? place.header : place.body;
        // A value that cannot be read at all is a fault too.
        if (!value || *value != value_pointing_at(pointer, target)) {
            faults.push_back("the pointer at " + hex(pointer.offset) + " does not read back as #" +
                             std::to_string(pointer.number) + "'s new place " + hex(target));
        }
    }
    if (const std::optional<std::uint64_t> other = first_other_difference(image, changeable_ranges(image))) {
        faults.push_back("the byte at " + hex(*other) + " changed, outside the region, the pointers and the checksum words");
    }
    // Checked only when words were written. The checksum the new image holds must equal them, and
    // computing it again over the bytes before CHECKSUMMED_END for `chip` must give the same.
    // `chip` must therefore be set whenever `words` is.
    if (image.words) {
        const std::string covered = big_endian_bytes(image.after, image.order, 0, CHECKSUMMED_END);
        const BootChecksum present = header_checksum(as_bytes(covered));
        if (present != *image.words || boot_checksum(as_bytes(covered), *image.chip) != present) {
            faults.push_back("the checksum words of the new image are not its checksum");
        }
    }
    return faults;
}
