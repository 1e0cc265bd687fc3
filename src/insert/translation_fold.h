#pragma once

#include <string>
#include <vector>

#include "char_table.h"
#include "shared/translation.h"

// tolmsg-insert --fold: each new text of the translation with every
// character that the table cannot write, but writes a near miss of (the
// other case, the other width, the plain form of a typographic quote, dash
// or ellipsis), written as that near miss (fold_text); and a line for each
// change: "#3 @0xFB5C91: line 1, column 6: U+2019 '’' written as '''".
std::vector<std::string> fold_translation(std::vector<TranslationEntry>& entries, const CharTable& table);
