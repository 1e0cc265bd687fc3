#pragma once

#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>

// What tells a file from every other, however it is named (a link, "./",
// another case on a folder that ignores it): the device and inode on POSIX,
// the volume serial number and file index on Windows.
struct FileIdentity {
    std::uint64_t volume = 0, index = 0;
    // A character device (a terminal, /dev/null, NUL): written to, it keeps
    // nothing that could be lost.
    bool character_device = false;
    bool operator==(const FileIdentity& other) const { return volume == other.volume && index == other.index; }
};

// The identity of what a UTF-8 name leads to, links followed; nothing when
// it cannot be opened, as a file that does not exist yet. On Windows only a
// file on a disk has one.
std::optional<FileIdentity> file_identity(const std::string& utf8_name);

// The identity of what a standard stream (stdin, stdout) is open on;
// nothing when it is closed or the system tells none (a Windows console).
std::optional<FileIdentity> stream_identity(std::FILE* stream);

// Whether two UTF-8 names are the same file. False when either cannot be
// opened.
bool same_file(const std::string& utf8_a, const std::string& utf8_b);
