/*
 * Puts a translation into a whole N64 image in whatever byte order it has. insert_into_image turns
 * away unusable images through image_refusal and copies the message region out in big-endian
 * order. It hands that copy to insert_into_region and moves the results over with
 * take_region_results. Only when there are no problems is the new region written back. The region
 * is then read back, and same_outside checks that no byte outside it changed; the image is cleared
 * if either check fails.
 */
#include "insert/image_insert.h"

#include <cstring>
#include <utility>

#include "shared/image_bytes.h"
#include "message_decoder.h"

namespace {

// Whether every file byte outside [from, to) is the same in both, and the
// bytes inside that hold big-endian bytes outside the region too.
bool same_outside(std::string_view before, std::string_view after, RomByteOrder order, std::uint64_t from,
                  std::uint64_t to, std::uint32_t start, std::uint32_t end)
{
    // Only images of the same size are compared byte by byte; this needs from <= to <=
    // before.size().
    if (before.size() != after.size()) return false;
    if (std::memcmp(before.data(), after.data(), from) != 0) return false;
    if (std::memcmp(before.data() + to, after.data() + to, before.size() - to) != 0) return false;
    // XOR with 1 or 3 maps a file offset to its big-endian offset in byte-swapped or little-endian
    // images; in a little-endian image, file offset 0x1000 holds big-endian byte 0x1003.
    const std::uint64_t flip = order == ROM_BYTE_SWAPPED ? 1 : order == ROM_LITTLE_ENDIAN ? 3 : 0;
    for (std::uint64_t at = from; at < to; ++at) {
        const std::uint64_t big_endian = at ^ flip;
        // Inside the stretch, bytes whose big-endian place lies outside [start, end] must still
        // match; `end` is inclusive.
        if ((big_endian < start || big_endian > end) && before[at] != after[at]) return false;
    }
    return true;
}

} // namespace

void take_region_results(ImageInsert& inserted, RegionInsert& region)
{
    inserted.changes = std::move(region.changes);
    inserted.problems = std::move(region.problems);
    inserted.repeat_problems = std::move(region.repeat_problems);
    inserted.warnings = std::move(region.warnings);
    inserted.named = region.named;
    inserted.kept = region.kept;
    inserted.untranslated = region.untranslated;
    inserted.free_bytes = region.free_bytes;
}

std::string image_refusal(std::string_view image)
{
    const RomByteOrder order = image_byte_order(image);
    if (order == ROM_UNRECOGNISED) return "not an N64 image: it starts neither 80 37 12 40 nor with those bytes in another order";
    // The image must hold the region's last byte, at MESSAGE_REGION_END, so its size must exceed
    // that offset.
    if (big_endian_size(image, order) <= MESSAGE_REGION_END) {
        return "the image ends inside the message region: only a whole region can be changed";
    }
    return "";
}

ImageInsert insert_into_image(std::string_view image, const CharTable& table, const std::vector<TranslationEntry>& entries,
                              const TextChecks& checks, const std::vector<RepeatedEntry>& repeats)
{
    ImageInsert inserted;
    const std::uint32_t start = MESSAGE_REGION_START, end = MESSAGE_REGION_END;
    if (std::string refusal = image_refusal(image); !refusal.empty()) {
        inserted.problems.push_back({0, std::move(refusal)});
        return inserted;
    }
    const RomByteOrder order = image_byte_order(image);
    // The region and the byte after it, which a walk may look at.
    const std::string region = big_endian_bytes(image, order, start, std::uint64_t{end} - start + 2);
    const TextEncoder encoder(table);
    RegionInsert region_insert = insert_into_region(region, start, end, encoder, entries, {checks, {}}, repeats);
    take_region_results(inserted, region_insert);
    // Nothing is put back when there are problems, so `image` stays empty.
    if (!inserted.problems.empty() || !inserted.repeat_problems.empty()) return inserted;

    const std::size_t region_size = std::size_t{end} - start + 1;
    // The file stretch is set even when nothing changes, so the patch always has a range.
    const FileStretch stretch = file_stretch_of(order, start, std::uint64_t{end} + 1);
    inserted.changed_from = stretch.from;
    inserted.changed_to = stretch.to;
    // With no changes, the image is returned as it came.
    if (inserted.changes.empty()) {
        inserted.image = std::string(image);
        return inserted;
    }
    inserted.image = std::string(image);
    put_big_endian_bytes(inserted.image, order, start, std::string_view(region_insert.region).substr(0, region_size));
    // Reading the region back confirms that put_big_endian_bytes placed it as given.
    const bool region_in_place =
        big_endian_bytes(inserted.image, order, start, region_size) == std::string_view(region_insert.region).substr(0, region_size);
    // On either failure the image is cleared, so nothing is written, and the problem is flagged
    // with true.
    if (!region_in_place || !same_outside(image, inserted.image, order, stretch.from, stretch.to, start, end)) {
        inserted.problems.push_back({0, "fault of tolmsg-insert, nothing written: the new region is not in place, or a byte outside it changed", true});
        inserted.image.clear();
    }
    return inserted;
}
