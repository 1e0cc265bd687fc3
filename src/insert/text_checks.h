#pragma once

#include <cstddef>
#include <span>
#include <string>
#include <string_view>
#include <vector>

// What a changed message's new text is checked for besides fitting its room,
// against the message's original codes: the game's codes kept
// (code_check.h), and lines and boxes within the game's window
// (line_width_check.h). Each finding is a warning, a phrase without the
// message's name; a message at a time, so that the page's editor can ask too.

struct TextChecks {
    std::size_t max_width = 0; // glyphs a line may hold; 0 for no limit
    std::size_t max_lines = 0; // lines a box may hold; 0 for no limit
    bool strict = false;       // the codes' warnings are errors
};

struct TextWarning {
    std::string message;
    bool about_codes = false; // a code dropped, added or reordered (errors with --strict)
};

// `original` and `codes` are the message's codes before and after, without
// header or last byte.
std::vector<TextWarning> text_warnings(std::span<const unsigned char> original, std::string_view codes,
                                       const TextChecks& checks);

// A text's bytes as the codes the checks take.
inline std::span<const unsigned char> code_bytes(std::string_view codes)
{
    return {reinterpret_cast<const unsigned char*>(codes.data()), codes.size()};
}
