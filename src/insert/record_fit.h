#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "shared/record_walk.h"

// A message's new record, made to stay where the message is: the header for
// its length L (one byte up to 255, 01 and L - 256 up to 511), the codes, and
// the record's last byte, which keeps the value it had (the game may read it)
// unless the new last code, a text code without a mark, would take it as its
// voicing mark: then it is 00. The record must fit the message's space, its
// own bytes and the filler after it (message_room.h).

struct FittedRecord {
    std::string bytes;  // the record; empty when it does not fit
    std::size_t length; // its L, also when it does not fit
    std::string error;  // why it does not fit; empty when it does
};

// `message` is complete; `space` is its space in bytes.
FittedRecord fit_record(const Message& message, std::size_t space, std::string_view codes);

// Whether the last of `codes` is a text code that has taken no mark, so that
// a mark after it would be taken.
bool last_code_takes_a_mark(std::string_view codes);
