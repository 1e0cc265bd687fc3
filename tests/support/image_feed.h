#pragma once

// Ways of handing the tool an image other than as a regular file, and a run
// in which reading the image fails. POSIX only.

#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "support/run_tool.h"

// Bytes fed into a pipe by a thread of this process, as `cat image |` or a
// decompressor would. The read end is open in this process, without
// close-on-exec, so that a child started meanwhile inherits it; the write end
// never reaches a child, so the reader sees the end of the data.
class PipeFeed {
public:
    enum Kind {
        ANONYMOUS, // a pipe, named /dev/fd/N as a shell's process substitution names it
        FIFO,      // a named pipe at `fifo_path`
    };
    PipeFeed(Kind kind, const std::string& bytes, const std::filesystem::path& fifo_path = {});
    ~PipeFeed();
    PipeFeed(const PipeFeed&) = delete;
    PipeFeed& operator=(const PipeFeed&) = delete;

    // The name a reader opens.
    std::string path() const { return path_; }
    // The read end of an anonymous pipe, or -1.
    int read_end() const { return read_end_; }

private:
    std::string path_;
    int read_end_ = -1;
    std::thread writer_;
};

// Runs tolmsg with the given standard input descriptor (for /dev/stdin).
RunResult run_tolmsg_with_stdin(const std::filesystem::path& dir, const std::vector<std::string>& args, int input);

// Runs tolmsg under ptrace, letting its first `good_reads` reads of the file
// `image` succeed and failing every later one with EIO, as a damaged disk
// would. Only on x86-64 Linux: elsewhere `supported` is false.
RunResult run_tolmsg_with_failing_reads(const std::filesystem::path& dir, const std::vector<std::string>& args,
                                        const std::filesystem::path& image, int good_reads, bool& supported);
