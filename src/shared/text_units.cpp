/*
 * Cuts a script text into units, each a character or a byte given by a tag or a line break, and
 * keeps errors with their line and column. tag_at reads a tag and tag_text writes one; text_units
 * walks the text once, one unit or one error per step.
 */
#include "shared/text_units.h"

#include <optional>

#include "shared/utf8.h"

namespace {

int hex_digit(char c)
{
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

} // namespace

int tag_at(std::string_view text, std::size_t at)
{
    if (text.size() - at < 4 || text[at] != '{' || text[at + 3] != '}') return -1;
    const int high = hex_digit(text[at + 1]), low = hex_digit(text[at + 2]);
    // "{2A}" gives 2 << 4 | 10 = 42; lower-case hex digits such as "{2a}" give -1.
    return high < 0 || low < 0 ? -1 : high << 4 | low;
}

std::string tag_text(unsigned char code)
{
    const char* digits = "0123456789ABCDEF";
    // 42 gives "{2A}".
    return {'{', digits[code >> 4], digits[code & 0xF], '}'};
}

TextUnits text_units(std::string_view text)
{
    TextUnits cut;
    std::size_t line = 1, column = 1;
    const auto error = [&](std::string message) { cut.errors.push_back({line, column, std::move(message)}); };
    std::size_t at = 0;
    // A byte unit has an empty character and size 0, which is how is_character tells the two kinds
    // apart.
    const auto byte = [&](unsigned char code) { cut.units.push_back({{}, 0, code, line, column, at, 0}); };
    while (at < text.size()) {
        const char c = text[at];
        if (c == '\n') {
            byte(0x0A);
            at += 1;
            ++line;
            column = 1;
            continue;
        }
        const bool doubled = (c == '{' || c == '}') && at + 1 < text.size() && text[at + 1] == c;
        if (c == '{' && !doubled) {
            const int code = tag_at(text, at);
            if (code < 0) {
                error("a '{' that starts no tag {XX} (two upper-case hex digits): write {{ for the brace");
                at += 1;
                column += 1;
                continue;
            }
            byte(static_cast<unsigned char>(code));
            at += 4;
            column += 4;
            // The line break after {00} or {0B} is part of that byte's spelling: it is consumed
            // with the tag and gives no 0A unit, but it still moves to the next line.
            if ((code == 0x00 || code == 0x0B) && at < text.size() && text[at] == '\n') {
                at += 1;
                ++line;
                column = 1;
            }
            continue;
        }
        if (c == '}' && !doubled) {
            error("a '}' that ends no tag: write }} for the brace");
            at += 1;
            column += 1;
            continue;
        }
        std::size_t next = at;
        // A doubled brace is taken as the brace itself, whose code point is its byte value.
        const std::optional<char32_t> point = doubled ? std::optional<char32_t>(static_cast<char32_t>(c))
                                                      : next_utf8_character(text, next);
        if (!point) {
            error("a byte that is not UTF-8");
            at += 1;
            column += 1;
            continue;
        }
        // Both braces are consumed, so the unit spans two bytes of the text.
        if (doubled) next = at + 2;
        cut.units.push_back({doubled ? std::string(1, c) : std::string(text.substr(at, next - at)), *point, 0, line, column,
                             at, next - at});
        at = next;
        // Every character counts one column, whatever its byte length; a tag counts four.
        column += 1;
    }
    return cut;
}
