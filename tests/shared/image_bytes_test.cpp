// A whole image put in another byte order: every pair of orders, and an
// image whose last half-word or word is incomplete.

#include <gtest/gtest.h>

#include "shared/image_bytes.h"

namespace {

TEST(ImageBytes, PutsAWholeImageInEachByteOrder)
{
    // The same ten bytes of a big-endian image in each order.
    const struct {
        RomByteOrder order;
        std::string bytes;
    } images[] = {
        {ROM_BIG_ENDIAN, "0123456789"},
        {ROM_BYTE_SWAPPED, "1032547698"},
        {ROM_LITTLE_ENDIAN, "3210765489"},
    };
    for (const auto& from : images) {
        for (const auto& to : images) {
            std::string expected = to.bytes;
            // Where one order is little-endian, the last two bytes make no
            // whole word, and stay as they lie.
            if ((from.order == ROM_LITTLE_ENDIAN) != (to.order == ROM_LITTLE_ENDIAN)) {
                expected.replace(8, 2, from.bytes.substr(8, 2));
            }
            EXPECT_EQ(image_in_byte_order(from.bytes, from.order, to.order), expected) << from.order << " to " << to.order;
        }
    }
}

} // namespace
