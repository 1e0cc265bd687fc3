// Runs the built tool in a fresh working directory and checks its exact
// output bytes and exit status.

#include <functional>

#include <gtest/gtest.h>

#include "message_decoder.h"
#include "support/rom_image.h"
#include "support/run_tool.h"
#include "support/test_support.h"
#include "support/tool_text.h"

namespace {

// GA is KA with its second byte raised by one, which is what a voiced mark does: in full_region
// the codes 2A 80 print GA where 2A alone prints KA.
const std::string KA = "\x82\xA9", GA = "\x82\xAA";

// 0x43 raised by the voiced mark, 0x44 and 0x45 plain put 0x0A, 0x0D and 0x1A
// bytes into the text: a console stream writes every 0x0A as a line end, and
// the others unchanged.
const CharTable TABLE = table_with({{0x2A, KA}, {0x31, "A"}, {0x43, "\x82\x09"}, {0x44, "\x0D\x1A"}, {0x45, "\x0A"}});

// MESSAGE_REGION_END is the region's last byte, not one past it, so the size needs the + 1.
constexpr std::size_t REGION_SIZE = MESSAGE_REGION_END - MESSAGE_REGION_START + 1;

// A free function, so Refusal cases can pass it directly as their setup; tol.tbl is the name the
// tool looks for in its working directory.
void table_file(const ScratchDir& dir) { write_file(dir / "tol.tbl", table_file_bytes(TABLE)); }

// The expected text goes through console_text, so each 0x0A in it becomes the console's line end
// before comparing; standard error must stay empty.
void expect_run(const RunResult& run, int status, const std::string& out)
{
    EXPECT_EQ(run.status, status);
    EXPECT_EQ(run.out, console_text(out));
    EXPECT_EQ(run.err, "");
}

// Each test gets a fresh ScratchDir, and run starts the tool inside it, so relative names such as
// game.z64 and tol.tbl resolve there.
class Tolmsg : public testing::Test {
protected:
    void with_table() { table_file(dir); }
    // Standard output goes to a file unless a test asks for a full device or a closed descriptor.
    RunResult run(const std::vector<std::string>& args, Stdout to = Stdout::FILE)
    {
        return run_tolmsg(dir.path(), args, to);
    }
    ScratchDir dir;
};

TEST_F(Tolmsg, NoArgumentPrintsUsage)
{
    // With no argument the usage follows the banner on the same line, and the status is 0, not a
    // failure.
    expect_run(run({}), 0, BANNER + " usage:tolmsg tolvane.n64\n");
}

// Runs that stop before the dump: status 1, the banner and one message.
struct Refusal {
    const char* what;
    // Prepares the scratch directory before the run; some cases leave it empty.
    std::function<void(const ScratchDir&)> setup;
    // Passed as the tool's only argument.
    std::string path;
    // Expected right after the banner, which has no line end of its own here.
    std::string message;
};

// An image the tool accepts, used where only the table is meant to be missing.
void big_endian_image(const ScratchDir& dir) { write_rom_image(dir / "game.z64", bytes({0x02, 0x31, 0x00})); }

class RefusedRun : public Tolmsg, public testing::WithParamInterface<Refusal> {};

TEST_P(RefusedRun, PrintsTheMessageAndFails)
{
    GetParam().setup(dir);
    // Every refusal exits with status 1 and prints its message after the banner.
    expect_run(run({GetParam().path}), 1, BANNER + GetParam().message);
}

// The cases also fix the order of checks: a missing image is reported before a missing table, and
// a missing table before a byte-swapped image is refused.
INSTANTIATE_TEST_SUITE_P(
    Cases, RefusedRun,
    testing::Values(
        Refusal{"missing_image", table_file, "absent.z64", "file absent.z64 not found.\n"},
        Refusal{"path_is_printed_not_interpreted", table_file, "%s%n.z64", "file %s%n.z64 not found.\n"},
        Refusal{"image_path_is_a_directory",
                [](const ScratchDir& d) { table_file(d); std::filesystem::create_directory(d / "roms"); },
                "roms", "file roms not found.\n"},
        Refusal{"missing_image_reported_before_missing_table", [](const ScratchDir&) {}, "absent.z64",
                "file absent.z64 not found.\n"},
        Refusal{"missing_table", big_endian_image, "game.z64", "table data not found.\n"},
        Refusal{"table_is_a_directory",
                [](const ScratchDir& d) { big_endian_image(d); std::filesystem::create_directory(d / "tol.tbl"); },
                "game.z64", "table data not found.\n"},
        Refusal{"table_beside_the_image_is_not_used",
                [](const ScratchDir& d) {
                    // The table sits beside the image in sub while the working directory has none,
                    // so the run must still report the table as missing.
                    std::filesystem::create_directory(d / "sub");
                    write_rom_image(d / "sub" / "game.z64", "");
                    write_file(d / "sub" / "tol.tbl", table_file_bytes(TABLE));
                },
                "sub/game.z64", "table data not found.\n"},
        Refusal{"missing_table_reported_before_a_refused_image",
                [](const ScratchDir& d) { write_rom_image(d / "game.v64", "", 64, "\x37\x80\x40\x12"); },
                "game.v64", "table data not found.\n"},
        Refusal{"byte_swapped_image",
                [](const ScratchDir& d) { table_file(d); write_rom_image(d / "game.v64", "", 64, "\x37\x80\x40\x12"); },
                "game.v64", "game.v64" + NOT_A_ROM},
        Refusal{"little_endian_image",
                [](const ScratchDir& d) { table_file(d); write_rom_image(d / "game.n64", "", 64, "\x40\x12\x37\x80"); },
                "game.n64", "game.n64" + NOT_A_ROM},
        Refusal{"three_byte_file",
                [](const ScratchDir& d) { table_file(d); write_file(d / "cut.z64", "\x80\x37\x12"); },
                "cut.z64", "cut.z64" + NOT_A_ROM},
        Refusal{"empty_file",
                [](const ScratchDir& d) { table_file(d); write_file(d / "empty.z64", ""); },
                "empty.z64", "empty.z64" + NOT_A_ROM}),
    [](const auto& info) { return std::string(info.param.what); });

// A full-size image, written sparsely: a record at the start of the region,
// one whose last byte is the region's last byte, and bytes past the region
// that must not show.
std::string full_region()
{
    std::string region(REGION_SIZE, '\0');
    // Traced with TABLE: 05 opens the record, 31 prints A, 2A 80 prints KA raised to GA, 31 prints
    // A, and 00 ends it.
    const std::string first = bytes({0x05, 0x31, 0x2A, 0x80, 0x31, 0x00, 0x00, 0x02, 0x12, 0x00});
    // Placed so its final 00 is the region's last byte: 43 80 raises "\x82\x09" to "\x82\x0A", 44
    // prints "\x0D\x1A", and 45 prints "\x0A".
    const std::string last = bytes({0x05, 0x43, 0x80, 0x44, 0x45, 0x00});
    region.replace(0, first.size(), first);
    region.replace(REGION_SIZE - last.size(), last.size(), last);
    // Four bytes past the region's end; they would print AAA if the tool read beyond it.
    return region + bytes({0x05, 0x31, 0x31, 0x31});
}
// Starts with the banner's line end; the 0x0A bytes that the table entries print become console
// line ends through expect_run.
const std::string FULL_TEXT = "\n" "\nA" + GA + "A\n" "\n\x81\x48\x81\x48\n" "\n\x82\x0A\x0D\x1A\x0A\n";

TEST_F(Tolmsg, DumpsTheWholeRegion)
{
    with_table();
    write_rom_image(dir / "game.z64", full_region());
    expect_run(run({"game.z64"}), 0, BANNER + FULL_TEXT);
}

TEST_F(Tolmsg, IgnoresArgumentsAfterTheFirst)
{
    with_table();
    write_rom_image(dir / "game.z64", full_region());
    // --help after the image is ignored like any other extra argument, and the dump is unchanged.
    expect_run(run({"game.z64", "other.z64", "--help"}), 0, BANNER + FULL_TEXT);
}

// A table file with no bytes leaves every code empty: only line breaks,
// placeholders and the marks' raised second bytes show.
class EmptyTable : public Tolmsg, public testing::WithParamInterface<const char*> {};

TEST_P(EmptyTable, StillDumpsTheRegion)
{
    const std::string kind = GetParam();
    if (kind == "empty_file") {
        write_file(dir / "tol.tbl", "");
    } else {
#ifdef _WIN32
        GTEST_SKIP() << "no /dev/null here";
#else
        // A link to /dev/null reads as zero bytes, the same as an empty file.
        std::filesystem::create_symlink("/dev/null", dir / "tol.tbl");
#endif
    }
    write_rom_image(dir / "game.z64", full_region());
    // An empty entry raised by a mark prints 00 01, whichever code it follows; here that is 2A 80
    // and 43 80.
    const std::string marked = std::string("\0\x01", 2);
    expect_run(run({"game.z64"}), 0,
               BANNER + "\n" "\n" + marked + "\n" "\n\x81\x48\x81\x48\n" "\n" + marked + "\n");
}

INSTANTIATE_TEST_SUITE_P(Files, EmptyTable, testing::Values("empty_file", "dev_null"),
                         [](const auto& info) { return std::string(info.param); });

// An image that ends before the region does: what was decoded, then a report
// and status 1; an image that ends with the region's last byte is complete.
struct Cut {
    const char* what;
    // The image's length in bytes, counted from its start.
    std::uint64_t image_size;
    std::string printed;
};

std::string cut_region()
{
    std::string region(REGION_SIZE, '\0');
    // The codes 01 00 after the first record begin a record of 255 A codes and its end byte; a cut
    // between those two bytes prints only a line start.
    const std::string first = bytes({0x05, 0x31, 0x2A, 0x80, 0x31, 0x00, 0x01, 0x00}) +
                              std::string(255, '\x31') + bytes({0x00});
    // Ends at the region's last byte, so a size of MESSAGE_REGION_END leaves its final 00 unread.
    const std::string last = bytes({0x04, 0x31, 0x31, 0x00});
    region.replace(0, first.size(), first);
    region.replace(REGION_SIZE - last.size(), last.size(), last);
    return region;
}
const std::string CUT_TEXT_FIRST = "\nA" + GA + "A\n";
const std::string CUT_TEXT_LONG = "\n" + std::string(255, 'A') + "\n";
const std::string CUT_REPORT = "\nfile game.z64 ends before the end of the message region.\n";

class CutImageRun : public Tolmsg, public testing::WithParamInterface<Cut> {};

TEST_P(CutImageRun, PrintsWhatItReadAndReportsTheCut)
{
    with_table();
    write_rom_image(dir / "game.z64", cut_region(), GetParam().image_size);
    // The byte at offset MESSAGE_REGION_END exists only when the size is at least
    // MESSAGE_REGION_END + 1.
    const bool complete = GetParam().image_size > MESSAGE_REGION_END;
    expect_run(run({"game.z64"}), complete ? 0 : 1,
               BANNER + "\n" + GetParam().printed + (complete ? "" : CUT_REPORT));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CutImageRun,
    testing::Values(
        Cut{"before_the_region", MESSAGE_REGION_START - 100, ""},
        Cut{"at_the_region_start", MESSAGE_REGION_START, ""},
        Cut{"inside_a_record", MESSAGE_REGION_START + 2, "\nA"},
        Cut{"between_text_code_and_mark", MESSAGE_REGION_START + 3, "\nA" + KA},
        Cut{"between_long_header_bytes", MESSAGE_REGION_START + 7, CUT_TEXT_FIRST + "\n"},
        Cut{"one_byte_before_end", MESSAGE_REGION_END, CUT_TEXT_FIRST + CUT_TEXT_LONG + "\nAA"},
        Cut{"exactly_at_end", MESSAGE_REGION_END + 1, CUT_TEXT_FIRST + CUT_TEXT_LONG + "\nAA\n"}),
    [](const auto& info) { return std::string(info.param.what); });

// Output that cannot be written fails the run, whatever it would have been,
// with the one line the tool ever writes to standard error.
struct Unwritable {
    const char* what;
    Stdout to;
    // False runs with no argument, so the usage text is the write that fails.
    bool dump;
    std::string err;
};

class UnwritableOutput : public Tolmsg, public testing::WithParamInterface<Unwritable> {};

TEST_P(UnwritableOutput, FailsTheRun)
{
#ifdef _WIN32
    GTEST_SKIP() << "no full device or closed descriptor to test with here";
#endif
    with_table();
    write_rom_image(dir / "game.z64", full_region());
    // Both the usage and the dump paths must fail on the same output device.
    const RunResult result = GetParam().dump ? run({"game.z64"}, GetParam().to) : run({}, GetParam().to);
    EXPECT_EQ(result.status, 1);
    // Standard output is not checked, since nothing could be written to it.
    EXPECT_EQ(result.err, GetParam().err);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, UnwritableOutput,
    testing::Values(
        Unwritable{"full_device_usage", Stdout::FULL_DEVICE, false, "tolmsg: write error: No space left on device\n"},
        Unwritable{"full_device_dump", Stdout::FULL_DEVICE, true, "tolmsg: write error: No space left on device\n"},
        Unwritable{"closed_usage", Stdout::CLOSED, false, "tolmsg: write error: Bad file descriptor\n"},
        Unwritable{"closed_dump", Stdout::CLOSED, true, "tolmsg: write error: Bad file descriptor\n"}),
    [](const auto& info) { return std::string(info.param.what); });

} // namespace
