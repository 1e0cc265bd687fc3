/*
 * Checks that detect_rom_byte_order tells big-endian, byte-swapped and little-endian images from
 * their first four bytes, read through a RomStream. Each parameter runs once on a seekable stream
 * and once on a pipe, and anything shorter than four bytes or starting otherwise is
 * ROM_UNRECOGNISED. Two more tests cover a stream left partway through the file and one that
 * cannot be read.
 */
#include "rom_check.h"

#include <gtest/gtest.h>

#include "support/test_support.h"

namespace {

struct OrderCase {
    const char* what;
    std::string file;
    RomByteOrder expected;
};

class RomByteOrderCase : public testing::TestWithParam<OrderCase> {};

TEST_P(RomByteOrderCase, IsToldByTheFirstFourBytes)
{
    // Both holdings run for each case, so detection cannot rely on seeking.
    for (const auto holding : {&stream_holding, &pipe_holding}) {
        UniqueFile rom = holding(GetParam().file);
        RomStream stream = rom_stream(rom.get());
        EXPECT_EQ(detect_rom_byte_order(stream), GetParam().expected) << (stream.seekable ? "file" : "pipe");
    }
}

// The cases cut to three bytes show that a matching start is not enough: all four bytes must be
// there.
INSTANTIATE_TEST_SUITE_P(
    Images, RomByteOrderCase,
    testing::Values(
        OrderCase{"big_endian", bytes({0x80, 0x37, 0x12, 0x40, 0x00, 0x00, 0x00, 0x0F}), ROM_BIG_ENDIAN},
        OrderCase{"big_endian_header_only", bytes({0x80, 0x37, 0x12, 0x40}), ROM_BIG_ENDIAN},
        OrderCase{"byte_swapped", bytes({0x37, 0x80, 0x40, 0x12, 0x0F, 0x00}), ROM_BYTE_SWAPPED},
        OrderCase{"little_endian", bytes({0x40, 0x12, 0x37, 0x80, 0x0F, 0x00}), ROM_LITTLE_ENDIAN},
        OrderCase{"other_file", "PK\x03\x04 not a rom", ROM_UNRECOGNISED},
        OrderCase{"zeros", std::string(64, '\0'), ROM_UNRECOGNISED},
        OrderCase{"big_endian_cut_to_three_bytes", bytes({0x80, 0x37, 0x12}), ROM_UNRECOGNISED},
        OrderCase{"byte_swapped_cut_to_three_bytes", bytes({0x37, 0x80, 0x40}), ROM_UNRECOGNISED},
        OrderCase{"empty", "", ROM_UNRECOGNISED}),
    [](const auto& info) { return std::string(info.param.what); });

TEST(RomByteOrder, ReadsFromTheStartWhereverTheStreamStands)
{
    UniqueFile rom = stream_holding(bytes({0x80, 0x37, 0x12, 0x40, 0x37, 0x80, 0x40, 0x12}));
    // At offset 4 the bytes are the byte-swapped start; detection must still read from offset 0,
    // and leave the position at 4, as the ftell below checks.
    std::fseek(rom.get(), 4, SEEK_SET);
    RomStream stream = rom_stream(rom.get());
    EXPECT_EQ(detect_rom_byte_order(stream), ROM_BIG_ENDIAN);
    EXPECT_EQ(std::ftell(rom.get()), 4);
}

TEST(RomByteOrder, UnreadableStreamIsUnrecognised)
{
    // A stream open for writing only fails every read.
    ScratchDir dir;
    write_file(dir / "rom", bytes({0x80, 0x37, 0x12, 0x40}));
    // "ab" opens it for appending only, so every read fails.
    UniqueFile rom(std::fopen((dir / "rom").string().c_str(), "ab"));
    ASSERT_TRUE(rom);
    RomStream stream = rom_stream(rom.get());
    EXPECT_EQ(detect_rom_byte_order(stream), ROM_UNRECOGNISED);
}

} // namespace
