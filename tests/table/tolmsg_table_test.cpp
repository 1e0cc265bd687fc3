// Runs the built tolmsg-table in a fresh working directory and checks its
// exact output bytes, exit status and the files it leaves.

#include <random>
#include <set>

#include <gtest/gtest.h>

#include "platform/native_files.h"
#include "support/run_tool.h"
#include "support/test_support.h"

namespace {

const std::string USAGE = "usage: tolmsg-table build LISTING [TABLE]\n"
                          "       tolmsg-table list [TABLE]\n"
                          "       tolmsg-table find [--order NAME|KANA] [--table TABLE] [--listing OUT] IMAGE WORD...\n"
                          "       tolmsg-table --help | --version\n";

const std::string LISTING = "\xEF\xBB\xBF# sample\r\n2A=か\r\nAD=A\r\n\r\n98=\\x97\\x45\r\n";
const std::string TABLE = table_file_bytes(table_with({{0x2A, "\x82\xA9"}, {0xAD, "A"}, {0x98, "\x97\x45"}}));
// What a table already in place holds before a run that must leave it alone.
const std::string OLD_TABLE = table_file_bytes(table_with({{0x21, "\x82\xA0"}, {0xFF, "\x01\x02"}}));

class TolmsgTable : public testing::Test {
protected:
    RunResult run(const std::vector<std::string>& args, const std::optional<std::string>& input = std::nullopt)
    {
        return run_tolmsg_table(dir.path(), args, input);
    }
    ScratchDir dir;
};

struct CommandLine {
    const char* what;
    std::vector<std::string> args;
    std::string error;
};

class WrongCommandLine : public TolmsgTable, public testing::WithParamInterface<CommandLine> {};

TEST_P(WrongCommandLine, PrintsWhatIsWrongAndUsageOnStandardErrorWithStatus2)
{
    write_file(dir / "tol.tbl.txt", LISTING);
    const RunResult result = run(GetParam().args);
    EXPECT_EQ(result.status, 2);
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err, console_text("tolmsg-table: " + GetParam().error + "\n" + USAGE));
    EXPECT_EQ(names_in(dir.path()), std::set<std::string>{"tol.tbl.txt"});
}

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
                    CommandLine{"short_help", {"-h"}, "unknown command '-h'"}),
    [](const auto& info) { return std::string(info.param.what); });

TEST_F(TolmsgTable, HelpPrintsUsageOnStandardOutput)
{
    const RunResult result = run({"--help"});
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.out.substr(0, console_text(USAGE).size()), console_text(USAGE));
    EXPECT_NE(result.out.find("XX=\\xHH\\xHH"), std::string::npos);
    EXPECT_EQ(result.err, "");
}

TEST_F(TolmsgTable, VersionComesFromTheBuild)
{
    const RunResult result = run({"--version"});
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.out, console_text("tolmsg-table " TOLMSG_VERSION "\n"));
    EXPECT_EQ(result.err, "");
}

// The listing from a file or standard input, the table to the default name
// or the one given; the table beside it is replaced.
struct BuildRun {
    const char* what;
    std::vector<std::string> args;
    bool listing_on_stdin;
    std::string table_name;
};

class BuildsTheTable : public TolmsgTable, public testing::WithParamInterface<BuildRun> {};

TEST_P(BuildsTheTable, WritesTheTableFileAndNothingElse)
{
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
    EXPECT_EQ(contents_of(dir / "tol.tbl"), table_file_bytes(table_with({{0x2A, "\x82\xA9"}, {0x0A, "\x81\x40"}})));
}

// Runs that must fail and leave the table in place exactly as it was.
struct Failure {
    const char* what;
    std::vector<std::string> args;
    std::optional<std::string> listing; // written to tol.tbl.txt, or nothing
    std::optional<std::string> input;
    std::string err;
};

class FailedBuild : public TolmsgTable, public testing::WithParamInterface<Failure> {};

TEST_P(FailedBuild, ReportsAndLeavesTheOldTable)
{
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
                "tol.tbl.txt:4: more than one character: 'かき' (write one character, or the bytes as \\xHH\\xHH)\n"
                "tol.tbl.txt:5: '€' (U+20AC) has no CP932 form\n"
                "tol.tbl.txt:6: missing '=': an entry is written XX=C\n"
                "tol.tbl.txt:7: not valid UTF-8; a Shift-JIS listing can be converted first with iconv -f CP932 -t UTF-8\n"
                "tol.tbl.txt:8: malformed raw form '\\x8': write one or two bytes as \\xHH or \\xHH\\xHH\n"
                "tol.tbl.txt:9: warning: code 0A is a line break, which the tool never looks up; stored anyway\n"
                "tol.tbl.txt: 7 errors, no table written\n"},
        Failure{"one_bad_line",
                {"build", "tol.tbl.txt"},
                "2A=か\n812A=き\n",
                std::nullopt,
                "tol.tbl.txt:2: code 812A is too long: this game's codes are one byte, 00 to FF\n"
                "tol.tbl.txt: 1 error, no table written\n"},
        Failure{"bad_listing_on_standard_input",
                {"build", "-"},
                std::nullopt,
                "2A=か\n2B=\xFF\n",
                "<stdin>:2: not valid UTF-8; a Shift-JIS listing can be converted first with iconv -f CP932 -t UTF-8\n"
                "<stdin>: 1 error, no table written\n"},
        Failure{"missing_listing",
                {"build", "absent.txt"},
                std::nullopt,
                std::nullopt,
                "absent.txt: cannot open: No such file or directory\n"},
        Failure{"table_in_a_missing_folder",
                {"build", "tol.tbl.txt", "absent/tol.tbl"},
                LISTING,
                std::nullopt,
                "absent/tol.tbl: cannot write: No such file or directory\n"}),
    [](const auto& info) { return std::string(info.param.what); });

// A table name that is a folder: the rename fails, and the temporary file
// beside it is removed.
TEST_F(TolmsgTable, FailedRenameLeavesNoTemporaryFile)
{
    write_file(dir / "tol.tbl.txt", LISTING);
    std::filesystem::create_directory(dir / "tol.tbl");
    write_file(dir / "tol.tbl" / "inside", "x");
    const RunResult result = run({"build", "tol.tbl.txt"});
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.err.substr(0, 23), "tol.tbl: cannot write: ");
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
    std::filesystem::create_hard_link(dir / "tol.tbl", dir / "old.tbl", error);
    if (error) GTEST_SKIP() << "no hard links here: " << error.message();
    const RunResult result = run({"build", "tol.tbl.txt"});
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(contents_of(dir / "tol.tbl"), TABLE);
    EXPECT_EQ(contents_of(dir / "old.tbl"), OLD_TABLE);
}

struct ListRun {
    const char* what;
    std::vector<std::string> args;
    std::string file; // written to tol.tbl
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
    EXPECT_EQ(contents_of(dir / "tol.tbl"), GetParam().file);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ListsTheTable,
    testing::Values(ListRun{"default_name", {"list"}, TABLE, "2A=か\n98=勇\nAD=A\n", ""},
                    ListRun{"given_name", {"list", "tol.tbl"}, TABLE, "2A=か\n98=勇\nAD=A\n", ""},
                    ListRun{"raw_entries",
                            {"list"},
                            table_file_bytes(table_with({{0x0A, "\x0A"}, {0x20, " "}, {0x21, "\x87\x90"}, {0x22, "\x82"}})),
                            "0A=\\x0A\n20=\\x20\n21=\\x87\\x90\n22=\\x82\n",
                            ""},
                    ListRun{"empty_table", {"list"}, std::string(512, '\0'), "", ""},
                    ListRun{"short_file",
                            {"list"},
                            "\x82\xA0" "A",
                            "00=あ\n01=A\n",
                            "tol.tbl: warning: 3 bytes, not 512; the missing bytes are listed as 00, as tolmsg reads them\n"},
                    ListRun{"long_file",
                            {"list"},
                            TABLE + "\x82\xA0",
                            "2A=か\n98=勇\nAD=A\n",
                            "tol.tbl: warning: 514 bytes, not 512; the bytes past the 512th are ignored, as tolmsg "
                            "ignores them\n"}),
    [](const auto& info) { return std::string(info.param.what); });

TEST_F(TolmsgTable, ListingAMissingTableFails)
{
    const RunResult result = run({"list"});
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err, console_text("tol.tbl: cannot open: No such file or directory\n"));
}

#ifndef _WIN32
TEST_F(TolmsgTable, ListingToAFullDeviceFails)
{
    write_file(dir / "tol.tbl", TABLE);
    const RunResult result = run_tolmsg_table(dir.path(), {"list"}, std::nullopt, Stdout::FULL_DEVICE);
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.err, "tolmsg-table: write error: No space left on device\n");
}
#endif

// list, then build from its output, gives back a random table byte for byte;
// the file names are not ASCII and reach the tool as they are.
TEST_F(TolmsgTable, RandomTableRoundTripsThroughTheTool)
{
    std::mt19937 random(512);
    std::string file;
    for (int k = 0; k < 512; ++k) file += static_cast<char>(random() & 0xFF);
    const std::string table = "表.tbl", listing = "表.txt", rebuilt = "再表.tbl";
    try {
        write_file(dir.path() / path_from_utf8(table), file);
    } catch (const std::exception& error) {
        // Wine stores such a name on the host only under a UTF-8 locale.
        GTEST_SKIP() << "this system cannot hold the file name: " << error.what();
    }

    const RunResult listed = run({"list", table});
    ASSERT_EQ(listed.status, 0) << listed.err;
    write_file(dir.path() / path_from_utf8(listing), listed.out);
    const RunResult built = run({"build", listing, rebuilt});
    ASSERT_EQ(built.status, 0) << built.err;
    EXPECT_EQ(contents_of(dir.path() / path_from_utf8(rebuilt)), file);
}

} // namespace
