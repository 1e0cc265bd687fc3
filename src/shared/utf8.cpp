/*
 * Decodes and encodes strict UTF-8 one character at a time. utf8_characters and valid_utf8 both
 * walk a text with next_utf8_character: the first gives up at the first bad byte, and the second
 * puts U+FFFD in its place and goes on.
 */
#include "shared/utf8.h"

std::optional<char32_t> next_utf8_character(std::string_view text, std::size_t& pos)
{
    // Needs pos < text.size(). Lead bytes C0 and C1 are left out because they could only start
    // overlong two-byte forms.
    const auto lead = static_cast<unsigned char>(text[pos]);
    int length;
    char32_t point;
    if (lead < 0x80) {
        ++pos;
        return lead;
    } else if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2, point = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3, point = lead & 0x0F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4, point = lead & 0x07;
    } else {
        return std::nullopt;
    }
    if (text.size() - pos < static_cast<std::size_t>(length)) return std::nullopt;
    // Each continuation byte adds six bits. For C3 A9, point starts at 0x03 and becomes 0x03 << 6
    // | 0x29 = 0xE9 (é).
    for (int k = 1; k < length; ++k) {
        const auto byte = static_cast<unsigned char>(text[pos + k]);
        if ((byte & 0xC0) != 0x80) return std::nullopt;
        point = point << 6 | (byte & 0x3F);
    }
    // Indexed by length. A three-byte form below 0x800 is overlong and is refused, as are
    // surrogates.
    const char32_t smallest[] = {0, 0, 0x80, 0x800, 0x10000};
    if (point < smallest[length] || point > 0x10FFFF || (point >= 0xD800 && point <= 0xDFFF)) {
        return std::nullopt;
    }
    pos += length;
    return point;
}

std::optional<std::u32string> utf8_characters(std::string_view text)
{
    std::u32string points;
    for (std::size_t pos = 0; pos < text.size();) {
        const std::optional<char32_t> point = next_utf8_character(text, pos);
        if (!point) return std::nullopt;
        points += *point;
    }
    return points;
}

void append_utf8(std::string& text, char32_t point)
{
    char bytes[4];
    text.append(bytes, static_cast<std::size_t>(put_utf8(bytes, point) - bytes));
}

std::string utf8_of(char32_t point)
{
    std::string bytes;
    append_utf8(bytes, point);
    return bytes;
}

std::string valid_utf8(std::string_view text)
{
    std::string valid;
    for (std::size_t pos = 0; pos < text.size();) {
        const std::size_t from = pos;
        if (next_utf8_character(text, pos)) {
            valid.append(text.substr(from, pos - from));
        } else {
            // Each byte that starts no character becomes one U+FFFD, so a cut-off E3 81 gives two.
            valid += "\xEF\xBF\xBD";
            pos = from + 1;
        }
    }
    return valid;
}
