// Two-letter entries proposed for a translation: the free codes, the greedy
// choice counted again after each pair, and tolmsg-table pairs run end to end.

#include "table/pair_finder.h"

#include <gtest/gtest.h>

#include "support/rom_image.h"
#include "support/run_tool.h"
#include "support/test_support.h"

namespace {

// t, h, e, a space and n on codes of their own; か for a kana message.
const CharTable TABLE = table_with({{0x21, "t"}, {0x22, "h"}, {0x23, "e"}, {0x24, " "}, {0x25, "n"}, {0x2A, "\x82\xA9"}});

// Two records: one uses 2A, 2B (with a mark), 05 and 30; the other 21.
const std::string REGION = bytes({0x06, 0x05, 0x2A, 0x2B, 0x80, 0x30, 0xFF, 0x02, 0x21, 0xFF});

TEST(PairFinder, FreeCodesAreEmptyTextCodesNoMessageUses)
{
    const auto* data = reinterpret_cast<const unsigned char*>(REGION.data());
    const WalkedRegion walked = walk_region({data, REGION.size()}, 0, static_cast<std::uint32_t>(REGION.size() - 1));
    const std::vector<unsigned char> codes = free_codes(TABLE, walked);
    std::vector<unsigned char> expected;
    for (unsigned code = 0x0E; code <= 0xFE; ++code) {
        const bool taken = code == 0x11 || (code > 0x11 && code <= 0x19) || (code >= 0x21 && code <= 0x25) || code == 0x2A ||
                           code == 0x2B || code == 0x30 || code == 0x80 || code == 0x81;
        if (!taken) expected.push_back(static_cast<unsigned char>(code));
    }
    EXPECT_EQ(codes, expected);
}

// "he" is seen four times; once it has a code, " t" and "n " once each,
// and " t" has the lower bytes; "th" is no longer side by side anywhere.
TEST(PairFinder, ChoosesThePairSeenMostAndCountsAgain)
{
    const PairPlan plan = propose_pairs(TABLE, {"the the", "then he", "か"}, {0xC0, 0xC1, 0xC2}, 2);
    ASSERT_EQ(plan.pairs.size(), 2u);
    EXPECT_EQ(plan.pairs[0].code, 0xC0);
    EXPECT_EQ(std::string(plan.pairs[0].letters, plan.pairs[0].letters + 2), "he");
    EXPECT_EQ(plan.pairs[0].saved, 4u);
    EXPECT_EQ(plan.pairs[1].code, 0xC1);
    EXPECT_EQ(std::string(plan.pairs[1].letters, plan.pairs[1].letters + 2), " t");
    EXPECT_EQ(plan.pairs[1].saved, 1u);
    EXPECT_EQ(plan.bytes_before, 15u);
    EXPECT_EQ(plan.bytes_after, 10u);
    EXPECT_EQ(plan.unwritable, 0u);
    // "aaa" holds "aa" once; nothing to pair in a text the table cannot write.
    const PairPlan overlapping = propose_pairs(table_with({{0x21, "a"}}), {"aaa", "aaa", "ab"}, {0xC0}, 5);
    ASSERT_EQ(overlapping.pairs.size(), 1u);
    EXPECT_EQ(overlapping.pairs[0].saved, 2u);
    EXPECT_EQ(overlapping.unwritable, 1u);
}

TEST(TolmsgTablePairs, PrintsListingLinesToPasteAndTheBytesSaved)
{
    ScratchDir dir;
    write_rom_image(dir / "game.z64", REGION);
    write_file(dir / "tol.tbl", table_file_bytes(TABLE));
    write_file(dir / "en.json", "[{\"number\": 1, \"offset\": 16473172, \"translation\": \"the the\"},\n"
                                " {\"number\": 2, \"offset\": 16473179, \"translation\": \"then he\"}]");
    const RunResult result = run_tolmsg_table(dir.path(), {"pairs", "--codes=2", "game.z64", "en.json"});
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(result.out, "# Two-letter entries for en.json, on codes that the table leaves empty and no message of the "
                          "image uses:\n"
                          "# draw each pair into its code's glyph, and add these lines to the table's listing.\n"
                          "# \"he\" saves 4 bytes\n"
                          "0E=he\n"
                          "# \" t\" saves 1 byte\n"
                          "0F=\\x20\\x74\n"
                          "# 2 entries (222 free codes): the translation's texts take 14 bytes before, 9 bytes after "
                          "(5 bytes saved)\n");
    const RunResult wrong = run_tolmsg_table(dir.path(), {"pairs", "--codes", "0", "game.z64", "en.json"});
    EXPECT_EQ(wrong.status, 2);
}

} // namespace
