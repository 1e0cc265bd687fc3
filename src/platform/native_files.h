#pragma once

#include <cstdio>
#include <filesystem>
#include <string>
#include <string_view>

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

// Whether a standard stream is open on a terminal (a console on Windows).
bool is_terminal(std::FILE* stream);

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

// Writing a file, so that what the name points at is never lost:
//
// - A name that is a symbolic link (a chain of them, a link to a file not
//   there yet) is followed to its final target: the link stays, the file it
//   leads to is written.
// - A regular file there, or none yet, is replaced whole: the bytes go to a
//   temporary file beside it, handed to the disk, that is renamed into place,
//   so that the file is the old one or the new one, never a mix. It keeps
//   the old file's permission bits (and its owner, where the system lets
//   it); a file that may not be written is refused, as opening it would be.
// - Anything else (a FIFO, a device such as /dev/null or NUL, an open file
//   of this process as /dev/stdout or /dev/fd/N names it) is written to
//   directly, in order: it cannot be replaced, and must not be.
// A folder is refused. Every failure comes back as "cannot write: REASON".
//
// Several files written all or nothing: stage each, and commit them once
// every one is staged; after a failure, discard those staged. Staging does
// all that can fail before a file is changed: it follows the links, and for a
// regular file writes the temporary file and hands it to the disk. A direct
// write only records the name and the bytes, and writes them at commit.
class StagedFile {
public:
    StagedFile() = default;
    ~StagedFile(); // discards what is still staged
    StagedFile(StagedFile&& other) noexcept;
    StagedFile& operator=(StagedFile&& other) noexcept;
    StagedFile(const StagedFile&) = delete;
    StagedFile& operator=(const StagedFile&) = delete;

    // Where the bytes go: the final target of the name's links, the name
    // itself for a direct write.
    std::filesystem::path target;
    // The temporary file beside the target, holding the bytes; empty for a
    // direct write and once committed or discarded.
    std::filesystem::path temporary;
    // A direct write: its bytes, and the descriptor it goes to (an open file
    // of this process; -1 to open the target instead).
    bool direct = false;
    std::string direct_bytes;
    int descriptor = -1;
    bool staged = false; // neither committed nor discarded yet
};

// Stages `bytes` for `utf8_name`; the error, or an empty text. On an error
// nothing is staged and nothing is left behind.
std::string stage_file(const std::string& utf8_name, std::string_view bytes, StagedFile& staged);
// Renames the temporary file into place, or writes the bytes of a direct
// write; the error, or an empty text. Nothing stays staged either way.
std::string commit_staged_file(StagedFile& staged);
// Removes the temporary file; a direct write writes nothing.
void discard_staged_file(StagedFile& staged);

// Stages `bytes` for standard output: written there directly at commit,
// after what the program wrote through stdout.
void stage_standard_output(std::string_view bytes, StagedFile& staged);

// stage_file and commit_staged_file in one: the error, or an empty text.
std::string write_file_atomically(const std::string& utf8_name, const std::string& bytes);

// The system's text for an errno value; "input/output error" for 0.
std::string error_text(int error);
