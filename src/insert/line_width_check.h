#pragma once

#include <cstddef>
#include <span>
#include <string>
#include <vector>

// A text's lines and boxes against the game's window. A line runs between
// line breaks (0A, 00, 0B); its width is its glyphs, one a text code (a
// voiced kana, a code and its mark, is one glyph); control codes and
// placeholders count for none, since what the game puts for a placeholder
// is not known here. A box runs between page breaks ({0B}), or is the whole
// message; its lines are those in it, less an empty last line (a box that
// ends with a line break does not show one more line).
//
// Lines are numbered from 1 through the whole message, as the script shows
// them; boxes likewise. The phrases: "line 3 is 31 glyphs wide, more than
// 28", "box 2 has 5 lines, more than 4". A limit of 0 is none.
std::vector<std::string> line_width_warnings(std::span<const unsigned char> codes, std::size_t max_width,
                                             std::size_t max_lines);
