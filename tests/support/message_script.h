#pragma once

#include <cstddef>
#include <string>

#include "char_table.h"

// Message regions built together with the exact text they print, so that a
// long walk can be checked without decoding it a second time.
struct Script {
    std::string region; // the bytes of the message region
    std::string text;   // what decoding them prints
};

// The table SCRIPT's codes are written for: 0x2A ka, 0x30 ha, 0x31 'A'.
CharTable script_table();

// Appends one record that prints exactly `printed` bytes (2 to 2042, but not
// 2041, which no record can print): its
// body mixes codes that print 0, 1, 2 and 4 bytes and voiced kana, picked in
// turn from `turn` on, so that records differ. Filler bytes may go before it.
void append_record(Script& script, std::size_t printed, std::size_t turn, std::size_t filler = 0);

// The longest text a record prints: a long header 01 FF whose 510 codes are
// all placeholders, 2042 bytes.
void append_longest_record(Script& script);

// Records that print 2, 3, 4, ... bytes, each followed by a longest record,
// until the region would grow past `size` bytes; zeros fill it up to `size`.
// Text is handed on in blocks: with the short records' growing lengths, a
// longest record starts at every fill level of any block of up to 16 KiB.
Script text_heavy_script(std::size_t size);
