/*
 * Tests for walk_region, which splits a message region into records and reports each message's
 * number, offset, length, codes and record bytes. Here a header byte n gives length n, and 01 n
 * gives 256 + n. A code may carry a following mark, and a record's last byte is never a code.
 * Every walk is printed through described and compared as text. The random test also requires the
 * walk, printed as tolmsg text, to match dump_messages from message_decoder.h byte for byte.
 */
#include "shared/record_walk.h"

#include <random>
#include <sstream>

#include <gtest/gtest.h>

#include "message_decoder.h"
#include "support/test_support.h"
#include "support/walk_text.h"

namespace {

// Region offset used by walk, so message offsets in the expectations read as 100 and up.
constexpr std::uint32_t START = 100;

// A message as a line: "#1 @100 L=5 complete|cut [taken] codes: 2A+80 0A 30".
std::string described(const Message& message)
{
    std::ostringstream line;
    line << "#" << message.number << " @" << message.offset << " L=" << message.length
         << (message.complete ? " complete" : " cut") << (message.last_byte_taken ? " taken" : "") << " codes:";
    char hex[8];
    for (std::size_t at = 0; at < message.codes.size();) {
        const std::uint32_t expected_offset = message.codes_offset + static_cast<std::uint32_t>(at);
        // next_code advances `at` past the code and past its mark when it has one, so this loop
        // has no increment of its own.
        const MessageCode code = next_code(message, at);
        // Each code's offset must be the codes' start plus its index within the message's codes.
        EXPECT_EQ(code.offset, expected_offset);
        // " %02X" needs four characters plus the terminator, which fits in eight.
        std::snprintf(hex, sizeof hex, " %02X", code.code);
        line << hex;
        if (code.mark != 0) {
            std::snprintf(hex, sizeof hex, "+%02X", code.mark);
            line << hex;
        }
    }
    return line.str();
}

struct Walked {
    std::vector<std::string> messages;
    bool complete;
    std::vector<std::string> records; // each message's record bytes
};

// Walks `region` at offset START, with `end` on its last byte, the image
// holding `after_end` after it.
Walked walk(const std::string& region, const std::string& after_end = "", std::uint32_t end = 0)
{
    // An end of 0 means the region ends on its own last byte: a 5-byte region gives end 104.
    if (end == 0) end = START + static_cast<std::uint32_t>(region.size()) - 1;
    // A byte in memory after the image's last, which the walk must not read.
    const std::string image = region + after_end + "\x77";
    const auto* data = reinterpret_cast<const unsigned char*>(image.data());
    // The span stops before the trailing sentinel, so the walk is told the image ends there.
    const WalkedRegion walked = walk_region({data, image.size() - 1}, START, end);
    Walked result{{}, walked.complete, {}};
    for (const Message& message : walked.messages) {
        result.messages.push_back(described(message));
        result.records.emplace_back(reinterpret_cast<const char*>(message.record.data()), message.record.size());
    }
    return result;
}

using Lines = std::vector<std::string>;

TEST(RecordWalk, WorkedExample)
{
    // Filler at 100-101, then a header of 5 at 102: four codes and the last byte FF. Filler at
    // 108, then a header of 4 at 109, whose last byte 00 is no code. At 114, "01 02" gives 256 + 2
    // = 258, cut at end 116. complete stays true although #3 is cut, because the image goes on
    // past end.
    const Walked walked = walk(bytes({0x00, 0x00, 0x05, 0x2A, 0x80, 0x0A, 0x30, 0xFF, 0x00, 0x04, 0x30,
                                      0x81, 0x31, 0x00, 0x01, 0x02, 0x12}),
                               bytes({0x80, 0x31}));
    EXPECT_EQ(walked.messages, (Lines{"#1 @102 L=5 complete codes: 2A+80 0A 30",
                                      "#2 @109 L=4 complete codes: 30+81 31",
                                      "#3 @114 L=258 cut codes: 12"}));
    EXPECT_TRUE(walked.complete);
    // Each record starts at its header. A cut record stops at end, so #3 holds only its three
    // bytes.
    EXPECT_EQ(walked.records, (Lines{bytes({0x05, 0x2A, 0x80, 0x0A, 0x30, 0xFF}), bytes({0x04, 0x30, 0x81, 0x31, 0x00}),
                                     bytes({0x01, 0x02, 0x12})}));
}

struct Case {
    const char* what;
    std::string region, after_end;
    Lines messages;
    // Defaults to true, the value for a walk whose image reaches end.
    bool complete = true;
};

class Walks : public testing::TestWithParam<Case> {};

TEST_P(Walks, RecordsAndCodes)
{
    const Walked walked = walk(GetParam().region, GetParam().after_end);
    EXPECT_EQ(walked.messages, GetParam().messages);
    EXPECT_EQ(walked.complete, GetParam().complete);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Walks,
    testing::Values(
        Case{"filler_only", bytes({0x00, 0x00, 0x00}), "", {}},
        Case{"mark_on_the_last_byte_is_taken_and_ends_the_record", bytes({0x03, 0x31, 0x2A, 0x80, 0x02, 0x30, 0x00}), "",
             {"#1 @100 L=3 complete taken codes: 31 2A+80", "#2 @104 L=2 complete codes: 30"}},
        Case{"last_byte_is_no_code_whatever_it_is", bytes({0x02, 0x05, 0x2A, 0x02, 0x12, 0x01}), "",
             {"#1 @100 L=2 complete codes: 05", "#2 @103 L=2 complete codes: 12"}},
        Case{"marks_in_a_run_after_a_text_code_alternate", bytes({0x06, 0x2A, 0x80, 0x80, 0x81, 0x80, 0x00}), "",
             {"#1 @100 L=6 complete codes: 2A+80 80+81 80"}},
        Case{"marks_in_a_run_after_a_control_code", bytes({0x05, 0x05, 0x80, 0x81, 0x80, 0x00}), "",
             {"#1 @100 L=5 complete codes: 05 80+81 80"}},
        Case{"odd_run_takes_the_last_byte", bytes({0x04, 0x2A, 0x80, 0x80, 0x81, 0x02, 0x31, 0x00}), "",
             {"#1 @100 L=4 complete taken codes: 2A+80 80+81", "#2 @105 L=2 complete codes: 31"}},
        Case{"mark_right_after_the_header_is_a_text_code", bytes({0x03, 0x80, 0x81, 0x00}), "",
             {"#1 @100 L=3 complete codes: 80+81"}},
        Case{"long_header_01_00", bytes({0x01, 0x00}) + std::string(255, '\x31') + bytes({0x00}), "",
             {"#1 @100 L=256 complete codes:" + [] { std::string s; for (int i = 0; i < 255; ++i) s += " 31"; return s; }()}},
        Case{"text_code_on_end_takes_the_mark_past_end", bytes({0x04, 0x31, 0x2A}), bytes({0x80, 0x00}),
             {"#1 @100 L=4 cut codes: 31 2A+80"}},
        Case{"mark_past_end_that_is_the_last_byte_completes", bytes({0x03, 0x31, 0x2A}), bytes({0x80}),
             {"#1 @100 L=3 complete taken codes: 31 2A+80"}},
        Case{"last_byte_past_end_is_not_read", bytes({0x03, 0x31, 0x31}), bytes({0x00}),
             {"#1 @100 L=3 cut codes: 31 31"}},
        Case{"long_header_on_end_reads_its_length_past_end", bytes({0x02, 0x31, 0x00, 0x01}), bytes({0x05, 0x31}),
             {"#1 @100 L=2 complete codes: 31", "#2 @103 L=261 cut codes:"}},
        Case{"long_header_on_the_image_end", bytes({0x02, 0x31, 0x00, 0x01}), "",
             {"#1 @100 L=2 complete codes: 31", "#2 @103 L=256 cut codes:"}},
        Case{"header_on_end", bytes({0x02, 0x31, 0x00, 0x05}), bytes({0x31}),
             {"#1 @100 L=2 complete codes: 31", "#2 @103 L=5 cut codes:"}}),
    [](const auto& info) { return std::string(info.param.what); });

// The image ends before `end`: what is there is walked, the message there is
// cut, and the region is not complete.
TEST(RecordWalk, ImageEndingInsideTheRegion)
{
    const std::string region = bytes({0x03, 0x2A, 0x80, 0x00, 0x00, 0x05, 0x31, 0x2A});
    // end lies past every image below, so each walk runs out of image and none is complete.
    const std::uint32_t end = START + 20;
    const struct {
        std::size_t image_size;
        Lines messages;
    } cases[] = {
        {0, {}},
        {4, {"#1 @100 L=3 complete codes: 2A+80"}},
        {5, {"#1 @100 L=3 complete codes: 2A+80"}},
        {6, {"#1 @100 L=3 complete codes: 2A+80", "#2 @105 L=5 cut codes:"}},
        {8, {"#1 @100 L=3 complete codes: 2A+80", "#2 @105 L=5 cut codes: 31 2A"}},
        {2, {"#1 @100 L=3 cut codes: 2A"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("image of " + std::to_string(c.image_size) + " bytes");
        const Walked walked = walk(region.substr(0, c.image_size), "", end);
        EXPECT_EQ(walked.messages, c.messages);
        EXPECT_FALSE(walked.complete);
    }
    const Walked cut_header = walk(bytes({0x01}), "", end);
    // A long header missing its second byte still reports 256 + 0, and the record holds the one
    // byte read.
    EXPECT_EQ(cut_header.messages, Lines{"#1 @100 L=256 cut codes:"});
    EXPECT_EQ(cut_header.records, Lines{bytes({0x01})});
}

// The plain walk and tolmsg's fast decoder print the same text for any
// region, table and image end: regions of random records, made mostly of the
// bytes where the rules meet (filler, long headers, marks, control codes).
TEST(RecordWalk, AgreesWithTheDecoderOnRandomRegions)
{
    // A fixed seed keeps the 3000 rounds the same on every run. The ASSERTs stop at the first
    // round that differs.
    std::mt19937 random(20261212);
    // 0x80 and 0x81 appear twice, which doubles their chance of being picked.
    const unsigned char interesting[] = {0x00, 0x01, 0x02, 0x03, 0x05, 0x0A, 0x0B, 0x12, 0x2A, 0x30,
                                         0x31, 0x80, 0x80, 0x81, 0x81, 0xFF, 0x7F, 0xC0};
    CharTable table{};
    for (int code = 0; code < 256; ++code) {
        // Most codes get a distinct two-byte entry. 0x31 becomes 'A' and 0x30 is empty, so text
        // where only the decoder and the walk's printer disagree would show up.
        table[code] = {static_cast<unsigned char>(0x81 + code % 3), static_cast<unsigned char>(code), 0};
    }
    table[0x31] = {'A', 0, 0};
    table[0x30] = {0, 0, 0};
    // Four lead bytes put the region at offset 4, so neither side can lean on a zero start.
    const std::string lead = "\x80\x37\x12\x40";
    for (int round = 0; round < 3000; ++round) {
        std::string region;
        const int size = 1 + static_cast<int>(random() % 600);
        while (static_cast<int>(region.size()) < size) {
            region += static_cast<char>(random() % 4 == 0 ? random() % 256 : interesting[random() % sizeof interesting]);
        }
        const std::uint32_t start = static_cast<std::uint32_t>(lead.size());
        // `end` before, on or past the image's end.
        const std::uint32_t end = start + static_cast<std::uint32_t>(random() % (size + 3));
        const std::string image = lead + region;
        SCOPED_TRACE("round " + std::to_string(round));

        // The stream is released into rom, and rom_file takes it back so the file is closed when
        // the round ends.
        RomStream rom = rom_stream(stream_holding(image).release());
        UniqueFile rom_file(rom.file);
        UniqueFile out = stream_holding("");
        const DumpResult result = dump_messages(rom, table, start, end, out.get());

        const auto* data = reinterpret_cast<const unsigned char*>(image.data());
        // The walk is given every byte from start to the image's end, as dump_messages can read up
        // to that end.
        const WalkedRegion walked = walk_region({data + start, image.size() - start}, start, end);
        ASSERT_EQ(tolmsg_text_of_walk(walked, table), contents_of(out.get()));
        // The walk reports complete exactly when the decoder returns DUMP_COMPLETE.
        ASSERT_EQ(walked.complete, result == DUMP_COMPLETE);
    }
}

} // namespace
