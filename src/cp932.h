#pragma once

#include <optional>
#include <span>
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

// Each of `texts` converted exactly as the functions above convert it alone,
// in a few calls into the converter rather than one a text: a table's 768
// entries and raised forms would otherwise cost more than the rest of a run.
std::vector<std::optional<std::string>> cp932_from_utf8_each(std::span<const std::string> utf8);
std::vector<std::optional<std::string>> utf8_from_cp932_each(std::span<const std::string> cp932);
