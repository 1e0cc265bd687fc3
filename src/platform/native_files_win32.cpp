// Files and names on Windows: wide names, the C runtime's binary mode.

#include "platform/native_files.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>
#include <vector>
#include <windows.h>
#include <winioctl.h>

#include "platform/native_files_writing.h"

std::string utf8_from_wide(const wchar_t* text)
{
    const int count = WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
    if (count <= 1) return {};
    std::string utf8(static_cast<std::size_t>(count), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text, -1, utf8.data(), count, nullptr, nullptr);
    utf8.pop_back(); // the terminating zero
    return utf8;
}

std::filesystem::path path_from_utf8(const std::string& name)
{
    const int length = static_cast<int>(name.size());
    const int count = MultiByteToWideChar(CP_UTF8, 0, name.data(), length, nullptr, 0);
    std::wstring wide(static_cast<std::size_t>(count > 0 ? count : 0), L'\0');
    if (count > 0) MultiByteToWideChar(CP_UTF8, 0, name.data(), length, wide.data(), count);
    return wide;
}

std::FILE* open_file(const std::filesystem::path& path, const char* mode)
{
    std::wstring wide_mode;
    for (const char* c = mode; *c != '\0'; ++c) wide_mode += static_cast<wchar_t>(*c);
    return _wfopen(path.c_str(), wide_mode.c_str());
}

bool flush_to_disk(std::FILE* file) { return std::fflush(file) == 0 && _commit(_fileno(file)) == 0; }

void use_binary_mode(std::FILE* stream) { _setmode(_fileno(stream), _O_BINARY); }

bool is_terminal(std::FILE* stream) { return _isatty(_fileno(stream)) != 0; }

namespace {

// The system's reason for a failure: the C runtime's words where it has the
// same failure (so that messages read as on other systems), Windows' own
// otherwise.
std::string reason_of(DWORD error)
{
    switch (error) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND: return error_text(ENOENT);
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
    case ERROR_WRITE_PROTECT: return error_text(EACCES);
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL: return error_text(ENOSPC);
    case ERROR_NOT_SAME_DEVICE: return error_text(EXDEV);
    default: break;
    }
    wchar_t* text = nullptr;
    const DWORD length = FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM |
                                            FORMAT_MESSAGE_IGNORE_INSERTS,
                                        nullptr, error, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
    std::string reason = length > 0 ? utf8_from_wide(text) : "";
    if (text != nullptr) LocalFree(text);
    while (!reason.empty() && (reason.back() == '\n' || reason.back() == '\r' || reason.back() == '.')) reason.pop_back();
    return reason.empty() ? "system error " + std::to_string(error) : reason;
}

HANDLE open_existing(const std::filesystem::path& path, DWORD access, DWORD flags)
{
    return CreateFileW(path.c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                       OPEN_EXISTING, flags, nullptr);
}

bool is_reparse_point(const std::filesystem::path& path)
{
    const DWORD attributes = GetFileAttributesW(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
}

// What a symbolic link names, read from its reparse point (a link whose
// target is missing cannot be opened through); empty if `link` is none.
std::filesystem::path symbolic_link_target(const std::filesystem::path& link)
{
    const HANDLE file = open_existing(link, 0, FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT);
    if (file == INVALID_HANDLE_VALUE) return {};
    std::vector<unsigned char> data(MAXIMUM_REPARSE_DATA_BUFFER_SIZE);
    DWORD size = 0;
    const BOOL read = DeviceIoControl(file, FSCTL_GET_REPARSE_POINT, nullptr, 0, data.data(),
                                      static_cast<DWORD>(data.size()), &size, nullptr);
    CloseHandle(file);
    // A symbolic link's reparse data: the tag, lengths, the offsets and
    // lengths in bytes of its substitute and print names, flags, the names.
    constexpr std::size_t NAMES_AT = 20;
    const auto number = [&](std::size_t at, std::size_t width) {
        unsigned long value = 0;
        for (std::size_t k = 0; k < width; ++k) value |= static_cast<unsigned long>(data[at + k]) << (8 * k);
        return value;
    };
    if (!read || size < NAMES_AT || number(0, 4) != IO_REPARSE_TAG_SYMLINK) return {};
    const auto name_at = [&](std::size_t offset, std::size_t length) {
        if (NAMES_AT + offset + length > size) return std::wstring();
        std::wstring name(length / 2, L'\0');
        std::memcpy(name.data(), data.data() + NAMES_AT + offset, length / 2 * 2);
        return name;
    };
    std::wstring target = name_at(number(12, 2), number(14, 2));
    if (target.empty()) {
        target = name_at(number(8, 2), number(10, 2));
        if (target.rfind(L"\\??\\", 0) == 0) target.erase(0, 4);
    }
    if (target.empty()) return {};
    constexpr unsigned long RELATIVE_LINK = 1; // SYMLINK_FLAG_RELATIVE
    const std::filesystem::path folder = link.has_parent_path() ? link.parent_path() : ".";
    return (number(16, 4) & RELATIVE_LINK) != 0 ? folder / target : std::filesystem::path(target);
}

// The path that an open file is reached by, links followed.
std::filesystem::path final_path_of(HANDLE file, const std::filesystem::path& fallback)
{
    std::wstring path(MAX_PATH, L'\0');
    DWORD length = GetFinalPathNameByHandleW(file, path.data(), static_cast<DWORD>(path.size()), FILE_NAME_NORMALIZED);
    if (length >= path.size()) {
        path.resize(length + 1);
        length = GetFinalPathNameByHandleW(file, path.data(), static_cast<DWORD>(path.size()), FILE_NAME_NORMALIZED);
    }
    if (length == 0 || length >= path.size()) return fallback;
    path.resize(length);
    return path;
}

// Where a name's bytes go.
struct FinalTarget {
    std::filesystem::path path;
    bool direct = false;    // a device or a pipe: written to directly
    bool exists = false;    // a regular file there, to be replaced
    DWORD attributes = 0;   // that file's
    std::string error;
};

FinalTarget final_target(const std::filesystem::path& name)
{
    FinalTarget target;
    std::filesystem::path path = name;
    for (int links = 0; links <= MOST_LINKS_FOLLOWED; ++links) {
        HANDLE file = open_existing(path, 0, FILE_FLAG_BACKUP_SEMANTICS);
        if (file == INVALID_HANDLE_VALUE) {
            const DWORD error = GetLastError();
            if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND) {
                // A link whose target is missing, or no file yet: a new one.
                if (is_reparse_point(path)) {
                    const std::filesystem::path next = symbolic_link_target(path);
                    if (!next.empty()) {
                        path = next;
                        continue;
                    }
                }
                target.path = path;
                return target;
            }
            // A device that opens only for reading or writing (CON).
            file = open_existing(path, GENERIC_WRITE, 0);
            if (file == INVALID_HANDLE_VALUE) {
                target.error = reason_of(error);
                return target;
            }
        }
        BY_HANDLE_FILE_INFORMATION information{};
        if (GetFileType(file) != FILE_TYPE_DISK) {
            target.path = name;
            target.direct = true;
        } else if (!GetFileInformationByHandle(file, &information)) {
            target.error = reason_of(GetLastError());
        } else if ((information.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
            target.error = error_text(EISDIR);
        } else if ((information.dwFileAttributes & FILE_ATTRIBUTE_READONLY) != 0) {
            target.error = error_text(EACCES);
        } else {
            target.path = is_reparse_point(path) ? final_path_of(file, path) : path;
            target.exists = true;
            target.attributes = information.dwFileAttributes;
        }
        CloseHandle(file);
        return target;
    }
    target.error = "too many levels of symbolic links";
    return target;
}

// Writes all of `bytes` to `descriptor`, in order; errno is set on failure.
bool write_all(int descriptor, std::string_view bytes)
{
    while (!bytes.empty()) {
        const unsigned chunk = static_cast<unsigned>(std::min<std::size_t>(bytes.size(), 1u << 30));
        const int written = _write(descriptor, bytes.data(), chunk);
        if (written <= 0) {
            if (written == 0) errno = EIO;
            return false;
        }
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
    return true;
}

// The temporary files this process has made and not yet renamed or
// removed, for the console's control handler (Ctrl+C, Ctrl+Break, the
// console closed, logoff, shutdown) to remove before the default handler
// ends the process. A few at once: tolmsg-insert stages the image and the
// patch together. The handler runs in a thread of its own: the lock makes a
// file's making and registering one step, and the handler never lets it go,
// so no temporary file is made once it has run.
constexpr int MOST_TEMPORARIES = 4;
constexpr std::size_t LONGEST_NAME = 32768; // wide characters, the zero included
wchar_t temporary_names[MOST_TEMPORARIES][LONGEST_NAME];
bool temporary_in_use[MOST_TEMPORARIES];
SRWLOCK temporaries_lock = SRWLOCK_INIT;

BOOL WINAPI remove_temporaries_and_end(DWORD)
{
    AcquireSRWLockExclusive(&temporaries_lock); // never released: the process is ending
    for (int k = 0; k < MOST_TEMPORARIES; ++k) {
        // A file still open for writing (shared for deletion) goes once the
        // process ends and closes it.
        if (temporary_in_use[k]) DeleteFileW(temporary_names[k]);
    }
    return FALSE; // the next handler, the default one, ends the process
}

// Installed once, before the first temporary file is made.
void guard_writes()
{
    static bool guarded = false;
    if (guarded) return;
    guarded = true;
    SetConsoleCtrlHandler(remove_temporaries_and_end, TRUE);
}

// A name too long for a slot, or a fifth at once, is not removed by the
// handler; it is written all the same. Called with the lock held.
void remember_temporary(const std::filesystem::path& name)
{
    const std::wstring& text = name.native();
    if (text.size() >= LONGEST_NAME) return;
    for (int k = 0; k < MOST_TEMPORARIES; ++k) {
        if (temporary_in_use[k]) continue;
        std::copy(text.begin(), text.end(), temporary_names[k]);
        temporary_names[k][text.size()] = L'\0';
        temporary_in_use[k] = true;
        return;
    }
}

// A new file of that name, opened for writing in binary mode (and not
// inherited), which the control handler may delete while it is open; -1
// with the system's error in `error` where it cannot be made.
int create_temporary(const std::filesystem::path& name, DWORD& error)
{
    const HANDLE handle = CreateFileW(name.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr,
                                      CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        error = GetLastError();
        return -1;
    }
    const int file = _open_osfhandle(reinterpret_cast<intptr_t>(handle), _O_WRONLY | _O_BINARY);
    if (file < 0) {
        error = ERROR_TOO_MANY_OPEN_FILES;
        CloseHandle(handle);
    }
    return file;
}

// The temporary file beside the target, written, handed to the disk, with
// the old file's attributes.
std::string write_temporary(const FinalTarget& target, std::string_view bytes, std::filesystem::path& temporary)
{
    guard_writes();
    int file;
    DWORD create_error = 0;
    do {
        temporary = temporary_name_beside(target.path);
        AcquireSRWLockExclusive(&temporaries_lock);
        file = create_temporary(temporary, create_error);
        if (file >= 0) remember_temporary(temporary);
        ReleaseSRWLockExclusive(&temporaries_lock);
    } while (file < 0 && (create_error == ERROR_FILE_EXISTS || create_error == ERROR_ALREADY_EXISTS));
    if (file < 0) {
        temporary.clear();
        return cannot_write(reason_of(create_error));
    }
    bool written = write_all(file, bytes) && _commit(file) == 0;
    int error = errno;
    if (_close(file) != 0 && written) {
        written = false;
        error = errno;
    }
    constexpr DWORD KEPT = FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_ARCHIVE |
                           FILE_ATTRIBUTE_NOT_CONTENT_INDEXED;
    if (written && target.exists && (target.attributes & KEPT) != 0 &&
        !SetFileAttributesW(temporary.c_str(), target.attributes & KEPT)) {
        written = false;
        error = EACCES;
    }
    if (!written) {
        _wunlink(temporary.c_str());
        forget_temporary(temporary);
        temporary.clear();
        return cannot_write(error_text(error));
    }
    return "";
}

} // namespace

void forget_temporary(const std::filesystem::path& name)
{
    AcquireSRWLockExclusive(&temporaries_lock);
    for (int k = 0; k < MOST_TEMPORARIES; ++k) {
        if (temporary_in_use[k] && name.native() == temporary_names[k]) temporary_in_use[k] = false;
    }
    ReleaseSRWLockExclusive(&temporaries_lock);
}

std::string stage_target(const std::filesystem::path& name, std::string_view bytes, StagedFile& staged)
{
    const FinalTarget target = final_target(name);
    if (!target.error.empty()) return cannot_write(target.error);
    staged.target = target.path;
    staged.direct = target.direct;
    staged.descriptor = -1;
    return target.direct ? "" : write_temporary(target, bytes, staged.temporary);
}

std::string replace_target(const StagedFile& staged)
{
    if (!MoveFileExW(staged.temporary.c_str(), staged.target.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        return cannot_write(reason_of(GetLastError()));
    }
    return "";
}

std::string write_directly(const StagedFile& staged)
{
    if (staged.descriptor >= 0) {
        // Standard output: what this process wrote there first, then the
        // bytes unchanged.
        if (staged.descriptor == _fileno(stdout)) {
            std::fflush(stdout);
            use_binary_mode(stdout);
        }
        return write_all(staged.descriptor, staged.direct_bytes) ? "" : cannot_write(error_text(errno));
    }
    const int file = _wopen(staged.target.c_str(), _O_WRONLY | _O_BINARY | _O_NOINHERIT);
    if (file < 0) return cannot_write(error_text(errno));
    const bool written = write_all(file, staged.direct_bytes);
    const int write_error = errno;
    if (_close(file) != 0 && written) return cannot_write(error_text(errno));
    return written ? "" : cannot_write(error_text(write_error));
}
