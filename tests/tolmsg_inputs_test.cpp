// The whole tool on images as users hand them over: text-heavy regions,
// pipes, FIFOs and process substitution, file names in any script, and images
// whose reads fail.

#include <filesystem>

#include <gtest/gtest.h>

#include "message_decoder.h"
#include "support/message_script.h"
#include "support/rom_image.h"
#include "support/run_tool.h"
#include "support/test_support.h"
#include "support/tool_text.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <unistd.h>

#include "support/image_feed.h"
#endif

namespace {

constexpr std::size_t REGION_SIZE = MESSAGE_REGION_END - MESSAGE_REGION_START + 1;

// A UTF-8 file name as a path, whatever the platform's own encoding.
std::filesystem::path utf8_path(const std::string& name)
{
    return std::filesystem::path(std::u8string(name.begin(), name.end()));
}

class TolmsgInputs : public testing::Test {
protected:
    TolmsgInputs() { write_char_table_file(dir / "tol.tbl", script_table()); }
    RunResult run(const std::vector<std::string>& args) { return run_tolmsg(dir.path(), args); }
    ScratchDir dir;
};

// A region full of text, more than the output stream's buffer holds: every
// byte of it arrives, in order.
TEST_F(TolmsgInputs, DumpsATextHeavyRegion)
{
    const Script script = text_heavy_script(REGION_SIZE);
    ASSERT_GT(script.text.size(), 200u * 1024);
    write_rom_image(dir / "game.z64", script.region);
    const RunResult result = run({"game.z64"});
    EXPECT_EQ(result.status, 0);
    EXPECT_TRUE(result.out == console_text(BANNER + "\n" + script.text)) << "the output differs";
    EXPECT_EQ(result.err, "");
}

// Any file name opens, exactly as given.
class NamedImage : public TolmsgInputs, public testing::WithParamInterface<const char*> {};

TEST_P(NamedImage, OpensAndDumps)
{
    const Script script = text_heavy_script(4096);
    write_rom_image(dir.path() / utf8_path(GetParam()), script.region);
    const RunResult result = run({GetParam()});
    EXPECT_EQ(result.status, 0);
    EXPECT_TRUE(result.out == console_text(BANNER + "\n" + script.text)) << "the output differs";
}

INSTANTIATE_TEST_SUITE_P(Scripts, NamedImage,
                         testing::Values("\xE3\x83\x88\xE3\x83\xAB\xE3\x83\xB4\xE3\x82\xA7\xE3\x82\xA4\xE3\x83\xB3.z64", // トルヴェイン
                                         "\xF0\x9F\x8E\xAE tolvane.z64",                                               // 🎮
                                         "Tolvane \xE2\x80\x93 \xE3\x83\x88\xE3\x83\xAB \xCE\x95\xCE\xBB \xD0\x96.z64"), // – トル Ελ Ж
                         [](const auto& info) { return std::to_string(info.index); });

// A name of lookalike characters names another file, which must not open: on
// Windows, a narrow argument would have turned full-width letters into plain
// ones and a division slash into a path separator.
struct Lookalike {
    const char* what;
    std::string name;    // UTF-8
    std::string printed; // as the message shows it on Windows with code page 1252
};

class LookalikeName : public TolmsgInputs, public testing::WithParamInterface<Lookalike> {};

TEST_P(LookalikeName, OpensNothingElse)
{
    write_rom_image(dir / "sample.z64", text_heavy_script(4096).region);
    std::filesystem::create_directory(dir / "a");
    write_rom_image(dir / "a" / "b.z64", text_heavy_script(4096).region);
    const RunResult result = run({GetParam().name});
    EXPECT_EQ(result.status, 1);
#ifdef _WIN32
    if (GetACP() != 1252) GTEST_SKIP() << "the message is written in code page " << GetACP();
    const std::string printed = GetParam().printed;
#else
    const std::string printed = GetParam().name; // the name's bytes, as given
#endif
    EXPECT_EQ(result.out, console_text(BANNER + "file " + printed + " not found.\n"));
}

INSTANTIATE_TEST_SUITE_P(
    Names, LookalikeName,
    testing::Values(Lookalike{"full_width_letters",
                              "\xEF\xBD\x93\xEF\xBD\x81\xEF\xBD\x8D\xEF\xBD\x90\xEF\xBD\x8C\xEF\xBD\x85.z64",
                              "??????.z64"},
                    Lookalike{"division_slash", "a\xE2\x88\x95" "b.z64", "a?b.z64"}),
    [](const auto& info) { return std::string(info.param.what); });

#ifndef _WIN32

// Images read forward, from a pipe, a FIFO or standard input, give the same
// bytes and status as the same image in a file, wherever the run ends.
struct ForwardCase {
    const char* what;
    std::string region;
    std::uint64_t size;
    std::string magic;
};

class ReadForward : public TolmsgInputs, public testing::WithParamInterface<ForwardCase> {};

// The file run's output with the file's name replaced by `name`.
std::string renamed(std::string text, const std::string& name)
{
    for (std::size_t at; (at = text.find("image.z64")) != std::string::npos;) text.replace(at, 9, name);
    return text;
}

TEST_P(ReadForward, LikeAFile)
{
    write_rom_image(dir / "image.z64", GetParam().region, GetParam().size, GetParam().magic);
    const RunResult from_file = run({"image.z64"});
    const std::string image = contents_of(dir / "image.z64");
    {
        PipeFeed fifo(PipeFeed::FIFO, image, dir / "fifo");
        const RunResult result = run({"fifo"});
        EXPECT_EQ(result.status, from_file.status) << "FIFO";
        EXPECT_TRUE(result.out == renamed(from_file.out, "fifo")) << "FIFO";
    }
    {
        PipeFeed pipe(PipeFeed::ANONYMOUS, image);
        const RunResult result = run({pipe.path()});
        EXPECT_EQ(result.status, from_file.status) << "process substitution";
        EXPECT_TRUE(result.out == renamed(from_file.out, pipe.path())) << "process substitution";
    }
    {
        PipeFeed pipe(PipeFeed::ANONYMOUS, image);
        const RunResult result = run_tolmsg_with_stdin(dir.path(), {"/dev/stdin"}, pipe.read_end());
        EXPECT_EQ(result.status, from_file.status) << "standard input";
        EXPECT_TRUE(result.out == renamed(from_file.out, "/dev/stdin")) << "standard input";
    }
}

INSTANTIATE_TEST_SUITE_P(
    Images, ReadForward,
    testing::Values(ForwardCase{"complete", text_heavy_script(REGION_SIZE).region, FULL_IMAGE_SIZE, BIG_ENDIAN_MAGIC},
                    ForwardCase{"cut_in_the_region", text_heavy_script(REGION_SIZE).region,
                                MESSAGE_REGION_START + 30000, BIG_ENDIAN_MAGIC},
                    ForwardCase{"cut_before_the_region", "", 1000, BIG_ENDIAN_MAGIC},
                    ForwardCase{"byte_swapped", "", FULL_IMAGE_SIZE, "\x37\x80\x40\x12"},
                    ForwardCase{"three_bytes", "", 3, BIG_ENDIAN_MAGIC}),
    [](const auto& info) { return std::string(info.param.what); });

// Reads that fail, as on a damaged disk: at the first read the image counts as
// not found; later, what was decoded stands and the failure is reported.
TEST_F(TolmsgInputs, ReportsAnImageWhoseReadsFail)
{
    write_rom_image(dir / "game.z64", text_heavy_script(4096).region);
    bool supported = true;
    const RunResult first = run_tolmsg_with_failing_reads(dir.path(), {"game.z64"}, dir / "game.z64", 0, supported);
    if (!supported) GTEST_SKIP() << "no system call tracing here";
    EXPECT_EQ(first.status, 1);
    EXPECT_EQ(first.out, BANNER + "file game.z64 not found.\n");
    const RunResult later = run_tolmsg_with_failing_reads(dir.path(), {"game.z64"}, dir / "game.z64", 1, supported);
    EXPECT_EQ(later.status, 1);
    EXPECT_EQ(later.out, BANNER + "\n" + "\nfile game.z64 could not be read.\n");
    EXPECT_EQ(later.err, "");
}

// The tool's own memory, read as a file: its first page is never mapped.
TEST_F(TolmsgInputs, ImageThatCannotBeReadAtAllIsNotFound)
{
    if (access("/proc/self/mem", R_OK) != 0) GTEST_SKIP() << "no /proc here";
    const RunResult result = run({"/proc/self/mem"});
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.out, BANNER + "file /proc/self/mem not found.\n");
}

#endif

} // namespace
