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

// The text with every byte that is not part of a well-formed character
// replaced by U+FFFD: for names given on a command line, which need not be
// UTF-8, when they are written into a UTF-8 file.
std::string valid_utf8(std::string_view text);
