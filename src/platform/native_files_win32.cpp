// Files and names on Windows: wide names, the C runtime's binary mode.

#include "platform/native_files.h"

#include <fcntl.h>
#include <io.h>
#include <windows.h>

std::string utf8_from_wide(const wchar_t* text)
{
    const int count = WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
    if (count <= 1) return {};
    std::string utf8(static_cast<std::size_t>(count), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text, -1, utf8.data(), count, nullptr, nullptr);
    utf8.pop_back(); // the terminating zero
    return utf8;
}

std::filesystem::path path_from_utf8(const std::string& name)
{
    const int length = static_cast<int>(name.size());
    const int count = MultiByteToWideChar(CP_UTF8, 0, name.data(), length, nullptr, 0);
    std::wstring wide(static_cast<std::size_t>(count > 0 ? count : 0), L'\0');
    if (count > 0) MultiByteToWideChar(CP_UTF8, 0, name.data(), length, wide.data(), count);
    return wide;
}

std::FILE* open_file(const std::filesystem::path& path, const char* mode)
{
    std::wstring wide_mode;
    for (const char* c = mode; *c != '\0'; ++c) wide_mode += static_cast<wchar_t>(*c);
    return _wfopen(path.c_str(), wide_mode.c_str());
}

bool flush_to_disk(std::FILE* file) { return std::fflush(file) == 0 && _commit(_fileno(file)) == 0; }

void use_binary_mode(std::FILE* stream) { _setmode(_fileno(stream), _O_BINARY); }
