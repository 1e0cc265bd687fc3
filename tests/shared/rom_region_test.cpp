#include "shared/rom_region.h"

#include <gtest/gtest.h>

#include "support/rom_image.h"
#include "support/test_support.h"

namespace {

// An image of 64 bytes: the magic, then bytes 4, 5, 6, ... 63.
std::string numbered_image(std::size_t size = 64)
{
    std::string image = BIG_ENDIAN_MAGIC;
    while (image.size() < size) image += static_cast<char>(image.size());
    return image;
}

std::string read(const std::string& image, RomByteOrder order, std::uint32_t start, std::uint32_t end,
                 bool from_pipe = false)
{
    const std::string stored = in_byte_order(image, order);
    UniqueFile file = from_pipe ? pipe_holding(stored) : stream_holding(stored);
    RomStream rom = rom_stream(file.get());
    const RegionBytes region = read_region_bytes(rom, order, start, end);
    EXPECT_FALSE(region.read_failed);
    return {reinterpret_cast<const char*>(region.bytes.data()), region.bytes.size()};
}

// The big-endian bytes from `start` through `end + 1`, whatever the image's
// order, and from a file or a pipe, for starts on and off whole words.
TEST(RomRegion, EveryByteOrderReadsAsTheBigEndianImage)
{
    const std::string image = numbered_image();
    for (const RomByteOrder order : {ROM_BIG_ENDIAN, ROM_BYTE_SWAPPED, ROM_LITTLE_ENDIAN}) {
        for (std::uint32_t start = 4; start < 12; ++start) {
            for (const bool from_pipe : {false, true}) {
                SCOPED_TRACE("order " + std::to_string(order) + ", start " + std::to_string(start) +
                             (from_pipe ? ", pipe" : ", file"));
                EXPECT_EQ(read(image, order, start, start + 20, from_pipe), image.substr(start, 22));
            }
        }
    }
}

// An image that ends inside the region gives what it has; one whose length is
// not whole half-words or words ends before its incomplete last one.
TEST(RomRegion, ImageEndingEarly)
{
    const struct {
        RomByteOrder order;
        std::size_t size;
        std::size_t kept; // bytes from offset 8 on
    } cases[] = {
        {ROM_BIG_ENDIAN, 30, 22},    {ROM_BIG_ENDIAN, 8, 0},        {ROM_BIG_ENDIAN, 5, 0},
        {ROM_BYTE_SWAPPED, 31, 22},  {ROM_BYTE_SWAPPED, 30, 22},    {ROM_LITTLE_ENDIAN, 31, 20},
        {ROM_LITTLE_ENDIAN, 29, 20}, {ROM_LITTLE_ENDIAN, 28, 20},   {ROM_LITTLE_ENDIAN, 11, 0},
        {ROM_BIG_ENDIAN, 64, 42},    {ROM_LITTLE_ENDIAN, 64, 42},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("order " + std::to_string(c.order) + ", image of " + std::to_string(c.size));
        const std::string image = numbered_image(64).substr(0, c.size);
        EXPECT_EQ(read(image, c.order, 8, 48), numbered_image(64).substr(8, c.kept));
    }
    // A start inside a word, the image ending before it or inside the region.
    const struct {
        RomByteOrder order;
        std::size_t size;
        std::size_t kept; // bytes from offset 9 on
    } unaligned[] = {
        {ROM_LITTLE_ENDIAN, 5, 0}, {ROM_BYTE_SWAPPED, 8, 0}, {ROM_BYTE_SWAPPED, 21, 11}, {ROM_LITTLE_ENDIAN, 22, 11},
    };
    for (const auto& c : unaligned) {
        SCOPED_TRACE("order " + std::to_string(c.order) + ", image of " + std::to_string(c.size) + ", start 9");
        const std::string image = numbered_image(64).substr(0, c.size);
        EXPECT_EQ(read(image, c.order, 9, 48), numbered_image(64).substr(9, c.kept));
    }
}

} // namespace
