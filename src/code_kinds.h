#pragma once

// Inside a message body the byte's value alone decides what it is, whatever
// the char table holds:
//
//   00, 0A, 0B       line break
//   01-09, 0C, 0D    control code: prints nothing (text speed, waits, ...)
//   11-19            placeholder for text the game fills in at run time
//   FF               control code
//   everything else  text code, looked up in the char table
//
// A text code followed by a voicing mark takes the mark with it: the game
// writes a voiced kana (ga) as the plain kana (ka) and 0x80, a semi-voiced
// kana (pa) as the plain one (ha) and 0x81. Elsewhere 0x80 and 0x81 are text
// codes of their own.

#include <array>

enum CodeKind : unsigned char { CODE_TEXT, CODE_LINE_BREAK, CODE_CONTROL, CODE_PLACEHOLDER };

// The kind of each code, looked up: walks ask it of every byte.
inline constexpr std::array<CodeKind, 256> CODE_KINDS = [] {
    std::array<CodeKind, 256> kinds{};
    for (unsigned code = 0; code < 256; ++code) {
        if (code == 0x00 || code == 0x0A || code == 0x0B) {
            kinds[code] = CODE_LINE_BREAK;
        } else if (code <= 0x0D || code == 0xFF) {
            kinds[code] = CODE_CONTROL;
        } else if (code >= 0x11 && code <= 0x19) {
            kinds[code] = CODE_PLACEHOLDER;
        } else {
            kinds[code] = CODE_TEXT;
        }
    }
    return kinds;
}();

constexpr CodeKind kind_of(unsigned char code) { return CODE_KINDS[code]; }

inline constexpr unsigned char VOICED_MARK = 0x80;
inline constexpr unsigned char SEMI_VOICED_MARK = 0x81;

constexpr bool is_voicing_mark(unsigned byte) { return byte == VOICED_MARK || byte == SEMI_VOICED_MARK; }

// "a text code", "a line break", "a control code" or "a placeholder".
const char* code_kind_name(CodeKind kind);
