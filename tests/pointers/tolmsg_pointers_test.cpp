// tolmsg-pointers run end to end on images written here: what it prints and
// where, its listing (read back and checked against the image), the three
// byte orders alike, its statuses and its errors.

#include <gtest/gtest.h>

#include <span>
#include <string>
#include <vector>

#include "message_decoder.h"
#include "rom_check.h"
#include "shared/crc32.h"
#include "shared/pointer_listing.h"
#include "support/pointer_image.h"
#include "support/run_tool.h"
#include "support/test_support.h"

namespace {

// One region for every test, so the same expected lines hold in each; the output below counts it
// as 120 messages.
const std::string REGION = varied_region(120, 3);
// 0x80200000 - 0xFB0000 = 0x7F250000, the D=+0x7F250000 printed for the header table, the code
// pair and the possible word.
constexpr std::uint32_t RAM_DELTA = 0x80200000 - 0xFB0000;

// A table of every header, a table of bodies with a hole, a lui pair, a
// single word that only may be a pointer.
struct Planted {
    SparseImage image = image_with_region(REGION);
    // Every pointer the tool must find and list, put in ascending offset by planted_image so it
    // lines up with the listing read back.
    std::vector<Pointer> pointers;
    // Kept out of pointers: the tool only counts it, and lists it commented out with --all.
    Pointer possible{};
};

Planted planted_image()
{
    Planted planted;
    // Worked out once from REGION, so each plant aims at the header and body offsets the tool
    // itself walks to.
    const MessageTargets targets = message_targets(REGION);
    // One entry for each of the 120 messages, as word32 at stride 4, printed as "messages #1-#120
    // (120 entries, 0 holes)".
    planted.pointers = plant_table(planted.image, targets, {.at = 0x0004A010, .delta = RAM_DELTA,
                                                            .entries = message_numbers(1, 120)});
    // Across a long record: a table of bodies over short records alone
    // would be as much a table of headers.
    std::vector<std::size_t> bodies = message_numbers(1, 80);
    // The 0 at index 10 is the one hole the expected body line counts: 81 slots print as 80
    // entries and 1 hole.
    bodies.insert(bodies.begin() + 10, 0);
    // Word16 at stride 4 with its own delta, printed as D=+0x43AC.
    const std::vector<Pointer> body_pointers =
        plant_table(planted.image, targets, {.at = 0x00200000, .kind = PointerKind::WORD16, .stride = 4,
                                             .target = PointerTarget::BODY, .delta = 0x43AC, .entries = bodies});
    planted.pointers.insert(planted.pointers.end(), body_pointers.begin(), body_pointers.end());
    // The pair at 0x00012340 is printed as "code @0x00012340,0x00012348 header #7".
    planted.pointers.push_back(
        plant_code_pair(planted.image, targets, 0x00012340, 2, MIPS_ADDIU, 7, PointerTarget::HEADER, RAM_DELTA));
    // Body of message #9, printed only with --all as "possible word32 @0x00058A04".
    planted.possible = plant_single_word(planted.image, targets, 0x00058A04, 9, PointerTarget::BODY, RAM_DELTA);
    // The test reads the listing back and compares it with these index by index, so they must be
    // in offset order: the code pair at 0x00012340, then the header table, then the body table.
    std::sort(planted.pointers.begin(), planted.pointers.end(),
              [](const Pointer& a, const Pointer& b) { return a.offset < b.offset; });
    return planted;
}

// The listing's first line, built from the image's size and CRC-32, so a listing matches only the
// image it was made from.
std::string image_comment(const SparseImage& image)
{
    const std::string bytes = image_bytes(image);
    return image_identity_line({bytes.size(), crc32(bytes)});
}

// It stops at "chance " because only this much of the first line is fixed; the tests match it as a
// prefix.
const std::string EXPECTED_LINES =
    "table @0x0004A010 word32 stride 4 header D=+0x7F250000 messages #1-#120 (120 entries, 0 holes) chance ";

TEST(TolmsgPointers, PrintsWhatItFoundAndWritesTheListing)
{
    ScratchDir dir;
    const Planted planted = planted_image();
    write_sparse_image(dir / "game.z64", planted.image);
    // Without "-" as the listing, the found lines go to standard output and the listing to
    // found.txt.
    const RunResult result = run_tolmsg_pointers(dir.path(), {"--listing", "found.txt", "game.z64"});
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.err, "");
    const std::string out = result.out;
    // ASSERT, since the later finds mean little if the first line is wrong.
    ASSERT_TRUE(out.starts_with(EXPECTED_LINES)) << out;
    EXPECT_NE(out.find("\ntable @0x00200000 word16 stride 4 body D=+0x43AC messages #1-#80 (80 entries, 1 hole) chance "),
              std::string::npos) << out;
    // Without --all the possible word is only counted, never printed as a line.
    EXPECT_TRUE(out.ends_with("\ncode @0x00012340,0x00012348 header #7 D=+0x7F250000\n"
                              "1 single word may point at a message by chance: --all lists them\n"
                              "120 of 120 messages with a pointer found, 0 without\n")) << out;

    const std::string listing = contents_of(dir / "found.txt");
    // The identity line, then a "# " comment line before any pointer.
    EXPECT_TRUE(listing.starts_with(image_comment(planted.image) + "\n# ")) << listing;
    const PointerListing read = read_pointer_listing(listing);
    EXPECT_TRUE(read.errors.empty());
    ASSERT_EQ(read.pointers.size(), planted.pointers.size());
    for (std::size_t k = 0; k < read.pointers.size(); ++k) {
        // Compared through pointer_line, so both sides are held to the one text form of a pointer.
        EXPECT_EQ(pointer_line(read.pointers[k]), pointer_line(planted.pointers[k]));
    }
    const std::string bytes = image_bytes(planted.image);
    const std::span<const unsigned char> image(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
    // The region is sliced off at MESSAGE_REGION_START and its offsets given as absolute, as
    // check_pointer_listing expects them; an empty result means every listed pointer agrees with
    // the image.
    const WalkedRegion walked = walk_region(image.subspan(MESSAGE_REGION_START), MESSAGE_REGION_START, MESSAGE_REGION_END);
    EXPECT_TRUE(check_pointer_listing(read, image, walked).empty());
}

TEST(TolmsgPointers, GivesTheSameListingInEveryByteOrder)
{
    ScratchDir dir;
    const Planted planted = planted_image();
    std::vector<RunResult> results;
    for (const RomByteOrder order : {ROM_BIG_ENDIAN, ROM_BYTE_SWAPPED, ROM_LITTLE_ENDIAN}) {
        // The same name is rewritten in each order, so only the bytes differ between runs.
        write_sparse_image(dir / "game.rom", planted.image, order);
        // "--listing -" puts the listing on standard output, and the found lines move to standard
        // error; --all adds the possible word to both.
        results.push_back(run_tolmsg_pointers(dir.path(), {"--all", "--listing", "-", "game.rom"}));
        EXPECT_EQ(results.back().status, 0);
    }
    // The listing on standard output, the lines on standard error.
    EXPECT_TRUE(results[0].out.starts_with(image_comment(planted.image) + "\n")) << results[0].out;
    // The possible word ends the listing commented out, with a line saying how to take it in.
    EXPECT_TRUE(results[0].out.ends_with("# possible: single words that may point at a message by chance; remove the "
                                         "'#' to take one in\n#" + pointer_line(planted.possible) + "\n"));
    EXPECT_TRUE(results[0].err.starts_with(EXPECTED_LINES)) << results[0].err;
    EXPECT_NE(results[0].err.find(console_text("\npossible word32 @0x00058A04 body #9 D=+0x7F250000\n")), std::string::npos);
    // Every order must give byte for byte the big-endian run's output and errors.
    for (const RunResult& result : results) {
        EXPECT_EQ(result.out, results[0].out);
        EXPECT_EQ(result.err, results[0].err);
    }
}

TEST(TolmsgPointers, FindingNoTableIsStatusOneAndWritesNoListing)
{
    ScratchDir dir;
    SparseImage image = image_with_region(REGION);
    // Evenly spaced values that do not move as the messages' offsets do, so no table is matched.
    plant_evenly_spaced(image, 0x00100000, PointerKind::WORD32, 4, 0x100, 0x10, 500);
    write_sparse_image(dir / "game.z64", image);
    const RunResult result = run_tolmsg_pointers(dir.path(), {"--listing", "found.txt", "game.z64"});
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.out, "");
    // The error names what was searched, so a user can see the search was complete.
    EXPECT_EQ(result.err, console_text("tolmsg-pointers: game.z64: no pointer table found: word32 at strides 4 to 16 "
                                       "and word16 at strides 2 to 16, against the headers and bodies of 120 "
                                       "messages, over 16777216 bytes; no three values in a row move as the "
                                       "messages' offsets do\n"));
    // Status 1 leaves no listing behind, not even an empty one.
    EXPECT_FALSE(std::filesystem::exists(dir / "found.txt"));
}

TEST(TolmsgPointers, ReportsWhatKeepsItFromRunning)
{
    ScratchDir dir;
    // Its first bytes are recognised, but it ends long before the region's start at 0xFB5C54.
    write_file(dir / "short.z64", std::string(BIG_ENDIAN_MAGIC) + std::string(0x1000, '\0'));
    write_file(dir / "text.txt", "not an image");
    // Ends at 0xFB5C54 + 0x100 = 0xFB5D54, the offset the error names.
    write_rom_image(dir / "cut.z64", REGION, MESSAGE_REGION_START + 0x100);
    struct Case {
        std::vector<std::string> args;
        int status;
        std::string err;
    };
    // Status 1 for an image that cannot be read or used, 2 for a wrong command line with the Try
    // line; a.z64 and b.z64 do not exist, so the command line is rejected before any file is
    // opened.
    const Case cases[] = {
        {{"missing.z64"}, 1, "tolmsg-pointers: missing.z64: cannot open: No such file or directory\n"},
        {{"text.txt"}, 1, "tolmsg-pointers: text.txt: not an N64 image: it starts neither 80 37 12 40 nor with those "
                          "bytes in another order\n"},
        {{"short.z64"}, 1, "tolmsg-pointers: short.z64: the image ends before the message region (0xFB5C54-0xFC4932)\n"},
        {{"cut.z64"}, 1, "tolmsg-pointers: cut.z64: the image ends at 0xFB5D54, inside the message region "
                         "(0xFB5C54-0xFC4932)\n"},
        {{}, 2, "tolmsg-pointers: no image given\nTry 'tolmsg-pointers --help' for more information.\n"},
        {{"a.z64", "b.z64"}, 2,
         "tolmsg-pointers: more than one image given\nTry 'tolmsg-pointers --help' for more information.\n"},
        {{"--listing"}, 2, "tolmsg-pointers: --listing needs a value\nTry 'tolmsg-pointers --help' for more "
                           "information.\n"},
        {{"--all", "--all", "a.z64"}, 2,
         "tolmsg-pointers: --all given twice\nTry 'tolmsg-pointers --help' for more information.\n"},
    };
    for (const Case& c : cases) {
        const RunResult result = run_tolmsg_pointers(dir.path(), c.args);
        // Streaming the argument count tells which case failed.
        EXPECT_EQ(result.status, c.status) << c.args.size();
        EXPECT_EQ(result.out, "");
        EXPECT_EQ(result.err, console_text(c.err));
    }
}

TEST(TolmsgPointers, ReadsTheImageFromStandardInputAndTellsItsHelpAndVersion)
{
    ScratchDir dir;
    const Planted planted = planted_image();
    const std::string bytes = image_bytes(planted.image);
    // "-" takes the image from standard input, given here as the run's input.
    const RunResult from_stdin = run_tolmsg_pointers(dir.path(), {"-"}, bytes);
    EXPECT_EQ(from_stdin.status, 0);
    EXPECT_TRUE(from_stdin.out.starts_with(EXPECTED_LINES));
    const RunResult help = run_tolmsg_pointers(dir.path(), {"--help"});
    EXPECT_EQ(help.status, 0);
    EXPECT_TRUE(help.out.starts_with(console_text("usage: tolmsg-pointers [--listing OUT] [--all] IMAGE\n")));
    const RunResult version = run_tolmsg_pointers(dir.path(), {"--version"});
    EXPECT_EQ(version.out, console_text("tolmsg-pointers " TOLMSG_VERSION "\n"));
}

} // namespace
