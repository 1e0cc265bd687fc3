#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include "platform/native_files.h"

// What the platforms' files share for writing files (native_files.h tells
// the rules); only the platform layer includes this.

// A name beside `target` for a temporary file: the target's name and
// ".tmp-" and a random number. The caller creates it exclusively, and tries
// another name if one is taken.
std::filesystem::path temporary_name_beside(const std::filesystem::path& target);

// How many links in a row a name may go through before it counts as a loop,
// as the systems count.
inline constexpr int MOST_LINKS_FOLLOWED = 40;

// "cannot write: REASON".
inline std::string cannot_write(const std::string& reason) { return "cannot write: " + reason; }

// What each platform does for stage_file and commit_staged_file, which
// native_files.cpp builds on:

// Follows `name`'s links to its final target and sets staged.target,
// staged.direct and staged.descriptor; for a regular file, writes the bytes
// to a temporary file beside the target and hands it to the disk
// (staged.temporary). The error, or an empty text; on an error no temporary
// file is left.
std::string stage_target(const std::filesystem::path& name, std::string_view bytes, StagedFile& staged);

// Renames staged.temporary over staged.target, and hands the rename to the
// disk where the system can. The error, or an empty text.
std::string replace_target(const StagedFile& staged);

// The temporary file `name` is renamed or removed: a signal that ends the
// run need not remove it any more. On POSIX systems the temporary files are
// removed on SIGINT, SIGTERM and SIGHUP, and SIGXFSZ is ignored so that a
// write past the file size limit fails with EFBIG. On Windows, a console
// control handler removes them on Ctrl+C, Ctrl+Break, the console closed,
// logoff and shutdown, and lets the default handler end the process.
void forget_temporary(const std::filesystem::path& name);

// Writes staged.direct_bytes to the target (or its open descriptor)
// directly, in order. The error, or an empty text.
std::string write_directly(const StagedFile& staged);
