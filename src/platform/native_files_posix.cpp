// Files and names on POSIX systems: a name is its bytes.

#include "platform/native_files.h"

#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <pthread.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/native_files_writing.h"

std::filesystem::path path_from_utf8(const std::string& name) { return name; }

std::FILE* open_file(const std::filesystem::path& path, const char* mode) { return std::fopen(path.c_str(), mode); }

bool flush_to_disk(std::FILE* file) { return std::fflush(file) == 0 && fsync(fileno(file)) == 0; }

void use_binary_mode(std::FILE*) {}

bool is_terminal(std::FILE* stream) { return isatty(fileno(stream)) == 1; }

namespace {

// Where a name's bytes go.
struct FinalTarget {
    std::filesystem::path path;
    bool direct = false;   // written to directly: no regular file
    int descriptor = -1;   // a direct write to an open file of this process
    bool exists = false;   // a regular file there, to be replaced
    struct stat old{};     // that file's mode and owner
    int error = 0;
};

// The folder that `path` is in, as the system resolves it ("." for a bare
// name), or an empty path with errno set.
std::filesystem::path real_folder_of(const std::filesystem::path& path)
{
    const std::filesystem::path folder = path.has_parent_path() ? path.parent_path() : ".";
    char* real = realpath(folder.c_str(), nullptr);
    if (real == nullptr) return {};
    std::filesystem::path resolved = real;
    std::free(real);
    return resolved;
}

// A link in /proc names an open file of a process (as /dev/stdout and
// /dev/fd/N lead to), not a place in a folder: its target's text may be no
// path at all ("pipe:[1234]"). For this process's own, the descriptor.
bool is_process_file(const std::filesystem::path& folder, const std::filesystem::path& link, int& descriptor)
{
    const std::string text = folder.string();
    if (text != "/proc" && text.rfind("/proc/", 0) != 0) return false;
    descriptor = -1;
    const std::string number = link.filename().string();
    if (folder == std::filesystem::path("/proc") / std::to_string(getpid()) / "fd" && !number.empty() &&
        number.size() < 10 && number.find_first_not_of("0123456789") == std::string::npos) {
        descriptor = std::atoi(number.c_str());
    }
    return true;
}

FinalTarget final_target(const std::filesystem::path& name)
{
    FinalTarget target;
    std::filesystem::path path = name;
    for (int links = 0; links <= MOST_LINKS_FOLLOWED; ++links) {
        struct stat status;
        if (lstat(path.c_str(), &status) != 0) {
            // No file yet: a new one, there. (A missing folder on the way
            // shows when the temporary file cannot be made.)
            if (errno != ENOENT) target.error = errno;
            target.path = path;
            return target;
        }
        if (S_ISLNK(status.st_mode)) {
            const std::filesystem::path folder = real_folder_of(path);
            if (folder.empty()) {
                target.error = errno;
                return target;
            }
            if (is_process_file(folder, path, target.descriptor)) {
                target.path = name;
                target.direct = true;
                return target;
            }
            std::error_code error;
            const std::filesystem::path next = std::filesystem::read_symlink(path, error);
            if (error) {
                target.error = error.value();
                return target;
            }
            path = next.is_absolute() ? next : folder / next;
            continue;
        }
        target.path = path;
        if (S_ISDIR(status.st_mode)) {
            target.error = EISDIR;
        } else if (!S_ISREG(status.st_mode)) {
            target.direct = true;
        } else if (access(path.c_str(), W_OK) != 0) {
            target.error = errno;
        } else {
            target.exists = true;
            target.old = status;
        }
        return target;
    }
    target.error = ELOOP;
    return target;
}

// While it lives, a reader of a FIFO or pipe that has gone away makes a
// write fail with EPIPE, an error to report, instead of ending the program
// with SIGPIPE; the signal that the write raised is taken back.
class PipeSignalHeld {
public:
    PipeSignalHeld()
    {
        sigemptyset(&pipe_);
        sigaddset(&pipe_, SIGPIPE);
        sigset_t pending;
        sigpending(&pending);
        already_pending_ = sigismember(&pending, SIGPIPE) == 1;
        pthread_sigmask(SIG_BLOCK, &pipe_, &saved_);
    }
    ~PipeSignalHeld()
    {
        sigset_t pending;
        sigpending(&pending);
        int signal = 0;
        if (!already_pending_ && sigismember(&pending, SIGPIPE) == 1) sigwait(&pipe_, &signal);
        pthread_sigmask(SIG_SETMASK, &saved_, nullptr);
    }
    PipeSignalHeld(const PipeSignalHeld&) = delete;
    PipeSignalHeld& operator=(const PipeSignalHeld&) = delete;

private:
    sigset_t pipe_, saved_;
    bool already_pending_ = false;
};

// The temporary files this process has made and not yet renamed or
// removed, for the handler of the signals that end a run (Ctrl+C, kill,
// a closed terminal) to remove before the process ends as the signal says.
// A few at once: tolmsg-insert stages the image and the patch together.
constexpr int ENDING_SIGNALS[] = {SIGINT, SIGTERM, SIGHUP};
constexpr int MOST_TEMPORARIES = 4;
char temporary_names[MOST_TEMPORARIES][PATH_MAX];
volatile sig_atomic_t temporary_in_use[MOST_TEMPORARIES];

// Async-signal-safe: unlink, signal and raise only. The signal stays
// blocked while the handler runs, so the one raised again is taken, with
// the default action, once it returns.
extern "C" void remove_temporaries_and_end(int signal_number)
{
    for (int k = 0; k < MOST_TEMPORARIES; ++k) {
        if (temporary_in_use[k]) unlink(temporary_names[k]);
    }
    std::signal(signal_number, SIG_DFL);
    std::raise(signal_number);
}

// Installed once, before the first file is written: the handler for the
// signals that end a run (not where a signal is ignored, as under nohup),
// and SIGXFSZ ignored, so that a write past the file size limit (ulimit -f)
// fails with EFBIG and is reported like any other failed write, instead of
// ending the process without a word.
void guard_writes()
{
    static bool guarded = false;
    if (guarded) return;
    guarded = true;
    std::signal(SIGXFSZ, SIG_IGN);
    struct sigaction action {};
    action.sa_handler = remove_temporaries_and_end;
    sigemptyset(&action.sa_mask);
    for (const int signal_number : ENDING_SIGNALS) sigaddset(&action.sa_mask, signal_number);
    for (const int signal_number : ENDING_SIGNALS) {
        struct sigaction old {};
        if (sigaction(signal_number, nullptr, &old) == 0 && old.sa_handler != SIG_IGN) {
            sigaction(signal_number, &action, nullptr);
        }
    }
}

// While it lives, the signals that end a run wait: a temporary file is made
// and registered, or renamed and forgotten, as one step.
class EndingSignalsHeld {
public:
    EndingSignalsHeld()
    {
        sigset_t ending;
        sigemptyset(&ending);
        for (const int signal_number : ENDING_SIGNALS) sigaddset(&ending, signal_number);
        pthread_sigmask(SIG_BLOCK, &ending, &saved_);
    }
    ~EndingSignalsHeld() { pthread_sigmask(SIG_SETMASK, &saved_, nullptr); }
    EndingSignalsHeld(const EndingSignalsHeld&) = delete;
    EndingSignalsHeld& operator=(const EndingSignalsHeld&) = delete;

private:
    sigset_t saved_;
};

// A name too long for a slot, or a fifth at once, is not removed on a
// signal; it is written all the same.
void remember_temporary(const std::filesystem::path& name)
{
    const std::string& text = name.native();
    if (text.size() >= PATH_MAX) return;
    for (int k = 0; k < MOST_TEMPORARIES; ++k) {
        if (temporary_in_use[k]) continue;
        std::memcpy(temporary_names[k], text.c_str(), text.size() + 1);
        temporary_in_use[k] = 1;
        return;
    }
}

// Writes all of `bytes` to `descriptor`, in order; errno is set on failure.
bool write_all(int descriptor, std::string_view bytes)
{
    while (!bytes.empty()) {
        const ssize_t written = write(descriptor, bytes.data(), bytes.size());
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) {
            if (written == 0) errno = EIO;
            return false;
        }
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
    return true;
}

// The temporary file beside the target, made with the old file's mode and
// owner (what the system lets of the owner), written and handed to the disk.
std::string write_temporary(const FinalTarget& target, std::string_view bytes, std::filesystem::path& temporary)
{
    const mode_t mode = target.exists ? target.old.st_mode & 07777 : 0666;
    int file;
    do {
        temporary = temporary_name_beside(target.path);
        const EndingSignalsHeld held;
        file = open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode & 0777);
        if (file >= 0) remember_temporary(temporary);
    } while (file < 0 && errno == EEXIST);
    if (file < 0) {
        temporary.clear();
        return cannot_write(error_text(errno));
    }
    bool written = write_all(file, bytes) && fsync(file) == 0;
    if (written && target.exists) {
        // The owner first: changing it clears the set-user-ID bits.
        if (fchown(file, target.old.st_uid, target.old.st_gid) != 0) {
            // Not allowed to give the file away: it stays this user's.
        }
        written = fchmod(file, mode) == 0;
    }
    int error = errno;
    if (close(file) != 0 && written) {
        written = false;
        error = errno;
    }
    if (!written) {
        unlink(temporary.c_str());
        forget_temporary(temporary);
        temporary.clear();
        return cannot_write(error_text(error));
    }
    return "";
}

} // namespace

void forget_temporary(const std::filesystem::path& name)
{
    const EndingSignalsHeld held;
    for (int k = 0; k < MOST_TEMPORARIES; ++k) {
        if (temporary_in_use[k] && name.native() == temporary_names[k]) temporary_in_use[k] = 0;
    }
}

// To the descriptor, or to the target opened for writing.
std::string write_directly(const StagedFile& staged)
{
    const PipeSignalHeld held;
    if (staged.descriptor >= 0) {
        // What this process wrote there through the standard streams first.
        if (staged.descriptor == fileno(stdout)) std::fflush(stdout);
        if (staged.descriptor == fileno(stderr)) std::fflush(stderr);
        return write_all(staged.descriptor, staged.direct_bytes) ? "" : cannot_write(error_text(errno));
    }
    const int file = open(staged.target.c_str(), O_WRONLY | O_CLOEXEC);
    if (file < 0) return cannot_write(error_text(errno));
    const bool written = write_all(file, staged.direct_bytes);
    const int error = errno;
    if (!written) {
        close(file);
        return cannot_write(error_text(error));
    }
    return close(file) == 0 ? "" : cannot_write(error_text(errno));
}

std::string stage_target(const std::filesystem::path& name, std::string_view bytes, StagedFile& staged)
{
    guard_writes();
    const FinalTarget target = final_target(name);
    if (target.error != 0) return cannot_write(error_text(target.error));
    if (target.direct && target.descriptor < 0 && access(target.path.c_str(), W_OK) != 0) {
        return cannot_write(error_text(errno));
    }
    staged.target = target.path;
    staged.direct = target.direct;
    staged.descriptor = target.descriptor;
    return target.direct ? "" : write_temporary(target, bytes, staged.temporary);
}

std::string replace_target(const StagedFile& staged)
{
    if (rename(staged.temporary.c_str(), staged.target.c_str()) != 0) return cannot_write(error_text(errno));
    // The rename itself to the disk; some file systems cannot, and the file
    // is in place either way.
    const int folder = open(real_folder_of(staged.target).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder >= 0) {
        fsync(folder);
        close(folder);
    }
    return "";
}
