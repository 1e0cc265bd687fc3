// Same file on Windows: the volume serial number and file index of each,
// opened by its wide name without keeping others from it.

#include "platform/same_file.h"

#include <windows.h>

#include "platform/native_files.h"

namespace {

bool identity_of(const std::string& utf8_name, BY_HANDLE_FILE_INFORMATION& info)
{
    const HANDLE file = CreateFileW(path_from_utf8(utf8_name).c_str(), 0,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                    FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    const bool got = GetFileInformationByHandle(file, &info) != 0;
    CloseHandle(file);
    return got;
}

} // namespace

bool same_file(const std::string& utf8_a, const std::string& utf8_b)
{
    BY_HANDLE_FILE_INFORMATION a{}, b{};
    if (!identity_of(utf8_a, a) || !identity_of(utf8_b, b)) return false;
    return a.dwVolumeSerialNumber == b.dwVolumeSerialNumber && a.nFileIndexHigh == b.nFileIndexHigh &&
           a.nFileIndexLow == b.nFileIndexLow;
}
