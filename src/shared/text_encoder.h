#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "char_table.h"
#include "shared/fewest_codes.h"
#include "shared/script_text.h"

// A message's text, as tolmsg-script shows it, turned back into the codes
// that show it so: the inverse of the script's text rule (script_text.h),
// with the fewest bytes.
//
//   - {XX} is the byte XX, whatever its kind; {00} and {0B} followed by a
//     line break are one code each; a bare line break is 0A; {{ and }} are
//     the braces (text_units.h).
//   - Every other character is written with the codes whose script text it
//     is: a text code whose entry is that character's CP932 bytes; a
//     two-letter entry (two one-byte characters on one code) for it and the
//     character after it; for a voiced or semi-voiced kana, a text code
//     whose entry is its plain kana and the mark, 80 or 81 (kana_voicing.h),
//     never a code and mark that only the decoder's arithmetic reads as the
//     character (the kanji after the code's own).
//   - Of all the ways to write the text so, the one with the fewest bytes,
//     ties going to the lowest code (fewest_codes.h). Right after a text code
//     that has taken no mark, 80 and 81 would be read as its mark, so no code
//     80 or 81 is put there.

struct EncodeError {
    std::size_t line, column; // in the text, from 1; the column counts characters
    std::string message;
    // For a character the table cannot write, a near miss that it can
    // (near_miss.h), named in the message, and where the character lies in
    // the text (its bytes): what --fold writes instead. Empty for others.
    std::string near_miss;
    std::size_t offset = 0, size = 0;
};

struct EncodedText {
    std::string codes; // the message's codes, without header or last byte; empty after an error
    std::vector<EncodeError> errors; // in the text's order
};

class TextEncoder {
public:
    explicit TextEncoder(const CharTable& table);

    EncodedText encode(std::string_view text) const;

    // The script's text of each code in each form, which the encoder inverts.
    const CodeTexts& texts() const { return texts_; }

    // Whether the table writes each of these characters alone.
    bool writes(std::string_view characters) const;

private:
    // Why a character has no code, when a code and a mark read as it
    // without voicing a kana: what to write for them instead.
    std::string raised_hint(const std::string& character) const;

    CodeTexts texts_;
    // The codes that write each character, or two characters (a two-letter
    // entry), the lowest first.
    std::unordered_map<std::string, std::vector<CodeChoice>> choices_;
    // Characters that a code and a mark read as, without voicing the code's
    // kana (the kanji after the code's, say): the lowest such code.
    std::unordered_map<std::string, CodeChoice> raised_only_;
};

// Whether the text spells a code in a way the script does not show it: a tag
// of a text code ({2A}, which the script may show as its character, and
// {80} or {81}, which may be taken as a mark), or {00} or {0B} without the
// line break that the script writes after them. Such a text is written as
// those bytes, and reads back in the script's own spelling.
bool spells_codes_as_tags(std::string_view text, const CodeTexts& texts);

// "U+304C 'が'", the character itself left out where it would not show.
std::string character_named(std::string_view character, char32_t point);

// A text with each character the table cannot write replaced by its near
// miss, where it has one (EncodeError::near_miss), and each change: what
// tolmsg-insert --fold does.
struct FoldedText {
    std::string text;
    std::vector<EncodeError> changes; // each with its near miss, at its place in the text given
};
FoldedText fold_text(std::string_view text, const TextEncoder& encoder);
