// The CRC-32 and the BPS writer, checked against the tests' own patcher,
// which is itself checked on patches made by hand from the format's
// description, so that the two are not wrong the same way.

#include <random>

#include <gtest/gtest.h>

#include "insert/bps_patch.h"
#include "shared/crc32.h"
#include "support/bps_apply.h"
#include "support/test_support.h"

namespace {

std::string little_endian_32(unsigned long value)
{
    std::string bytes;
    for (int k = 0; k < 4; ++k) bytes.push_back(static_cast<char>(value >> 8 * k & 0xFF));
    return bytes;
}

// A patch by hand: header, actions, and the three CRCs.
std::string hand_patch(const std::string& body, const std::string& source, const std::string& target)
{
    std::string patch = "BPS1" + body + little_endian_32(plain_crc32(source)) + little_endian_32(plain_crc32(target));
    return patch + little_endian_32(plain_crc32(patch));
}

TEST(Crc32, KnownValuesAndPiecesAndEveryTail)
{
    EXPECT_EQ(crc32(""), 0u);
    EXPECT_EQ(crc32("123456789"), 0xCBF43926u);
    EXPECT_EQ(crc32("The quick brown fox jumps over the lazy dog"), 0x414FA339u);
    std::mt19937 random(7);
    std::string bytes(100, '\0');
    for (char& byte : bytes) byte = static_cast<char>(random());
    for (std::size_t size = 0; size <= bytes.size(); ++size) { // every count of bytes past the eights
        const std::string_view some(bytes.data(), size);
        EXPECT_EQ(crc32(some), plain_crc32(some)) << size;
        EXPECT_EQ(crc32_more(crc32(some.substr(0, size / 3)), some.substr(size / 3)), crc32(some)) << size;
    }
}

TEST(BpsNumbers, EachNumberHasItsOneForm)
{
    const std::pair<std::uint64_t, std::string> cases[] = {
        {0, bytes({0x80})},         {127, bytes({0xFF})},       {128, bytes({0x00, 0x80})},
        {129, bytes({0x01, 0x80})}, {16511, bytes({0x7F, 0xFF})}, {16512, bytes({0x00, 0x00, 0x80})},
    };
    for (const auto& [number, form] : cases) {
        std::string written;
        append_bps_number(written, number);
        EXPECT_EQ(written, form) << number;
    }
}

// Every action, by hand: the applier reads what the format says.
TEST(BpsApplier, AppliesPatchesMadeByHand)
{
    const std::string source = "ABCDEFGH";
    // SourceRead 2 ("AB"), TargetRead 2 ("xy"), SourceCopy 3 from +5 ("FGH"),
    // TargetCopy 2 from the target's start ("AB"), SourceCopy 1 moved back 8 to 0 ("A").
    const std::string target = "ABxyFGHABA";
    const std::string body = bytes({0x88, 0x8A, 0x80}) + bytes({0x84}) + bytes({0x85}) + "xy" + bytes({0x8A, 0x8A}) +
                             bytes({0x87, 0x80}) + bytes({0x82, 0x91});
    const BpsResult applied = apply_bps(hand_patch(body, source, target), source);
    ASSERT_TRUE(applied.target) << applied.error;
    EXPECT_EQ(*applied.target, target);

    std::string wrong = hand_patch(body, source, target);
    wrong[12] ^= 1; // a byte the patch's CRC covers
    EXPECT_FALSE(apply_bps(wrong, source).target);
    EXPECT_FALSE(apply_bps(hand_patch(body, source, target), "ABCDEFGX").target);
}

// The writer's patches on sources and targets alike and unlike, of equal
// and of other sizes; the bytes known to be the same outside a window.
TEST(BpsPatch, TurnsTheSourceIntoTheTarget)
{
    std::mt19937 random(11);
    for (int round = 0; round < 300; ++round) {
        std::string source(random() % 200, '\0');
        for (char& byte : source) byte = static_cast<char>(random() % 4);
        std::string target = source;
        target.resize(round % 3 == 0 ? target.size() : random() % 200, '\x01');
        for (int changes = static_cast<int>(random() % 12); changes > 0 && !target.empty(); --changes) {
            target[random() % target.size()] = static_cast<char>(random());
        }
        const std::string patch = bps_patch(source, target);
        const BpsResult applied = apply_bps(patch, source);
        ASSERT_TRUE(applied.target) << applied.error;
        EXPECT_EQ(*applied.target, target);
    }
    const std::string source(100000, 'a');
    std::string target = source;
    target.replace(50000, 3, "xyz");
    const std::string patch = bps_patch(source, target, 49990, 50010);
    EXPECT_LT(patch.size(), 40u);
    EXPECT_EQ(apply_bps(patch, source).target, target);
}

} // namespace
