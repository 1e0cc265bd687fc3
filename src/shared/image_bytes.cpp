/*
 * Maps between an image file in any of the three known byte orders and the big-endian view of it.
 * Big-endian offset o lives at o XOR flip, where flip is the group size less one. Reads and writes
 * go through that mapping, and only whole groups are mapped.
 */
#include "shared/image_bytes.h"

#include <algorithm>
#include <cstring>

namespace {

// Big-endian needs no swapping, so its group is 1.
std::uint64_t group_of(RomByteOrder order) { return order == ROM_BYTE_SWAPPED ? 2 : order == ROM_LITTLE_ENDIAN ? 4 : 1; }

} // namespace

RomByteOrder image_byte_order(std::string_view image)
{
    static constexpr struct {
        const char* bytes;
        RomByteOrder order;
    } KNOWN[] = {
        {"\x80\x37\x12\x40", ROM_BIG_ENDIAN},
        {"\x37\x80\x40\x12", ROM_BYTE_SWAPPED},
        {"\x40\x12\x37\x80", ROM_LITTLE_ENDIAN},
    };
    for (const auto& known : KNOWN) {
        if (image.size() >= 4 && std::memcmp(image.data(), known.bytes, 4) == 0) return known.order;
    }
    return ROM_UNRECOGNISED;
}

std::uint64_t big_endian_size(std::string_view image, RomByteOrder order)
{
    const std::uint64_t group = group_of(order);
    // Rounds down to whole groups: a 4099-byte little-endian image holds 4096 big-endian bytes.
    return image.size() / group * group;
}

std::string big_endian_bytes(std::string_view image, RomByteOrder order, std::uint64_t from, std::uint64_t count)
{
    const std::uint64_t have = big_endian_size(image, order);
    if (from >= have) return {};
    // Clipped to the whole groups: with have 8, from 6 and count 5, only 2 bytes come back.
    if (count > have - from) count = have - from;
    if (order == ROM_BIG_ENDIAN) return std::string(image.substr(from, count));
    const std::uint64_t flip = group_of(order) - 1;
    std::string bytes(count, '\0');
    // Groups start at multiples of their size, so the XOR stays inside one: in a little-endian
    // image, big-endian byte 5 is at 6.
    for (std::uint64_t k = 0; k < count; ++k) bytes[k] = image[(from + k) ^ flip];
    return bytes;
}

void put_big_endian_bytes(std::string& image, RomByteOrder order, std::uint64_t from, std::string_view bytes)
{
    if (order == ROM_BIG_ENDIAN) {
        std::memcpy(image.data() + from, bytes.data(), bytes.size());
        return;
    }
    const std::uint64_t flip = group_of(order) - 1;
    for (std::uint64_t k = 0; k < bytes.size(); ++k) image[(from + k) ^ flip] = bytes[k];
}

FileStretch file_stretch_of(RomByteOrder order, std::uint64_t from, std::uint64_t to)
{
    const std::uint64_t group = group_of(order);
    // Byte-swapped [3, 6) becomes [2, 6).
    return {from / group * group, (to + group - 1) / group * group};
}

std::string image_in_byte_order(std::string_view image, RomByteOrder from, RomByteOrder to)
{
    std::string converted(image);
    if (from == to) return converted;
    // The larger group keeps both orders to whole groups. Since converted starts as a copy, a tail
    // shorter than the group stays as it was.
    const std::uint64_t group = std::max(group_of(from), group_of(to));
    put_big_endian_bytes(converted, to, 0, big_endian_bytes(image, from, 0, image.size() / group * group));
    return converted;
}
