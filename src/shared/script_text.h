#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "char_table.h"
#include "shared/record_walk.h"
#include "shared/text_buffer.h"

// How the script shows a message's codes, as UTF-8 text:
//
//   - a text code: its table character, plain, voiced or semi-voiced (the
//     bytes tolmsg prints), where those bytes are one character by the rule
//     the listing uses (characters_of_entries), or the plain form's entry is
//     a space or a two-letter entry (is_two_letter_entry: "th"), shown as
//     its two characters; otherwise its tag, {2A}, or {2A}{80} with its mark;
//   - 0A: a line break; 00 and 0B: their tag and a line break, {00} then LF;
//   - every other code: its tag, two upper-case hex digits in braces:
//     controls {01}-{09}, {0C}, {0D}, {FF}, placeholders {11}-{19};
//   - a { or } that the table prints is doubled, so that text is never read
//     as a tag.
//
// The record's last byte is not part of the text.

// Each code's text in each form: code + 256 * form. Codes other than text
// codes have only their plain form.
enum CodeForm : unsigned { FORM_PLAIN, FORM_VOICED, FORM_SEMI_VOICED };

// A code's text: at most eight bytes (a tag and a mark's tag), the rest zero.
struct CodeText {
    char bytes[8];
    unsigned char size;
    std::string_view view() const { return {bytes, size}; }
};
using CodeTexts = std::array<CodeText, 3 * 256>;

// Each entry and raised form is converted once, not once a character.
CodeTexts code_texts(const CharTable& table);

// The form a code takes with `mark` (0, VOICED_MARK or SEMI_VOICED_MARK).
constexpr CodeForm form_with(unsigned char mark)
{
    return mark == VOICED_MARK ? FORM_VOICED : mark == SEMI_VOICED_MARK ? FORM_SEMI_VOICED : FORM_PLAIN;
}

// The texts made ready for one output format, each escaped as that format
// needs, and copied eight bytes at a time. Each piece is for a code and the
// byte after it, code + 256 * the form that byte would give a text code; it
// says how many bytes it stands for: two for a text code and the mark it
// takes, one otherwise.
struct CodePieces {
    std::array<std::uint64_t, 3 * 256> bytes{}; // as they lie in memory
    std::array<unsigned char, 3 * 256> size{};
    std::array<unsigned char, 3 * 256> advance{};
};

// `escape` gives a text as the format writes it, in at most 8 bytes; a text
// with no quote, backslash or control character is taken as it is.
CodePieces code_pieces(const CodeTexts& texts, std::string (*escape)(const std::string& text));

// Appends the text of the message's codes, each as its piece.
void append_message_text(TextBuffer& out, const Message& message, const CodePieces& pieces);

// The message's text, unescaped, read one code at a time.
std::string message_text(const Message& message, const CodeTexts& texts);
