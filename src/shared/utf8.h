#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

// UTF-8 as the companion programs read and write it: well-formed only (no
// overlong forms, no surrogates, nothing past U+10FFFF).

// The character starting at text[pos], which moves past it; nothing if the
// bytes there are not a well-formed character (`pos` then stays).
std::optional<char32_t> next_utf8_character(std::string_view text, std::size_t& pos);

// The text's characters, or nothing if it is not well-formed throughout.
std::optional<std::u32string> utf8_characters(std::string_view text);

std::string utf8_of(char32_t point);
void append_utf8(std::string& text, char32_t point);

// Writes the character's UTF-8 bytes at `put` and returns their end.
inline char* put_utf8(char* put, char32_t point)
{
    if (point < 0x80) {
        *put++ = static_cast<char>(point);
    } else if (point < 0x800) {
        *put++ = static_cast<char>(0xC0 | point >> 6);
        *put++ = static_cast<char>(0x80 | (point & 0x3F));
    } else if (point < 0x10000) {
        *put++ = static_cast<char>(0xE0 | point >> 12);
        *put++ = static_cast<char>(0x80 | (point >> 6 & 0x3F));
        *put++ = static_cast<char>(0x80 | (point & 0x3F));
    } else {
        *put++ = static_cast<char>(0xF0 | point >> 18);
        *put++ = static_cast<char>(0x80 | (point >> 12 & 0x3F));
        *put++ = static_cast<char>(0x80 | (point >> 6 & 0x3F));
        *put++ = static_cast<char>(0x80 | (point & 0x3F));
    }
    return put;
}

// The text with every byte that is not part of a well-formed character
// replaced by U+FFFD: for names given on a command line, which need not be
// UTF-8, when they are written into a UTF-8 file.
std::string valid_utf8(std::string_view text);
