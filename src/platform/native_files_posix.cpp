// Files and names on POSIX systems: a name is its bytes.

#include "platform/native_files.h"

#include <unistd.h>

std::filesystem::path path_from_utf8(const std::string& name) { return name; }

std::FILE* open_file(const std::filesystem::path& path, const char* mode) { return std::fopen(path.c_str(), mode); }

bool flush_to_disk(std::FILE* file) { return std::fflush(file) == 0 && fsync(fileno(file)) == 0; }

void use_binary_mode(std::FILE*) {}
