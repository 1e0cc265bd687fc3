#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "char_table.h"
#include "shared/record_walk.h"

// What tolmsg prints for a walked region, from the plain walk: for each
// message the header's line break, each code as tolmsg prints it, and the
// last byte's line break when the walk got to it and no mark took it.
std::string tolmsg_text_of_walk(const WalkedRegion& walked, const CharTable& table);

// What tolmsg prints for one message's script text: each tag turned back into
// what tolmsg prints for it (nothing for a control code, "？？" for a
// placeholder, the entry's bytes, raised by a mark tag after it, for a text
// code), doubled braces into one, and the rest converted back into CP932.
// Nothing when the text cannot be read back.
std::optional<std::string> tolmsg_text_of_script_text(const std::string& text, const CharTable& table);

// The "text" of each message of tolmsg-script's JSON, unescaped: a reader
// for the escapes it writes (\", \\, \n, \t, \u00XX), nothing more.
std::vector<std::string> json_message_texts(std::string_view json);
