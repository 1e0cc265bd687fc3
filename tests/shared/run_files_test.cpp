// No program writes over one of its own inputs, nor two outputs into one
// file: outputs_clash on names, and each program refusing such a command
// line before it reads anything (status 2, every file as it was).

#include "shared/run_files.h"

#include <gtest/gtest.h>
#include <map>

#ifndef _WIN32
#include <fcntl.h>
#include <unistd.h>
#endif

#include "support/run_tool.h"
#include "support/test_support.h"

namespace {

// Gives a path's UTF-8 spelling as a std::string, the form the programs quote in their messages;
// the cast lets this compile whether u8string yields char or char8_t, and the text is copied
// before the temporary it points into is destroyed.
std::string name_of(const std::filesystem::path& path) { return reinterpret_cast<const char*>(path.u8string().c_str()); }

// outputs_clash judges files, not spellings: it returns the message the programs print, or an
// empty string when every output is a file of its own that no existing input is; a name through
// sub/.. reaches game.z64 whether or not the file exists yet, while copy.z64, with the same bytes,
// and sub/new.z64, in another folder, are different files.
TEST(OutputsClash, OneFileUnderAnyNameNewOrOld)
{
    ScratchDir dir;
    write_file(dir / "game.z64", "image");
    write_file(dir / "copy.z64", "image");
    // The folder must really exist, since a name through sub/.. only leads back to the scratch
    // folder on disk when sub is there.
    std::filesystem::create_directory(dir / "sub");
    const std::string game = name_of(dir / "game.z64"), spelled = name_of(dir / "sub" / ".." / "game.z64");
    const std::string fresh = name_of(dir / "new.z64"), fresh_spelled = name_of(dir / "sub" / ".." / "new.z64");
    EXPECT_EQ(outputs_clash({game}, {spelled}), "the output '" + spelled + "' is the input '" + game +
                                                    "': an input is never written over");
    // Two outputs clash even when neither exists yet, so the check cannot rest on asking the file
    // system for a file's identity alone.
    EXPECT_EQ(outputs_clash({game}, {fresh, fresh_spelled}),
              "the outputs '" + fresh + "' and '" + fresh_spelled + "' are one file: each needs its own");
    EXPECT_EQ(outputs_clash({game}, {fresh, fresh}), "the outputs '" + fresh + "' and '" + fresh + "' are one file: "
                                                     "each needs its own");
    EXPECT_EQ(outputs_clash({game, fresh}, {name_of(dir / "copy.z64"), name_of(dir / "sub" / "new.z64")}), "");
    EXPECT_EQ(outputs_clash({fresh}, {fresh}), ""); // an input that is not there is read by nobody
    // "-" as an output is standard output, quoted as <stdout>; two of them are one file like any
    // other pair.
    EXPECT_EQ(outputs_clash({game}, {"-", "-"}), "the outputs <stdout> and <stdout> are one file: each needs its own");
#ifndef _WIN32
    // A device keeps nothing to lose: it may be written twice, and read.
    EXPECT_EQ(outputs_clash({"/dev/null"}, {"/dev/null", "/dev/null"}), "");
#endif
}

// The files of the run's folder, by name, with their bytes.
std::map<std::string, std::string> files_in(const std::filesystem::path& dir)
{
    // The map is ordered by name, so comparing two snapshots compares the list of names and every
    // file's bytes at once: a file created, removed or changed makes them differ.
    std::map<std::string, std::string> files;
    for (const std::string& name : names_in(dir)) files[name] = contents_of(dir / name);
    return files;
}

// One command line a program must refuse: the test name, the program, its arguments and the
// message expected after "program: ".
struct Clash {
    const char* what;
    std::string program;
    std::vector<std::string> args;
    std::string error;
    std::string stdin_file = "";  // in the run's folder; none for this process's
    std::string stdout_file = ""; // appended to, in the run's folder
};

class ClashingFiles : public testing::TestWithParam<Clash> {};

TEST_P(ClashingFiles, AreAWrongCommandLineAndNothingIsWritten)
{
    const Clash& clash = GetParam();
    ScratchDir dir;
    write_file(dir / "game.z64", "image");
    write_file(dir / "ja.json", "[]");
    // 512 zero bytes, the size of a table file, so a case may read tol.tbl without naming it.
    write_file(dir / "tol.tbl", std::string(512, '\0'));
    write_file(dir / "tol.txt", "2A=か\n");
    // An existing output with bytes of its own, so that truncating or overwriting it shows in the
    // snapshot.
    write_file(dir / "out.z64", "old");
    // A second name for the very same file; writing through it would change the input.
    std::filesystem::create_hard_link(dir / "game.z64", dir / "hard.z64");
#ifdef _WIN32
    // Making a symbolic link takes a privilege there: the link is a copy.
    std::filesystem::copy_file(dir / "game.z64", dir / "link.z64");
    if (std::string(clash.what) == "image_by_a_symbolic_link") GTEST_SKIP() << "no symbolic links";
#else
    // The target is relative and so resolves inside the scratch folder, whatever the run's working
    // directory.
    std::filesystem::create_symlink("game.z64", dir / "link.z64");
#endif
    // Taken after the links are made, so that they, too, must come through unchanged.
    const auto before = files_in(dir.path());
    // Keeps an empty field an empty path rather than turning it into the folder's own name.
    const auto in_dir = [&](const std::string& name) { return name.empty() ? std::filesystem::path() : dir / name; };
    // The arguments name files relative to the run's folder; a stdout file here makes the
    // program's standard output an input it would grow by appending.
    const RunResult result = run_tool_on_files(companion_exe(clash.program), dir.path(), clash.args,
                                               in_dir(clash.stdin_file), in_dir(clash.stdout_file));
    // Status 2 marks a wrong command line, told apart from a failed run.
    EXPECT_EQ(result.status, 2);
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err, console_text(clash.program + ": " + clash.error + "\nTry '" + clash.program +
                                       " --help' for more information.\n"));
    // The program stopped before touching anything: no new.bps or new.z64 was created and no file
    // changed.
    EXPECT_EQ(files_in(dir.path()), before);
}

const std::string OVER = ": an input is never written over";
const std::string ONE_FILE = " are one file: each needs its own";

// The ways one file is reached twice: another spelling, a hard or symbolic link, an output onto
// the translation or a table (even the default tol.tbl, read without being named), two outputs
// onto one file, and standard input or output redirected to an input; the last case has both
// redirected to game.z64.
const Clash CASES[] = {
        Clash{"image_read_from_standard_input", "tolmsg-insert", {"--output", "game.z64", "-", "ja.json"},
              "the output 'game.z64' is the input <stdin>" + OVER, "game.z64"},
        Clash{"image_spelled_another_way", "tolmsg-insert", {"--patch", "new.bps", "--output", "./game.z64", "game.z64", "ja.json"},
              "the output './game.z64' is the input 'game.z64'" + OVER},
        Clash{"image_by_a_hard_link", "tolmsg-insert", {"--output", "hard.z64", "game.z64", "ja.json"},
              "the output 'hard.z64' is the input 'game.z64'" + OVER},
        Clash{"image_by_a_symbolic_link", "tolmsg-insert", {"--output", "link.z64", "game.z64", "ja.json"},
              "the output 'link.z64' is the input 'game.z64'" + OVER},
        Clash{"output_onto_the_translation", "tolmsg-insert", {"--output", "ja.json", "game.z64", "ja.json"},
              "the output 'ja.json' is the input 'ja.json'" + OVER},
        Clash{"patch_onto_the_translation", "tolmsg-insert", {"--patch", "ja.json", "game.z64", "ja.json"},
              "the output 'ja.json' is the input 'ja.json'" + OVER},
        Clash{"patch_onto_the_default_table", "tolmsg-insert", {"--patch", "tol.tbl", "game.z64", "ja.json"},
              "the output 'tol.tbl' is the input 'tol.tbl'" + OVER},
        Clash{"output_onto_the_table", "tolmsg-insert", {"--table", "tol.txt", "--output", "tol.txt", "game.z64", "ja.json"},
              "the output 'tol.txt' is the input 'tol.txt'" + OVER},
        Clash{"output_and_patch_one_file", "tolmsg-insert", {"--patch", "out.z64", "--output", "out.z64", "game.z64", "ja.json"},
              "the outputs 'out.z64' and 'out.z64'" + ONE_FILE},
        Clash{"output_and_patch_one_new_file", "tolmsg-insert",
              {"--output", "new.z64", "--patch", "./new.z64", "game.z64", "ja.json"},
              "the outputs 'new.z64' and './new.z64'" + ONE_FILE},
        Clash{"listing_onto_the_image", "tolmsg-table", {"find", "--listing", "game.z64", "game.z64", "むかし"},
              "the output 'game.z64' is the input 'game.z64'" + OVER},
        Clash{"listing_onto_the_known_table", "tolmsg-table", {"find", "--table", "tol.txt", "--listing=tol.txt", "game.z64", "むかし"},
              "the output 'tol.txt' is the input 'tol.txt'" + OVER},
        Clash{"table_onto_its_listing", "tolmsg-table", {"build", "tol.txt", "tol.txt"},
              "the output 'tol.txt' is the input 'tol.txt'" + OVER},
        Clash{"table_onto_its_listing_from_standard_input", "tolmsg-table", {"build", "-", "tol.txt"},
              "the output 'tol.txt' is the input <stdin>" + OVER, "tol.txt"},
        Clash{"listing_appended_to_its_table", "tolmsg-table", {"list", "tol.tbl"},
              "the output <stdout> is the input 'tol.tbl'" + OVER, "", "tol.tbl"},
        Clash{"pointer_listing_onto_the_image", "tolmsg-pointers", {"--listing", "./game.z64", "game.z64"},
              "the output './game.z64' is the input 'game.z64'" + OVER},
        Clash{"pointers_appended_to_the_image", "tolmsg-pointers", {"--all", "game.z64"},
              "the output <stdout> is the input 'game.z64'" + OVER, "", "game.z64"},
        Clash{"lines_appended_to_the_image", "tolmsg-table", {"find", "game.z64", "むかし"},
              "the output <stdout> is the input 'game.z64'" + OVER, "", "game.z64"},
        Clash{"script_appended_to_its_translation", "tolmsg-script", {"--format=json", "--translation", "ja.json", "game.z64"},
              "the output <stdout> is the input 'ja.json'" + OVER, "", "ja.json"},
        Clash{"script_appended_to_its_image", "tolmsg-script", {"-"},
              "the output <stdout> is the input <stdin>" + OVER, "game.z64", "game.z64"},
};

// Each test is named by its what, so those must be unique and made only of letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(Cases, ClashingFiles, testing::ValuesIn(CASES),
                         [](const auto& info) { return std::string(info.param.what); });

#ifndef _WIN32
// A pseudo-terminal for a program's standard output: what the program
// wrote there, read from its other end.
class Terminal {
public:
    // On any failure the slave stays unopened, so opened() is false and the test is skipped rather
    // than failing.
    Terminal()
    {
        master_ = posix_openpt(O_RDWR | O_NOCTTY);
        if (master_ < 0 || grantpt(master_) != 0 || unlockpt(master_) != 0) return;
        // ptsname returns a buffer that later calls may reuse, so its text is copied at once.
        name_ = ptsname(master_);
        // Held open here, so that the terminal stays while the program runs.
        slave_ = open(name_.c_str(), O_RDWR | O_NOCTTY);
        // Reads then end once nothing more is buffered, instead of blocking for output that will
        // never come.
        fcntl(master_, F_SETFL, O_NONBLOCK);
    }
    ~Terminal()
    {
        if (slave_ >= 0) close(slave_);
        if (master_ >= 0) close(master_);
    }
    // A copy would close the same two descriptors a second time.
    Terminal(const Terminal&) = delete;
    Terminal& operator=(const Terminal&) = delete;
    bool opened() const { return slave_ >= 0; }
    const std::string& name() const { return name_; }
    // Meant for after the program has exited: it drains whatever the terminal buffered, stopping
    // when read returns zero or fails for want of data.
    std::string shown()
    {
        std::string text;
        char chunk[4096];
        for (ssize_t count; (count = read(master_, chunk, sizeof chunk)) > 0;) text.append(chunk, static_cast<std::size_t>(count));
        return text;
    }

private:
    int master_ = -1, slave_ = -1;
    std::string name_;
};

// One program run with its standard output on the terminal.
struct TerminalRun {
    const char* what;
    std::string program;
    std::vector<std::string> args;
    // Otherwise the name of the refused data, as it appears in the message.
    std::string err; // empty: the run succeeds and shows something
};

class OnATerminal : public testing::TestWithParam<TerminalRun> {};

// Binary data is never written to a terminal (status 1, nothing shown and
// nothing written), as gzip refuses; text is.
TEST_P(OnATerminal, BinaryIsRefusedTextIsShown)
{
    const TerminalRun& run = GetParam();
    Terminal terminal;
    if (!terminal.opened()) GTEST_SKIP() << "no pseudo-terminal here";
    // Standard error goes to a second folder so that its file is not counted among the run's
    // files.
    ScratchDir dir, capture;
    write_file(dir / "game.z64", "image");
    write_file(dir / "ja.json", "[]");
    write_file(dir / "tol.txt", "2A=か\n");
    // A table with one entry, so that listing it shows a line starting "2A=".
    write_file(dir / "tol.tbl", table_file_bytes(table_with({{0x2A, "\x82\xA9"}})));
    const auto before = files_in(dir.path());
    // The program's standard output is the terminal's other end, opened by name; standard error is
    // captured to a file.
    const pid_t child = start_program(companion_exe(run.program), dir.path(), run.args,
                                      {terminal.name(), capture / "stderr", Stdout::FILE});
    // The terminal is read only after the program exits; its output stays buffered because this
    // process still holds the slave open.
    const int status = wait_for_exit(child);
    const std::string shown = terminal.shown();
    if (run.err.empty()) {
        EXPECT_EQ(status, 0);
        // The terminal may turn line feeds into CR LF, so the test looks for one piece of the
        // listing rather than comparing the whole text.
        EXPECT_NE(shown.find("2A="), std::string::npos) << shown;
        return;
    }
    EXPECT_EQ(status, 1);
    EXPECT_EQ(shown, "");
    // The patch_by_name case writes through /dev/stdout: an output named by a path that leads to
    // the terminal is refused too.
    EXPECT_EQ(contents_of(capture / "stderr"), run.program + ": standard output is a terminal: " + run.err +
                                                   " is not written to one; send it to a file or a pipe\n");
    EXPECT_EQ(files_in(dir.path()), before);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, OnATerminal,
    testing::Values(TerminalRun{"new_image", "tolmsg-insert", {"--output", "-", "game.z64", "ja.json"}, "the new image"},
                    TerminalRun{"patch_by_name", "tolmsg-insert", {"--output", "new.z64", "--patch", "/dev/stdout", "game.z64", "ja.json"},
                                "the patch"},
                    TerminalRun{"table", "tolmsg-table", {"build", "tol.txt", "-"}, "the table"},
                    TerminalRun{"table_by_name", "tolmsg-table", {"build", "tol.txt", "/dev/stdout"}, "the table"},
                    TerminalRun{"listing_is_text", "tolmsg-table", {"list", "tol.tbl"}, ""}),
    [](const auto& info) { return std::string(info.param.what); });
#endif

} // namespace
