#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "shared/text_units.h"

// The shortest writing of a text: among all the ways its characters can be
// written (each alone, a voiced kana as a code and its mark, two characters
// on one code), the one with the fewest bytes, found as a shortest path over
// the text's units. Ties go to the lowest code at the first place where two
// writings differ, so that the same text always gives the same bytes.
//
// What a byte means depends on the code before it: right after a text code
// that has taken no mark, 80 and 81 are that code's mark. The path carries
// that as its state, so that a code 80 or 81 is never put where it would be
// read as a mark, and a tag's byte is read as the game reads it.

struct CodeChoice {
    unsigned char code, mark; // mark 0 for a code alone
    unsigned char units;      // characters it writes: 1, or 2 for a two-letter entry
};

struct FewestCodes {
    std::string codes;                 // the writing, when there is one
    std::vector<std::size_t> blocked;  // else the units at which every writing stops, in order
};

// `choices[k]` are the ways to write the text from unit k on, lowest code
// first; a unit that is a byte (a tag, a line break) has none and is its byte.
FewestCodes fewest_codes(const std::vector<TextUnit>& units, const std::vector<std::vector<CodeChoice>>& choices);
