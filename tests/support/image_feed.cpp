/*
 * Test helpers that give tolmsg its image through a pipe or FIFO fed by a thread, run it with a
 * chosen standard input, or run it under ptrace with its later reads of the image failing. A
 * PipeFeed starts its writer thread when built, and its destructor unblocks that writer and joins
 * it, so it must outlive any child reading from it. In the traced run, the tracer stops the child
 * at each system call's entry and exit and can skip a read of the image and make it return EIO.
 * Output goes to files in a scratch directory and is collected once the child has exited.
 */
#include "support/image_feed.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <stdexcept>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#if defined(__linux__) && defined(__x86_64__)
#include <sys/ptrace.h>
#include <sys/syscall.h>
#include <sys/user.h>
// The tracing code names x86-64 registers (orig_rax, rdi, rax), so it is only built there.
#define TOLMSG_CAN_TRACE 1
#endif

#include "support/test_support.h"

#ifndef TOLMSG_EXE
#error "TOLMSG_EXE must name the built tool"
#endif

namespace {

// Writes all of `bytes`, or stops quietly when the reader has gone.
void feed(int fd, const std::string& bytes)
{
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t wrote = write(fd, bytes.data() + done, bytes.size() - done);
        // An interrupted write is retried; any other error or a zero write (EPIPE once the reader
        // has gone) ends the feed.
        if (wrote < 0 && errno == EINTR) continue;
        if (wrote <= 0) break;
        done += static_cast<std::size_t>(wrote);
    }
    // Closing the write end is what lets the reader see the end of the data.
    close(fd);
}

} // namespace

PipeFeed::PipeFeed(Kind kind, const std::string& bytes, const std::filesystem::path& fifo_path)
{
    // A reader that stops early must end the writer with EPIPE, not the process.
    std::signal(SIGPIPE, SIG_IGN);
    if (kind == ANONYMOUS) {
        int ends[2];
        if (pipe2(ends, O_CLOEXEC) != 0) throw std::runtime_error("cannot make a pipe");
        // Only the read end loses close-on-exec; the write end keeps O_CLOEXEC, so a child never
        // holds it open.
        fcntl(ends[0], F_SETFD, 0);
        read_end_ = ends[0];
        path_ = "/dev/fd/" + std::to_string(ends[0]);
        // std::thread copies `bytes` into the thread, so the caller's string need not outlive the
        // constructor.
        writer_ = std::thread(feed, ends[1], bytes);
    } else {
        if (mkfifo(fifo_path.c_str(), 0600) != 0) throw std::runtime_error("cannot make a FIFO");
        path_ = fifo_path.string();
        // Opening for writing waits for the reader.
        writer_ = std::thread([path = path_, bytes] {
            const int fd = open(path.c_str(), O_WRONLY | O_CLOEXEC);
            if (fd >= 0) feed(fd, bytes);
        });
    }
}

PipeFeed::~PipeFeed()
{
    if (read_end_ >= 0) {
        close(read_end_); // a writer still blocked on a full pipe now fails
    } else {
        // A writer still waiting for a reader gets one, and then none.
        const int fd = open(path_.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        if (fd >= 0) close(fd);
    }
    // Joining before the writer is unblocked could hang, so the steps above must come first.
    writer_.join();
}

namespace {

RunResult collect(int exit_status, const ScratchDir& capture)
{
    RunResult result;
    result.status = exit_status;
    result.out = contents_of(capture / "stdout");
    result.err = contents_of(capture / "stderr");
    return result;
}

} // namespace

RunResult run_tolmsg_with_stdin(const std::filesystem::path& dir, const std::vector<std::string>& args, int input)
{
    ScratchDir capture;
    const pid_t child = start_program(TOLMSG_EXE, dir, args, {capture / "stdout", capture / "stderr", Stdout::FILE, input});
    return collect(wait_for_exit(child), capture);
}

RunResult run_tolmsg_with_failing_reads(const std::filesystem::path& dir, const std::vector<std::string>& args,
                                        const std::filesystem::path& image, int good_reads, bool& supported)
{
#ifndef TOLMSG_CAN_TRACE
    (void)dir, (void)args, (void)image, (void)good_reads;
    supported = false;
    return {};
#else
    supported = true;
    const std::filesystem::path target = std::filesystem::canonical(image);
    ScratchDir capture;
    const pid_t child = start_program(TOLMSG_EXE, dir, args, {capture / "stdout", capture / "stderr"}, [] {
        // LeakSanitizer, in a sanitizer build, cannot work under a tracer.
        const char* options = std::getenv("ASAN_OPTIONS");
        const std::string with_no_leak_check = std::string(options != nullptr ? options : "") + ":detect_leaks=0";
        setenv("ASAN_OPTIONS", with_no_leak_check.c_str(), 1);
        // Exit status 126 marks a child that could not be traced.
        if (ptrace(PTRACE_TRACEME, 0, nullptr, nullptr) != 0) _exit(126);
        raise(SIGSTOP); // wait here until the tracer is ready
    });

    // Whether descriptor `fd` of the child is the image.
    const auto is_image = [&](unsigned long long fd) {
        std::error_code error;
        const auto path = std::filesystem::read_symlink("/proc/" + std::to_string(child) + "/fd/" + std::to_string(fd), error);
        return !error && path == target;
    };

    int status = 0;
    // `entering` assumes system call stops come in entry-then-exit pairs; `failing` carries a
    // skipped read from its entry to its exit.
    bool options_set = false, entering = true, failing = false;
    int image_reads = 0;
    while (waitpid(child, &status, 0) == child && WIFSTOPPED(status)) {
        int deliver = 0;
        const int signal = WSTOPSIG(status);
        // The first stop is the child's own SIGSTOP; options are set there and that signal is not
        // delivered.
        if (!options_set) {
            // TRACESYSGOOD marks system call stops as SIGTRAP|0x80; EXITKILL kills the child if
            // the tracer dies.
            ptrace(PTRACE_SETOPTIONS, child, nullptr, PTRACE_O_TRACESYSGOOD | PTRACE_O_EXITKILL);
            options_set = true;
        } else if (signal == (SIGTRAP | 0x80)) { // a system call starts or ends
            user_regs_struct regs{};
            ptrace(PTRACE_GETREGS, child, nullptr, &regs);
            if (entering) {
                const bool read = regs.orig_rax == SYS_read || regs.orig_rax == SYS_pread64 ||
                                  regs.orig_rax == SYS_readv || regs.orig_rax == SYS_preadv;
                // With good_reads 2, the first two reads of the image run and the third and every
                // later one fail; reads of other descriptors are not counted.
                if (read && is_image(regs.rdi) && ++image_reads > good_reads) {
                    // An invalid call number makes the kernel skip the call, so nothing is read
                    // before the exit stop replaces the result.
                    regs.orig_rax = static_cast<unsigned long long>(-1); // skip it...
                    ptrace(PTRACE_SETREGS, child, nullptr, &regs);
                    failing = true;
                }
            } else if (failing) {
                regs.rax = static_cast<unsigned long long>(-EIO); // ...and fail it
                ptrace(PTRACE_SETREGS, child, nullptr, &regs);
                failing = false;
            }
            entering = !entering;
        } else if (signal != SIGTRAP && signal != SIGSTOP) {
            deliver = signal;
        }
        ptrace(PTRACE_SYSCALL, child, nullptr, deliver);
    }
    // The loop ends on the first wait that is not a stop, so `status` holds the exit or killing
    // signal.
    return collect(exit_status_of(status), capture);
#endif
}
