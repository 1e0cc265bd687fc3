// New texts put into a region in place: records grown into their filler,
// shrunk, across the 255/256 header boundary, the last byte kept or cleared,
// and every way a translation can be refused, with nothing changed.

#include <gtest/gtest.h>

#include "insert/region_insert.h"
#include "support/rom_image.h"
#include "support/test_support.h"

namespace {

const CharTable TABLE = table_with({{0x2A, "\x82\xA9"}, {0x40, "\x82\xA9"}, {0x30, "\x82\xCD"}, {0x31, "A"}});
constexpr std::uint32_t START = 0x1000;

// #1 at 0: か か か and its last byte FF, three bytes of filler: room 7.
// #2 at 8: A and が, whose mark is the record's last byte: room 3.
// #3 at 12: 256 A (a long header), then 40 bytes of filler: room 296.
// #4, past the region's end: its header is the region's last byte.
std::string long_record() { return record_header(256) + std::string(255, '\x31') + '\xFF'; }
const std::string REGION = bytes({0x04, 0x2A, 0x2A, 0x2A, 0xFF, 0x00, 0x00, 0x00, 0x03, 0x31, 0x2A, 0x80}) +
                           long_record() + std::string(40, '\0') + bytes({0x05, 0x31, 0x31});
const std::uint32_t END = START + static_cast<std::uint32_t>(REGION.size()) - 3;
constexpr std::uint32_t OFFSET_3 = START + 12;
const std::uint32_t OFFSET_4 = END;

TranslationEntry entry(std::size_t number, std::uint32_t offset, const std::string& text, std::size_t line = 1)
{
    TranslationEntry made;
    made.number = number;
    made.offset = offset;
    made.text = text;
    made.line = made.text_line = line;
    return made;
}

RegionInsert insert(const std::vector<TranslationEntry>& entries)
{
    const TextEncoder encoder(TABLE);
    return insert_into_region(REGION, START, END, encoder, entries);
}

std::string problems_of(const RegionInsert& inserted)
{
    std::string all;
    for (const InsertProblem& problem : inserted.problems) all += std::to_string(problem.line) + ": " + problem.message + "\n";
    return all;
}

// The region with `bytes` at `at`, the rest as it was.
std::string region_with(std::size_t at, const std::string& bytes)
{
    return std::string(REGION).replace(at, bytes.size(), bytes);
}

TEST(RegionInsert, RecordsGrowIntoTheirFillerAndShrinkLeavingFiller)
{
    const struct {
        std::vector<TranslationEntry> entries;
        std::string region;
    } cases[] = {
        {{entry(1, START, "かかかかかか")}, region_with(0, bytes({0x07, 0x2A, 0x2A, 0x2A, 0x2A, 0x2A, 0x2A, 0xFF}))},
        {{entry(1, START, "か")}, region_with(0, bytes({0x02, 0x2A, 0xFF, 0x00, 0x00}))},
        // The mark that was the last byte would be taken by the new last code.
        {{entry(2, START + 8, "AA")}, region_with(8, bytes({0x03, 0x31, 0x31, 0x00}))},
        {{entry(2, START + 8, "Aは")}, region_with(8, bytes({0x03, 0x31, 0x30, 0x00}))},
        {{entry(2, START + 8, "{05}")}, region_with(8, bytes({0x02, 0x05, 0x80, 0x00}))},
        // After a code that took its mark, a mark is a code of its own: the
        // last byte keeps its value.
        {{entry(2, START + 8, "が")}, region_with(8, bytes({0x03, 0x2A, 0x80, 0x80}))},
        // Across the header boundary: 254 codes fit a short header, 255 need
        // the long one; the filler after the record takes what is left.
        {{entry(3, OFFSET_3, std::string(254, 'A'))},
         region_with(12, bytes({0xFF}) + std::string(254, '\x31') + bytes({0xFF, 0x00, 0x00}))},
        {{entry(3, OFFSET_3, std::string(294, 'A'))},
         region_with(12, bytes({0x01, 0x27}) + std::string(294, '\x31') + bytes({0xFF}))},
    };
    for (const auto& want : cases) {
        const RegionInsert inserted = insert(want.entries);
        EXPECT_EQ(problems_of(inserted), "");
        EXPECT_EQ(inserted.region, want.region) << want.entries[0].text->substr(0, 20);
    }
    const RegionInsert grown = insert({entry(3, OFFSET_3, std::string(294, 'A'))});
    ASSERT_EQ(grown.changes.size(), 1u);
    EXPECT_EQ(grown.changes[0].old_length, 256u);
    EXPECT_EQ(grown.changes[0].new_length, 295u);
    EXPECT_EQ(grown.changes[0].room, 296u);
}

// A text that is the message's own keeps its bytes, however else the table
// could write it; an entry without a new text too.
TEST(RegionInsert, TheSameTextKeepsTheBytes)
{
    std::vector<TranslationEntry> entries{entry(1, START, "かかか"), entry(2, START + 8, "Aが"), entry(4, OFFSET_4, "")};
    entries[2].text.reset();
    entries[1].original = "Aが";
    const RegionInsert inserted = insert(entries);
    EXPECT_EQ(problems_of(inserted), "");
    EXPECT_EQ(inserted.region, REGION);
    EXPECT_EQ(inserted.changes.size(), 0u);
    EXPECT_EQ(inserted.kept, 3u);
}

TEST(RegionInsert, RefusesAndChangesNothing)
{
    std::vector<TranslationEntry> from_another_image{entry(2, START + 8, "AA", 7)};
    from_another_image[0].original = "AA";
    const std::pair<std::vector<TranslationEntry>, std::string> cases[] = {
        {{entry(1, START, "かかかかかかか", 3)}, "3: #1 @0x001000: the text needs L=8, room 7 (1 over)\n"},
        {{entry(3, OFFSET_3, std::string(600, 'A'), 4)},
         "4: #3 @0x00100C: the text needs L=601, longer than any record (511), room 296 (305 over)\n"},
        {{entry(1, START, "かぷ", 5)},
         "5: #1 @0x001000: line 1, column 2: U+3077 'ぷ': the table has no code for it\n"},
        {{entry(5, START, "A", 6)}, "6: #5 @0x001000: this image has 4 messages: the translation was made from another image\n"},
        {{entry(2, START + 9, "A", 6)},
         "6: #2 @0x001009: message #2 of this image is at 0x001008: the translation was made from another image\n"},
        {from_another_image,
         "7: #2 @0x001008: its original text is not this image's: image \"A{^}が\", file \"A{^}A\"\n"
         "7: the file's one original text is not this image's: the translation was made from another image (or with "
         "another table)\n"},
        {{entry(1, START, "A", 2), entry(1, START, "A", 9)}, "9: #1 @0x001000 is named twice (first on line 2)\n"},
        {{entry(4, OFFSET_4, "A", 8)},
         "8: #4 @0x001136 runs past the region's end or is cut by the image: it cannot be changed\n"},
    };
    for (const auto& [entries, problems] : cases) {
        const RegionInsert inserted = insert(entries);
        EXPECT_EQ(problems_of(inserted), problems);
        EXPECT_TRUE(inserted.changes.empty() || !inserted.problems.empty());
    }
}

// A record whose last byte lies just past the region, a mark taken by the
// code before it: whole as the walk reads it, but its bytes reach past the
// region, so it cannot be changed.
TEST(RegionInsert, RefusesARecordWhoseLastByteIsPastTheRegion)
{
    const std::string region = bytes({0x03, 0x31, 0x2A, 0x80});
    const TextEncoder encoder(TABLE);
    const RegionInsert inserted = insert_into_region(region, START, START + 2, encoder, {entry(1, START, "A", 3)});
    EXPECT_EQ(problems_of(inserted),
              "3: #1 @0x001000 runs past the region's end or is cut by the image: it cannot be changed\n");
    EXPECT_EQ(inserted.region, region);
}

// One message at a time, as the browser page will ask while the user types.
TEST(RegionInsert, FitsOneMessageText)
{
    const TextEncoder encoder(TABLE);
    const auto* data = reinterpret_cast<const unsigned char*>(REGION.data());
    const WalkedRegion walked = walk_region({data, REGION.size()}, START, END);
    const MessageFit fit = fit_message_text(walked.messages[0], 8, encoder, "かA");
    EXPECT_EQ(fit.record, bytes({0x03, 0x2A, 0x31, 0xFF}));
    EXPECT_EQ(fit.length, 3u);
    EXPECT_EQ(fit.room, 7u);
    const MessageFit too_long = fit_message_text(walked.messages[0], 8, encoder, "AAAAAAAA");
    EXPECT_EQ(too_long.length, 9u);
    EXPECT_EQ(too_long.errors, std::vector<std::string>{"the text needs L=9, room 7 (2 over)"});
}

} // namespace
