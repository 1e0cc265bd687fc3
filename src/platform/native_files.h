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

// A whole file's bytes, or why they could not be read ("cannot open: ...",
// "cannot read: ...").
struct FileBytes {
    std::string bytes;
    std::string error; // empty when the file was read
};
FileBytes read_file_bytes(const std::string& utf8_name);
// The rest of an open stream, standard input included (read in binary mode).
FileBytes read_stream_bytes(std::FILE* stream);

// Writes `bytes` to a temporary file beside `utf8_name`, hands it to the
// disk and renames it into place, so that the file there is the old one or
// the new one, never a mix. Returns the error ("cannot write: ..."), or an
// empty text.
std::string write_file_atomically(const std::string& utf8_name, const std::string& bytes);

// The system's text for an errno value; "input/output error" for 0.
std::string error_text(int error);
