// tolmsg-insert's checks of a translation run end to end: --check's report
// and status, warnings of codes dropped and of lines too wide, --strict,
// the totals line, and the patch made for each byte order.

#include <gtest/gtest.h>

#include "support/bps_apply.h"
#include "support/rom_image.h"
#include "support/run_tool.h"
#include "support/test_support.h"

namespace {

// A, B and か.
const CharTable TABLE = table_with({{0x31, "A"}, {0x32, "B"}, {0x2A, "\x82\xA9"}});

//   #1 @0xFB5C54 L=6 room 9     {05}A{11}AA, then 3 bytes of filler
//   #2 @0xFB5C5E L=4 room 4     A{0B}\nA
//   #3 @0xFB5C63 L=3 room 511   BB, then the rest of the region
// The region is 60639 bytes, the records take 16 of them.
const std::string REGION = bytes({0x06, 0x05, 0x31, 0x11, 0x31, 0x31, 0xFF, 0x00, 0x00, 0x00, 0x04, 0x31, 0x0B,
                                  0x31, 0xFF, 0x03, 0x32, 0x32, 0xFF});
// The headers of #1 to #3, indexed by message number less one in translation(), so numbers there
// must be 1 to 3.
const std::uint32_t OFFSETS[] = {0xFB5C54, 0xFB5C5E, 0xFB5C63};

// Only newlines are escaped, so the texts given here hold no quote or backslash.
std::string json_string(const std::string& text)
{
    std::string quoted = "\"";
    for (const char c : text) quoted += c == '\n' ? std::string("\\n") : std::string(1, c);
    return quoted + '"';
}

// A JSON translation, an entry a line: a message's number and its new text
// (empty for none).
std::string translation(const std::vector<std::pair<std::size_t, std::string>>& texts)
{
    std::string json;
    for (const auto& [number, text] : texts) {
        // "[" before the first entry and ",\n" between the others put each entry on its own line.
        // The tool's "ja.json:N" is that line, not the message number: in the --strict row #3 is
        // the second entry and is reported at ja.json:2.
        json += json.empty() ? "[" : ",\n";
        json += "{\"number\": " + std::to_string(number) + ", \"offset\": " + std::to_string(OFFSETS[number - 1]) +
                ", \"translation\": " + json_string(text) + "}";
    }
    return json + "]\n";
}

// Each test gets a scratch directory holding the table and the image of REGION, the only inputs
// besides the translation it writes.
class InsertChecks : public testing::Test {
protected:
    void SetUp() override
    {
        write_file(dir / "tol.tbl", table_file_bytes(TABLE));
        write_rom_image(dir / "game.z64", REGION);
    }
    RunResult run(const std::vector<std::string>& args) { return run_tolmsg_insert(dir.path(), args); }
    ScratchDir dir;
};

// One run of --check: the translation's entries, the options put before the image, the exit
// status, and the expected standard output and standard error.
struct CheckCase {
    const char* what;
    std::vector<std::pair<std::size_t, std::string>> texts;
    std::vector<std::string> options;
    int status;
    std::string out, err;
};

// The totals line's words when no message is over its room.
const std::string NOTHING_OVER = "none over its room, ";

// --check lists what would change, every warning and the totals, and writes
// nothing; its status is the insert's.
TEST_F(InsertChecks, CheckReportsEverythingAndWritesNothing)
{
    // Free bytes start at 60623 (60639 less the records' 16) and move with each length change,
    // over-room ones included. In the second row #1 grows 6 -> 12 and #3 3 -> 5, so 60623 - 6 - 2
    // = 60615. L counts codes, glyphs and the closing FF, so "{05}B{11}B" is 5. Under --check,
    // warnings go to standard output with no program prefix.
    const CheckCase cases[] = {
        {"fits, one kept, one untranslated",
         {{1, "{05}B{11}B"}, {2, "A{0B}\nA"}, {3, ""}},
         {},
         0,
         "#1 @0xFB5C54 L=6 -> 5 (room 9)\n"
         "1 message changed, 1 kept as it was, 1 untranslated, " + NOTHING_OVER + "60624 bytes free in the region\n",
         ""},
        {"over the room, and the region's free bytes count it",
         {{1, "{05}AAAAAAAAA{11}"}, {3, "BBBB"}},
         {},
         1,
         "#1 @0xFB5C54 L=6 -> 12 (room 9, 3 over)\n#3 @0xFB5C63 L=3 -> 5 (room 511)\n"
         "2 messages changed, 0 kept as they were, 0 untranslated, 1 over its room by 3 bytes, "
         "60615 bytes free in the region\n",
         ""},
        {"two over",
         {{1, "{05}AAAAAAAAA{11}"}, {2, "AA{0B}\nA"}},
         {},
         1,
         "#1 @0xFB5C54 L=6 -> 12 (room 9, 3 over)\n#2 @0xFB5C5E L=4 -> 5 (room 4, 1 over)\n"
         "2 messages changed, 0 kept as they were, 0 untranslated, 2 over their room by 4 bytes in all, "
         "60616 bytes free in the region\n",
         ""},
        {"codes dropped, added, reordered, and lines too wide",
         {{1, "AB"}, {2, "{05}{0B}\nA"}, {3, "{11}B{05}BBB\nB\nB"}},
         {"--max-width", "3", "--max-lines=2"},
         0,
         "#1 @0xFB5C54 L=6 -> 3 (room 9)\n#2 @0xFB5C5E L=4 -> 4 (room 4)\n#3 @0xFB5C63 L=3 -> 11 (room 511)\n"
         "ja.json:1: warning: #1 @0xFB5C54: {05}{11} dropped\n"
         "ja.json:2: warning: #2 @0xFB5C5E: {05} added\n"
         "ja.json:3: warning: #3 @0xFB5C63: {11}{05} added\n"
         "ja.json:3: warning: #3 @0xFB5C63: line 1 is 4 glyphs wide, more than 3\n"
         "ja.json:3: warning: #3 @0xFB5C63: box 1 has 3 lines, more than 2\n"
         "3 messages changed, 0 kept as they were, 0 untranslated, " + NOTHING_OVER + "60618 bytes free in the region\n",
         ""},
        {"--strict: codes are errors, widths still warnings",
         {{1, "{11}A{05}"}, {3, "BBBB"}},
         {"--strict", "--max-width", "3"},
         1,
         "#1 @0xFB5C54 L=6 -> 4 (room 9)\n#3 @0xFB5C63 L=3 -> 5 (room 511)\n"
         "ja.json:2: warning: #3 @0xFB5C63: line 1 is 4 glyphs wide, more than 3\n"
         "2 messages changed, 0 kept as they were, 0 untranslated, " + NOTHING_OVER + "60623 bytes free in the region\n",
         "tolmsg-insert: ja.json:1: #1 @0xFB5C54: {11}{05} in another order than the original's {05}{11}\n"},
        {"--strict and over the room: the change tells the room, the codes' error is still said",
         {{1, "{11}AAAAAAAAA{05}"}},
         {"--strict"},
         1,
         "#1 @0xFB5C54 L=6 -> 12 (room 9, 3 over)\n"
         "1 message changed, 0 kept as they were, 0 untranslated, 1 over its room by 3 bytes, "
         "60617 bytes free in the region\n",
         "tolmsg-insert: ja.json:1: #1 @0xFB5C54: {11}{05} in another order than the original's {05}{11}\n"},
        {"a character the table lacks is an error, its message not counted",
         {{1, "{05}C{11}"}, {2, "A{0B}\nB"}},
         {},
         1,
         "#2 @0xFB5C5E L=4 -> 4 (room 4)\n"
         "1 message changed, 0 kept as they were, 0 untranslated, " + NOTHING_OVER + "60623 bytes free in the region\n",
         "tolmsg-insert: ja.json:1: #1 @0xFB5C54: line 1, column 5: U+0043 'C': the table has no code for it\n"},
    };
    // ja.json is written again for each row, over the last one.
    for (const CheckCase& c : cases) {
        write_file(dir / "ja.json", translation(c.texts));
        std::vector<std::string> args = {"--check"};
        args.insert(args.end(), c.options.begin(), c.options.end());
        // The image and the translation come after every option.
        args.insert(args.end(), {"game.z64", "ja.json"});
        const RunResult result = run(args);
        EXPECT_EQ(result.status, c.status) << c.what;
        EXPECT_EQ(result.out, console_text(c.out)) << c.what;
        EXPECT_EQ(result.err, console_text(c.err)) << c.what;
        // Only the three inputs remain, so --check created no file, even on the rows that fail.
        EXPECT_EQ(names_in(dir.path()), (std::set<std::string>{"game.z64", "ja.json", "tol.tbl"})) << c.what;
    }
}

// A normal insert warns on standard error, writes, and ends with the same
// totals line; with --strict a code's warning stops it.
TEST_F(InsertChecks, AnInsertWarnsAndStrictRefuses)
{
    // #1 drops both of its codes and #3 becomes 4 glyphs wide, one warning of each kind.
    write_file(dir / "ja.json", translation({{1, "AB"}, {3, "BBBB"}}));
    const RunResult warned = run({"--max-width", "3", "--output", "new.z64", "game.z64", "ja.json"});
    EXPECT_EQ(warned.status, 0);
    EXPECT_EQ(warned.out, console_text("#1 @0xFB5C54 L=6 -> 3 (room 9)\n#3 @0xFB5C63 L=3 -> 5 (room 511)\n"
                                       "2 messages changed, 0 kept as they were, 0 untranslated, " + NOTHING_OVER +
                                       "60624 bytes free in the region\n"));
    // Outside --check the warnings go to standard error, with the program prefix.
    EXPECT_EQ(warned.err, console_text("tolmsg-insert: ja.json:1: warning: #1 @0xFB5C54: {05}{11} dropped\n"
                                       "tolmsg-insert: ja.json:2: warning: #3 @0xFB5C63: line 1 is 4 glyphs wide, "
                                       "more than 3\n"));
    EXPECT_TRUE(std::filesystem::exists(dir / "new.z64"));

    // No --max-width here, so only the codes are checked; under --strict the dropped codes become
    // an error, without the word "warning".
    const RunResult strict = run({"--strict", "--output", "strict.z64", "game.z64", "ja.json"});
    EXPECT_EQ(strict.status, 1);
    EXPECT_EQ(strict.out, "");
    EXPECT_EQ(strict.err, console_text("tolmsg-insert: ja.json:1: #1 @0xFB5C54: {05}{11} dropped\n"));
    // A refused insert creates no output file.
    EXPECT_FALSE(std::filesystem::exists(dir / "strict.z64"));
}

// From an image in each order, a patch for each order: applied to the image
// in that order it gives the new image in that order; the new image keeps
// the input's.
TEST_F(InsertChecks, APatchForEachByteOrder)
{
    // orders[k] and names[k] go together: names[k] is the --patch-order value for orders[k].
    const RomByteOrder orders[] = {ROM_BIG_ENDIAN, ROM_BYTE_SWAPPED, ROM_LITTLE_ENDIAN};
    const char* const names[] = {"z64", "v64", "n64"};
    write_file(dir / "ja.json", translation({{1, "{05}BB{11}B"}, {3, "BBBBB"}}));
    for (const RomByteOrder input : orders) {
        // The image stays named game.z64 whatever its byte order, so the tool must find the order
        // from the contents.
        write_rom_image_in_order(dir / "game.z64", REGION, input);
        // in_byte_order serves both ways, since each of these reorderings undoes itself: here it
        // turns the input's bytes into big-endian, and at the patch check it turns big-endian into
        // orders[k].
        const std::string big_endian = in_byte_order(contents_of(dir / "game.z64"), input);
        for (std::size_t k = 0; k < 3; ++k) {
            const RunResult result =
                run({"--output", "new.z64", "--patch", "new.bps", "--patch-order", names[k], "game.z64", "ja.json"});
            ASSERT_EQ(result.status, 0) << result.err;
            const std::string made = contents_of(dir / "new.z64");
            // The new image starts with the big-endian magic in the input's order, so its order
            // follows the input, not --patch-order.
            EXPECT_EQ(made.substr(0, 4), in_byte_order(BIG_ENDIAN_MAGIC, input)) << names[k];
            const std::string made_big_endian = in_byte_order(made, input);
            // The patch for orders[k] is applied to the original in that order and must give the
            // new image in that same order.
            const BpsResult applied = apply_bps(contents_of(dir / "new.bps"), in_byte_order(big_endian, orders[k]));
            ASSERT_TRUE(applied.target) << applied.error;
            EXPECT_TRUE(*applied.target == in_byte_order(made_big_endian, orders[k])) << input << " to " << names[k];
            // Given a cut-down source, the patch produces no target, so it checks the source it is
            // applied to.
            EXPECT_FALSE(apply_bps(contents_of(dir / "new.bps"), big_endian.substr(0, 8)).target);
        }
    }
}

} // namespace
