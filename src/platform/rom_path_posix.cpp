// The ROM image's name elsewhere: its bytes, as given.

#include "platform/rom_path.h"

std::FILE* open_rom(const PathChar* path) { return std::fopen(path, "rb"); }

const char* printable_path(const PathChar* path) { return path; }
