// The finder on images with pointers planted the way a game keeps them:
// each kind and target, tables with holes, lui pairs and single words under
// a table's D, found exactly; and what only looks like pointers (evenly
// spaced numbers, offsets of something else, random data) found as nothing.

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <span>
#include <string>
#include <vector>

#include "message_decoder.h"
#include "pointers/pointer_finder.h"
#include "shared/pointer_listing.h"
#include "support/pointer_image.h"

namespace {

// 200 messages of varied lengths, one in twenty a long record.
const std::string REGION = varied_region(200);
// Header and body offsets of REGION's messages, shared by every planting so that the planted
// pointers and the found ones name the same targets.
const MessageTargets TARGETS = message_targets(REGION);
// Works out to 0x7F250000, added to each region offset to make a word.
constexpr std::uint32_t RAM_DELTA = 0x80200000 - 0xFB0000;
// The value that brings the low half of MESSAGE_REGION_START to zero modulo 0x10000; for a low
// half of 0x1234 it would be 0xEDCC, and for a low half of 0 the final mask makes it 0 rather than
// 0x10000.
constexpr std::uint32_t REGION_DELTA = (0x10000 - (MESSAGE_REGION_START & 0xFFFF)) & 0xFFFF;

// Builds the image's bytes, walks the message region from MESSAGE_REGION_START up to
// MESSAGE_REGION_END, then searches the whole image for pointers to what the walk found.
PointerFinds finds_in(const SparseImage& image)
{
    const std::string bytes = image_bytes(image);
    const std::span<const unsigned char> data(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
    const WalkedRegion walked = walk_region(data.subspan(MESSAGE_REGION_START), MESSAGE_REGION_START, MESSAGE_REGION_END);
    return find_pointers(data, walked);
}

// Taken by value and sorted by offset, so that the comparison does not depend on the order in
// which the finder or the planting produced the pointers; each pointer becomes one listing line.
std::vector<std::string> lines_of(std::vector<Pointer> pointers)
{
    std::sort(pointers.begin(), pointers.end(), [](const Pointer& a, const Pointer& b) { return a.offset < b.offset; });
    std::vector<std::string> lines;
    for (const Pointer& pointer : pointers) lines.push_back(pointer_line(pointer));
    return lines;
}

// What is planted, and what of it the finder must find.
struct Planting {
    const char* name;
    // Writes into the image and returns the pointers the finder must report, which is empty for
    // decoys.
    std::function<std::vector<Pointer>(SparseImage&)> plant;
};

// Puts a 0 before the first occurrence of each listed number, so {1,2,3} with {2} gives {1,0,2,3};
// a number listed twice gives two zeros, and a number that is absent appends its zero at the end.
std::vector<std::size_t> with_holes(std::vector<std::size_t> numbers, std::initializer_list<std::size_t> holes_before)
{
    for (const std::size_t before : holes_before) {
        numbers.insert(std::find(numbers.begin(), numbers.end(), before), 0);
    }
    return numbers;
}

// std::erase drops every occurrence of each listed number.
std::vector<std::size_t> without(std::vector<std::size_t> numbers, std::initializer_list<std::size_t> left_out)
{
    for (const std::size_t number : left_out) std::erase(numbers, number);
    return numbers;
}

// Fields left out of each option set take their default values.
const Planting TABLES[] = {
    {"word32_headers_as_rom_offsets",
     [](SparseImage& image) {
         return plant_table(image, TARGETS, {.at = 0x00100000, .entries = message_numbers(1, 200)});
     }},
    {"word32_bodies_as_cartridge_addresses_stride_8",
     [](SparseImage& image) {
         return plant_table(image, TARGETS, {.at = 0x00300004, .stride = 8, .target = PointerTarget::BODY,
                                             .delta = 0xB0000000, .entries = message_numbers(20, 90)});
     }},
    {"word32_ram_addresses_stride_16",
     [](SparseImage& image) {
         return plant_table(image, TARGETS, {.at = 0x0004A010, .stride = 16, .delta = RAM_DELTA,
                                             .entries = message_numbers(150, 200)});
     }},
    {"word16_headers_stride_2",
     [](SparseImage& image) {
         return plant_table(image, TARGETS, {.at = 0x00200002, .kind = PointerKind::WORD16, .stride = 2,
                                             .delta = REGION_DELTA, .entries = message_numbers(1, 120)});
     }},
    {"word16_bodies_stride_6",
     [](SparseImage& image) {
         return plant_table(image, TARGETS, {.at = 0x00200100, .kind = PointerKind::WORD16, .stride = 6,
                                             .target = PointerTarget::BODY, .delta = REGION_DELTA,
                                             .entries = message_numbers(1, 60)});
     }},
    {"holes_of_zero_in_places_and_between",
     [](SparseImage& image) {
         // Messages 1 to 80 without 20, 41 and 42, with zero entries before 10, 60, 61 and 62 and
         // two before 30.
         return plant_table(image, TARGETS, {.at = 0x00100000, .delta = RAM_DELTA,
                                             .entries = with_holes(without(message_numbers(1, 80), {20, 41, 42}),
                                                                   {10, 30, 30, 60, 61, 62})});
     }},
    {"holes_pointing_elsewhere",
     [](SparseImage& image) {
         // Holes hold 0xBEEF rather than zero.
         return plant_table(image, TARGETS, {.at = 0x00400000, .kind = PointerKind::WORD16, .stride = 4,
                                             .target = PointerTarget::BODY, .delta = 0x1234,
                                             .entries = with_holes(message_numbers(5, 70), {9, 40, 41}),
                                             .hole_value = 0xBEEF});
     }},
    {"two_tables_and_code_under_their_delta",
     [](SparseImage& image) {
         std::vector<Pointer> planted = plant_table(image, TARGETS, {.at = 0x0004A010, .delta = RAM_DELTA,
                                                                     .entries = message_numbers(1, 100)});
         const std::vector<Pointer> bodies = plant_table(
             image, TARGETS, {.at = 0x00060000, .stride = 12, .target = PointerTarget::BODY, .delta = RAM_DELTA,
                              .entries = message_numbers(100, 200)});
         planted.insert(planted.end(), bodies.begin(), bodies.end());
         // Ten code pairs, five opcodes by two distances, at 0x12000, 0x12040 and so on up to
         // 0x12240, using registers 2 through 11; the argument 3 + at % 97 varies with the
         // position, for example 3 + 8 = 11 for the first pair.
         std::uint32_t at = 0x00012000, reg = 2;
         for (const std::uint32_t opcode : {MIPS_ADDIU, MIPS_ORI, MIPS_LW, MIPS_LHU, MIPS_SW}) {
             for (const std::uint32_t distance : {1u, 8u}) {
                 // A distance of 1 plants a header target, and a distance of 8 plants a body
                 // target.
                 const PointerTarget target = distance == 1 ? PointerTarget::HEADER : PointerTarget::BODY;
                 planted.push_back(plant_code_pair(image, TARGETS, at, distance, opcode, 3 + at % 97, target,
                                                   RAM_DELTA, reg++));
                 at += 0x40;
             }
         }
         // With a second table of that D, a single word is found too.
         planted.push_back(plant_single_word(image, TARGETS, 0x00070000, 33, PointerTarget::BODY, RAM_DELTA));
         return planted;
     }},
};

class PlantedTables : public testing::TestWithParam<Planting> {};

TEST_P(PlantedTables, AreFoundExactly)
{
    SparseImage image = image_with_region(REGION);
    const std::vector<Pointer> planted = GetParam().plant(image);
    const PointerFinds finds = finds_in(image);
    // Every planted pointer must be found and nothing else, compared as listing lines.
    EXPECT_EQ(lines_of(finds.found()), lines_of(planted));
    EXPECT_TRUE(finds.possible.empty());
    // Each table found must have an ln_chance below -20.0.
    for (const PointerTable& table : finds.tables) EXPECT_LT(table.ln_chance, -20.0);
}

INSTANTIATE_TEST_SUITE_P(EachKindAndTarget, PlantedTables, testing::ValuesIn(TABLES),
                         [](const testing::TestParamInfo<Planting>& info) { return std::string(info.param.name); });

TEST(PointerFinder, ASingleWordAloneIsOnlyPossibleAndConfirmedByALuiPair)
{
    SparseImage image = image_with_region(REGION);
    // The table of 50 messages establishes RAM_DELTA as a table's delta, which the single words
    // depend on.
    std::vector<Pointer> planted =
        plant_table(image, TARGETS, {.at = 0x0004A010, .delta = RAM_DELTA, .entries = message_numbers(1, 50)});
    const Pointer confirmed = plant_single_word(image, TARGETS, 0x00058B10, 70, PointerTarget::HEADER, RAM_DELTA);
    const Pointer pair = plant_code_pair(image, TARGETS, 0x00012340, 3, MIPS_LW, 70, PointerTarget::BODY, RAM_DELTA);
    const Pointer alone = plant_single_word(image, TARGETS, 0x00058A04, 80, PointerTarget::HEADER, RAM_DELTA);
    // The word for message 70 is confirmed by the code pair that points at the same message, while
    // the word for message 80 has no partner, so it is only possible.
    planted.insert(planted.end(), {confirmed, pair});
    const PointerFinds finds = finds_in(image);
    EXPECT_EQ(lines_of(finds.found()), lines_of(planted));
    EXPECT_EQ(lines_of(finds.possible), lines_of({alone}));
    EXPECT_EQ(finds.messages, 200u);
    // The 50 table messages plus message 70 give 51; message 80, which is only possible, does not
    // count.
    EXPECT_EQ(finds.messages_pointed, 51u);
}

TEST(PointerFinder, ALuiPairBrokenByABranchOrAnotherLuiIsNoPointer)
{
    SparseImage image = image_with_region(REGION);
    const std::vector<Pointer> planted =
        plant_table(image, TARGETS, {.at = 0x0004A010, .delta = RAM_DELTA, .entries = message_numbers(1, 50)});
    plant_code_pair(image, TARGETS, 0x00012000, 3, MIPS_ADDIU, 7, PointerTarget::HEADER, RAM_DELTA, 4);
    // Placed between the lui at 0x12000 and its partner three words on, at 0x1200C.
    image.put_word32(0x00012004, 0x10000003); // beq zero, zero: a branch between
    plant_code_pair(image, TARGETS, 0x00012100, 3, MIPS_ADDIU, 8, PointerTarget::HEADER, RAM_DELTA, 4);
    image.put_word32(0x00012108, 0x3C041234); // lui a0 again
    plant_code_pair(image, TARGETS, 0x00012200, 2, MIPS_ADDIU, 9, PointerTarget::HEADER, RAM_DELTA, 4);
    image.put_word32(0x00012204, 0x24A50010); // addiu a1, a1: another register, no matter
    const PointerFinds finds = finds_in(image);
    std::vector<Pointer> expected = planted;
    // Only the third pair survives, with its partner at 0x12200 + 2 × 4 = 0x12208.
    expected.push_back({0x00012200, 0x00012208, PointerKind::CODE, PointerTarget::HEADER, 9, RAM_DELTA});
    EXPECT_EQ(lines_of(finds.found()), lines_of(expected));
}

// Images that must yield no table, no found pointer, no possible pointer and no message pointed
// at.
const Planting DECOYS[] = {
    {"nothing", [](SparseImage&) { return std::vector<Pointer>{}; }},
    {"evenly_spaced_numbers",
     [](SparseImage& image) {
         // Thirteen steps, 3 through 63 by 5, each planted at three places in three kinds, placed
         // step × 0x1000 apart.
         for (std::uint32_t step = 3; step < 64; step += 5) {
             plant_evenly_spaced(image, 0x00100000 + step * 0x1000, PointerKind::WORD32, 4, 0x100, step, 300);
             plant_evenly_spaced(image, 0x00200000 + step * 0x1000, PointerKind::WORD16, 2, 0x10, step, 300);
             plant_evenly_spaced(image, 0x00300000 + step * 0x1000, PointerKind::WORD16, 8, 0xFB00, step, 300);
         }
         return std::vector<Pointer>{};
     }},
    {"offsets_of_something_else",
     [](SparseImage& image) {
         // Increasing offsets of another list of records, of lengths like the messages'.
         const MessageTargets other = message_targets(varied_region(200, 7));
         // Each 32-bit word carries RAM_DELTA, and the low half of each offset is written as a
         // 16-bit word; entry k at 0x100000 + 4k has its half at 0x200000 + 2k.
         std::uint32_t at = 0x00100000;
         for (const std::uint32_t offset : other.headers) {
             image.put_word32(at, offset + RAM_DELTA);
             image.put_word16(0x00200000 + (at - 0x00100000) / 2, offset & 0xFFFF);
             at += 4;
         }
         return std::vector<Pointer>{};
     }},
    {"random_data",
     [](SparseImage& image) {
         plant_random_bytes(image, 0x00100000, 0x00400000, 5);
         return std::vector<Pointer>{};
     }},
};

class Decoys : public testing::TestWithParam<Planting> {};

TEST_P(Decoys, AreFoundAsNothing)
{
    SparseImage image = image_with_region(REGION);
    GetParam().plant(image);
    const PointerFinds finds = finds_in(image);
    EXPECT_TRUE(finds.tables.empty());
    EXPECT_TRUE(finds.found().empty());
    EXPECT_TRUE(finds.possible.empty());
    EXPECT_EQ(finds.messages_pointed, 0u);
}

INSTANTIATE_TEST_SUITE_P(Decoys, Decoys, testing::ValuesIn(DECOYS),
                         [](const testing::TestParamInfo<Planting>& info) { return std::string(info.param.name); });

TEST(PointerFinder, ATableAmongDecoysIsFoundAlone)
{
    SparseImage image = image_with_region(REGION);
    // The table at 0x200000 lies within the range of the random bytes and is planted after them.
    plant_random_bytes(image, 0x00100000, 0x00400000, 9);
    plant_evenly_spaced(image, 0x00600000, PointerKind::WORD32, 4, 0x80201000, 4, 1000);
    const std::vector<Pointer> planted = plant_table(
        image, TARGETS, {.at = 0x00200000, .delta = RAM_DELTA, .entries = message_numbers(1, 200)});
    // Only the table's own pointers may be found, not the random bytes or the evenly spaced run at
    // 0x600000.
    EXPECT_EQ(lines_of(finds_in(image).found()), lines_of(planted));
}

} // namespace
