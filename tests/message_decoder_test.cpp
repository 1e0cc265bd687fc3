#include "message_decoder.h"

#include <algorithm>

#include <gtest/gtest.h>

#include "support/message_script.h"
#include "support/test_support.h"

namespace {

const std::string KA = "\x82\xA9", GA = "\x82\xAA";
const std::string HA = "\x82\xCD", PA = "\x82\xCF";
const std::string QQ = "\x81\x48\x81\x48"; // the placeholder's two full-width question marks

// 0x2A ka, 0x30 ha, 0x31 'A' (one byte), 0x41 a second byte of 0xFF, 0x42 a
// first byte of zero, 0x80 and 0x81 as plain characters, 0x40 empty.
const CharTable TABLE = table_with({{0x2A, KA},
                                    {0x30, HA},
                                    {0x31, "A"},
                                    {0x41, "\x82\xFF"},
                                    {0x42, std::string("\0\x43", 2)},
                                    {0x80, "\x82\xA0"},
                                    {0x81, "\x82\xA2"}});

// Bytes before the region, so that the walk has to seek to it.
const std::string LEAD = "\x80\x37\x12\x40\xEE";

struct Dump {
    std::string text;
    DumpResult result;
};

Dump walk(UniqueFile rom, const CharTable& table, std::uint32_t start, std::uint32_t end)
{
    RomStream stream = rom_stream(rom.get());
    UniqueFile out = stream_holding("");
    const DumpResult result = dump_messages(stream, table, start, end, out.get());
    // The walk may look at the byte after `end`, and no further.
    if (stream.seekable) {
        EXPECT_LE(std::ftell(rom.get()), static_cast<long>(end) + 2);
    }
    return {contents_of(out.get()), result};
}

// Walks `region` placed at offset 5 of an image, with `end` at the region's
// last byte unless given; `after_end` follows the region in the image. The
// image is read from a file, which seeks to the region, and from a pipe, which
// reads up to it: both must give the same.
Dump dump(const std::string& region, const std::string& after_end = "",
          const CharTable& table = TABLE, std::uint32_t end = 0)
{
    const std::uint32_t start = static_cast<std::uint32_t>(LEAD.size());
    if (end == 0) end = start + static_cast<std::uint32_t>(region.size()) - 1;
    const std::string image = LEAD + region + after_end;
    const Dump from_file = walk(stream_holding(image), table, start, end);
    const Dump from_pipe = walk(pipe_holding(image), table, start, end);
    EXPECT_EQ(from_pipe.text, from_file.text) << "read forward from a pipe";
    EXPECT_EQ(from_pipe.result, from_file.result) << "read forward from a pipe";
    return from_file;
}

std::string dumped_text(const std::string& region) { return dump(region).text; }

TEST(MessageDecoder, WorkedExample)
{
    const Dump d = dump(bytes({0x00, 0x00, 0x05, 0x2A, 0x80, 0x0A, 0x30, 0xFF, 0x00, 0x04, 0x30,
                               0x81, 0x31, 0x00, 0x01, 0x02, 0x12}),
                        bytes({0x80, 0x31}));
    EXPECT_EQ(d.text, "\n" + GA + "\n" + HA + "\n" "\n" + PA + "A\n" "\n" + QQ);
    EXPECT_EQ(d.result, DUMP_COMPLETE);
}

// Every code in a body: 03 code 31 00 prints the header's line break, the
// code, entry 0x31 ("T2"), and the last byte's line break; 04 code 80 31 00
// prints the code with the mark if it is a text code, and otherwise the code
// and then entry 0x80 ("T\x81").
TEST(MessageDecoder, EveryCodeDecodesByItsClass)
{
    CharTable table{};
    for (int code = 0; code < 256; ++code) table[code] = {'T', static_cast<unsigned char>(code + 1), 0};
    table[0xFF][1] = 0; // code + 1 wrapped: the entry ends after its first byte

    struct ClassRange {
        int first, last;
        const char* kind;
    };
    const ClassRange classes[] = {
        {0x00, 0x00, "break"}, {0x01, 0x09, "silent"}, {0x0A, 0x0B, "break"},
        {0x0C, 0x0D, "silent"}, {0x0E, 0x10, "text"}, {0x11, 0x19, "placeholder"},
        {0x1A, 0xFE, "text"}, {0xFF, 0xFF, "silent"},
    };
    for (const ClassRange& range : classes) {
        for (int code = range.first; code <= range.last; ++code) {
            const std::string kind = range.kind;
            std::string printed;
            if (kind == "break") printed = "\n";
            if (kind == "placeholder") printed = QQ;
            if (kind == "text") printed = std::string("T") + static_cast<char>(code + 1);
            EXPECT_EQ(dump(bytes({0x03, code, 0x31, 0x00}), "", table).text,
                      "\n" + printed + "T2\n")
                << "code " << code;
            const std::string with_mark = kind == "text" ? std::string("T") + static_cast<char>(code + 2)
                                                         : printed + "T\x81";
            EXPECT_EQ(dump(bytes({0x04, code, 0x80, 0x31, 0x00}), "", table).text, "\n" + with_mark + "T2\n")
                << "code " << code << " followed by a voiced mark";
        }
    }
}

struct Case {
    const char* what;
    std::string region;
    std::string printed;
};

class DecodesTo : public testing::TestWithParam<Case> {};

TEST_P(DecodesTo, ExactBytes)
{
    EXPECT_EQ(dumped_text(GetParam().region), GetParam().printed);
}

const std::string CODES_A255(255, '\x31'), A255(255, 'A');

INSTANTIATE_TEST_SUITE_P(
    VoicingMarks, DecodesTo,
    testing::Values(
        Case{"voiced_kana", bytes({0x03, 0x2A, 0x80, 0x00}), "\n" + GA + "\n"},
        Case{"semi_voiced_kana", bytes({0x03, 0x30, 0x81, 0x00}), "\n" + PA + "\n"},
        Case{"one_byte_entry_prints_both_bytes", bytes({0x03, 0x31, 0x80, 0x00}), "\nA\x01\n"},
        Case{"trail_ff_wraps_to_00", bytes({0x03, 0x41, 0x80, 0x00}), std::string("\n\x82\x00\n", 4)},
        Case{"trail_ff_wraps_to_01", bytes({0x03, 0x41, 0x81, 0x00}), "\n\x82\x01\n"},
        Case{"empty_entry_voiced", bytes({0x03, 0x40, 0x80, 0x00}), std::string("\n\0\x01\n", 4)},
        Case{"empty_entry_semi_voiced", bytes({0x03, 0x40, 0x81, 0x00}), std::string("\n\0\x02\n", 4)},
        Case{"empty_entry_plain", bytes({0x02, 0x40, 0x00}), "\n\n"},
        Case{"zero_lead_plain_prints_nothing", bytes({0x02, 0x42, 0x00}), "\n\n"},
        Case{"zero_lead_voiced_prints_both", bytes({0x03, 0x42, 0x80, 0x00}), std::string("\n\0\x44\n", 4)},
        Case{"mark_after_header_is_a_character", bytes({0x02, 0x80, 0x00}), "\n\x82\xA0\n"},
        Case{"mark_after_placeholder_is_a_character", bytes({0x04, 0x12, 0x80, 0x31, 0x00}),
             "\n" + QQ + "\x82\xA0" "A\n"},
        Case{"mark_after_control_code_is_a_character", bytes({0x04, 0x05, 0x81, 0x31, 0x00}),
             "\n\x82\xA2" "A\n"},
        Case{"mark_after_line_break_is_a_character", bytes({0x04, 0x0A, 0x80, 0x31, 0x00}),
             "\n\n\x82\xA0" "A\n"},
        Case{"mark_after_a_mark_is_a_character", bytes({0x04, 0x2A, 0x80, 0x80, 0x00}),
             "\n" + GA + "\x82\xA0\n"},
        Case{"mark_on_last_byte_ends_the_record_without_a_break",
             bytes({0x03, 0x31, 0x2A, 0x80, 0x02, 0x30, 0x00}), "\nA" + GA + "\n" + HA + "\n"}),
    [](const auto& info) { return std::string(info.param.what); });

INSTANTIATE_TEST_SUITE_P(
    Records, DecodesTo,
    testing::Values(
        Case{"gaps_print_nothing", bytes({0x00, 0x00, 0x00, 0x02, 0x31, 0x00, 0x00, 0x00}), "\nA\n"},
        Case{"plain_code_puts_the_next_byte_back", bytes({0x05, 0x2A, 0x30, 0x12, 0x31, 0x00}),
             "\n" + KA + HA + QQ + "A\n"},
        Case{"shortest_record", bytes({0x02, 0x2A, 0x00, 0x02, 0x30, 0x00}),
             "\n" + KA + "\n\n" + HA + "\n"},
        Case{"last_byte_text_code", bytes({0x02, 0x31, 0x2A, 0x02, 0x31, 0x00}), "\nA\n\nA\n"},
        Case{"last_byte_placeholder", bytes({0x02, 0x31, 0x12, 0x02, 0x31, 0x00}), "\nA\n\nA\n"},
        Case{"last_byte_0x01_is_no_header", bytes({0x02, 0x31, 0x01, 0x02, 0x31, 0x00}), "\nA\n\nA\n"},
        Case{"last_byte_after_control_code", bytes({0x02, 0x05, 0x2A, 0x02, 0x31, 0x00}), "\n\n\nA\n"},
        Case{"long_header_01_00_is_256_bytes", bytes({0x01, 0x00}) + CODES_A255 + bytes({0x00, 0x02, 0x2A, 0x00}),
             "\n" + A255 + "\n\n" + KA + "\n"},
        Case{"long_header_01_ff_is_511_bytes", bytes({0x01, 0xFF}) + CODES_A255 + CODES_A255 + bytes({0x00, 0x02, 0x2A, 0x00}),
             "\n" + A255 + A255 + "\n\n" + KA + "\n"}),
    [](const auto& info) { return std::string(info.param.what); });

// A long body is decoded many bytes at a time; a mark belongs to the code
// before it wherever the two fall against those steps. Each pattern is placed
// at every offset of a 60-byte body, between codes that print "A", as the
// body's last bytes, and with `end` on its first code, so that its mark is the
// byte the walk looks at past `end`.
TEST(MessageDecoder, MarksBelongToTheirCodeAtEveryPlaceInALongBody)
{
    struct Pattern {
        const char* what;
        std::string codes, printed;
        bool last_taken; // the last byte is a mark the code before it takes
    };
    const std::string A0 = "\x82\xA0", A3 = "\x82\xA3";
    const Pattern patterns[] = {
        {"voiced", bytes({0x2A, 0x80}), GA, true},
        {"semi_voiced", bytes({0x30, 0x81}), PA, true},
        {"two_marks", bytes({0x2A, 0x80, 0x80}), GA + A0, false},
        {"three_marks", bytes({0x2A, 0x80, 0x81, 0x80}), GA + A3, true},
        {"four_marks", bytes({0x30, 0x81, 0x81, 0x80, 0x80}), PA + A3 + A0, false},
        {"two_marks_after_control_code", bytes({0x05, 0x80, 0x81}), "\x82\xA2", true},
        {"mark_after_placeholder", bytes({0x12, 0x80}), QQ + A0, false},
        {"two_marks_after_line_break", bytes({0x0A, 0x81, 0x80}), "\n\x82\xA3", true},
    };
    const int BODY = 60;
    for (const Pattern& pattern : patterns) {
        const int size = static_cast<int>(pattern.codes.size());
        for (int at = 0; at + size <= BODY; ++at) {
            SCOPED_TRACE(std::string(pattern.what) + " at body offset " + std::to_string(at));
            const std::string before(at, '\x31'), before_text(at, 'A');
            if (at + size < BODY) { // the last byte follows, after codes that print "A"
                const int fill = BODY - 1 - at - size;
                const std::string region = bytes({BODY}) + before + pattern.codes + std::string(fill, '\x31') +
                                           bytes({0xFF, 0x02, 0x2A, 0x00});
                EXPECT_EQ(dumped_text(region), "\n" + before_text + pattern.printed + std::string(fill, 'A') +
                                                   "\n\n" + KA + "\n");
            } else if (pattern.last_taken) { // no line break for the last byte
                const std::string region = bytes({BODY}) + before + pattern.codes + bytes({0x02, 0x2A, 0x00});
                EXPECT_EQ(dumped_text(region), "\n" + before_text + pattern.printed + "\n" + KA + "\n");
            }
        }
        if (size != 2 || !pattern.last_taken) continue;
        for (int at = 0; at + 1 < BODY; ++at) { // `end` on the code, its mark past `end`
            SCOPED_TRACE(std::string(pattern.what) + " at body offset " + std::to_string(at) + ", the region ending there");
            const Dump d = dump(bytes({BODY}) + std::string(at, '\x31') + pattern.codes.substr(0, 1),
                                pattern.codes.substr(1) + bytes({0x31, 0x31}));
            EXPECT_EQ(d.text, "\n" + std::string(at, 'A') + pattern.printed);
            EXPECT_EQ(d.result, DUMP_COMPLETE);
        }
    }
}

// Records of 1 to 40 codes back to back, no filler between them: a record's
// text stops at its last byte, whatever the bytes after it (the next records'
// headers and text codes) would print.
TEST(MessageDecoder, ShortRecordsBackToBackPrintOnlyTheirOwnText)
{
    std::string region, printed;
    for (int codes = 1; codes <= 40; ++codes) {
        for (const int last_code : {0x31, 0x2A}) { // "A", or ka taking a voiced mark as the last byte
            region += bytes({codes + 1}) + std::string(codes - 1, '\x31') + bytes({last_code});
            if (last_code == 0x31) {
                region += bytes({0xFF});
                printed += "\n" + std::string(codes, 'A') + "\n";
            } else {
                region += bytes({0x80});
                printed += "\n" + std::string(codes - 1, 'A') + GA;
            }
        }
    }
    EXPECT_EQ(dumped_text(region), printed);
}

// The iteration that starts at `end` may read one byte past it.
struct PastEndCase {
    const char* what;
    std::string region, after_end, printed;
};

class LooksPastEnd : public testing::TestWithParam<PastEndCase> {};

TEST_P(LooksPastEnd, AndStopsThere)
{
    const Dump d = dump(GetParam().region, GetParam().after_end);
    EXPECT_EQ(d.text, GetParam().printed);
    EXPECT_EQ(d.result, DUMP_COMPLETE);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, LooksPastEnd,
    testing::Values(
        PastEndCase{"mark_taken", bytes({0x03, 0x2A}), bytes({0x80, 0x31}), "\n" + GA},
        PastEndCase{"other_byte_put_back", bytes({0x03, 0x2A}), bytes({0x30, 0x31}), "\n" + KA},
        PastEndCase{"image_ends_at_end_text_code", bytes({0x03, 0x2A}), "", "\n" + KA},
        PastEndCase{"long_header_at_end", bytes({0x02, 0x31, 0x00, 0x01}), bytes({0x05, 0x31}), "\nA\n\n"},
        PastEndCase{"image_ends_at_end_long_header", bytes({0x02, 0x31, 0x00, 0x01}), "", "\nA\n\n"},
        PastEndCase{"stops_inside_a_record", bytes({0x05, 0x31, 0x31}), bytes({0x31, 0x31, 0x00}), "\nAA"},
        PastEndCase{"one_byte_region", bytes({0x05}), bytes({0x31, 0x31}), "\n"}),
    [](const auto& info) { return std::string(info.param.what); });

// An image that ends before `end`: the text up to the cut, then the report.
struct CutCase {
    const char* what;
    std::string image_region; // what the image holds of the region
    std::string printed;
};

class CutImage : public testing::TestWithParam<CutCase> {};

TEST_P(CutImage, PrintsWhatItHasAndReportsTheCut)
{
    const std::uint32_t end = static_cast<std::uint32_t>(LEAD.size() + 40);
    const Dump d = dump(GetParam().image_region, "", TABLE, end);
    EXPECT_EQ(d.text, GetParam().printed);
    EXPECT_EQ(d.result, DUMP_IMAGE_TOO_SHORT);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CutImage,
    testing::Values(
        CutCase{"at_the_region_start", "", ""},
        CutCase{"in_a_gap", bytes({0x02, 0x31, 0x00, 0x00}), "\nA\n"},
        CutCase{"inside_a_record", bytes({0x05, 0x31, 0x0A}), "\nA\n"},
        CutCase{"between_long_header_bytes", bytes({0x02, 0x31, 0x00, 0x01}), "\nA\n\n"},
        CutCase{"between_text_code_and_mark", bytes({0x05, 0x31, 0x2A}), "\nA" + KA}),
    [](const auto& info) { return std::string(info.param.what); });

// Over a megabyte of text in one walk: the decoder hands its text on in blocks
// and reads the region in blocks, and here records of every printed length,
// each followed by one that prints as much as a record can, meet the ends of
// both kinds of block at every fill level.
TEST(MessageDecoder, LongWalkLosesAndRepeatsNothing)
{
    const Script script = text_heavy_script(1200 * 1024);
    ASSERT_GT(script.text.size(), 3u * 1024 * 1024);
    const std::uint32_t start = static_cast<std::uint32_t>(LEAD.size());
    const Dump d = walk(stream_holding(LEAD + script.region), script_table(), start,
                        start + static_cast<std::uint32_t>(script.region.size()) - 1);
    EXPECT_EQ(d.result, DUMP_COMPLETE);
    EXPECT_EQ(d.text.size(), script.text.size());
    EXPECT_TRUE(d.text == script.text) << "the text differs from byte "
                                       << std::mismatch(d.text.begin(), d.text.end(), script.text.begin()).first - d.text.begin();
}

// A record is decoded whole from one read block: one that starts just before
// a block's end, where its last bytes are not yet read, moves to the next.
TEST(MessageDecoder, RecordsAtTheEndOfAReadBlock)
{
    for (std::size_t gap = MESSAGE_READ_BLOCK - 520; gap <= MESSAGE_READ_BLOCK - 500; ++gap) {
        Script script;
        append_longest_record(script);
        append_record(script, 3, 3);
        const Dump d = dump(std::string(gap, '\0') + script.region, "", script_table());
        EXPECT_TRUE(d.text == script.text) << "a longest record " << gap << " bytes into the region";
    }
}

// An image that ends right after a text code, in the region's second read
// block: nothing follows the code, so it prints plain, even where the first
// block held a mark at that place of the buffer. The first block is all
// voiced kana (2A 80), and the cuts are tried at both parities.
TEST(MessageDecoder, CutAfterATextCodeInALaterBlockPrintsItPlain)
{
    std::string pairs;
    for (int pair = 0; pair < 127; ++pair) pairs += bytes({0x2A, 0x80});
    const std::string record = bytes({0xFF}) + pairs + bytes({0xFF}); // 256 bytes, 127 times ga
    std::string record_text = "\n";
    for (int pair = 0; pair < 127; ++pair) record_text += GA;
    record_text += "\n";

    for (const std::size_t filler : {0, 1}) {
        std::string region(filler, '\0'), text;
        while (region.size() < MESSAGE_READ_BLOCK + 4096) {
            region += record;
            text += record_text;
        }
        for (std::size_t pairs_kept = 40; pairs_kept < 44; ++pairs_kept) {
            SCOPED_TRACE("filler " + std::to_string(filler) + ", cut after " + std::to_string(pairs_kept) + " pairs");
            // The last record: its header, `pairs_kept` pairs, and ka, where
            // the image ends.
            std::string cut_text = "\n";
            for (std::size_t pair = 0; pair < pairs_kept; ++pair) cut_text += GA;
            const std::string image_region = region + bytes({0xFF}) + pairs.substr(0, 2 * pairs_kept + 1);
            const std::uint32_t end = static_cast<std::uint32_t>(LEAD.size() + image_region.size() + 100);
            const Dump d = dump(image_region, "", TABLE, end);
            EXPECT_TRUE(d.text == text + cut_text + KA);
            EXPECT_EQ(d.result, DUMP_IMAGE_TOO_SHORT);
        }
    }
}

TEST(MessageDecoder, ImageEndingBeforeTheRegionPrintsNothing)
{
    for (const auto holding : {&stream_holding, &pipe_holding}) {
        const Dump d = walk(holding(LEAD), TABLE, 100, 200);
        EXPECT_EQ(d.result, DUMP_IMAGE_TOO_SHORT);
        EXPECT_EQ(d.text, "");
    }
}

TEST(MessageDecoder, UnreadableImageIsAReadError)
{
#ifdef _WIN32
    GTEST_SKIP() << "the Windows C runtime flags no error on reading a write-only stream";
#endif
    // A stream open for writing only fails every read.
    ScratchDir dir;
    write_file(dir / "rom", LEAD + bytes({0x02, 0x31, 0x00}));
    const Dump d = walk(UniqueFile(std::fopen((dir / "rom").string().c_str(), "ab")), TABLE, 5, 7);
    EXPECT_EQ(d.result, DUMP_READ_ERROR);
    EXPECT_EQ(d.text, "");
}

} // namespace
