#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

// A text as the script writes it, cut into what the encoder chooses codes
// for: characters, and the bytes that tags and line breaks stand for.
//
//   - {XX} is the byte XX; {00} and {0B} followed by a line break are one
//     byte each; a bare line break is 0A;
//   - {{ and }} are the characters { and };
//   - every other UTF-8 character is itself.
//
// A '{' that starts no tag, a '}' alone and bytes that are not UTF-8 are
// errors, and give no unit.

struct TextUnit {
    // The character, as UTF-8 (a brace once, not doubled); empty for a byte.
    std::string character;
    char32_t point = 0;      // the character's code point
    unsigned char byte = 0;  // the byte of a tag or a line break
    std::size_t line, column; // where the unit starts, from 1; columns count characters
    std::size_t offset, size; // where it starts in the text, in bytes, and a character's size (0 for a byte)
    bool is_character() const { return !character.empty(); }
};

struct TextUnitError {
    std::size_t line, column;
    std::string message;
};

struct TextUnits {
    std::vector<TextUnit> units;
    std::vector<TextUnitError> errors;
};

TextUnits text_units(std::string_view text);

// The code of a tag "{XX}" (upper-case hex) at text[at], or -1.
int tag_at(std::string_view text, std::size_t at);

// "{2A}".
std::string tag_text(unsigned char code);
