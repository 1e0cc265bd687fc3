/*
 * Helpers the tests share: byte strings written as numbers, streams and pipes already holding
 * given content, whole-file reads and writes, folder listings, character tables built from a few
 * entries, and a scratch folder per test under TOLMSG_SCRATCH_ROOT. The stream helpers hand back
 * UniqueFile, so the FILE is closed when the test drops it. A ScratchDir creates its folder when
 * constructed and removes it, with everything in it, when destroyed, so each test's files are gone
 * when it ends.
 */
#include "support/test_support.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <fstream>
#include <sstream>
#include <stdexcept>

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#else
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>
#endif

#ifndef TOLMSG_SCRATCH_ROOT
#error "TOLMSG_SCRATCH_ROOT must name a folder for the tests' files"
#endif

std::string bytes(std::initializer_list<int> values)
{
    std::string result;
    // Each value keeps only its low byte as a char, so 0x80 gives the byte 80 whether char is
    // signed or not.
    for (int value : values) result.push_back(static_cast<char>(value));
    return result;
}

UniqueFile stream_holding(const std::string& content)
{
    UniqueFile file(std::tmpfile());
    if (!file) throw std::runtime_error("cannot create a temporary file");
    std::fwrite(content.data(), 1, content.size(), file.get());
    // The write leaves the position at the end; without the rewind a reader would see end of file
    // at once.
    std::rewind(file.get());
    return file;
}

UniqueFile pipe_holding(const std::string& content)
{
    // Written whole before anything reads it, so the pipe is made to hold it.
    const std::size_t capacity = std::max<std::size_t>(content.size(), 64 * 1024);
    int ends[2];
#ifdef _WIN32
    if (_pipe(ends, static_cast<unsigned>(capacity), _O_BINARY) != 0) throw std::runtime_error("cannot make a pipe");
    const bool written = _write(ends[1], content.data(), static_cast<unsigned>(content.size())) ==
                         static_cast<int>(content.size());
    // Closing the write end here lets a reader get end of file after the content instead of
    // blocking.
    _close(ends[1]);
    UniqueFile file(_fdopen(ends[0], "rb"));
#else
    if (pipe(ends) != 0) throw std::runtime_error("cannot make a pipe");
    // A size the system refuses throws here, rather than letting the write below block forever
    // with no reader.
    if (fcntl(ends[1], F_SETPIPE_SZ, static_cast<int>(capacity)) < 0) throw std::runtime_error("cannot grow a pipe");
    const bool written = write(ends[1], content.data(), content.size()) == static_cast<ssize_t>(content.size());
    close(ends[1]);
    UniqueFile file(fdopen(ends[0], "rb"));
#endif
    if (!written || !file) throw std::runtime_error("cannot fill a pipe");
    return file;
}

std::string contents_of(std::FILE* file)
{
    // Flushing first makes bytes still buffered by earlier writes part of what is read back;
    // rewind also clears the end-of-file flag.
    std::fflush(file);
    std::rewind(file);
    std::string result;
    char chunk[4096];
    std::size_t count;
    while ((count = std::fread(chunk, 1, sizeof chunk, file)) > 0) result.append(chunk, count);
    return result;
}

std::string contents_of(const std::filesystem::path& path)
{
    std::ifstream file(path, std::ios::binary);
    std::ostringstream text;
    // A file that cannot be opened inserts nothing, so the result is an empty string rather than
    // an error.
    text << file.rdbuf();
    return text.str();
}

void write_file(const std::filesystem::path& path, const std::string& content)
{
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file.write(content.data(), static_cast<std::streamsize>(content.size()));
    // Checked after the write, so a failed open and a failed write both throw.
    if (!file) throw std::runtime_error("cannot write " + path.string());
}

std::set<std::string> names_in(const std::filesystem::path& dir)
{
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(dir)) names.insert(entry.path().filename().string());
    return names;
}

#ifndef _WIN32
std::string make_device_node(const std::filesystem::path& path, unsigned major, unsigned minor)
{
    // Checked before mknod so a run without root gets a reason to skip rather than an error text.
    if (geteuid() != 0) return "making a device node needs root";
    if (mknod(path.c_str(), S_IFCHR | 0666, makedev(major, minor)) != 0) {
        return "cannot make a device node here: " + std::string(std::strerror(errno));
    }
    return "";
}
#endif

CharTable table_with(std::initializer_list<std::pair<int, std::string>> entries)
{
    CharTable table{};
    for (const auto& [code, text] : entries) {
        // at() throws for a code past the table or an empty text; a one-byte text such as "A"
        // gives 41 00.
        table.at(code)[0] = static_cast<unsigned char>(text.at(0));
        table.at(code)[1] = static_cast<unsigned char>(text.size() > 1 ? text[1] : 0);
    }
    return table;
}

ScratchDir::ScratchDir()
{
    // Shared by every ScratchDir in this process; the time stamp below keeps separate processes
    // apart.
    static std::atomic<int> counter{0};
    const std::filesystem::path root = TOLMSG_SCRATCH_ROOT;
    std::filesystem::create_directories(root);
    // Unique across test processes that ctest may run side by side.
    const auto stamp = std::chrono::steady_clock::now().time_since_epoch().count();
    // create_directory returns false when the name already exists, so the loop tries the next
    // counter value.
    do {
        path_ = root / ("t" + std::to_string(stamp) + "-" + std::to_string(counter++));
    } while (!std::filesystem::create_directory(path_));
}

ScratchDir::~ScratchDir()
{
    std::error_code ignored;
    // The error_code form keeps the destructor from throwing; a folder that cannot be removed is
    // left behind.
    std::filesystem::remove_all(path_, ignored);
}
