// Runs the built tolmsg-insert on images the tests write, in every byte
// order, with translations in every format, and checks the new image, the
// patch (applied by the tests' own patcher), standard output and error, the
// status, and that nothing is written after an error.

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstring>
#include <thread>
#include <gtest/gtest.h>

#ifndef _WIN32
#include <sys/stat.h>
#include <sys/wait.h>
#endif

#include "message_decoder.h"
#include "platform/native_files.h"
#include "support/bps_apply.h"
#include "support/rom_image.h"
#include "support/run_tool.h"
#include "support/test_support.h"
#include "support/walk_text.h"

namespace {

// か, が (also written か and the mark), は (ば and ぱ only with marks), A,
// braces, a space and 勇.
const CharTable TABLE = table_with({{0x2A, "\x82\xA9"}, {0x2B, "\x82\xAA"}, {0x30, "\x82\xCD"}, {0x31, "A"},
                                    {0x37, "{"}, {0x38, "}"}, {0xAC, " "}, {0x98, "\x97\x45"}});

// Short and long records, filler between them, every code kind.
//   #1 @0xFB5C54 L=8 room=10   {05}が (か and its mark) \n ぱ{12}
//   #2 @0xFB5C5F L=4 room=4    A{{{00}\n
//   #3 @0xFB5C64 L=3 room=3    {0B}\n}}
//   #4 @0xFB5C68 L=261 room=281  が x 260
//   #5 @0xFB5D83 L=3 room=511  " A", the rest of the region filler
const std::string REGION = bytes({0x08, 0x05, 0x2A, 0x80, 0x0A, 0x30, 0x81, 0x12, 0xFF, 0x00, 0x00,
                                  0x04, 0x31, 0x37, 0x00, 0xFF, 0x03, 0x0B, 0x38, 0xFF}) +
                           record_header(261) + std::string(260, '\x2B') + '\xFF' + std::string(20, '\0') +
                           bytes({0x03, 0xAC, 0x31, 0xFF});
const std::vector<std::string> TEXTS = {"{05}が\nぱ{12}", "A{{{00}\n", "{0B}\n}}", [] {
                                            std::string ga;
                                            for (int k = 0; k < 260; ++k) ga += "が";
                                            return ga;
                                        }(), " A"};
const std::uint32_t OFFSETS[] = {0xFB5C54, 0xFB5C5F, 0xFB5C64, 0xFB5C68, 0xFB5D83};

std::string json_string(const std::string& text)
{
    std::string quoted = "\"";
    for (const char c : text) {
        if (c == '"' || c == '\\') quoted += '\\';
        if (c == '\n') quoted += "\\n";
        else quoted += c;
    }
    return quoted + '"';
}

// A JSON list of new texts for messages by number.
std::string edits(const std::vector<std::pair<std::size_t, std::string>>& texts)
{
    std::string json = "[";
    for (const auto& [number, text] : texts) {
        if (json.size() > 1) json += ",\n";
        json += "{\"number\": " + std::to_string(number) + ", \"offset\": " + std::to_string(OFFSETS[number - 1]) +
                ", \"translation\": " + json_string(text) + "}";
    }
    return json + "]\n";
}

// tolmsg-script's PO template with every msgstr filled in with its msgid,
// as msginit does for English.
std::string filled_po(const std::string& pot)
{
    std::string po, id;
    bool in_id = false;
    std::size_t at = 0;
    while (at < pot.size()) {
        const std::size_t end = pot.find('\n', at);
        const std::string line = pot.substr(at, end - at);
        at = end + 1;
        if (line.starts_with("msgid ")) {
            in_id = true;
            id = line.substr(6) + "\n";
        } else if (in_id && line.starts_with("\"")) {
            id += line + "\n";
        } else if (line == "msgstr \"\"" && in_id && id != "\"\"\n") {
            po += "msgstr " + id;
            in_id = false;
            continue;
        } else {
            in_id = false;
        }
        po += line + "\n";
    }
    return po;
}

class TolmsgInsert : public testing::Test {
protected:
    void SetUp() override { write_file(dir / "tol.tbl", table_file_bytes(TABLE)); }
    RunResult run(const std::vector<std::string>& args) { return run_tolmsg_insert(dir.path(), args); }
    RunResult script(const std::vector<std::string>& args) { return run_tolmsg_script(dir.path(), args); }
    ScratchDir dir;
};

TEST_F(TolmsgInsert, HelpVersionAndWrongCommandLines)
{
    const RunResult help = run({"--help"});
    EXPECT_EQ(help.status, 0);
    EXPECT_EQ(help.out.substr(0, 28), console_text("usage: tolmsg-insert [--tabl"));
    const RunResult version = run({"--version"});
    EXPECT_EQ(version.out, console_text("tolmsg-insert " TOLMSG_VERSION "\n"));
    const std::pair<std::vector<std::string>, std::string> cases[] = {
        {{"game.z64", "ja.po"}, "nothing to write: give --output NEW_IMAGE, --patch PATCH.bps or both (or --check)"},
        {{"--output", "new.z64", "game.z64"}, "no translation given"},
        {{"--output", "new.z64", "game.z64", "ja.txt"},
         "the translation's format is not told by its name (.po, .pot, .csv, .json): give --format"},
        {{"--format", "xml", "--output", "new.z64", "game.z64", "ja.po"}, "unknown format 'xml': po, csv or json"},
        {{"--patch", "a.bps", "--patch=b.bps", "game.z64", "ja.po"}, "--patch given twice"},
        {{"-o", "new.z64", "game.z64", "ja.po"}, "unknown option '-o'"},
        {{"--output", "n", "a", "b", "c"}, "more than an image and a translation given"},
    };
    for (const auto& [args, error] : cases) {
        const RunResult result = run(args);
        EXPECT_EQ(result.status, 2) << error;
        EXPECT_EQ(result.out, "");
        EXPECT_EQ(result.err, console_text("tolmsg-insert: " + error + "\nTry 'tolmsg-insert --help' for more information.\n"));
    }
}

// The script as tolmsg-script writes it, inserted unchanged: the same image,
// byte for byte, in every format and byte order, and a patch that changes
// nothing.
TEST_F(TolmsgInsert, TheUnchangedScriptGivesTheSameImage)
{
    for (const RomByteOrder order : {ROM_BIG_ENDIAN, ROM_BYTE_SWAPPED, ROM_LITTLE_ENDIAN}) {
        write_rom_image_in_order(dir / "game.z64", REGION, order);
        const std::string image = contents_of(dir / "game.z64");
        for (const std::string format : {"po", "csv", "json"}) {
            std::string translation = script({"--format", format, "game.z64"}).out;
            if (format == "po") translation = filled_po(translation);
            write_file(dir / ("script." + format), translation);
            const RunResult result = run({"--output", "new.z64", "--patch", "new.bps", "game.z64", "script." + format});
            EXPECT_EQ(result.status, 0) << result.err;
            EXPECT_EQ(result.out, console_text("0 messages changed, 5 kept as they were, 0 untranslated, none over its room, "
                                               "60354 bytes free in the region\n")) << format;
            EXPECT_TRUE(contents_of(dir / "new.z64") == image) << format << " " << order;
            EXPECT_EQ(apply_bps(contents_of(dir / "new.bps"), image).target, image) << format;
        }
    }
}

// New texts grown into filler, shrunk, across the 255/256 header boundary
// both ways, with voiced and semi-voiced kana: the new image keeps the input's
// byte order, reads back as the translation, and the patch makes it.
TEST_F(TolmsgInsert, TranslatedTextsReadBackFromTheNewImage)
{
    std::vector<std::pair<std::size_t, std::string>> changed = {
        {1, "{05}ばか\nA"}, {2, "A"}, {4, std::string(250, 'A')}, {5, " " + std::string(300, 'A') + "\n勇"}};
    write_file(dir / "ja.json", edits(changed));
    for (const RomByteOrder order : {ROM_BIG_ENDIAN, ROM_BYTE_SWAPPED, ROM_LITTLE_ENDIAN}) {
        write_rom_image_in_order(dir / "game.z64", REGION, order);
        const std::string image = contents_of(dir / "game.z64");
        const RunResult result = run({"--output", "new.z64", "--patch", "new.bps", "game.z64", "ja.json"});
        EXPECT_EQ(result.status, 0) << result.err;
        EXPECT_EQ(result.out, console_text("#1 @0xFB5C54 L=8 -> 7 (room 10)\n"
                                           "#2 @0xFB5C5F L=4 -> 2 (room 4)\n"
                                           "#4 @0xFB5C68 L=261 -> 251 (room 281)\n"
                                           "#5 @0xFB5D83 L=3 -> 304 (room 511)\n"
                                           "4 messages changed, 0 kept as they were, 0 untranslated, none over its room, "
                                           "60066 bytes free in the region\n"));
        const std::string made = contents_of(dir / "new.z64");
        EXPECT_EQ(made.substr(0, 4), image.substr(0, 4)) << order;
        EXPECT_EQ(made.size(), image.size());
        EXPECT_EQ(apply_bps(contents_of(dir / "new.bps"), image).target, made) << order;

        std::vector<std::string> expected = TEXTS;
        for (const auto& [number, text] : changed) expected[number - 1] = text;
        EXPECT_EQ(json_message_texts(script({"--format", "json", "new.z64"}).out), expected) << order;
    }
}

struct Refusal {
    const char* what;
    std::string translation; // ja.json
    std::vector<std::string> args;
    std::string err;
};

class RefusedRun : public TolmsgInsert, public testing::WithParamInterface<Refusal> {};

// Status 1, a line an error on standard error, and nothing written: the
// output that was there stays as it was, and no patch appears.
TEST_P(RefusedRun, WritesNothing)
{
    write_rom_image(dir / "game.z64", REGION);
    write_rom_image(dir / "cut.z64", REGION, MESSAGE_REGION_END - 10);
    write_file(dir / "other.z64", "\x12\x34\x56\x78");
    write_file(dir / "plural.po", "msgctxt \"1 @0xFB5C54\"\nmsgid \"a\"\nmsgid_plural \"b\"\nmsgstr[0] \"c\"\n");
    write_file(dir / "ja.json", GetParam().translation);
    write_file(dir / "out.z64", "old");
    const RunResult result = run(GetParam().args);
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err, console_text(GetParam().err));
    EXPECT_EQ(contents_of(dir / "out.z64"), "old");
    EXPECT_FALSE(std::filesystem::exists(dir / "new.bps"));
    EXPECT_EQ(contents_of(dir / "game.z64").substr(MESSAGE_REGION_START, REGION.size()), REGION);
}

const std::vector<std::string> BOTH = {"--output", "out.z64", "--patch", "new.bps"};

std::vector<std::string> with_both(std::vector<std::string> operands)
{
    std::vector<std::string> args = BOTH;
    args.insert(args.end(), operands.begin(), operands.end());
    return args;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RefusedRun,
    testing::Values(
        Refusal{"too_long", edits({{1, "AAAAAAAAAAAA"}}), with_both({"game.z64", "ja.json"}),
                "tolmsg-insert: ja.json:1: #1 @0xFB5C54: the text needs L=13, room 10 (3 over)\n"
                "tolmsg-insert: hint: a message may outgrow its room if it can move: 'tolmsg-pointers game.z64' "
                "may find the pointers to the messages, and --pointers LISTING moves them by those\n"},
        Refusal{"unwritable", edits({{2, "A\nぷ"}}), with_both({"game.z64", "ja.json"}),
                "tolmsg-insert: ja.json:1: #2 @0xFB5C5F: line 2, column 1: U+3077 'ぷ': the table has no code for it\n"},
        Refusal{"near_miss", edits({{2, "a"}}), with_both({"game.z64", "ja.json"}),
                "tolmsg-insert: ja.json:1: #2 @0xFB5C5F: line 1, column 1: U+0061 'a': the table has no code for it, "
                "but has 'A' (--fold writes that)\n"},
        Refusal{"another_image", "[{\"number\": 2, \"offset\": 16473172, \"translation\": \"A\"},\n"
                                 " {\"number\": 9, \"offset\": 16473172, \"translation\": \"A\"}]",
                with_both({"game.z64", "ja.json"}),
                "tolmsg-insert: ja.json:1: #2 @0xFB5C54: message #2 of this image is at 0xFB5C5F: the translation "
                "was made from another image\n"
                "tolmsg-insert: ja.json:2: #9 @0xFB5C54: this image has 5 messages: the translation was made from "
                "another image\n"},
        Refusal{"cut_image", edits({{1, "A"}}), with_both({"cut.z64", "ja.json"}),
                "tolmsg-insert: cut.z64: the image ends inside the message region: only a whole region can be "
                "changed\n"},
        Refusal{"not_an_image", edits({{1, "A"}}), with_both({"other.z64", "ja.json"}),
                "tolmsg-insert: other.z64: not an N64 image: it starts neither 80 37 12 40 nor with those bytes "
                "in another order\n"},
        Refusal{"plural", "", with_both({"game.z64", "plural.po"}),
                "tolmsg-insert: plural.po:1: plural forms (msgid_plural, msgstr[N]): the game's messages have none\n"},
        Refusal{"missing", "", with_both({"game.z64", "none.po"}),
                "tolmsg-insert: none.po: cannot open: No such file or directory\n"}),
    [](const auto& info) { return std::string(info.param.what); });

// --fold writes a near miss that the table has for a character it lacks, and
// lists each change before the summary.
TEST_F(TolmsgInsert, FoldWritesNearMissesAndListsThem)
{
    write_rom_image(dir / "game.z64", REGION);
    write_file(dir / "ja.json", edits({{2, "a"}, {5, "Ａ\nかa"}}));
    const RunResult result = run({"--fold", "--output", "new.z64", "game.z64", "ja.json"});
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.out, console_text("#2 @0xFB5C5F: line 1, column 1: U+0061 'a' written as 'A'\n"
                                       "#5 @0xFB5D83: line 1, column 1: U+FF21 'Ａ' written as 'A'\n"
                                       "#5 @0xFB5D83: line 2, column 2: U+0061 'a' written as 'A'\n"
                                       "#2 @0xFB5C5F L=4 -> 2 (room 4)\n"
                                       "#5 @0xFB5D83 L=3 -> 5 (room 511)\n"
                                       "2 messages changed, 0 kept as they were, 0 untranslated, none over its room, 60354 bytes free in the region\n"));
    std::vector<std::string> expected = TEXTS;
    expected[1] = "A";
    expected[4] = "A\nかA";
    EXPECT_EQ(json_message_texts(script({"--format", "json", "new.z64"}).out), expected);
}

// "-" is standard output, and so is a name that leads there: it carries the
// new image or the patch alone, byte for byte, and the summary goes to
// standard error.
TEST_F(TolmsgInsert, StandardOutputCarriesOneThing)
{
    write_rom_image_in_order(dir / "game.z64", REGION, ROM_BYTE_SWAPPED);
    write_file(dir / "ja.json", edits({{1, "{05}A{12}"}}));
    ASSERT_EQ(run({"--output", "new.z64", "--patch", "new.bps", "game.z64", "ja.json"}).status, 0);
    const std::string image = contents_of(dir / "new.z64"), patch = contents_of(dir / "new.bps");
    const std::string summary = "#1 @0xFB5C54 L=8 -> 4 (room 10)\n1 message changed, 0 kept as they were, 0 untranslated, "
                                "none over its room, 60358 bytes free in the region\n";
    std::vector<std::pair<std::vector<std::string>, std::string>> runs = {
        {{"--output", "-", "game.z64", "ja.json"}, image},
        {{"--patch", "-", "game.z64", "ja.json"}, patch},
        {{"--patch", "-", "--output", "other.z64", "game.z64", "ja.json"}, patch},
    };
#ifndef _WIN32
    runs.push_back({{"--output", "/dev/stdout", "game.z64", "ja.json"}, image});
    if (std::filesystem::exists("/proc/self/fd")) runs.push_back({{"--patch", "/proc/self/fd/1", "game.z64", "ja.json"}, patch});
#endif
    for (const auto& [args, bytes] : runs) {
        const RunResult result = run(args);
        EXPECT_EQ(result.status, 0) << args[1] << result.err;
        EXPECT_TRUE(result.out == bytes) << args[1];
        EXPECT_EQ(result.err, console_text(summary)) << args[1];
    }
    EXPECT_EQ(contents_of(dir / "other.z64"), image);
    EXPECT_FALSE(std::filesystem::exists(dir / "-"));
}

// The new image and the patch are written together or not at all: a patch
// that cannot be written leaves the output as it was, and nothing beside it.
TEST_F(TolmsgInsert, OutputAndPatchAllOrNothing)
{
    write_rom_image(dir / "game.z64", REGION);
    write_file(dir / "ja.json", edits({{1, "{05}A{12}"}}));
    write_file(dir / "out.z64", "old");
    const RunResult result = run({"--output", "out.z64", "--patch", "absent/new.bps", "game.z64", "ja.json"});
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err.substr(0, 44), "tolmsg-insert: absent/new.bps: cannot write:") << result.err;
    EXPECT_EQ(contents_of(dir / "out.z64"), "old");
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(dir.path())) names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"game.z64", "ja.json", "out.z64", "tol.tbl"}));
}

#ifndef _WIN32
// The names in the folder, sorted.
std::vector<std::string> names_in(const std::filesystem::path& folder)
{
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// The child starts as a shell would start it: the signals at their default
// actions and none blocked, whatever the test runner set.
void default_signals()
{
    for (const int signal_number : {SIGINT, SIGTERM, SIGHUP, SIGXFSZ}) std::signal(signal_number, SIG_DFL);
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
}

class EndedBySignal : public TolmsgInsert, public testing::WithParamInterface<int> {};

// A run ended by Ctrl+C, kill or a closed terminal while the patch waits in
// its temporary file (the new image goes to a FIFO that no one opens yet)
// leaves nothing beside the patch's name, and ends by the signal.
TEST_P(EndedBySignal, LeavesNoTemporaryFile)
{
    write_rom_image(dir / "game.z64", REGION);
    write_file(dir / "ja.json", edits({{1, "A"}}));
    ASSERT_EQ(mkfifo((dir / "out.fifo").c_str(), 0644), 0);
    const pid_t child = start_program(companion_exe("tolmsg-insert"), dir.path(),
                                      {"--output", "out.fifo", "--patch", "new.bps", "game.z64", "ja.json"},
                                      {dir / "stdout.txt", dir / "stderr.txt"}, default_signals);
    const auto temporary_there = [&] {
        for (const std::string& name : names_in(dir.path())) {
            if (name.starts_with("new.bps.tmp-")) return true;
        }
        return false;
    };
    for (int tries = 0; tries < 3000 && !temporary_there(); ++tries) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ASSERT_TRUE(temporary_there());
    kill(child, GetParam());
    int wait_status = 0;
    ASSERT_EQ(waitpid(child, &wait_status, 0), child);
    EXPECT_TRUE(WIFSIGNALED(wait_status) && WTERMSIG(wait_status) == GetParam()) << wait_status;
    EXPECT_EQ(names_in(dir.path()),
              (std::vector<std::string>{"game.z64", "ja.json", "out.fifo", "stderr.txt", "stdout.txt", "tol.tbl"}));
}

INSTANTIATE_TEST_SUITE_P(Signals, EndedBySignal, testing::Values(SIGINT, SIGTERM, SIGHUP),
                         [](const auto& info) { return std::string(strsignal(info.param)).substr(0, 4) + std::to_string(info.param); });

// A new image past the file size limit (ulimit -f, in blocks of 512 bytes,
// with SIGXFSZ at its default action as a shell leaves it) fails with the
// usual error and status 1, and leaves nothing behind.
TEST_F(TolmsgInsert, FileSizeLimitIsAnErrorThatLeavesNothing)
{
    write_rom_image(dir / "game.z64", REGION);
    write_file(dir / "ja.json", edits({{1, "A"}}));
    const pid_t child = start_program("/bin/sh", dir.path(),
                                      {"-c", "ulimit -f 64 && exec \"$0\" \"$@\"", companion_exe("tolmsg-insert"),
                                       "--output", "new.z64", "game.z64", "ja.json"},
                                      {dir / "stdout.txt", dir / "stderr.txt"}, default_signals);
    EXPECT_EQ(wait_for_exit(child), 1);
    EXPECT_EQ(contents_of(dir / "stderr.txt"), "tolmsg-insert: ja.json:1: warning: #1 @0xFB5C54: {05}{12} dropped\n"
                                              "tolmsg-insert: new.z64: cannot write: " + error_text(EFBIG) + "\n");
    EXPECT_EQ(names_in(dir.path()), (std::vector<std::string>{"game.z64", "ja.json", "stderr.txt", "stdout.txt", "tol.tbl"}));
}
#endif

// Every error is reported, in the order of the file's lines, and an
// original text edited in the file is told from a translation of another
// image.
TEST_F(TolmsgInsert, EveryErrorInLineOrder)
{
    write_rom_image(dir / "game.z64", REGION);
    std::string json = "[{\"number\": 1, \"offset\": 16473172, \"text\": \"{05}ガ\\nぱ{12}\", \"translation\": \"A\"},\n"
                       " {\"number\": 2, \"offset\": 16473183, \"text\": \"A{{{00}\\n\", \"translation\": \"A\"}";
    std::string expected = "tolmsg-insert: ja.json:1: #1 @0xFB5C54: its original text is not this image's: "
                           "image \"{05}{^}が\\nぱ{12}\", file \"{05}{^}ガ\\nぱ{12}\"\n"
                           "tolmsg-insert: ja.json:1: the original text of #1 was edited in the file (the others are "
                           "this image's): put back the image's text\n";
    for (int k = 3; k <= 27; ++k) {
        json += ",\n {\"number\": 9, \"offset\": 1, \"translation\": \"A\"}";
        expected += "tolmsg-insert: ja.json:" + std::to_string(k) +
                    ": #9 @0x000001: this image has 5 messages: the translation was made from another image\n";
    }
    write_file(dir / "ja.json", json + "]");
    const RunResult result = run({"--patch", "new.bps", "game.z64", "ja.json"});
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.err, console_text(expected));
    EXPECT_FALSE(std::filesystem::exists(dir / "new.bps"));
}

// A line that names a message again is its own error, in its place among
// the others even where several entries share a line, before the verdict on
// the original texts.
TEST_F(TolmsgInsert, RepeatedLinesAreErrorsInTheirPlaces)
{
    write_rom_image(dir / "game.z64", REGION);
    write_file(dir / "ja.json",
               "[{\"number\": 2, \"offset\": 16473183, \"translation\": \"\\u00FC\"},"
               " {\"number\": 2, \"offset\": 16473183, \"translation\": \"A\"},"
               " {\"number\": 1, \"offset\": 16473172, \"text\": \"X\", \"translation\": \"A\"},"
               " {\"number\": 2, \"offset\": 16473183},\n"
               " {\"number\": 1, \"offset\": 16473172, \"translation\": \"B\"},\n"
               " {\"number\": 9, \"offset\": 1}, {\"number\": 2, \"offset\": 1}, {\"number\": 9, \"offset\": 1}]");
    const RunResult result = run({"--output", "new.z64", "game.z64", "ja.json"});
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.err,
              console_text("tolmsg-insert: ja.json:1: #2 @0xFB5C5F: line 1, column 1: U+00FC '\u00FC': the table has no code for it\n"
                           "tolmsg-insert: ja.json:1: #2 @0xFB5C5F is named twice (first on line 1)\n"
                           "tolmsg-insert: ja.json:1: #1 @0xFB5C54: its original text is not this image's: "
                           "image \"{^}{05}\u304C\\n\u3071{12}\", file \"{^}X\"\n"
                           "tolmsg-insert: ja.json:1: #2 @0xFB5C5F is named twice (first on line 1)\n"
                           "tolmsg-insert: ja.json:1: the file's one original text is not this image's: "
                           "the translation was made from another image (or with another table)\n"
                           "tolmsg-insert: ja.json:2: #1 @0xFB5C54 is named twice (first on line 1)\n"
                           "tolmsg-insert: ja.json:3: #9 @0x000001: this image has 5 messages: the translation was made from another image\n"
                           "tolmsg-insert: ja.json:3: #2 @0x000001: message #2 of this image is at 0xFB5C5F: "
                           "the translation was made from another image\n"
                           "tolmsg-insert: ja.json:3: #9 @0x000001: this image has 5 messages: the translation was made from another image\n"));
    EXPECT_FALSE(std::filesystem::exists(dir / "new.z64"));
}

} // namespace
