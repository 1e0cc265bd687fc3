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

enum CodeKind : unsigned char { CODE_TEXT, CODE_LINE_BREAK, CODE_CONTROL, CODE_PLACEHOLDER };

constexpr CodeKind kind_of(unsigned code)
{
    if (code == 0x00 || code == 0x0A || code == 0x0B) return CODE_LINE_BREAK;
    if (code <= 0x0D || code == 0xFF) return CODE_CONTROL;
    if (code >= 0x11 && code <= 0x19) return CODE_PLACEHOLDER;
    return CODE_TEXT;
}

inline constexpr unsigned char VOICED_MARK = 0x80;
inline constexpr unsigned char SEMI_VOICED_MARK = 0x81;

constexpr bool is_voicing_mark(unsigned byte) { return byte == VOICED_MARK || byte == SEMI_VOICED_MARK; }

// "a text code", "a line break", "a control code" or "a placeholder".
const char* code_kind_name(CodeKind kind);
