// The pointer listing: its lines read and written, what is wrong with a
// line named by it, and the listing checked against the image it names.

#include <gtest/gtest.h>

#include <span>
#include <string>
#include <vector>

#include "message_decoder.h"
#include "shared/crc32.h"
#include "shared/pointer_listing.h"
#include "support/pointer_image.h"
#include "support/test_support.h"

namespace {

// Four messages: #3 a long record (a header of two bytes).
const std::string REGION = bytes({0x04, 0x05, 0x2A, 0x2A, 0xFF, 0x00, 0x03, 0x2A, 0x0A, 0xFF}) + record_header(300) +
                           std::string(299, '\x2A') + '\xFF' + bytes({0x00, 0x00, 0x02, 0x31, 0xFF});

// Tests for the pointer listing: one text line per pointer is written with pointer_line and parsed
// with read_pointer_listing, and an optional "# image:" comment names the image's size and CRC-32.
// The parse tests check the round trip, what loose input a person may write, the message for each
// malformed line, and the errors for duplicate and overlapping pointers. The CheckedListing
// fixture plants real pointers into a sparse image built around REGION. It then passes the
// listing, the image bytes and a walk of its message region to check_pointer_listing, which
// reports what each line gets wrong.
Pointer word32(std::uint32_t at, PointerTarget target, std::size_t number, std::uint32_t delta)
{
    // The lui offset and the low offset are both `at`, which is how every pointer kind other than
    // code is stored.
    return {at, at, PointerKind::WORD32, target, number, delta};
}

TEST(PointerListing, ReadsEachKindAndWritesItsLineBack)
{
    // One pointer of each kind, plus a zero delta. The written form is checked on the first three
    // lines, and all four are read back.
    const std::vector<Pointer> pointers = {
        word32(0x0004A010, PointerTarget::HEADER, 12, 0x7F0A43AC),
        {0x00012340, 0x00012348, PointerKind::CODE, PointerTarget::BODY, 3, 0xB0000000},
        {0x00200002, 0x00200002, PointerKind::WORD16, PointerTarget::BODY, 2917, 0xA3AC},
        word32(0x00000100, PointerTarget::HEADER, 1, 0),
    };
    // Offsets are written as eight upper-case hex digits. The delta keeps the width of the kind,
    // so word32 gets eight digits and word16 gets four.
    EXPECT_EQ(pointer_line(pointers[0]), "0x0004A010 word32 header #12 +0x7F0A43AC");
    EXPECT_EQ(pointer_line(pointers[1]), "0x00012340,0x00012348 code body #3 +0xB0000000");
    EXPECT_EQ(pointer_line(pointers[2]), "0x00200002 word16 body #2917 +0xA3AC");
    std::string text;
    // Every line ends in "\n", with no comments or blank lines, so the parsed line numbers run 1,
    // 2, 3, 4.
    for (const Pointer& pointer : pointers) text += pointer_line(pointer) + "\n";
    const PointerListing listing = read_pointer_listing(text);
    EXPECT_TRUE(listing.errors.empty());
    ASSERT_EQ(listing.pointers.size(), pointers.size());
    for (std::size_t k = 0; k < pointers.size(); ++k) {
        Pointer expected = pointers[k];
        // The parser records each pointer's 1-based source line, which pointer_line does not
        // write, so the expected value gets it here.
        expected.line = k + 1;
        EXPECT_EQ(listing.pointers[k], expected) << k;
    }
    // With no "# image:" comment the identity stays empty, and the checks later skip the image
    // comparison.
    EXPECT_FALSE(listing.image);
}

TEST(PointerListing, TakesWhatAPersonWrites)
{
    // Comments, empty lines, runs of spaces and tabs, CR LF, lower case,
    // a delta counted down, more digits than needed.
    const PointerListing listing = read_pointer_listing("# image: 16777216 bytes, CRC-32 00C0FFEE\r\n"
                                                        "\n"
                                                        "# 0x100 word32 header #1 +0x0\n"
                                                        "  0x0004a010 \t word32  body #7 -0x1\r\n"
                                                        "0x00000000000400 word16 header #2 -0x5C54\n"
                                                        "   \n");
    // The "# 0x100 ..." line is an ordinary comment. Only a "# image:" line is parsed, so just two
    // pointers come out.
    EXPECT_TRUE(listing.errors.empty());
    EXPECT_EQ(listing.image, (ImageIdentity{16777216, 0x00C0FFEE}));
    ASSERT_EQ(listing.pointers.size(), 2u);
    // The line field is 4 because comment and blank lines are still counted. "-0x1" is stored
    // modulo 2^32 as 0xFFFFFFFF, and the leading zeros of the offset do not matter.
    EXPECT_EQ(listing.pointers[0], (Pointer{0x4A010, 0x4A010, PointerKind::WORD32, PointerTarget::BODY, 7, 0xFFFFFFFF, 4}));
    // A word16 delta counts down modulo 2^16: -0x5C54 becomes 0x10000 - 0x5C54 = 0xA3AC.
    EXPECT_EQ(listing.pointers[1], (Pointer{0x400, 0x400, PointerKind::WORD16, PointerTarget::HEADER, 2, 0xA3AC, 5}));
    // The identity line is written in the same form it is read, so a listing that carries it
    // parses back to the same ImageIdentity.
    EXPECT_EQ(image_identity_line({16777216, 0x00C0FFEE}), "# image: 16777216 bytes, CRC-32 00C0FFEE");
}

TEST(PointerListing, NamesTheLineOfEachFault)
{
    // Each bad line paired with the exact message it must produce. "0x100000000" fails because its
    // value exceeds 32 bits, not because of its digit count, since 14 digits were accepted above.
    // A word16 delta may be at most 0xFFFF in either direction, and the CRC needs eight hex
    // digits.
    const std::pair<const char*, const char*> cases[] = {
        {"0x100 word32 header #1", "not a pointer's line: OFFSET[,OFFSET2] KIND TARGET #NUMBER DELTA"},
        {"0x100 word32 header #1 +0x0 extra", "not a pointer's line: OFFSET[,OFFSET2] KIND TARGET #NUMBER DELTA"},
        {"0x100 word64 header #1 +0x0", "unknown kind 'word64': word32, word16 or code"},
        {"0x100 word32 footer #1 +0x0", "unknown target 'footer': header or body"},
        {"0x100 word32 header #0 +0x0", "'#0' is not a message's number: # and a number from 1"},
        {"0x100 word32 header 1 +0x0", "'1' is not a message's number: # and a number from 1"},
        {"0x100 word32 header #1a +0x0", "'#1a' is not a message's number: # and a number from 1"},
        {"100 word32 header #1 +0x0", "'100' is not an offset: 0x and hex digits"},
        {"0x100000000 word32 header #1 +0x0", "'0x100000000' is not an offset: 0x and hex digits"},
        {"0x102 word32 header #1 +0x0", "'0x102' is not a multiple of 4, as word32 needs"},
        {"0x101 word16 header #1 +0x0", "'0x101' is not a multiple of 2, as word16 needs"},
        {"0x100,0x106 code header #1 +0x0", "'0x100,0x106' is not a multiple of 4, as code needs"},
        {"0x100 code header #1 +0x0", "code needs two offsets, the lui's and the low part's: OFFSET,OFFSET2"},
        {"0x100,0x104 word32 header #1 +0x0", "only code has a second offset"},
        {"0x100 word32 header #1 0x0", "'0x0' is not a delta: +0x or -0x and hex digits"},
        {"0x100 word32 header #1 +0x1G", "'+0x1G' is not a delta: +0x or -0x and hex digits"},
        {"0x100 word16 header #1 +0x10000", "the delta +0x10000 is wider than the 16 bits of word16"},
        {"0x100 word16 header #1 -0x10000", "the delta -0x10000 is wider than the 16 bits of word16"},
        {"# image: 12 bytes, CRC-32 1234567", "not an image's comment: # image: SIZE bytes, CRC-32 XXXXXXXX"},
        {"# image: bytes, CRC-32 12345678", "not an image's comment: # image: SIZE bytes, CRC-32 XXXXXXXX"},
    };
    for (const auto& [line, error] : cases) {
        const PointerListing listing = read_pointer_listing(std::string("# first\n") + line + "\n");
        ASSERT_EQ(listing.errors.size(), 1u) << line;
        EXPECT_EQ(listing.errors[0].line, 2u) << line;
        EXPECT_EQ(listing.errors[0].message, error) << line;
        // A line that fails to parse adds no pointer, unlike the duplicate and overlap errors
        // below.
        EXPECT_TRUE(listing.pointers.empty()) << line;
    }
}

TEST(PointerListing, APointerGivenTwiceOrOverlappingAnotherIsAnError)
{
    const PointerListing listing = read_pointer_listing("0x100 word32 header #1 +0x0\n"          // 1
                                                        "0x200,0x208 code header #2 +0x0\n"      // 2
                                                        "0x104 word16 header #3 +0x0\n"          // 3: after 1, fine
                                                        "0x100 word32 body #4 +0x0\n"            // 4: line 1 again
                                                        "0x20A word16 header #5 +0x0\n"          // 5: in 2's low part
                                                        "0x204,0x200 code header #6 +0x0\n"      // 6: 2's lui
                                                        "# image: 1 bytes, CRC-32 00000000\n"
                                                        "# image: 1 bytes, CRC-32 00000000\n");  // 8
    std::vector<std::pair<std::size_t, std::string>> errors;
    for (const PointerListingError& error : listing.errors) errors.emplace_back(error.line, error.message);
    const std::vector<std::pair<std::size_t, std::string>> expected = {
        {4, "the pointer at 0x00000100 is given twice, first on line 1"},
        {5, "the pointer at 0x0000020A overlaps the one on line 2"},
        {6, "the pointer at 0x00000204 overlaps the one on line 2"},
        {8, "a second image's comment"},
    };
    EXPECT_EQ(errors, expected);
    // All six pointers are kept despite the duplicate and overlap errors. Only parse failures drop
    // a line.
    EXPECT_EQ(listing.pointers.size(), 6u);
}

// Builds an image whose pointers are known to be right, and its listing text_. Tests then edit the
// image or the text and check the result.
class CheckedListing : public testing::Test {
protected:
    void SetUp() override
    {
        image_ = image_with_region(REGION);
        const MessageTargets targets = message_targets(REGION);
        // Fields left out of the designated initializer take the defaults of plant_table's
        // options. The returned pointers start pointers_, so text_ line k+1 describes
        // pointers_[k].
        pointers_ = plant_table(image_, targets, {.at = 0x1000, .target = PointerTarget::BODY, .delta = 0x7F250000,
                                                   .entries = message_numbers(1, 4)});
        pointers_.push_back(plant_code_pair(image_, targets, 0x2000, 2, MIPS_ORI, 3, PointerTarget::HEADER, 0x80000000));
        // A stride of 6 puts #3's entry at 0x3000 and #4's at 0x3006. The delta equals 0xA3AC, the
        // 16-bit form of -0x5C54.
        const auto more = plant_table(image_, targets, {.at = 0x3000, .kind = PointerKind::WORD16, .stride = 6,
                                                         .delta = 0x10000 - 0x5C54, .entries = {3, 4}});
        pointers_.insert(pointers_.end(), more.begin(), more.end());
        for (std::size_t k = 0; k < pointers_.size(); ++k) text_ += pointer_line(pointers_[k]) + "\n";
    }

    std::vector<PointerListingError> check(const std::string& text)
    {
        // The bytes and the walk are held in members rather than locals. walked_ is built over
        // that storage, so it never outlives it.
        bytes_ = image_bytes(image_);
        const std::span<const unsigned char> image(reinterpret_cast<const unsigned char*>(bytes_.data()), bytes_.size());
        // Only the message region is walked, and the offsets passed in make message offsets
        // absolute within the image.
        walked_ = walk_region(image.subspan(MESSAGE_REGION_START), MESSAGE_REGION_START, MESSAGE_REGION_END);
        const PointerListing listing = read_pointer_listing(text);
        // Every text given to check must parse cleanly, so any error returned comes from the
        // comparison with the image.
        EXPECT_TRUE(listing.errors.empty());
        return check_pointer_listing(listing, image, walked_);
    }

    std::string identity_line() const
    {
        const std::string all = image_bytes(image_);
        // The identity is taken over the whole image as it is at the moment of the call. That lets
        // a test capture it and then change the image.
        return image_identity_line({all.size(), crc32(all)}) + "\n";
    }

    SparseImage image_;
    std::vector<Pointer> pointers_;
    std::string text_, bytes_;
    WalkedRegion walked_;
};

TEST_F(CheckedListing, WhatPointsAtItsMessagesPasses)
{
    EXPECT_TRUE(check(identity_line() + text_).empty());
    // A listing with no identity comment is still checked pointer by pointer.
    EXPECT_TRUE(check(text_).empty()); // without the image's comment
}

TEST_F(CheckedListing, ListingOfAnotherImageIsOneError)
{
    const std::string identity = identity_line();
    // 0x800000 lies inside the image, so the size stays 16777216. Only the CRC differs from the
    // captured identity.
    image_.put(0x800000, "x"); // the image changes outside every pointer
    // The extra line names the missing message #9, yet a single error comes back. An identity
    // mismatch is reported alone, and the per-pointer checks are not reached.
    const std::vector<PointerListingError> errors = check(identity + text_ + "0x100 word32 header #9 +0x0\n");
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0].line, 0u);
    // Only the prefix is compared, because the CRC in the message depends on the image's bytes.
    EXPECT_EQ(errors[0].message.substr(0, 45), "made from another image (16777216 bytes, CRC-");
    EXPECT_TRUE(errors[0].message.ends_with("): remove its '# image:' line to use it anyway")) << errors[0].message;
}

TEST_F(CheckedListing, EachPointerThatDoesNotPointAtItsMessageIsAnErrorOnItsLine)
{
    // The text lines number 1 to 8 in this order, and these become the error lines expected below.
    const std::string lines[] = {
        "0x00001000 word32 body #1 +0x7F250001",      // another delta
        "0x00001004 word32 header #2 +0x7F250000",    // the body's value read as the header's
        "0x00001008 word32 body #4 +0x7F250000",      // another message
        "0x00002000,0x00002004 code header #3 +0x80000000", // the lui and a nop
        "0x00003006 word16 body #4 +0xA3AC",
        "0x00FC4930 word32 header #1 +0x0",           // reaches into the region
        "0x00FFFFFC word32 header #5 +0x0",           // no message #5
        "0x01000000 word32 header #1 +0x0",           // past the end
    };
    std::string text;
    for (const std::string& line : lines) text += line + "\n";
    std::vector<std::pair<std::size_t, std::string>> errors;
    for (const PointerListingError& error : check(text)) errors.emplace_back(error.line, error.message);
    const std::vector<std::pair<std::size_t, std::string>> expected = {
        {1, "0x00001000 holds 0x80205C55, which points at 0x00FB5C54 under +0x7F250001, not at #1's body (0x00FB5C55)"},
        {2, "0x00001004 holds 0x80205C5B, which points at 0x00FB5C5B under +0x7F250000, not at #2's header (0x00FB5C5A)"},
        {3, "0x00001008 holds 0x80205C60, which points at 0x00FB5C60 under +0x7F250000, not at #4's body (0x00FB5D8F)"},
        {4, "0x00002000,0x00002004 is no lui and an instruction adding its low part to the same register"},
        {5, "0x00003006 holds 0x013A, which points at 0x00005D8E under +0xA3AC, not at #4's body (0x00FB5D8F)"},
        {6, "0x00FC4930 lies in the message region"},
        {7, "no message #5: the image has 4"},
        {8, "0x01000000 lies past the image's end"},
    };
    EXPECT_EQ(errors, expected);
}

} // namespace
