// The safe write: what a name points at is written and never replaced (a
// link is followed, a FIFO or a device is written to), and a regular file is
// replaced whole or not at all, keeping its permission bits. Every case runs
// in a fresh folder, with its own device nodes.

#include "platform/native_files.h"

#include <thread>

#include <gtest/gtest.h>

#include "support/test_support.h"

#ifdef _WIN32
#include <io.h>
#include <sys/stat.h>
#else
#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

namespace {

const std::string OLD = "the old bytes\n";
const std::string NEW = "the new bytes, longer than the old\n";

class SafeWrite : public testing::Test {
protected:
    // The name of a file in the test's folder, as the programs get names.
    std::string name(const std::string& file) const { return (dir / file).string(); }
    ScratchDir dir;
};

TEST_F(SafeWrite, WritesANewFileAndNothingElse)
{
    EXPECT_EQ(write_file_atomically(name("new.tbl"), NEW), "");
    EXPECT_EQ(contents_of(dir / "new.tbl"), NEW);
    EXPECT_EQ(names_in(dir.path()), std::set<std::string>{"new.tbl"});
}

// Replaced, not rewritten: another name for the old file keeps the old bytes.
TEST_F(SafeWrite, ReplacesARegularFileWhole)
{
    write_file(dir / "tol.tbl", OLD);
    std::error_code error;
    std::filesystem::create_hard_link(dir / "tol.tbl", dir / "other.tbl", error);
    if (error) GTEST_SKIP() << "no hard links here: " << error.message();
    EXPECT_EQ(write_file_atomically(name("tol.tbl"), NEW), "");
    EXPECT_EQ(contents_of(dir / "tol.tbl"), NEW);
    EXPECT_EQ(contents_of(dir / "other.tbl"), OLD);
    EXPECT_EQ(names_in(dir.path()), (std::set<std::string>{"other.tbl", "tol.tbl"}));
}

TEST_F(SafeWrite, NameInAMissingFolderFailsAndLeavesNothing)
{
    EXPECT_EQ(write_file_atomically(name("absent/tol.tbl"), NEW), "cannot write: No such file or directory");
    EXPECT_EQ(names_in(dir.path()), std::set<std::string>{});
}

TEST_F(SafeWrite, FolderIsRefusedAndLeftAlone)
{
    std::filesystem::create_directory(dir / "tol.tbl");
    write_file(dir / "tol.tbl" / "inside", OLD);
    EXPECT_EQ(write_file_atomically(name("tol.tbl"), NEW), "cannot write: Is a directory");
    EXPECT_EQ(names_in(dir.path()), std::set<std::string>{"tol.tbl"});
    EXPECT_EQ(names_in(dir / "tol.tbl"), std::set<std::string>{"inside"});
}

// Two files, all or nothing: staged, nothing changes until the commit; a
// discard, or a StagedFile that goes away uncommitted, leaves nothing behind.
TEST_F(SafeWrite, StagedFilesChangeNothingUntilCommitted)
{
    write_file(dir / "image.z64", OLD);
    write_file(dir / "patch.bps", OLD);
    StagedFile image, patch;
    ASSERT_EQ(stage_file(name("image.z64"), NEW, image), "");
    ASSERT_EQ(stage_file(name("patch.bps"), std::string_view(NEW).substr(4), patch), "");
    EXPECT_EQ(contents_of(dir / "image.z64"), OLD);
    EXPECT_EQ(contents_of(dir / "patch.bps"), OLD);
    EXPECT_EQ(commit_staged_file(image), "");
    EXPECT_EQ(commit_staged_file(patch), "");
    EXPECT_EQ(contents_of(dir / "image.z64"), NEW);
    EXPECT_EQ(contents_of(dir / "patch.bps"), NEW.substr(4));
    EXPECT_EQ(names_in(dir.path()), (std::set<std::string>{"image.z64", "patch.bps"}));
    EXPECT_EQ(commit_staged_file(image), "cannot write: nothing staged");
}

TEST_F(SafeWrite, DiscardedFilesLeaveNothingBehind)
{
    write_file(dir / "image.z64", OLD);
    {
        StagedFile image, patch, moved;
        ASSERT_EQ(stage_file(name("image.z64"), NEW, image), "");
        ASSERT_EQ(stage_file(name("patch.bps"), NEW, patch), "");
        ASSERT_EQ(names_in(dir.path()).size(), 3u); // the old image and two temporary files
        discard_staged_file(image);
        moved = std::move(patch); // goes away uncommitted
        EXPECT_EQ(commit_staged_file(image), "cannot write: nothing staged");
    }
    EXPECT_EQ(contents_of(dir / "image.z64"), OLD);
    EXPECT_EQ(names_in(dir.path()), std::set<std::string>{"image.z64"});
}

#ifndef _WIN32

mode_t mode_of(const std::filesystem::path& path)
{
    struct stat status;
    if (lstat(path.c_str(), &status) != 0) throw std::runtime_error("cannot stat " + path.string());
    return status.st_mode;
}

TEST_F(SafeWrite, ReplacedFileKeepsItsPermissionBits)
{
    for (const mode_t mode : {0600, 0640, 0664, 0755, 02750}) {
        write_file(dir / "tol.tbl", OLD);
        ASSERT_EQ(chmod((dir / "tol.tbl").c_str(), mode), 0);
        EXPECT_EQ(write_file_atomically(name("tol.tbl"), NEW), "");
        EXPECT_EQ(contents_of(dir / "tol.tbl"), NEW);
        EXPECT_EQ(mode_of(dir / "tol.tbl") & 07777, mode) << std::oct << mode;
    }
}

TEST_F(SafeWrite, NewFileGetsTheDefaultPermissionBits)
{
    const mode_t mask = umask(022);
    umask(mask);
    EXPECT_EQ(write_file_atomically(name("new.tbl"), NEW), "");
    EXPECT_EQ(mode_of(dir / "new.tbl") & 07777, 0666 & ~mask);
}

TEST_F(SafeWrite, FileThatMayNotBeWrittenIsRefused)
{
    if (geteuid() == 0) GTEST_SKIP() << "root may write any file";
    write_file(dir / "tol.tbl", OLD);
    ASSERT_EQ(chmod((dir / "tol.tbl").c_str(), 0444), 0);
    EXPECT_EQ(write_file_atomically(name("tol.tbl"), NEW), "cannot write: Permission denied");
    EXPECT_EQ(contents_of(dir / "tol.tbl"), OLD);
    EXPECT_EQ(names_in(dir.path()), std::set<std::string>{"tol.tbl"});
}

// Links, and where the bytes must end up: the links stay links, and no
// temporary file is left in any folder.
struct LinkCase {
    const char* what;
    std::vector<std::pair<std::string, std::string>> links; // name, and what it points to, made in order
    std::string name;                                       // written
    std::string target;                                     // where the bytes go
    bool target_exists;
};

class SafeWriteThroughLinks : public SafeWrite, public testing::WithParamInterface<LinkCase> {};

TEST_P(SafeWriteThroughLinks, WritesTheFinalTarget)
{
    std::filesystem::create_directories(dir / "tables" / "old");
    std::filesystem::create_directories(dir / "links");
    if (GetParam().target_exists) write_file(dir / GetParam().target, OLD);
    for (const auto& [link, to] : GetParam().links) {
        // "@" stands for the test's folder, for absolute links.
        const std::string points_to = to[0] == '@' ? name(to.substr(1)) : to;
        std::filesystem::create_symlink(points_to, dir / link);
    }
    const auto all_names = [&] {
        std::set<std::string> names;
        for (const auto& entry : std::filesystem::recursive_directory_iterator(dir.path())) {
            names.insert(entry.path().lexically_relative(dir.path()).generic_string());
        }
        return names;
    };
    std::set<std::string> names = all_names();
    names.insert(GetParam().target);

    EXPECT_EQ(write_file_atomically(name(GetParam().name), NEW), "");
    EXPECT_EQ(contents_of(dir / GetParam().target), NEW);
    for (const auto& [link, to] : GetParam().links) EXPECT_TRUE(S_ISLNK(mode_of(dir / link))) << link;
    EXPECT_EQ(all_names(), names);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SafeWriteThroughLinks,
    testing::Values(
        LinkCase{"beside", {{"link.tbl", "real.tbl"}}, "link.tbl", "real.tbl", true},
        LinkCase{"relative_to_the_links_folder", {{"links/link.tbl", "../tables/real.tbl"}}, "links/link.tbl",
                 "tables/real.tbl", true},
        LinkCase{"absolute", {{"links/link.tbl", "@tables/real.tbl"}}, "links/link.tbl", "tables/real.tbl", true},
        LinkCase{"chain", {{"links/first.tbl", "second.tbl"}, {"links/second.tbl", "../tables/real.tbl"}},
                 "links/first.tbl", "tables/real.tbl", true},
        LinkCase{"through_a_linked_folder", {{"shelf", "tables/old"}, {"links/link.tbl", "../shelf/../real.tbl"}},
                 "links/link.tbl", "tables/real.tbl", true},
        LinkCase{"to_a_missing_file", {{"links/link.tbl", "../tables/new.tbl"}}, "links/link.tbl",
                 "tables/new.tbl", false}),
    [](const auto& info) { return std::string(info.param.what); });

TEST_F(SafeWrite, LinkLoopIsRefused)
{
    std::filesystem::create_symlink("b.tbl", dir / "a.tbl");
    std::filesystem::create_symlink("a.tbl", dir / "b.tbl");
    EXPECT_EQ(write_file_atomically(name("a.tbl"), NEW), "cannot write: Too many levels of symbolic links");
    EXPECT_EQ(names_in(dir.path()), (std::set<std::string>{"a.tbl", "b.tbl"}));
}

// Reads a FIFO until its writer closes it, from a thread, after the writer
// has come: the read end is open before, so that the writer does not wait.
class FifoReader {
public:
    explicit FifoReader(const std::filesystem::path& fifo)
        : fifo_(fifo), descriptor_(open(fifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC))
    {
        if (descriptor_ < 0) throw std::runtime_error("cannot open the FIFO");
        thread_ = std::thread([this] {
            char chunk[65536];
            for (;;) {
                pollfd ready{descriptor_, POLLIN, 0};
                poll(&ready, 1, -1);
                const ssize_t count = read(descriptor_, chunk, sizeof chunk);
                if (count > 0) received_.append(chunk, static_cast<std::size_t>(count));
                if (count == 0) break;
            }
        });
    }
    // What came, once a writer has been and gone. The FIFO, if it is still
    // there, is opened and closed once more, so that a reader that no writer
    // reached stops too.
    std::string received()
    {
        const int knock = open(fifo_.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
        if (knock >= 0) close(knock);
        thread_.join();
        close(descriptor_);
        return received_;
    }
    ~FifoReader()
    {
        if (thread_.joinable()) received();
    }

private:
    std::filesystem::path fifo_;
    int descriptor_;
    std::string received_;
    std::thread thread_;
};

// Much more than a pipe holds: the reader must take it as it comes.
TEST_F(SafeWrite, FifoIsWrittenToInOrder)
{
    std::string bytes;
    for (int k = 0; bytes.size() < 1000000; ++k) bytes += std::to_string(k) + "\n";
    ASSERT_EQ(mkfifo((dir / "out").c_str(), 0644), 0);
    std::filesystem::create_hard_link(dir / "out", dir / "kept"); // reaches the FIFO even if it were replaced
    FifoReader reader(dir / "kept");
    EXPECT_EQ(write_file_atomically(name("out"), bytes), "");
    EXPECT_EQ(reader.received(), bytes);
    EXPECT_TRUE(std::filesystem::is_fifo(dir / "out"));
    EXPECT_EQ(names_in(dir.path()), (std::set<std::string>{"kept", "out"}));
}

// A reader that goes away early makes an error to report; the program goes
// on, not ended by SIGPIPE.
TEST_F(SafeWrite, FifoWhoseReaderLeavesIsAWriteError)
{
    ASSERT_EQ(mkfifo((dir / "out").c_str(), 0644), 0);
    const int reader = open((dir / "out").c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    ASSERT_GE(reader, 0);
    StagedFile staged;
    ASSERT_EQ(stage_file(name("out"), std::string(1 << 20, 'x'), staged), "");
    std::thread leaving([reader] {
        pollfd ready{reader, POLLIN, 0};
        poll(&ready, 1, -1); // until the writer has written, or has been and gone
        close(reader);
    });
    const std::string error = commit_staged_file(staged);
    const int knock = open((dir / "out").c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    if (knock >= 0) close(knock);
    leaving.join();
    EXPECT_EQ(error, "cannot write: Broken pipe");
    EXPECT_TRUE(std::filesystem::is_fifo(dir / "out"));
}

TEST_F(SafeWrite, FifoStagedAndDiscardedGetsNothing)
{
    ASSERT_EQ(mkfifo((dir / "out").c_str(), 0644), 0);
    FifoReader reader(dir / "out");
    {
        StagedFile staged;
        ASSERT_EQ(stage_file(name("out"), NEW, staged), "");
    }
    EXPECT_EQ(reader.received(), "");
    EXPECT_TRUE(std::filesystem::is_fifo(dir / "out"));
}

struct DeviceCase {
    const char* what;
    unsigned major, minor;
    std::string error;
};

class SafeWriteToDevices : public SafeWrite, public testing::WithParamInterface<DeviceCase> {};

// Through a link too, as /dev/stdout is one.
TEST_P(SafeWriteToDevices, WritesToTheDeviceAndLeavesItInPlace)
{
    const std::string reason = make_device_node(dir / "device", GetParam().major, GetParam().minor);
    if (!reason.empty()) GTEST_SKIP() << reason;
    std::filesystem::create_symlink("device", dir / "link");
    for (const std::string file : {"device", "link"}) {
        EXPECT_EQ(write_file_atomically(name(file), NEW), GetParam().error) << file;
        EXPECT_TRUE(S_ISCHR(mode_of(dir / "device")));
        EXPECT_TRUE(S_ISLNK(mode_of(dir / "link")));
        EXPECT_EQ(names_in(dir.path()), (std::set<std::string>{"device", "link"}));
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, SafeWriteToDevices,
                         testing::Values(DeviceCase{"null", 1, 3, ""},
                                         DeviceCase{"full", 1, 7, "cannot write: No space left on device"}),
                         [](const auto& info) { return std::string(info.param.what); });

// /dev/stdout and /dev/fd/N lead to /proc/self/fd/N: the bytes go to that
// descriptor as it is, after what was written there already (here a log
// opened for appending), and the descriptor stays open.
TEST_F(SafeWrite, OpenFileOfThisProcessIsWrittenThroughItsDescriptor)
{
    if (access("/proc/self/fd", F_OK) != 0) GTEST_SKIP() << "no /proc/self/fd here";
    write_file(dir / "log", OLD);
    const int log = open((dir / "log").c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
    ASSERT_GE(log, 0);
    std::filesystem::create_symlink("/proc/self/fd/" + std::to_string(log), dir / "out");
    EXPECT_EQ(write_file_atomically(name("out"), NEW), "");
    EXPECT_EQ(write(log, "!", 1), 1);
    close(log);
    EXPECT_EQ(contents_of(dir / "log"), OLD + NEW + "!");
    EXPECT_TRUE(S_ISLNK(mode_of(dir / "out")));
}

// A full disk, as the limit on a file's size shows it (it needs no root):
// the old file stays as it was and no temporary file is left.
TEST_F(SafeWrite, FileTooLargeLeavesTheOldFile)
{
    write_file(dir / "tol.tbl", OLD);
    const std::string target = name("tol.tbl");
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        std::signal(SIGXFSZ, SIG_IGN); // the write then fails with EFBIG
        const rlimit limit{100, 100};
        setrlimit(RLIMIT_FSIZE, &limit);
        const std::string error = write_file_atomically(target, std::string(1000, 'x'));
        _exit(error == "cannot write: File too large" ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_EQ(contents_of(dir / "tol.tbl"), OLD);
    EXPECT_EQ(names_in(dir.path()), std::set<std::string>{"tol.tbl"});
}

#else

// Device names are written through: no file of that name is made, and
// nothing else is left.
TEST_F(SafeWrite, DeviceNamesAreWrittenThrough)
{
    const std::filesystem::path saved = std::filesystem::current_path();
    std::filesystem::current_path(dir.path());
    const std::string bare = write_file_atomically("NUL", NEW);
    const std::string in_a_folder = write_file_atomically(name("NUL"), NEW);
    std::filesystem::current_path(saved);
    EXPECT_EQ(bare, "");
    EXPECT_EQ(in_a_folder, "");
    EXPECT_EQ(names_in(dir.path()), std::set<std::string>{});
}

TEST_F(SafeWrite, ReadOnlyFileIsRefused)
{
    write_file(dir / "tol.tbl", OLD);
    ASSERT_EQ(_wchmod((dir / "tol.tbl").c_str(), _S_IREAD), 0);
    EXPECT_EQ(write_file_atomically(name("tol.tbl"), NEW), "cannot write: Permission denied");
    _wchmod((dir / "tol.tbl").c_str(), _S_IREAD | _S_IWRITE);
    EXPECT_EQ(contents_of(dir / "tol.tbl"), OLD);
    EXPECT_EQ(names_in(dir.path()), std::set<std::string>{"tol.tbl"});
}

TEST_F(SafeWrite, LinkIsWrittenThrough)
{
    write_file(dir / "real.tbl", OLD);
    std::error_code error;
    std::filesystem::create_symlink("real.tbl", dir / "link.tbl", error);
    if (error) GTEST_SKIP() << "no symbolic links here: " << error.message();
    EXPECT_EQ(write_file_atomically(name("link.tbl"), NEW), "");
    EXPECT_EQ(contents_of(dir / "real.tbl"), NEW);
    EXPECT_TRUE(std::filesystem::is_symlink(dir / "link.tbl"));
}

#endif

} // namespace
