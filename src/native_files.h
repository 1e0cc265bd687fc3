#pragma once

#include <cstdio>
#include <filesystem>
#include <string>

// File names reach the tool as UTF-8 text: on Windows the command line's wide
// arguments are converted, and files are opened by their wide names, so that
// any name works whatever the ANSI code page is. Elsewhere a name is its bytes.

std::filesystem::path path_from_utf8(const std::string& name);

// std::fopen for a path, wide on Windows.
std::FILE* open_file(const std::filesystem::path& path, const char* mode);

// Hands what was written to the file to the disk (fflush, then fsync or
// _commit), so that a file renamed into place afterwards is complete even
// after a crash. False if that failed.
bool flush_to_disk(std::FILE* file);

// Makes a standard stream carry bytes unchanged: on Windows, no CR LF for LF
// and no end of input at 0x1A. Nothing to do elsewhere.
void use_binary_mode(std::FILE* stream);

#ifdef _WIN32
std::string utf8_from_wide(const wchar_t* text);
#endif
