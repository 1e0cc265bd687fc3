// Same file on Windows: the volume serial number and file index of each,
// opened by its wide name without keeping others from it. Only files on a
// disk have them.

#include "platform/same_file.h"

#include <io.h>
#include <windows.h>

#include "platform/native_files.h"

namespace {

// Only a file on a disk has an index: a console, NUL and a pipe have none
// that tells one from another.
std::optional<FileIdentity> identity_of(HANDLE file)
{
    BY_HANDLE_FILE_INFORMATION info{};
    if (GetFileType(file) != FILE_TYPE_DISK || GetFileInformationByHandle(file, &info) == 0) return std::nullopt;
    return FileIdentity{info.dwVolumeSerialNumber, (std::uint64_t{info.nFileIndexHigh} << 32) | info.nFileIndexLow,
                        false};
}

} // namespace

std::optional<FileIdentity> file_identity(const std::string& utf8_name)
{
    const HANDLE file = CreateFileW(path_from_utf8(utf8_name).c_str(), 0,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                    FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (file == INVALID_HANDLE_VALUE) return std::nullopt;
    const std::optional<FileIdentity> identity = identity_of(file);
    CloseHandle(file);
    return identity;
}

std::optional<FileIdentity> stream_identity(std::FILE* stream)
{
    const intptr_t handle = _get_osfhandle(_fileno(stream));
    if (handle == -1 || handle == -2) return std::nullopt;
    return identity_of(reinterpret_cast<HANDLE>(handle));
}

bool same_file(const std::string& utf8_a, const std::string& utf8_b)
{
    const std::optional<FileIdentity> a = file_identity(utf8_a), b = file_identity(utf8_b);
    return a && b && *a == *b;
}
