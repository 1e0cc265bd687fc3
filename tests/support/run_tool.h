#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

// Where the tool's standard output goes in a run: INTO_STDERR is the file
// of standard error, written in order with it (not on Windows).
enum class Stdout { FILE, FULL_DEVICE, CLOSED, INTO_STDERR };

struct RunResult {
    int status = -1;         // exit status; -1 if the tool did not exit normally
    std::string out;         // standard output, exact bytes
    std::string err;         // standard error, exact bytes
};

// Runs the built program `exe` with `args` in the working directory `dir`.
// Its standard input is `input` when given, and this process's otherwise.
// Arguments are UTF-8; on Windows the program gets them as wide text.
RunResult run_tool(const std::string& exe, const std::filesystem::path& dir, const std::vector<std::string>& args,
                   Stdout stdout_to = Stdout::FILE, const std::optional<std::string>& input = std::nullopt);

// The same for each of the built programs.
RunResult run_tolmsg(const std::filesystem::path& dir, const std::vector<std::string>& args,
                     Stdout stdout_to = Stdout::FILE);
RunResult run_tolmsg_table(const std::filesystem::path& dir, const std::vector<std::string>& args,
                           const std::optional<std::string>& input = std::nullopt,
                           Stdout stdout_to = Stdout::FILE);
RunResult run_tolmsg_script(const std::filesystem::path& dir, const std::vector<std::string>& args,
                            const std::optional<std::string>& input = std::nullopt,
                            Stdout stdout_to = Stdout::FILE);

RunResult run_tolmsg_insert(const std::filesystem::path& dir, const std::vector<std::string>& args,
                            const std::optional<std::string>& input = std::nullopt);
RunResult run_tolmsg_pointers(const std::filesystem::path& dir, const std::vector<std::string>& args,
                              const std::optional<std::string>& input = std::nullopt,
                              Stdout stdout_to = Stdout::FILE);

// A built companion program by its name ("tolmsg-table"), for tables of runs
// across the programs.
std::string companion_exe(const std::string& program);

// Runs `exe` as run_tool does, with standard input read from the file
// `stdin_file` (this process's when empty) and standard output appended to
// the file `stdout_file` (captured when empty), as "< IN >> OUT" would.
RunResult run_tool_on_files(const std::string& exe, const std::filesystem::path& dir, const std::vector<std::string>& args,
                            const std::filesystem::path& stdin_file, const std::filesystem::path& stdout_file);

#ifndef _WIN32
#include <sys/types.h>

// Where a started program's standard streams go: output and error to files
// (output as `stdout_to` says), input from descriptor `input`, or this
// process's standard input when that is -1.
struct ChildStreams {
    std::filesystem::path out, err;
    Stdout stdout_to = Stdout::FILE;
    int input = -1;
    bool append_out = false; // to the end of `out`, which is kept
};

// Starts `exe` with `args` in `dir`, calling `before_exec` in the child just
// before the program replaces it, and returns the child's pid.
pid_t start_program(const std::string& exe, const std::filesystem::path& dir, const std::vector<std::string>& args,
                    const ChildStreams& streams, void (*before_exec)() = nullptr);

// A child's exit status from waitpid's report; -1 if it did not exit normally.
int exit_status_of(int wait_status);

// Waits for `child` and returns its exit status, as exit_status_of does.
int wait_for_exit(pid_t child);

// Runs tolmsg-table as run_tolmsg_table does, with every file it writes
// limited to `bytes` (RLIMIT_FSIZE, with SIGXFSZ ignored): a write past that
// fails with EFBIG, as one on a full disk fails, and no root is needed.
RunResult run_tolmsg_table_with_file_size_limit(const std::filesystem::path& dir, const std::vector<std::string>& args,
                                                unsigned long bytes);
#endif

// What the console stream makes of text: on Windows every LF is written as
// CR LF, elsewhere bytes pass unchanged.
std::string console_text(const std::string& text);
