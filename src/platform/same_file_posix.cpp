// Same file on POSIX systems: the device and inode that stat finds.

#include "platform/same_file.h"

#include <sys/stat.h>

namespace {

FileIdentity identity_of(const struct stat& status)
{
    return {static_cast<std::uint64_t>(status.st_dev), static_cast<std::uint64_t>(status.st_ino),
            S_ISCHR(status.st_mode)};
}

} // namespace

std::optional<FileIdentity> file_identity(const std::string& utf8_name)
{
    struct stat status {};
    if (stat(utf8_name.c_str(), &status) != 0) return std::nullopt;
    return identity_of(status);
}

std::optional<FileIdentity> stream_identity(std::FILE* stream)
{
    struct stat status {};
    if (fstat(fileno(stream), &status) != 0) return std::nullopt;
    return identity_of(status);
}

bool same_file(const std::string& utf8_a, const std::string& utf8_b)
{
    const std::optional<FileIdentity> a = file_identity(utf8_a), b = file_identity(utf8_b);
    return a && b && *a == *b;
}
