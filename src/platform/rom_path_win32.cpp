// The ROM image's name on Windows: UTF-16, as the command line gives it.

#include "platform/rom_path.h"

#include <windows.h>

std::FILE* open_rom(const PathChar* path) { return _wfopen(path, L"rb"); }

const char* printable_path(const PathChar* path)
{
    // The longest path Windows allows, 32,767 UTF-16 units, at up to two
    // bytes each in a double-byte code page, and the closing zero.
    static char printable[32767 * 2 + 1];
    // No best fit: a character the code page lacks becomes '?', not another
    // character that looks like it. (A UTF-8 ANSI code page holds every
    // character and takes no such flag.)
    const UINT code_page = GetACP();
    const DWORD flags = code_page == CP_UTF8 ? 0 : WC_NO_BEST_FIT_CHARS;
    if (WideCharToMultiByte(CP_ACP, flags, path, -1, printable, sizeof printable, nullptr, nullptr) == 0) {
        return "";
    }
    return printable;
}
