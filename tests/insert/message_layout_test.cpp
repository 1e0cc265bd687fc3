// Where messages go when some may move: growth absorbed by the filler after
// it, pins kept, a stretch packed tight only when it must be, the headers'
// alignment kept, and a stretch too full named with what it lacks.

#include <gtest/gtest.h>

#include "insert/message_layout.h"

namespace {

// END is inclusive: 0x13F - 0x100 + 1 = 64 bytes.
constexpr std::uint32_t START = 0x100, END = 0x13F; // 64 bytes

// offsets has one entry per message, in order; free and packed have one entry per stretch the
// layout reports.
struct LayoutCase {
    const char* what;
    std::vector<LayoutMessage> messages;
    std::vector<std::uint32_t> offsets;
    std::vector<std::size_t> free; // of each stretch
    std::vector<bool> packed;
};

// The fourth field says whether the message may move: true for movable, false for pinned.
LayoutMessage movable(std::uint32_t offset, std::size_t old_size, std::size_t size) { return {offset, old_size, size, true}; }
LayoutMessage pinned(std::uint32_t offset, std::size_t old_size, std::size_t size) { return {offset, old_size, size, false}; }

// In every case free is 64 minus the new sizes of the stretch's messages. For example, in
// growth_absorbed_by_filler the first record ends at 0x10E, the next header is aligned up to
// 0x110, and 64 - (14+4+8+4) = 34. In pin_keeps_its_offset the pin at 0x120 splits the region: 32
// - 28 = 4 and 32 - 13 = 19. In packed_tight the stretch runs from 0x105 to 0x11F, 27 - 21 = 6,
// and the first movable record moves back to 0x108.
const LayoutCase CASES[] = {
    {"unchanged", {movable(0x100, 8, 8), movable(0x10C, 4, 4), movable(0x114, 8, 8)}, {0x100, 0x10C, 0x114}, {44}, {false}},
    {"growth_absorbed_by_filler",
     {movable(0x100, 8, 14), movable(0x10C, 4, 4), movable(0x114, 8, 8), movable(0x120, 4, 4)},
     {0x100, 0x110, 0x114, 0x120},
     {34},
     {false}},
    {"growth_pushes_to_the_end",
     {movable(0x100, 8, 12), movable(0x108, 8, 8), movable(0x110, 16, 16), movable(0x138, 8, 8)},
     {0x100, 0x10C, 0x114, 0x138},
     {20},
     {false}},
    {"pin_keeps_its_offset_and_bounds_the_stretch",
     {movable(0x100, 8, 8), movable(0x108, 8, 20), pinned(0x120, 4, 4), movable(0x124, 4, 9)},
     {0x100, 0x108, 0x120, 0x124},
     {4, 19},
     {false, false}},
    {"packed_tight_moves_the_first_backwards",
     {pinned(0x100, 5, 5), movable(0x10C, 4, 4), movable(0x110, 8, 17), pinned(0x120, 4, 4)},
     {0x100, 0x108, 0x10C, 0x120},
     {6},
     {true}},
    {"pinned_record_grows_into_the_stretch",
     {pinned(0x100, 4, 10), movable(0x108, 4, 4), movable(0x110, 4, 4)},
     {0x100, 0x10C, 0x110},
     {46},
     {false}},
    {"alignment_of_two",
     {movable(0x102, 3, 5), movable(0x106, 3, 3), movable(0x10A, 2, 2)},
     {0x102, 0x108, 0x10C},
     {54},
     {false}},
    {"alignment_of_one",
     {movable(0x101, 3, 5), movable(0x104, 3, 3), movable(0x109, 2, 2)},
     {0x101, 0x106, 0x109},
     {54},
     {false}},
};

class Layout : public testing::TestWithParam<LayoutCase> {};

// Every case must fit; only the stretches' free and packed fields are compared, not their bounds.
TEST_P(Layout, PlacesEachMessage)
{
    const LayoutCase& test = GetParam();
    const MessageLayout layout = lay_out_messages(test.messages, START, END);
    EXPECT_TRUE(layout.fits);
    EXPECT_EQ(layout.offsets, test.offsets);
    std::vector<std::size_t> free;
    std::vector<bool> packed;
    for (const LayoutStretch& stretch : layout.stretches) {
        free.push_back(stretch.free);
        packed.push_back(stretch.packed);
    }
    EXPECT_EQ(free, test.free);
    EXPECT_EQ(packed, test.packed);
}

INSTANTIATE_TEST_SUITE_P(Cases, Layout, testing::ValuesIn(CASES), [](const auto& info) { return std::string(info.param.what); });

// Pinned offsets count too. 0x100 and 0x108 share 8 but give 4, and 0x103 brings the alignment
// down to 1.
TEST(Layout, AlignmentIsWhatEveryOriginalHeaderShares)
{
    EXPECT_EQ(header_alignment({movable(0x100, 4, 4), movable(0x108, 4, 4)}), 4u);
    EXPECT_EQ(header_alignment({movable(0x100, 4, 4), movable(0x10A, 4, 4)}), 2u);
    EXPECT_EQ(header_alignment({pinned(0x103, 4, 4), movable(0x108, 4, 4)}), 1u);
}

// The pin at 0x100 fills exactly to 0x108, so the first stretch is 0x108..0x117 (16 bytes). It
// needs 8 + 13 = 21, which is 5 over. The second stretch, 0x118..0x13F, needs 4 + 36 = 40, exactly
// its size, so free and over are both 0.
TEST(Layout, AStretchTooFullIsNamedWithWhatItLacks)
{
    const std::vector<LayoutMessage> messages = {pinned(0x100, 8, 8), movable(0x108, 8, 8), movable(0x110, 8, 13),
                                                 pinned(0x118, 4, 4), movable(0x11C, 4, 36)};
    const MessageLayout layout = lay_out_messages(messages, START, END);
    EXPECT_FALSE(layout.fits);
    ASSERT_EQ(layout.stretches.size(), 2u);
    EXPECT_EQ(layout.stretches[0].over, 5u);
    EXPECT_EQ(stretch_error(layout.stretches[0], messages),
              "the messages from #2 @0x000108 to #3 @0x000110 may move within the 16 bytes from 0x000108 to "
              "0x000117, but need 5 bytes more than that even packed tight: shorten their texts");
    EXPECT_EQ(layout.stretches[1].over, 0u);
    EXPECT_EQ(layout.stretches[1].free, 0u);
    // A single message is named alone, not as a span, and one byte over reads "1 byte", singular.
    const std::vector<LayoutMessage> alone = {movable(0x100, 60, 65)};
    const MessageLayout last = lay_out_messages(alone, START, END);
    EXPECT_EQ(stretch_error(last.stretches[0], alone),
              "#1 @0x000100 may move within the 64 bytes from 0x000100 to 0x00013F, but need 1 byte more than that "
              "even packed tight: shorten their texts");
}

} // namespace
