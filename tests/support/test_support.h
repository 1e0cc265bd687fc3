#pragma once

#include <cstdio>
#include <filesystem>
#include <initializer_list>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "char_table.h"
#include "support/rom_image.h"

// Bytes written as numbers: bytes({0x80, 0x37}).
std::string bytes(std::initializer_list<int> values);

struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};
using UniqueFile = std::unique_ptr<std::FILE, FileCloser>;

// A temporary binary file holding `content`, open for reading and writing at
// offset 0.
UniqueFile stream_holding(const std::string& content);
// The read end of a pipe that holds `content` and is closed behind it: a
// stream that can only be read forward.
UniqueFile pipe_holding(const std::string& content);
// Everything in the file, from its start.
std::string contents_of(std::FILE* file);
std::string contents_of(const std::filesystem::path& path);
void write_file(const std::filesystem::path& path, const std::string& content);

// The names of the files in a folder.
std::set<std::string> names_in(const std::filesystem::path& dir);

#ifndef _WIN32
// Makes a character device node at `path` (mknod, which needs root): a full
// device is 1, 7 and a null device 1, 3 on Linux. Returns why it could not,
// or an empty text; a test skips on the reason. Tests make their own nodes
// this way, so that a fault never reaches the system's own devices.
std::string make_device_node(const std::filesystem::path& path, unsigned major, unsigned minor);
#endif

// A table whose listed codes hold the given two bytes; all others are 00 00.
CharTable table_with(std::initializer_list<std::pair<int, std::string>> entries);

// A fresh empty folder inside the build tree, removed with this object.
class ScratchDir {
public:
    ScratchDir();
    ~ScratchDir();
    ScratchDir(const ScratchDir&) = delete;
    ScratchDir& operator=(const ScratchDir&) = delete;
    const std::filesystem::path& path() const { return path_; }
    std::filesystem::path operator/(const std::string& name) const { return path_ / name; }

private:
    std::filesystem::path path_;
};
