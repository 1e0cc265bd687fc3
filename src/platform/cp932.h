#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

// Conversion between UTF-8 and CP932 (Shift-JIS as Windows has it), done by
// the platform's own converter. Each returns nothing when the text has no
// exact form on the other side: invalid or incomplete input, or a character
// the target lacks. No substitute character is ever produced, but a
// converter may still map a character to a lookalike; callers that need an
// exact form convert back and compare.
std::optional<std::string> cp932_from_utf8(std::string_view utf8);
std::optional<std::string> utf8_from_cp932(std::string_view cp932);

// Many short texts at once, each a line (every line ended by a line feed,
// none holding another), each converted exactly as the functions above
// convert it alone: a line with no exact form is left empty and its number
// (from 0) put in `failed`. The Unicode side is one code point a char32_t.
// A line feed is the same character in both encodings and never part of a
// longer one, which is what lets lines be converted together: a table's 768
// entries and raised forms one at a time, or through UTF-8, would cost more
// than all the rest of a script.
std::u32string unicode_from_cp932_lines(std::string_view lines, std::vector<std::size_t>& failed);
std::string cp932_from_unicode_lines(std::u32string_view lines, std::vector<std::size_t>& failed);
