#pragma once

#include <string>

// Whether two UTF-8 names are the same file, however each is spelled (a
// link, "./", another case on a folder that ignores it): the same device and
// inode on POSIX, the same volume serial number and file index on Windows.
// False when either cannot be opened, as a file that does not exist yet.
bool same_file(const std::string& utf8_a, const std::string& utf8_b);
