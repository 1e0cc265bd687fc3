#pragma once

#include <string_view>

// Which characters the game may write as a plain kana and a voicing mark.
//
// The decoder shows a text code followed by 80 or 81 as its entry's CP932
// code raised by one or two, which is the voiced or semi-voiced kana for
// the kana of the syllabaries (ka + 1 = ga, ha + 2 = pa), and for every
// other entry some neighbour in the code chart (the kanji after another, a
// small kana after a large one). Only the first is what the mark draws on
// the screen: a character is written as a code and a mark only when its
// Unicode canonical decomposition is the code's own kana followed by the
// combining voiced sound mark U+3099 (for 80) or the semi-voiced U+309A
// (for 81).

// Whether `raised`, one character in UTF-8, is `base` (one character)
// voiced by `mark` (VOICED_MARK or SEMI_VOICED_MARK) in that sense.
bool is_voiced_kana(std::string_view base, std::string_view raised, unsigned char mark);
