// A message's room when messages may move: what its stretch leaves it, the
// others at the sizes given; a pinned message before a stretch grows into
// it; the longest record and the header's second byte bound it.

#include <gtest/gtest.h>

#include "insert/stretch_room.h"

namespace {

// Each case gives its own inclusive end.
constexpr std::uint32_t START = 0x100;

LayoutMessage movable(std::uint32_t offset, std::size_t old_size, std::size_t size) { return {offset, old_size, size, true}; }
LayoutMessage pinned(std::uint32_t offset, std::size_t old_size, std::size_t size) { return {offset, old_size, size, false}; }

// k indexes the message whose room is asked for; room is the largest length expected for it.
struct RoomCase {
    const char* what;
    std::vector<LayoutMessage> messages;
    std::uint32_t end;
    std::size_t k;
    std::size_t room;
};

// The room is one less than the bytes the message can take. For example, 64 bytes give 63; a
// stretch of 32 with another message of 8 gives 23; an edit to 20 leaves 11; 8 + 40 over 32 gives
// 0. A 257-byte region gives 255, since a longer record needs a second header byte, and 1024 bytes
// are capped at 511.
const RoomCase CASES[] = {
    {"alone_in_the_region", {movable(0x100, 8, 8)}, 0x13F, 0, 63},
    {"bounded_by_a_pin", {movable(0x100, 8, 8), movable(0x108, 8, 8), pinned(0x120, 4, 4)}, 0x13F, 0, 23},
    {"a_later_message_of_the_stretch", {movable(0x100, 8, 8), movable(0x108, 8, 8), pinned(0x120, 4, 4)}, 0x13F, 1, 23},
    {"another_edit_takes_its_share", {movable(0x100, 8, 8), movable(0x108, 8, 20), pinned(0x120, 4, 4)}, 0x13F, 0, 11},
    {"pinned_grows_into_the_stretch_after_it", {pinned(0x100, 4, 4), movable(0x108, 4, 4), pinned(0x120, 4, 4)}, 0x13F, 0, 27},
    {"the_stretch_already_too_full", {movable(0x100, 8, 8), movable(0x108, 8, 40), pinned(0x120, 4, 4)}, 0x13F, 0, 0},
    {"a_long_header_needs_its_second_byte", {movable(0x100, 8, 8)}, 0x200, 0, 255},
    {"at_most_the_longest_record", {movable(0x100, 8, 8)}, 0x4FF, 0, 511},
};

class StretchRoom : public testing::TestWithParam<RoomCase> {};

TEST_P(StretchRoom, IsTheLargestLengthTheLayoutHolds)
{
    const RoomCase& c = GetParam();
    EXPECT_EQ(stretch_room(c.messages, c.k, START, c.end), c.room);
}

INSTANTIATE_TEST_SUITE_P(Cases, StretchRoom, testing::ValuesIn(CASES),
                         [](const testing::TestParamInfo<RoomCase>& info) { return std::string(info.param.what); });

// A message gets its room from the layout when it may move itself or the message after it may.
// That is true for index 1 (pinned, next movable) and index 2 (movable), and false for index 0
// (next pinned) and for the last pinned message.
TEST(StretchRoom, ComesFromTheLayoutWhenTheMessageOrTheNextMayMove)
{
    const std::vector<LayoutMessage> messages{pinned(0x100, 4, 4), pinned(0x108, 4, 4), movable(0x110, 4, 4),
                                              pinned(0x118, 4, 4)};
    EXPECT_FALSE(room_from_layout(messages, 0));
    EXPECT_TRUE(room_from_layout(messages, 1));
    EXPECT_TRUE(room_from_layout(messages, 2));
    EXPECT_FALSE(room_from_layout(messages, 3));
}

} // namespace
