#pragma once

#include <cstdio>

// A file name as the system hands it to the tool: UTF-16 on Windows, where a
// narrow argument would already have lost characters or swapped them for
// lookalikes; bytes elsewhere.
#ifdef _WIN32
using PathChar = wchar_t;
#else
using PathChar = char;
#endif

// Opens the image for binary reading by exactly the name given, or returns
// null.
std::FILE* open_rom(const PathChar* path);

// The name as the tool's messages print it: on Windows in the ANSI code page,
// with '?' for every character that the code page cannot hold (never a
// lookalike); elsewhere the bytes as given. Windows keeps the text in a static
// buffer until the next call.
const char* printable_path(const PathChar* path);
