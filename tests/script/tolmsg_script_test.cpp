// Runs the built tolmsg-script in a fresh working directory and checks its
// exact output bytes, standard error and exit status.

#include <gtest/gtest.h>

#include "message_decoder.h"
#include "platform/native_files.h"
#include "support/rom_image.h"
#include "shared/rom_region.h"
#include "support/run_tool.h"
#include "script/script_formats.h"
#include "script/script_options.h"
#include "support/test_support.h"

#ifndef _WIN32
#include "support/image_feed.h"
#endif

namespace {

// Compared as a prefix of the help output; the help goes on after it.
const std::string USAGE = "usage: tolmsg-script [--format FORMAT] [--table FILE] [--translation FILE] IMAGE\n"
                          "       tolmsg-script --help | --version\n";

const CharTable TABLE = table_with({{0x2A, "\x82\xA9"}, {0x30, "\x82\xCD"}, {0x31, "A"}, {0x32, ","}});
// The same four codes as TABLE, written as a text listing with a comment line first.
const std::string LISTING = "# the same table\n2A=か\n30=は\n31=A\n32=,\n";

// Records as the game writes them: a control code, kana with marks, a
// placeholder, line breaks, a comma; filler between them.
const std::string REGION = bytes({0x08, 0x05, 0x2A, 0x80, 0x0A, 0x30, 0x81, 0x12, 0xFF, 0x00, 0x00,
                                  0x04, 0x31, 0x32, 0x00, 0xFF, 0x03, 0x0B, 0x31, 0xFF});

// Record 1 is at 0xFB5C54 and L is its first byte, 8. The two filler bytes after its FF put record
// 2 at 0xFB5C54 + 11 = 0xFB5C5F, and record 2's five bytes put record 3 at 0xFB5C64.
const std::string TEXT = "#1 @0xFB5C54 L=8 room=10\n{05}が\nぱ{12}\n\n"
                         "#2 @0xFB5C5F L=4 room=4\nA,{00}\n\n\n"
                         "#3 @0xFB5C64 L=3 room=511\n{0B}\nA\n\n";

class TolmsgScript : public testing::Test {
protected:
    // Written under the default table name, so runs without --table find it.
    void SetUp() override { write_file(dir / "tol.tbl", table_file_bytes(TABLE)); }
    RunResult run(const std::vector<std::string>& args, const std::optional<std::string>& input = std::nullopt,
                  Stdout to = Stdout::FILE)
    {
        // Runs the built program in dir, optionally with standard input, and with standard output
        // going to a file unless another target is asked for.
        return run_tolmsg_script(dir.path(), args, input, to);
    }
    // What the library writes for the image in `dir`, named `name`.
    std::string expected(ScriptFormat format, const std::string& name = "game.z64")
    {
        // It reads the image as big-endian, so the image in dir must be big-endian when this is
        // called.
        const std::string image = contents_of(dir / name);
        RomStream rom = rom_stream(stream_holding(image).release());
        UniqueFile file(rom.file);
        const RegionBytes region = read_region_bytes(rom, ROM_BIG_ENDIAN, MESSAGE_REGION_START, MESSAGE_REGION_END);
        const WalkedRegion walked = walk_region(region.bytes, MESSAGE_REGION_START, MESSAGE_REGION_END);
        // The library's own output for the whole message region, against which the program's is
        // compared.
        return std::string(write_script(format, {name, MESSAGE_REGION_START, MESSAGE_REGION_END, walked, TABLE}).view());
    }
    // A fresh directory for each test, so no test sees another's files.
    ScratchDir dir;
};

TEST_F(TolmsgScript, HelpAndVersion)
{
    const RunResult help = run({"--help"});
    EXPECT_EQ(help.status, 0);
    EXPECT_EQ(help.out.substr(0, console_text(USAGE).size()), console_text(USAGE));
    // The help also describes the {05}-style tags.
    EXPECT_NE(help.out.find("{05}"), std::string::npos);
    EXPECT_EQ(help.err, "");
    const RunResult version = run({"--version"});
    EXPECT_EQ(version.status, 0);
    EXPECT_EQ(version.out, console_text("tolmsg-script " TOLMSG_VERSION "\n"));
}

// One line of what is wrong, and where to read more, as tolmsg-table says it.
TEST_F(TolmsgScript, WrongCommandLinesSayWhatIsWrongWithStatus2)
{
    // Each case fails while parsing, before any file is opened; game.z64 is never written here.
    const std::pair<std::vector<std::string>, std::string> cases[] = {
        {{}, "no image given"},
        {{"--format", "xml", "game.z64"}, "unknown format 'xml': text, csv, json or po"},
        {{"-x", "game.z64"}, "unknown option '-x'"},
        {{"a.z64", "b.z64"}, "more than one image given"},
        {{"--format", "csv", "--format", "json", "game.z64"}, "--format given twice"},
        {{"--translation", "edits.json", "game.z64"}, "--translation needs --format csv, json or po: the text has no place for it"},
        {{"--format=po", "--translation=", "game.z64"}, "--translation needs a file name"},
    };
    for (const auto& [args, error] : cases) {
        const RunResult result = run(args);
        EXPECT_EQ(result.status, 2) << error;
        EXPECT_EQ(result.out, "");
        EXPECT_EQ(result.err, console_text("tolmsg-script: " + error +
                                           "\nTry 'tolmsg-script --help' for more information.\n"));
    }
}

// The same bytes on every platform: UTF-8 and bare line feeds in all four
// formats, the text exactly so.
TEST_F(TolmsgScript, EachFormatOfAnImage)
{
    write_rom_image(dir / "game.z64", REGION);
    const RunResult text = run({"game.z64"});
    EXPECT_EQ(text.status, 0);
    // The text format is held to exact bytes; the other formats are compared with the library
    // below.
    EXPECT_EQ(text.out, TEXT);
    EXPECT_EQ(text.err, "");
    const std::pair<const char*, ScriptFormat> formats[] = {
        {"text", SCRIPT_TEXT}, {"csv", SCRIPT_CSV}, {"json", SCRIPT_JSON}, {"po", SCRIPT_PO}};
    for (const auto& [name, format] : formats) {
        const RunResult result = run({"--format", name, "game.z64"});
        EXPECT_EQ(result.status, 0) << name;
        EXPECT_EQ(result.out, expected(format)) << name;
    }
}

// A byte-swapped or little-endian image is read as the big-endian one it
// stands for, offsets and all.
TEST_F(TolmsgScript, EveryByteOrderGivesTheSameScript)
{
    for (const RomByteOrder order : {ROM_BIG_ENDIAN, ROM_BYTE_SWAPPED, ROM_LITTLE_ENDIAN}) {
        write_rom_image_in_order(dir / "game.z64", REGION, order);
        const RunResult result = run({"--format=json", "game.z64"});
        EXPECT_EQ(result.status, 0) << order;
        // expected() reads dir's image as big-endian, so the big-endian one is written back first.
        write_rom_image(dir / "game.z64", REGION);
        EXPECT_EQ(result.out, expected(SCRIPT_JSON)) << order;
    }
}

// The image from standard input, and the table as a listing.
TEST_F(TolmsgScript, ImageFromStandardInputAndTableAsAListing)
{
    write_rom_image(dir / "game.z64", REGION);
    write_file(dir / "tol.tbl.txt", LISTING);
    // The listing is named with --table, and the image comes through standard input.
    const RunResult result = run({"--table", "tol.tbl.txt", "-"}, contents_of(dir / "game.z64"));
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.out, TEXT);
    EXPECT_EQ(result.err, "");
}

// Names in any script reach the program as they are, and the JSON gives the
// image's name as it was given.
TEST_F(TolmsgScript, ImageAndTableNamedInAnyScript)
{
    const std::string image = "トルヴェイン 🎮.z64", table = "表.tbl";
    try {
        // Either write can throw where the file system cannot hold such a name; the test is then
        // skipped, not failed.
        write_rom_image(dir.path() / path_from_utf8(image), REGION);
        write_file(dir.path() / path_from_utf8(table), table_file_bytes(TABLE));
    } catch (const std::exception& error) {
        // Wine stores such a name on the host only under a UTF-8 locale.
        GTEST_SKIP() << "this system cannot hold the file name: " << error.what();
    }
    const RunResult result = run({"--format=json", "--table", table, image});
    EXPECT_EQ(result.status, 0) << result.err;
    write_rom_image(dir / "game.z64", REGION);
    std::string json = expected(SCRIPT_JSON);
    // The JSON names the image first, so the first "game.z64", 8 bytes long, is the name to
    // replace.
    json.replace(json.find("game.z64"), 8, image);
    EXPECT_EQ(result.out, json);
}

#ifndef _WIN32
TEST_F(TolmsgScript, ImageFromAPipe)
{
    write_rom_image_in_order(dir / "game.z64", REGION, ROM_BYTE_SWAPPED);
    // Byte-swapped and through a FIFO, so the program must detect the order and read it in without
    // seeking.
    PipeFeed fifo(PipeFeed::FIFO, contents_of(dir / "game.z64"), dir / "fifo");
    const RunResult result = run({"fifo"});
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.out, TEXT);
}
#endif

struct Failure {
    const char* what;
    std::vector<std::string> args;
    std::string err;
};

// Shares the fixture, so tol.tbl is written by SetUp for each case.
class FailingRun : public TolmsgScript, public testing::WithParamInterface<Failure> {};

// Nothing on standard output, one line a problem on standard error (a console
// stream, CR LF on Windows), status 1.
TEST_P(FailingRun, SaysWhatIsWrong)
{
    write_rom_image(dir / "game.z64", REGION);
    // Only three bytes, too few to recognise an order.
    write_file(dir / "swapped.z64", "\x37\x80\x40");
    // 300 bytes is neither 512 nor valid UTF-8, so both reasons are reported.
    write_file(dir / "short.tbl", std::string(300, '\x82'));
    // 3+3+1 + 3+6+1 + 5 = 22 bytes, the size the error names.
    write_file(dir / "bad.txt", "2A=か\n2B=かき\nZZ=a\n");
    // #9 lies past the 3 messages, #2 is given the wrong offset, and #1's text differs, so every
    // check has a line to report.
    write_file(dir / "other.json", "[{\"number\": 9, \"offset\": \"0xFB5C54\", \"translation\": \"か\"},\n"
                                   " {\"number\": 2, \"offset\": \"0xFB5C54\", \"translation\": \"か\"},\n"
                                   " {\"number\": 1, \"offset\": \"0xFB5C54\", \"text\": \"か\", \"translation\": \"は\"}]\n");
    write_file(dir / "broken.csv", "number,offset,translation\n1,0xFB5C54,\"か\n");
    // Empty, but refused for its extension before anything is read.
    write_file(dir / "edits.txt", "");
    const RunResult result = run(GetParam().args);
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err, console_text(GetParam().err));
}

// Lines about a file's content start with "file:line" and have no program prefix; the last line of
// a table or translation error sums them up.
INSTANTIATE_TEST_SUITE_P(
    Cases, FailingRun,
    testing::Values(
        Failure{"missing_image", {"nope.z64"}, "tolmsg-script: nope.z64: cannot open: No such file or directory\n"},
        Failure{"missing_table", {"--table", "none.tbl", "game.z64"},
                "tolmsg-script: none.tbl: cannot open: No such file or directory\n"},
        Failure{"not_an_image", {"swapped.z64"},
                "tolmsg-script: swapped.z64: not an N64 image: it starts neither 80 37 12 40 nor with those "
                "bytes in another order\n"},
        Failure{"table_of_the_wrong_size", {"--table", "short.tbl", "game.z64"},
                "short.tbl:1: not valid UTF-8; a Shift-JIS listing can be converted first with "
                "iconv -f CP932 -t UTF-8\n"
                "tolmsg-script: short.tbl: neither a char table (512 bytes, not 300) nor a listing without errors\n"},
        Failure{"listing_with_errors", {"--table=bad.txt", "game.z64"},
                "bad.txt:2: more than one character: 'かき' (write one character, two one-byte characters for a "
                "two-letter entry, or the bytes as \\xHH\\xHH)\n"
                "bad.txt:3: bad hex code 'ZZ': a code is two hex digits, 00 to FF\n"
                "tolmsg-script: bad.txt: neither a char table (512 bytes, not 22) nor a listing without errors\n"},
        Failure{"translation_of_another_image", {"--format=po", "--translation=other.json", "game.z64"},
                "other.json:1: #9 @0xFB5C54: this image has 3 messages: the translation was made from another image\n"
                "other.json:2: #2 @0xFB5C54: message #2 of this image is at 0xFB5C5F: the translation was made from "
                "another image\n"
                "other.json:3: #1 @0xFB5C54: its original text is not this image's: image \"{^}{05}が\\nぱ{12}\", "
                "file \"{^}か\"\n"
                "other.json:3: the file's one original text is not this image's: the translation was made from "
                "another image (or with another table)\n"},
        Failure{"translation_with_errors", {"--format=csv", "--translation", "broken.csv", "game.z64"},
                "broken.csv:2: a quoted field that is never closed\n"},
        Failure{"translation_of_no_known_format", {"--format=json", "--translation", "edits.txt", "game.z64"},
                "tolmsg-script: edits.txt: a translation is a .po, .csv or .json file\n"},
        Failure{"missing_translation", {"--format=json", "--translation", "none.po", "game.z64"},
                "tolmsg-script: none.po: cannot open: No such file or directory\n"}),
    [](const auto& info) { return std::string(info.param.what); });

// A translation written beside the script: the CSV's last column, the JSON's
// "translation" member and the PO's msgstr, each escaped for its format and
// empty where a message has no new text; a PO entry that msgfmt --check
// would refuse is warned of.
TEST_F(TolmsgScript, TranslationWrittenBesideTheScript)
{
    write_rom_image(dir / "game.z64", REGION);
    // Offsets may be given in hex as strings or as decimal numbers: 16473188 = 0xFB5C64 (#3) and
    // 16473183 = 0xFB5C5F (#2). The entries are out of order, and #2's translation is empty.
    write_file(dir / "edits.json", "[{\"number\": 1, \"offset\": \"0xFB5C54\", \"translation\": \"A\\t\\\"x\\\"\\\\\\u0001\"},\n"
                                   " {\"number\": 3, \"offset\": 16473188, \"text\": \"{0B}\\nA\", \"translation\": \"は\\n\"},\n"
                                   " {\"number\": 2, \"offset\": 16473183, \"translation\": \"\"}]\n");
    // Each replacement's text is found once in the script without the translation.
    const auto with = [](std::string script, const std::vector<std::pair<std::string, std::string>>& replacements) {
        for (const auto& [from, to] : replacements) {
            const std::size_t at = script.find(from);
            EXPECT_NE(at, std::string::npos) << from;
            EXPECT_EQ(script.find(from, at + 1), std::string::npos) << from;
            if (at != std::string::npos) script.replace(at, from.size(), to);
        }
        return script;
    };
    // CSV rows are found by their room values 10, 4 and 511, which only those rows end with. The
    // PO has two changes because #2's msgstr stays "".
    const std::pair<ScriptFormat, std::vector<std::pair<std::string, std::string>>> cases[] = {
        {SCRIPT_CSV, {{"room\r\n", "room,translation\r\n"}, {",10\r\n", ",10,\"A\t\"\"x\"\"\\\x01\"\r\n"},
                      {",4\r\n", ",4,\r\n"}, {",511\r\n", ",511,\"は\n\"\r\n"}}},
        {SCRIPT_JSON, {{"ぱ{12}\", ", "ぱ{12}\", \"translation\": \"A\\t\\\"x\\\"\\\\\\u0001\", "},
                       {"A,{00}\\n\", ", "A,{00}\\n\", \"translation\": \"\", "},
                       {"{0B}\\nA\", ", "{0B}\\nA\", \"translation\": \"は\\n\", "}}},
        {SCRIPT_PO, {{"\"ぱ{12}\"\nmsgstr \"\"\n", "\"ぱ{12}\"\nmsgstr \"A\\t\\\"x\\\"\\\\\\001\"\n"},
                     {"\"A\"\nmsgstr \"\"\n", "\"A\"\nmsgstr \"は\\n\"\n"}}},
    };
    for (const auto& [format, replacements] : cases) {
        const RunResult result = run({"--format", script_format_name(format), "--translation", "edits.json", "game.z64"});
        EXPECT_EQ(result.status, 0) << script_format_name(format);
        EXPECT_EQ(result.out, with(expected(format), replacements)) << script_format_name(format);
        // Only the PO warns: #3's translation ends in a line break and its text "{0B}\nA" does
        // not.
        EXPECT_EQ(result.err, format != SCRIPT_PO ? ""
                  : console_text("edits.json:2: warning: #3 @0xFB5C64: the translation starts or ends with a line "
                                 "break where the message does not, or the other way round: msgfmt --check refuses "
                                 "such an entry\n"));
    }
}

// An image that ends inside the region: the messages up to there, the last
// one cut, and status 1.
TEST_F(TolmsgScript, ImageEndingInsideTheRegion)
{
    // Ends at 0xFB5C54 + 14 = 0xFB5C62, three bytes into record 2, which is printed cut as "A,".
    write_rom_image(dir / "game.z64", REGION, MESSAGE_REGION_START + 14);
    const RunResult result = run({"game.z64"});
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.out, "#1 @0xFB5C54 L=8 room=10\n{05}が\nぱ{12}\n\n#2 @0xFB5C5F L=4 room=4 cut\nA,\n\n");
    EXPECT_EQ(result.err, console_text("tolmsg-script: game.z64: the image ends at 0xFB5C62, inside the message "
                                       "region (0xFB5C54-0xFC4932)\n"));

    // Ends 10 bytes before the region, yet the JSON still opens and closes, with "complete": false
    // and no messages.
    write_rom_image(dir / "game.z64", "", MESSAGE_REGION_START - 10);
    const RunResult before = run({"--format", "json", "game.z64"});
    EXPECT_EQ(before.status, 1);
    EXPECT_EQ(before.out, R"({"image": "game.z64", "region": {"start": 16473172, "end": 16533810}, "complete": false, "messages": [
]}
)");
    EXPECT_EQ(before.err,
              console_text("tolmsg-script: game.z64: the image ends before the message region (0xFB5C54-0xFC4932)\n"));
}

#ifndef _WIN32
TEST_F(TolmsgScript, OutputThatCannotBeWrittenIsAFailure)
{
    write_rom_image(dir / "game.z64", REGION);
    // Standard output goes to a device that is always full, so the failed write must give status 1
    // and a write error.
    const RunResult result = run({"game.z64"}, std::nullopt, Stdout::FULL_DEVICE);
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.err, "tolmsg-script: write error: No space left on device\n");
}
#endif

} // namespace
