/*
 * Scans a message's codes for lines wider than max_width glyphs and boxes with more than max_lines
 * lines, giving one warning for each. A limit of zero turns that check off. Lines end at
 * line-break codes, and boxes end at PAGE_BREAK.
 */
#include "insert/line_width_check.h"

#include "code_kinds.h"

namespace {

constexpr unsigned char PAGE_BREAK = 0x0B;

std::string count_of(std::size_t count, const char* one, const char* many)
{
    return std::to_string(count) + " " + (count == 1 ? one : many);
}

} // namespace

std::vector<std::string> line_width_warnings(std::span<const unsigned char> codes, std::size_t max_width,
                                             std::size_t max_lines)
{
    std::vector<std::string> warnings;
    // Lines and boxes are numbered from 1 across the whole message. box_lines counts the lines
    // already ended in the current box.
    std::size_t line = 1, width = 0, box = 1, box_lines = 0;
    const auto end_line = [&] {
        if (max_width != 0 && width > max_width) {
            warnings.push_back("line " + std::to_string(line) + " is " + count_of(width, "glyph", "glyphs") +
                               " wide, more than " + std::to_string(max_width));
        }
    };
    // A box ends with `last_empty` when its last line holds nothing.
    const auto end_box = [&](bool last_empty) {
        // The box's last line counts unless it is empty. For example, "A", a break, "B", then a
        // page break gives 1 + 1 = 2 lines, while a break straight before the page break adds
        // nothing.
        const std::size_t lines = box_lines + (last_empty ? 0 : 1);
        if (max_lines != 0 && lines > max_lines) {
            warnings.push_back("box " + std::to_string(box) + " has " + count_of(lines, "line", "lines") +
                               ", more than " + std::to_string(max_lines));
        }
    };
    bool line_empty = true; // no code at all on the line yet
    for (std::size_t at = 0; at < codes.size(); ++at) {
        const unsigned char code = codes[at];
        if (kind_of(code) != CODE_LINE_BREAK) {
            if (kind_of(code) == CODE_TEXT) {
                ++width;
                // A voicing mark after a text code is stepped over, so it adds no width of its
                // own.
                if (at + 1 < codes.size() && is_voicing_mark(codes[at + 1])) ++at;
            }
            // Any code that is not a break makes the line non-empty, but only text codes widen it.
            line_empty = false;
            continue;
        }
        end_line();
        // A page break ends both the line and the box. Its own line is counted by end_box, not by
        // box_lines.
        if (code == PAGE_BREAK) {
            end_box(line_empty);
            ++box;
            box_lines = 0;
        } else {
            ++box_lines;
        }
        ++line;
        width = 0;
        line_empty = true;
    }
    // The last line and box end with the codes themselves, with no break needed.
    end_line();
    end_box(line_empty);
    return warnings;
}
