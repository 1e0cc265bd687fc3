#pragma once

#include <filesystem>
#include <string>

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
