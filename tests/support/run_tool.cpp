/*
 * Runs the built programs as child processes in a chosen folder, with standard error and, when
 * asked, standard output captured in files of a scratch folder, and an optional input given as
 * standard input. run_tool and run_tool_on_files write the input, call spawn and read the captured
 * files back into a RunResult. On Windows, spawn redirects this process's own descriptors and
 * working folder around a blocking _wspawnv. Elsewhere, start_program forks, redirects in the
 * child and calls execv, and wait_for_exit turns the wait status into an exit code.
 */
#include "support/run_tool.h"

#include <stdexcept>

#include "platform/native_files.h"
#include "support/test_support.h"

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#include <process.h>
#else
#include <csignal>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#if !defined(TOLMSG_EXE) || !defined(TOLMSG_TABLE_EXE) || !defined(TOLMSG_SCRIPT_EXE) || !defined(TOLMSG_INSERT_EXE)
#error "TOLMSG_EXE, TOLMSG_TABLE_EXE, TOLMSG_SCRIPT_EXE and TOLMSG_INSERT_EXE must name the built programs"
#endif

// On Windows each \n becomes \r\n, the form text-mode output takes, so "a\nb" becomes "a\r\nb";
// elsewhere the text is unchanged.
std::string console_text(const std::string& text)
{
#ifdef _WIN32
    std::string converted;
    for (char c : text) {
        if (c == '\n') converted.push_back('\r');
        converted.push_back(c);
    }
    return converted;
#else
    return text;
#endif
}

namespace {

#ifdef _WIN32

std::wstring wide(const std::string& utf8) { return path_from_utf8(utf8).wstring(); }

// The C runtime joins spawn arguments with spaces and no quoting.
std::wstring quoted(const std::string& arg) { return L"\"" + wide(arg) + L"\""; }

// Points descriptor `fd` at the file for the life of this object.
class Redirect {
public:
    // The original descriptor is duplicated first so the destructor can put it back; the file's
    // own descriptor is closed once copied onto `fd`.
    Redirect(int fd, const std::filesystem::path& path, int flags) : fd_(fd), saved_(_dup(fd))
    {
        const int file = _wopen(path.c_str(), flags, 0644);
        _dup2(file, fd);
        _close(file);
    }
    ~Redirect()
    {
        _dup2(saved_, fd_);
        _close(saved_);
    }
    Redirect(const Redirect&) = delete;
    Redirect& operator=(const Redirect&) = delete;

private:
    int fd_, saved_;
};

int spawn(const std::string& exe, const std::filesystem::path& dir, const std::vector<std::string>& args,
          const std::filesystem::path& out_path, const std::filesystem::path& err_path,
          const std::filesystem::path* in_path, Stdout stdout_to, bool append_out)
{
    // Only Stdout::FILE can be set up here; the other modes throw.
    if (stdout_to != Stdout::FILE) throw std::logic_error("no such stdout on Windows");
    // Each argument, the program name included, is wrapped in quotes so that spaces survive the
    // joining.
    std::vector<std::wstring> quoted_args{quoted(exe)};
    for (const std::string& arg : args) quoted_args.push_back(quoted(arg));
    std::vector<const wchar_t*> argv;
    for (const std::wstring& arg : quoted_args) argv.push_back(arg.c_str());
    argv.push_back(nullptr);

    // The child inherits this process's working directory and descriptors 0,
    // 1 and 2, so point them at the files for the time of the run.
    std::fflush(stdout);
    // Flushing before the descriptors move keeps this process's buffered output out of the child's
    // files.
    std::fflush(stderr);
    const int output_flags = _O_WRONLY | _O_CREAT | _O_TRUNC | _O_TEXT;
    // Appending opens in binary without creating or truncating, so the file must exist; fresh
    // output is created and truncated in text mode.
    Redirect out(1, out_path, append_out ? _O_WRONLY | _O_APPEND | _O_BINARY : output_flags);
    Redirect err(2, err_path, output_flags);
    // Redirections are undone in reverse order when spawn returns: stdin, then stderr, then
    // stdout.
    std::optional<Redirect> in;
    if (in_path != nullptr) in.emplace(0, *in_path, _O_RDONLY | _O_BINARY);
    const std::filesystem::path saved_dir = std::filesystem::current_path();
    // The child starts in `dir` because it inherits the current folder; the old folder is restored
    // after the wait.
    std::filesystem::current_path(dir);
    // _P_WAIT blocks until the child ends and returns its exit code, or -1 if it could not start.
    const intptr_t status = _wspawnv(_P_WAIT, wide(exe).c_str(), argv.data());
    std::filesystem::current_path(saved_dir);
    return static_cast<int>(status);
}

#else

int spawn(const std::string& exe, const std::filesystem::path& dir, const std::vector<std::string>& args,
          const std::filesystem::path& out_path, const std::filesystem::path& err_path,
          const std::filesystem::path* in_path, Stdout stdout_to, bool append_out)
{
    int input = -1;
    if (in_path != nullptr) {
        // O_CLOEXEC keeps this descriptor out of the program beyond the copy that dup2 makes on 0,
        // and the parent closes its own copy after the fork.
        input = open(in_path->c_str(), O_RDONLY | O_CLOEXEC);
        if (input < 0) throw std::runtime_error("cannot open " + in_path->string());
    }
    const pid_t child = start_program(exe, dir, args, {out_path, err_path, stdout_to, input, append_out});
    if (input >= 0) close(input);
    return wait_for_exit(child);
}

#endif

} // namespace

#ifndef _WIN32

pid_t start_program(const std::string& exe, const std::filesystem::path& dir, const std::vector<std::string>& args,
                    const ChildStreams& streams, void (*before_exec)())
{
    // argv points into `exe` and `args`, which outlive the fork, and ends with the null that execv
    // needs.
    std::vector<const char*> argv{exe.c_str()};
    for (const std::string& arg : args) argv.push_back(arg.c_str());
    argv.push_back(nullptr);

    const pid_t child = fork();
    if (child < 0) throw std::runtime_error("fork failed");
    if (child == 0) {
        // Every failure in the child ends it with status 127 through _exit, which skips the atexit
        // handlers and stream flushing copied from the parent.
        if (chdir(dir.c_str()) != 0) _exit(127);
        // Standard error is set up before standard output so that INTO_STDERR can copy descriptor
        // 2 onto 1.
        const int err = open(streams.err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (err < 0 || dup2(err, 2) < 0) _exit(127);
        close(err);
        if (streams.stdout_to == Stdout::CLOSED) {
            close(1);
        } else if (streams.stdout_to == Stdout::INTO_STDERR) {
            if (dup2(2, 1) < 0) _exit(127);
        } else {
            // FULL_DEVICE sends output to /dev/full, where every write fails for lack of space.
            const char* target = streams.stdout_to == Stdout::FULL_DEVICE ? "/dev/full" : streams.out.c_str();
            // Appending opens without O_CREAT, so the file must already exist.
            const int out = open(target, streams.append_out ? O_WRONLY | O_APPEND : O_WRONLY | O_CREAT | O_TRUNC, 0644);
            if (out < 0 || dup2(out, 1) < 0) _exit(127);
            close(out);
        }
        if (streams.input >= 0 && dup2(streams.input, 0) < 0) _exit(127);
        // Runs after every redirection and before execv, so its limits apply to the program that
        // is run.
        if (before_exec != nullptr) before_exec();
        execv(exe.c_str(), const_cast<char* const*>(argv.data()));
        // execv returns only on failure.
        _exit(127);
    }
    return child;
}

namespace {
// before_exec is a plain function pointer, so a captureless lambda reads the limit from here; the
// forked child sees the value set before the fork.
unsigned long file_size_limit = 0;
}

RunResult run_tolmsg_table_with_file_size_limit(const std::filesystem::path& dir, const std::vector<std::string>& args,
                                                unsigned long bytes)
{
    ScratchDir capture;
    file_size_limit = bytes;
    // SIGXFSZ is ignored so that a write past the limit fails with an error instead of ending the
    // program; the soft and hard limits are both `bytes`.
    const pid_t child = start_program(TOLMSG_TABLE_EXE, dir, args, {capture / "stdout", capture / "stderr"}, [] {
        std::signal(SIGXFSZ, SIG_IGN);
        const rlimit limit{file_size_limit, file_size_limit};
        setrlimit(RLIMIT_FSIZE, &limit);
    });
    RunResult result;
    result.status = wait_for_exit(child);
    result.out = contents_of(capture / "stdout");
    result.err = contents_of(capture / "stderr");
    return result;
}

int exit_status_of(int wait_status)
{
    // -1 stands for any end other than a normal exit, such as a signal.
    return WIFEXITED(wait_status) ? WEXITSTATUS(wait_status) : -1;
}

int wait_for_exit(pid_t child)
{
    int status = 0;
    // Blocks until this child ends.
    if (waitpid(child, &status, 0) != child) throw std::runtime_error("waitpid failed");
    return exit_status_of(status);
}

#endif

RunResult run_tool(const std::string& exe, const std::filesystem::path& dir, const std::vector<std::string>& args,
                   Stdout stdout_to, const std::optional<std::string>& input)
{
    // The captured streams live beside the run's folder, not in it, so that
    // they never show up in what the tool sees.
    ScratchDir capture;
    const std::filesystem::path in_path = capture / "stdin";
    // Input is written only when given; otherwise no stdin path is passed and the child keeps this
    // process's standard input.
    if (input) write_file(in_path, *input);
    RunResult result;
    result.status = spawn(exe, dir, args, capture / "stdout", capture / "stderr", input ? &in_path : nullptr, stdout_to,
                          false);
    // Only FILE mode captures standard output; for the other modes, out stays empty.
    if (stdout_to == Stdout::FILE) result.out = contents_of(capture / "stdout");
    result.err = contents_of(capture / "stderr");
    return result;
}

std::string companion_exe(const std::string& program)
{
    // Maps a program name to its built path; any other name throws.
    if (program == "tolmsg-table") return TOLMSG_TABLE_EXE;
    if (program == "tolmsg-script") return TOLMSG_SCRIPT_EXE;
    if (program == "tolmsg-insert") return TOLMSG_INSERT_EXE;
    if (program == "tolmsg-pointers") return TOLMSG_POINTERS_EXE;
    throw std::logic_error("no companion program " + program);
}

RunResult run_tool_on_files(const std::string& exe, const std::filesystem::path& dir, const std::vector<std::string>& args,
                            const std::filesystem::path& stdin_file, const std::filesystem::path& stdout_file)
{
    ScratchDir capture;
    // A named stdout file is appended to and left for the caller to read, so out stays empty; an
    // empty stdin_file means no redirected input.
    const bool append = !stdout_file.empty();
    RunResult result;
    result.status = spawn(exe, dir, args, append ? stdout_file : capture / "stdout", capture / "stderr",
                          stdin_file.empty() ? nullptr : &stdin_file, Stdout::FILE, append);
    if (!append) result.out = contents_of(capture / "stdout");
    result.err = contents_of(capture / "stderr");
    return result;
}

// run_tolmsg passes no input, so the child reads this process's standard input.
RunResult run_tolmsg(const std::filesystem::path& dir, const std::vector<std::string>& args, Stdout stdout_to)
{
    return run_tool(TOLMSG_EXE, dir, args, stdout_to);
}

RunResult run_tolmsg_table(const std::filesystem::path& dir, const std::vector<std::string>& args,
                           const std::optional<std::string>& input, Stdout stdout_to)
{
    return run_tool(TOLMSG_TABLE_EXE, dir, args, stdout_to, input);
}

RunResult run_tolmsg_script(const std::filesystem::path& dir, const std::vector<std::string>& args,
                            const std::optional<std::string>& input, Stdout stdout_to)
{
    return run_tool(TOLMSG_SCRIPT_EXE, dir, args, stdout_to, input);
}

// tolmsg-insert always has its output captured to a file.
RunResult run_tolmsg_insert(const std::filesystem::path& dir, const std::vector<std::string>& args,
                            const std::optional<std::string>& input)
{
    return run_tool(TOLMSG_INSERT_EXE, dir, args, Stdout::FILE, input);
}

RunResult run_tolmsg_pointers(const std::filesystem::path& dir, const std::vector<std::string>& args,
                              const std::optional<std::string>& input, Stdout stdout_to)
{
    return run_tool(TOLMSG_POINTERS_EXE, dir, args, stdout_to, input);
}
