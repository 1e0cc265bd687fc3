#pragma once

#include <optional>
#include <string>
#include <string_view>

// Conversion between UTF-8 and CP932 (Shift-JIS as Windows has it), done by
// the platform's own converter. Each returns nothing when the text has no
// exact form on the other side: invalid or incomplete input, or a character
// the target lacks. No substitute character is ever produced, but a
// converter may still map a character to a lookalike; callers that need an
// exact form convert back and compare.
std::optional<std::string> cp932_from_utf8(std::string_view utf8);
std::optional<std::string> utf8_from_cp932(std::string_view cp932);
