// Runs the built tolmsg-table in a fresh working directory and checks its
// exact output bytes, exit status and the files it leaves.

#include <algorithm>
#include <random>
#include <set>

#ifndef _WIN32
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#include <gtest/gtest.h>

#include "platform/native_files.h"
#include "support/run_tool.h"
#include "support/test_support.h"

namespace {

// Every test goes through the TolmsgTable fixture, whose run helper starts the tool in the
// fixture's ScratchDir with optional standard input, so files a test writes beforehand are what
// the tool finds by relative name. Parameterised suites (WrongCommandLine, BuildsTheTable,
// FailedBuild, ListsTheTable) each pair a case struct with one TEST_P body, and the struct's what
// field names the generated test. LISTING, TABLE and OLD_TABLE are shared fixtures: LISTING should
// build exactly TABLE, and OLD_TABLE differs from TABLE, so a run that leaves OLD_TABLE in place
// is told apart from one that replaced it. The help test compares only a prefix of the help
// against USAGE.
const std::string USAGE = "usage: tolmsg-table build LISTING [TABLE]\n"
                          "       tolmsg-table list [TABLE]\n"
                          "       tolmsg-table find [--order NAME|KANA] [--table TABLE] [--listing OUT [--best]] IMAGE WORD...\n"
                          "       tolmsg-table pairs [--codes N] [--table TABLE] IMAGE TRANSLATION\n"
                          "       tolmsg-table --help | --version\n";

// A BOM, a comment, CRLF line ends, a blank line and a raw \xHH\xHH entry all in one listing, so
// every build from it also checks that these are accepted and that only the three XX=C lines reach
// the table.
const std::string LISTING = "\xEF\xBB\xBF# sample\r\n2A=か\r\nAD=A\r\n\r\n98=\\x97\\x45\r\n";
// The table LISTING must build: 2A gets the two bytes 82 A9, AD the one byte "A", and 98 keeps its
// raw bytes unchanged.
const std::string TABLE = table_file_bytes(table_with({{0x2A, "\x82\xA9"}, {0xAD, "A"}, {0x98, "\x97\x45"}}));
// What a table already in place holds before a run that must leave it alone.
const std::string OLD_TABLE = table_file_bytes(table_with({{0x21, "\x82\xA0"}, {0xFF, "\x01\x02"}}));

// A new fixture, and so a new ScratchDir, is made for each test, which is why every test can
// assert the exact set of names left in the directory.
class TolmsgTable : public testing::Test {
protected:
    // Passing std::nullopt gives the tool no standard input; the FailedBuild and BuildsTheTable
    // cases pass a string when the listing name is "-".
    RunResult run(const std::vector<std::string>& args, const std::optional<std::string>& input = std::nullopt)
    {
        return run_tolmsg_table(dir.path(), args, input);
    }
    ScratchDir dir;
};

// One argument mistake: the args given and the single message expected for it.
struct CommandLine {
    const char* what;
    std::vector<std::string> args;
    // Only the middle of the message; the test body adds the "tolmsg-table: " prefix and the hint
    // line.
    std::string error;
};

class WrongCommandLine : public TolmsgTable, public testing::WithParamInterface<CommandLine> {};

// One line of what is wrong, and where to read more, not the whole usage.
TEST_P(WrongCommandLine, SaysWhatIsWrongOnStandardErrorWithStatus2)
{
    // A readable listing is present so that every case fails on its arguments alone and not on a
    // missing file.
    write_file(dir / "tol.tbl.txt", LISTING);
    const RunResult result = run(GetParam().args);
    EXPECT_EQ(result.status, 2);
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err, console_text("tolmsg-table: " + GetParam().error +
                                       "\nTry 'tolmsg-table --help' for more information.\n"));
    // The listing must be the only name left, so no failing case writes a table or a temporary
    // file.
    EXPECT_EQ(names_in(dir.path()), std::set<std::string>{"tol.tbl.txt"});
}

// build_with_too_many_after_the_end_of_options shows that names after "--" still count toward the
// limit of two, and short_help shows that "-h" is taken as a command name rather than as help.
INSTANTIATE_TEST_SUITE_P(
    Cases, WrongCommandLine,
    testing::Values(CommandLine{"no_argument", {}, "no command given"},
                    CommandLine{"unknown_command", {"make", "tol.tbl.txt"}, "unknown command 'make'"},
                    CommandLine{"build_without_listing", {"build"}, "build needs a listing"},
                    CommandLine{"build_with_too_many", {"build", "tol.tbl.txt", "tol.tbl", "more"},
                                "build takes a listing and a table, no more"},
                    CommandLine{"list_with_too_many", {"list", "tol.tbl", "more"}, "list takes one table, no more"},
                    CommandLine{"help_with_more", {"--help", "build"}, "--help takes nothing after it"},
                    CommandLine{"version_with_more", {"--version", "list"}, "--version takes nothing after it"},
                    CommandLine{"short_help", {"-h"}, "unknown command '-h'"},
                    CommandLine{"build_with_an_unknown_option", {"build", "--force", "tol.tbl.txt"},
                                "unknown option '--force'"},
                    CommandLine{"list_with_an_unknown_option", {"list", "-x"}, "unknown option '-x'"},
                    CommandLine{"build_with_too_many_after_the_end_of_options", {"build", "--", "a", "b", "c"},
                                "build takes a listing and a table, no more"}),
    [](const auto& info) { return std::string(info.param.what); });

// The help, also when asked for after a command, whatever stands beside it.
TEST_F(TolmsgTable, HelpPrintsUsageOnStandardOutput)
{
    // Help is honoured after a command, and even after a listing that does not exist, so the help
    // check must come before any file is opened.
    const std::vector<std::vector<std::string>> asked{
        {"--help"}, {"build", "--help"}, {"build", "absent.txt", "--help"}, {"list", "--help"}};
    for (const std::vector<std::string>& args : asked) {
        const RunResult result = run(args);
        EXPECT_EQ(result.status, 0) << args.size();
        // Only the leading bytes are compared, so the help may go on after the usage lines; the
        // next check requires it to show the raw entry form.
        EXPECT_EQ(result.out.substr(0, console_text(USAGE).size()), console_text(USAGE));
        EXPECT_NE(result.out.find("XX=\\xHH\\xHH"), std::string::npos);
        EXPECT_EQ(result.err, "");
        // The directory is empty because none of these cases writes a listing, and help must not
        // create a table either.
        EXPECT_EQ(names_in(dir.path()), std::set<std::string>{});
    }
}

// "--" ends the options: a listing may be named "--help".
TEST_F(TolmsgTable, ListingNamedLikeAnOptionAfterTheEndOfOptions)
{
    write_file(dir / "--help", LISTING);
    // Without "--" this would print the help; with it, "--help" is the listing's name and the
    // default table name is used.
    const RunResult result = run({"build", "--", "--help"});
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(contents_of(dir / "tol.tbl"), TABLE);
}

TEST_F(TolmsgTable, VersionComesFromTheBuild)
{
    const RunResult result = run({"--version"});
    EXPECT_EQ(result.status, 0);
    // TOLMSG_VERSION is a macro the build defines for the test as well, so the expected line
    // follows any version change without editing the test.
    EXPECT_EQ(result.out, console_text("tolmsg-table " TOLMSG_VERSION "\n"));
    EXPECT_EQ(result.err, "");
}

// The listing from a file or standard input, the table to the default name
// or the one given; the table beside it is replaced.
struct BuildRun {
    const char* what;
    std::vector<std::string> args;
    // True when the listing name is "-" and the test passes LISTING as standard input instead of
    // writing tol.tbl.txt.
    bool listing_on_stdin;
    std::string table_name;
};

class BuildsTheTable : public TolmsgTable, public testing::WithParamInterface<BuildRun> {};

TEST_P(BuildsTheTable, WritesTheTableFileAndNothingElse)
{
    // An old table is put in place first, so the default-name cases check that it is replaced and
    // the given-name cases that a second table appears beside it.
    write_file(dir / "tol.tbl", OLD_TABLE);
    std::optional<std::string> input;
    if (GetParam().listing_on_stdin) {
        input = LISTING;
    } else {
        write_file(dir / "tol.tbl.txt", LISTING);
    }
    const RunResult result = run(GetParam().args, input);
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(contents_of(dir / GetParam().table_name), TABLE);
    // When table_name is tol.tbl the set holds it once, so the expected names for the default
    // cases are tol.tbl plus perhaps the listing.
    std::set<std::string> expected{"tol.tbl", GetParam().table_name};
    if (!GetParam().listing_on_stdin) expected.insert("tol.tbl.txt");
    EXPECT_EQ(names_in(dir.path()), expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, BuildsTheTable,
    testing::Values(BuildRun{"to_the_default_name", {"build", "tol.tbl.txt"}, false, "tol.tbl"},
                    BuildRun{"to_a_given_name", {"build", "tol.tbl.txt", "new.tbl"}, false, "new.tbl"},
                    BuildRun{"from_standard_input", {"build", "-"}, true, "tol.tbl"},
                    BuildRun{"from_standard_input_to_a_given_name", {"build", "-", "new.tbl"}, true, "new.tbl"}),
    [](const auto& info) { return std::string(info.param.what); });

TEST_F(TolmsgTable, WarningsNameTheLineAndStillWriteTheTable)
{
    write_file(dir / "tol.tbl.txt", "2A=か\n0A=\\x81\\x40\nFF=[end]\n");
    const RunResult result = run({"build", "tol.tbl.txt"});
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err,
              console_text("tol.tbl.txt:2: warning: code 0A is a line break, which the tool never looks up; stored anyway\n"
                           "tol.tbl.txt:3: warning: skipped label '[end]': code FF is a control code, which the tool "
                           "never looks up\n"));
    // 0A is kept despite its warning, but FF is left out of the table, because its label was
    // skipped.
    EXPECT_EQ(contents_of(dir / "tol.tbl"), table_file_bytes(table_with({{0x2A, "\x82\xA9"}, {0x0A, "\x81\x40"}})));
}

// Runs that must fail and leave the table in place exactly as it was.
struct Failure {
    const char* what;
    std::vector<std::string> args;
    std::optional<std::string> listing; // written to tol.tbl.txt, or nothing
    // Standard input for the run, used by the cases that name the listing "-".
    std::optional<std::string> input;
    // The whole standard error expected, before console_text; for bad lines this is one line per
    // error plus a summary line.
    std::string err;
};

class FailedBuild : public TolmsgTable, public testing::WithParamInterface<Failure> {};

TEST_P(FailedBuild, ReportsAndLeavesTheOldTable)
{
    // Every case starts with OLD_TABLE in place, and the test requires the same bytes afterward,
    // so a failed run writes nothing over it.
    write_file(dir / "tol.tbl", OLD_TABLE);
    std::set<std::string> files{"tol.tbl"};
    if (GetParam().listing) {
        write_file(dir / "tol.tbl.txt", *GetParam().listing);
        files.insert("tol.tbl.txt");
    }
    const RunResult result = run(GetParam().args, GetParam().input);
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err, console_text(GetParam().err));
    EXPECT_EQ(contents_of(dir / "tol.tbl"), OLD_TABLE);
    EXPECT_EQ(names_in(dir.path()), files);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FailedBuild,
    testing::Values(
        Failure{"every_bad_line",
                {"build", "tol.tbl.txt"},
                "2A=か\r\n2a=き\r\nXY=A\r\n2C=かき\r\n2D=€\r\n2E\r\n\x82\xA9=\r\n2F=\\x8\r\n0A=\\x81\\x40\r\n",
                std::nullopt,
                "tol.tbl.txt:2: code 2A given twice (first on line 1)\n"
                "tol.tbl.txt:3: bad hex code 'XY': a code is two hex digits, 00 to FF\n"
                "tol.tbl.txt:4: more than one character: 'かき' (write one character, two one-byte characters for a two-letter entry, or the bytes as \\xHH\\xHH)\n"
                "tol.tbl.txt:5: '€' (U+20AC) has no CP932 form\n"
                "tol.tbl.txt:6: missing '=': an entry is written XX=C\n"
                "tol.tbl.txt:7: not valid UTF-8; a Shift-JIS listing can be converted first with iconv -f CP932 -t UTF-8\n"
                "tol.tbl.txt:8: malformed raw form '\\x8': write one or two bytes as \\xHH or \\xHH\\xHH\n"
                "tol.tbl.txt:9: warning: code 0A is a line break, which the tool never looks up; stored anyway\n"
                "tolmsg-table: tol.tbl.txt: 7 errors, no table written\n"},
        Failure{"one_bad_line",
                {"build", "tol.tbl.txt"},
                "2A=か\n812A=き\n",
                std::nullopt,
                "tol.tbl.txt:2: code 812A is too long: this game's codes are one byte, 00 to FF\n"
                "tolmsg-table: tol.tbl.txt: 1 error, no table written\n"},
        Failure{"bad_listing_on_standard_input",
                {"build", "-"},
                std::nullopt,
                "2A=か\n2B=\xFF\n",
                "<stdin>:2: not valid UTF-8; a Shift-JIS listing can be converted first with iconv -f CP932 -t UTF-8\n"
                "tolmsg-table: <stdin>: 1 error, no table written\n"},
        Failure{"missing_listing",
                {"build", "absent.txt"},
                std::nullopt,
                std::nullopt,
                "tolmsg-table: absent.txt: cannot open: No such file or directory\n"},
        Failure{"table_in_a_missing_folder",
                {"build", "tol.tbl.txt", "absent/tol.tbl"},
                LISTING,
                std::nullopt,
                "tolmsg-table: absent/tol.tbl: cannot write: No such file or directory\n"},
        // What would have made an empty table, or is no listing at all: one
        // error for the file, and the table in place stays.
        Failure{"empty_listing",
                {"build", "tol.tbl.txt"},
                "",
                std::nullopt,
                "tolmsg-table: tol.tbl.txt: gives no code a character (a line XX=C): the table would be empty\n"
                "tolmsg-table: tol.tbl.txt: 1 error, no table written\n"},
        Failure{"comments_and_empty_entries_only",
                {"build", "-"},
                std::nullopt,
                "# to do\r\n2A=\r\n",
                "tolmsg-table: <stdin>: gives no code a character (a line XX=C): the table would be empty\n"
                "tolmsg-table: <stdin>: 1 error, no table written\n"},
        Failure{"table_given_for_a_listing",
                {"build", "tol.tbl.txt"},
                TABLE,
                std::nullopt,
                "tolmsg-table: tol.tbl.txt: looks like a char table, not a listing (512 bytes, not text); "
                "tolmsg-table list prints its listing\n"
                "tolmsg-table: tol.tbl.txt: 1 error, no table written\n"},
        Failure{"image_given_for_a_listing",
                {"build", "tol.tbl.txt"},
                bytes({0x80, 0x37, 0x12, 0x40}) + "\n" + std::string(4000, '\0') + "\x82\xA9\n",
                std::nullopt,
                "tolmsg-table: tol.tbl.txt: binary data, not a listing (a zero byte at offset 5)\n"
                "tolmsg-table: tol.tbl.txt: 1 error, no table written\n"},
        Failure{"listing_in_shift_jis",
                {"build", "tol.tbl.txt"},
                "# \x83\x65\x81\x5B\x83\x75\x83\x8B\n21=\x82\xA0\n2A=\x82\xA9\nAD=A\n98=\x97\x45\n",
                std::nullopt,
                "tol.tbl.txt:1: not valid UTF-8 (nor are 3 more lines, the last on line 5); a Shift-JIS listing can "
                "be converted first with iconv -f CP932 -t UTF-8\n"
                "tolmsg-table: tol.tbl.txt: 1 error, no table written\n"}),
    [](const auto& info) { return std::string(info.param.what); });

// A table name that is a folder: refused, and nothing is left beside it.
TEST_F(TolmsgTable, FolderForATableIsRefused)
{
    write_file(dir / "tol.tbl.txt", LISTING);
    // A folder with a file inside stands where the table would go.
    std::filesystem::create_directory(dir / "tol.tbl");
    write_file(dir / "tol.tbl" / "inside", "x");
    const RunResult result = run({"build", "tol.tbl.txt"});
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.err, console_text("tolmsg-table: tol.tbl: cannot write: Is a directory\n"));
    // No temporary file is left beside the folder, and the next check finds none inside it either.
    EXPECT_EQ(names_in(dir.path()), (std::set<std::string>{"tol.tbl", "tol.tbl.txt"}));
    EXPECT_EQ(names_in(dir / "tol.tbl"), std::set<std::string>{"inside"});
}

// The new table is a new file renamed into place: another name for the old
// file still shows the old bytes.
TEST_F(TolmsgTable, TableIsReplacedNotRewritten)
{
    write_file(dir / "tol.tbl.txt", LISTING);
    write_file(dir / "tol.tbl", OLD_TABLE);
    std::error_code error;
    // old.tbl becomes a second name for the same file as tol.tbl, so writing into that file in
    // place would change both names.
    std::filesystem::create_hard_link(dir / "tol.tbl", dir / "old.tbl", error);
    // Some file systems have no hard links; the test is skipped there rather than failed.
    if (error) GTEST_SKIP() << "no hard links here: " << error.message();
    const RunResult result = run({"build", "tol.tbl.txt"});
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(contents_of(dir / "tol.tbl"), TABLE);
    // old.tbl still holds the old bytes, which is only possible if tol.tbl now names a different
    // file that was renamed over it.
    EXPECT_EQ(contents_of(dir / "old.tbl"), OLD_TABLE);
}

// What the table's name points at is written, never replaced.
TEST_F(TolmsgTable, TableNamedByALinkIsWrittenThrough)
{
    write_file(dir / "tol.tbl.txt", LISTING);
    std::filesystem::create_directory(dir / "tables");
    write_file(dir / "tables" / "real.tbl", OLD_TABLE);
    std::error_code error;
    // The link's target is relative, so it resolves against the link's own folder, dir.
    std::filesystem::create_symlink(std::filesystem::path("tables") / "real.tbl", dir / "link.tbl", error);
    if (error) GTEST_SKIP() << "no symbolic links here: " << error.message();
    const RunResult result = run({"build", "tol.tbl.txt", "link.tbl"});
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.err, "");
    // Unlike a plain table name, the link must survive: replacing it with a renamed file would
    // break it.
    EXPECT_TRUE(std::filesystem::is_symlink(dir / "link.tbl"));
    EXPECT_EQ(contents_of(dir / "tables" / "real.tbl"), TABLE);
    EXPECT_EQ(names_in(dir.path()), (std::set<std::string>{"link.tbl", "tables", "tol.tbl.txt"}));
    // Neither folder holds a leftover temporary file after the write through the link.
    EXPECT_EQ(names_in(dir / "tables"), std::set<std::string>{"real.tbl"});
}

// "-" is standard output, byte for byte on every platform.
TEST_F(TolmsgTable, TableToStandardOutput)
{
    write_file(dir / "tol.tbl.txt", LISTING);
    const RunResult result = run({"build", "tol.tbl.txt", "-"});
    EXPECT_EQ(result.status, 0);
    // Compared raw, not through console_text, because the 512 table bytes must reach standard
    // output with no line-end translation.
    EXPECT_EQ(result.out, TABLE);
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(names_in(dir.path()), std::set<std::string>{"tol.tbl.txt"});
}

#ifndef _WIN32

TEST_F(TolmsgTable, TableToAFullStandardOutputFails)
{
    write_file(dir / "tol.tbl.txt", LISTING);
    // Stdout::FULL_DEVICE gives the program a standard output where every write fails with no
    // space left, so the failure must be reported and turned into status 1.
    const RunResult result = run_tolmsg_table(dir.path(), {"build", "tol.tbl.txt", "-"}, std::nullopt, Stdout::FULL_DEVICE);
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.err, "tolmsg-table: write error: No space left on device\n");
}

TEST_F(TolmsgTable, ReplacedTableKeepsItsPermissionBits)
{
    write_file(dir / "tol.tbl.txt", LISTING);
    write_file(dir / "tol.tbl", OLD_TABLE);
    // 0640 differs from what a newly made file would commonly get, so the check below shows the
    // replacement copied the old mode.
    std::filesystem::permissions(dir / "tol.tbl", std::filesystem::perms(0640));
    const RunResult result = run({"build", "tol.tbl.txt"});
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(contents_of(dir / "tol.tbl"), TABLE);
    EXPECT_EQ(std::filesystem::status(dir / "tol.tbl").permissions(), std::filesystem::perms(0640));
}

// A FIFO with its reader there first, as `cat out &` would be.
TEST_F(TolmsgTable, TableToAFifoGoesToItsReader)
{
    write_file(dir / "tol.tbl.txt", LISTING);
    // A FIFO is not a regular file, so the tool must open and write it in place rather than rename
    // a new file over it.
    ASSERT_EQ(mkfifo((dir / "out").c_str(), 0644), 0);
    // Opening the read end with O_NONBLOCK returns at once with no writer; with a reader already
    // open, the tool's open for writing does not block.
    const int reader = open((dir / "out").c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    ASSERT_GE(reader, 0);
    const RunResult result = run({"build", "tol.tbl.txt", "out"});
    // The program is done: the FIFO holds what it wrote, then its end.
    std::string received;
    char chunk[4096];
    ssize_t count;
    while ((count = read(reader, chunk, sizeof chunk)) > 0) received.append(chunk, static_cast<std::size_t>(count));
    close(reader);
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(received, TABLE);
    // The name is still a FIFO, so the tool did not replace it with a regular file.
    EXPECT_TRUE(std::filesystem::is_fifo(dir / "out"));
    EXPECT_EQ(names_in(dir.path()), (std::set<std::string>{"out", "tol.tbl.txt"}));
}

TEST_F(TolmsgTable, TableToAFullDeviceFailsAndLeavesTheDevice)
{
    // An empty reason means the device node was made; otherwise it explains why not, such as
    // missing rights, and the test is skipped.
    const std::string reason = make_device_node(dir / "full", 1, 7);
    if (!reason.empty()) GTEST_SKIP() << reason;
    write_file(dir / "tol.tbl.txt", LISTING);
    const RunResult result = run({"build", "tol.tbl.txt", "full"});
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.err, "tolmsg-table: full: cannot write: No space left on device\n");
    EXPECT_TRUE(std::filesystem::is_character_file(dir / "full"));
    // The device stays a character device and no temporary file is left beside it.
    EXPECT_EQ(names_in(dir.path()), (std::set<std::string>{"full", "tol.tbl.txt"}));
}

// find's listing is written the same way.
TEST_F(TolmsgTable, FoundListingToAFullDeviceFailsAndLeavesTheDevice)
{
    const std::string reason = make_device_node(dir / "full", 1, 7);
    if (!reason.empty()) GTEST_SKIP() << reason;
    // One message: ようこそ as a table with the unicode hiragana from 20 codes it.
    write_rom_image(dir / "image.z64", bytes({0x00, 0x00, 0x06, 0x05, 0x4E, 0x25, 0x2E, 0x33, 0xFF}));
    const RunResult result = run({"find", "--listing", "full", "image.z64", "ようこそ"});
    EXPECT_EQ(result.status, 1);
    const std::string error = "tolmsg-table: full: cannot write: No space left on device\n";
    // Only the tail of standard error is checked, since find may print other lines first; the max
    // keeps the start at 0 when err is shorter than the expected message, so the comparison fails
    // instead of throwing.
    EXPECT_EQ(result.err.substr(std::max(result.err.size(), error.size()) - error.size()), error) << result.err;
    EXPECT_TRUE(std::filesystem::is_character_file(dir / "full"));
    EXPECT_EQ(names_in(dir.path()), (std::set<std::string>{"full", "image.z64"}));
}

// A link to the program's own standard output, as /dev/stdout is: the table
// goes there.
TEST_F(TolmsgTable, TableToALinkToStandardOutput)
{
    // The link below depends on /proc/self/fd, which not every system has.
    if (!std::filesystem::exists("/proc/self/fd")) GTEST_SKIP() << "no /proc/self/fd here";
    write_file(dir / "tol.tbl.txt", LISTING);
    // /proc/self resolves in whichever process opens it, so for the tool the link names its own
    // standard output.
    std::filesystem::create_symlink("/proc/self/fd/1", dir / "stdout");
    const RunResult result = run({"build", "tol.tbl.txt", "stdout"});
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.out, TABLE);
    EXPECT_EQ(result.err, "");
    EXPECT_TRUE(std::filesystem::is_symlink(dir / "stdout"));
    EXPECT_EQ(names_in(dir.path()), (std::set<std::string>{"stdout", "tol.tbl.txt"}));
}

// A full disk, as the limit on a file's size shows it (no root needed): the
// old table stays and nothing is left beside it.
TEST_F(TolmsgTable, TableTooLargeToWriteLeavesTheOldTable)
{
    write_file(dir / "tol.tbl.txt", LISTING);
    write_file(dir / "tol.tbl", OLD_TABLE);
    // A 200-byte limit on file size is below the table's 512 bytes, so writing the new file fails
    // partway through.
    const RunResult result = run_tolmsg_table_with_file_size_limit(dir.path(), {"build", "tol.tbl.txt"}, 200);
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.err, "tolmsg-table: tol.tbl: cannot write: File too large\n");
    EXPECT_EQ(contents_of(dir / "tol.tbl"), OLD_TABLE);
    // Neither the partly written new file nor any other name is left, and tol.tbl keeps OLD_TABLE.
    EXPECT_EQ(names_in(dir.path()), (std::set<std::string>{"tol.tbl", "tol.tbl.txt"}));
}

#else

// A device's name writes to the device: no file of that name is made.
TEST_F(TolmsgTable, TableToNulIsWrittenThrough)
{
    write_file(dir / "tol.tbl.txt", LISTING);
    // NUL is a device name on Windows, so the write goes to the device and no file named NUL
    // should appear.
    const RunResult result = run({"build", "tol.tbl.txt", "NUL"});
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(names_in(dir.path()), std::set<std::string>{"tol.tbl.txt"});
}

#endif

struct ListRun {
    const char* what;
    std::vector<std::string> args;
    // Raw bytes, which need not be 512 long, so short and long tables can be listed too.
    std::string file; // written to tol.tbl
    // Compared as it stands, without console_text, since the listing has LF line ends on every
    // platform.
    std::string out;
    std::string err;
};

class ListsTheTable : public TolmsgTable, public testing::WithParamInterface<ListRun> {};

// The listing has LF line ends on every platform.
TEST_P(ListsTheTable, PrintsTheListing)
{
    write_file(dir / "tol.tbl", GetParam().file);
    const RunResult result = run(GetParam().args);
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.out, GetParam().out);
    EXPECT_EQ(result.err, console_text(GetParam().err));
    // Listing reads the table only; the file keeps its bytes.
    EXPECT_EQ(contents_of(dir / "tol.tbl"), GetParam().file);
}

// A table holds two bytes per code, from code 00 at offset 0, with one-byte entries padded by a
// zero. So in short_file the three bytes 82 A0 41 give 00 its two bytes, and 01 gets 41 with a
// missing zero, listed as 01=A. raw_entries shows that 0A, a space, a lone lead byte and a pair
// that is not shown as a character are all listed in the \xHH form. long_file shows that two bytes
// past 512 are reported and left out.
INSTANTIATE_TEST_SUITE_P(
    Cases, ListsTheTable,
    testing::Values(ListRun{"default_name", {"list"}, TABLE, "2A=か\n98=勇\nAD=A\n", ""},
                    ListRun{"given_name", {"list", "tol.tbl"}, TABLE, "2A=か\n98=勇\nAD=A\n", ""},
                    ListRun{"raw_entries",
                            {"list"},
                            table_file_bytes(table_with({{0x0A, "\x0A"}, {0x20, " "}, {0x21, "\x87\x90"}, {0x22, "\x82"}})),
                            "0A=\\x0A\n20=\\x20\n21=\\x87\\x90\n22=\\x82\n",
                            ""},
                    ListRun{"empty_table", {"list"}, std::string(512, '\0'), "",
                            "tolmsg-table: tol.tbl: warning: every entry is empty; the listing has no line\n"},
                    ListRun{"short_file",
                            {"list"},
                            "\x82\xA0" "A",
                            "00=あ\n01=A\n",
                            "tolmsg-table: tol.tbl: warning: 3 bytes, not 512; the missing bytes are listed as 00, as tolmsg reads them\n"},
                    ListRun{"long_file",
                            {"list"},
                            TABLE + "\x82\xA0",
                            "2A=か\n98=勇\nAD=A\n",
                            "tolmsg-table: tol.tbl: warning: 514 bytes, not 512; the bytes past the 512th are ignored, as tolmsg "
                            "ignores them\n"}),
    [](const auto& info) { return std::string(info.param.what); });

TEST_F(TolmsgTable, ListingAMissingTableFails)
{
    // With no table named, list reads the default tol.tbl, which this test never writes.
    const RunResult result = run({"list"});
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err, console_text("tolmsg-table: tol.tbl: cannot open: No such file or directory\n"));
}

#ifndef _WIN32
TEST_F(TolmsgTable, ListingToAFullDeviceFails)
{
    write_file(dir / "tol.tbl", TABLE);
    // The listing goes to a standard output that is full, so status 1 is expected even though the
    // table was read.
    const RunResult result = run_tolmsg_table(dir.path(), {"list"}, std::nullopt, Stdout::FULL_DEVICE);
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.err, "tolmsg-table: write error: No space left on device\n");
}
#endif

// list, then build from its output, gives back a random table byte for byte;
// the file names are not ASCII and reach the tool as they are.
TEST_F(TolmsgTable, RandomTableRoundTripsThroughTheTool)
{
    // A fixed seed makes the same 512 bytes every run, so any failure can be repeated.
    std::mt19937 random(512);
    std::string file;
    // Each byte is drawn from 0 to 255, so the table holds arbitrary entries, including ones list
    // can only print in the \xHH form.
    for (int k = 0; k < 512; ++k) file += static_cast<char>(random() & 0xFF);
    const std::string table = "表.tbl", listing = "表.txt", rebuilt = "再表.tbl";
    try {
        // The names are passed through path_from_utf8 so the test writes the same names that the
        // tool receives as UTF-8 arguments.
        write_file(dir.path() / path_from_utf8(table), file);
    } catch (const std::exception& error) {
        // Wine stores such a name on the host only under a UTF-8 locale.
        GTEST_SKIP() << "this system cannot hold the file name: " << error.what();
    }

    // The non-ASCII names go to the tool as arguments as they are, so this also checks that it
    // opens such names.
    const RunResult listed = run({"list", table});
    ASSERT_EQ(listed.status, 0) << listed.err;
    write_file(dir.path() / path_from_utf8(listing), listed.out);
    // The listing that list printed is the input here, so any entry list prints but build cannot
    // read back fails this run.
    const RunResult built = run({"build", listing, rebuilt});
    ASSERT_EQ(built.status, 0) << built.err;
    // Byte-for-byte equality with the random file means list then build loses nothing, including
    // padding zeros and raw entries.
    EXPECT_EQ(contents_of(dir.path() / path_from_utf8(rebuilt)), file);
}

} // namespace
