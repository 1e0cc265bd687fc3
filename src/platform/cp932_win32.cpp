// CP932 conversion on Windows: the system's own code page 932.

#include "platform/cp932.h"

#include <windows.h>

namespace {

constexpr UINT CP932 = 932;

// Converts `text` from a code page to UTF-16 in two calls: the first, with no buffer, returns the
// length needed, and the second fills it. With MB_ERR_INVALID_CHARS a bad or incomplete sequence
// makes the count 0, so nothing is returned; an empty text also gives 0 and so also returns
// nothing.
std::optional<std::wstring> wide_from(UINT code_page, std::string_view text)
{
    const int length = static_cast<int>(text.size());
    const int count = MultiByteToWideChar(code_page, MB_ERR_INVALID_CHARS, text.data(), length, nullptr, 0);
    if (count <= 0) return std::nullopt;
    std::wstring wide(static_cast<std::size_t>(count), L'\0');
    MultiByteToWideChar(code_page, MB_ERR_INVALID_CHARS, text.data(), length, wide.data(), count);
    return wide;
}

std::optional<std::string> narrow_from(UINT code_page, const std::wstring& wide)
{
    const int length = static_cast<int>(wide.size());
    // UTF-8 takes no default-character flag; CP932 reports through it any
    // character it could not write.
    const DWORD flags = code_page == CP_UTF8 ? WC_ERR_INVALID_CHARS : WC_NO_BEST_FIT_CHARS;
    BOOL used_default = FALSE;
    // Only the CP932 direction passes this flag out; for UTF-8 it stays FALSE, so only the count
    // can fail that direction.
    BOOL* used_default_out = code_page == CP_UTF8 ? nullptr : &used_default;
    const int count =
        WideCharToMultiByte(code_page, flags, wide.data(), length, nullptr, 0, nullptr, used_default_out);
    // WC_NO_BEST_FIT_CHARS keeps a character CP932 lacks from becoming a lookalike, so it sets the
    // flag and the text is refused.
    if (count <= 0 || used_default) return std::nullopt;
    std::string narrow(static_cast<std::size_t>(count), '\0');
    WideCharToMultiByte(code_page, flags, wide.data(), length, narrow.data(), count, nullptr, used_default_out);
    if (used_default) return std::nullopt;
    return narrow;
}

std::optional<std::string> convert(UINT from, UINT to, std::string_view text)
{
    // The calls report a count of 0 for empty text, which would read as failure, so the empty case
    // is answered here.
    if (text.empty()) return std::string();
    const std::optional<std::wstring> wide = wide_from(from, text);
    if (!wide) return std::nullopt;
    return narrow_from(to, *wide);
}

} // namespace

std::optional<std::string> cp932_from_utf8(std::string_view utf8) { return convert(CP_UTF8, CP932, utf8); }
std::optional<std::string> utf8_from_cp932(std::string_view cp932) { return convert(CP932, CP_UTF8, cp932); }

// Windows converts a short text with little work: one call a line, through
// UTF-16 (which CP932's characters all fit in one unit of).
std::u32string unicode_from_cp932_lines(std::string_view lines, std::vector<std::size_t>& failed)
{
    std::u32string converted;
    for (std::size_t number = 0, from = 0; from < lines.size(); ++number) {
        const std::size_t to = lines.find('\n', from);
        // An empty line counts as converted without a call, since wide_from returns nothing on
        // empty text.
        const std::optional<std::wstring> line =
            to == from ? std::wstring() : wide_from(CP932, lines.substr(from, to - from));
        if (line) converted.append(line->begin(), line->end());
        if (!line) failed.push_back(number);
        converted += U'\n';
        from = to + 1;
    }
    return converted;
}

std::string cp932_from_unicode_lines(std::u32string_view lines, std::vector<std::size_t>& failed)
{
    std::string converted;
    for (std::size_t number = 0, from = 0; from < lines.size(); ++number) {
        const std::size_t to = lines.find(U'\n', from);
        std::wstring wide;
        bool in_utf16 = true;
        for (const char32_t point : lines.substr(from, to - from)) {
            // A code point above U+FFFF or a surrogate is not one UTF-16 unit; U+1F600, for
            // example, clears the flag, and the line goes into `failed` without a call.
            in_utf16 = in_utf16 && point < 0x10000 && (point < 0xD800 || point > 0xDFFF);
            wide += static_cast<wchar_t>(point);
        }
        const std::optional<std::string> line =
            wide.empty() ? std::string() : in_utf16 ? narrow_from(CP932, wide) : std::nullopt;
        if (line) converted += *line;
        if (!line) failed.push_back(number);
        // Failed lines still get their line feed, so line k of the result stays line k of the
        // input.
        converted += '\n';
        from = to + 1;
    }
    return converted;
}
