// Same file on POSIX systems: the device and inode that stat finds.

#include "platform/same_file.h"

#include <sys/stat.h>

bool same_file(const std::string& utf8_a, const std::string& utf8_b)
{
    struct stat a {}, b {};
    if (stat(utf8_a.c_str(), &a) != 0 || stat(utf8_b.c_str(), &b) != 0) return false;
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}
