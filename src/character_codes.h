#pragma once

// The codes that a char table gives characters to: the text codes other
// than the two voicing marks, 0E-10, 1A-7F and 82-FE, 230 of them. A table
// that holds a row of characters in some order puts them on these codes one
// after another, passing over the placeholders 11-19 and the marks 80 and
// 81 (a character there would read as a mark after a text code).

inline constexpr int CHARACTER_CODE_COUNT = 230;

// A character code's place among them, 0 to 229; -1 for any other code.
int character_slot(unsigned code);

// The character code at `slot` (0 to 229).
unsigned char character_code(int slot);
