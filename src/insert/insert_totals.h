#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "insert/region_insert.h"

// What tolmsg-insert says of a translation put in, or with --check of one
// that would be: a line for each message changed, and a line of totals.

// "#1 @0xFB5C54 L=8 -> 7 (room 10)", or "... (room 10, 3 over)" for a text
// longer than its room.
std::string change_line(const MessageChange& change);

struct InsertTotals {
    std::size_t changed = 0;      // messages with a new text the table writes
    std::size_t kept = 0;         // named with their own text
    std::size_t untranslated = 0; // named with no new text (an empty translation)
    std::size_t over = 0;         // of those changed, those longer than their room
    std::size_t bytes_over = 0;   // and by how many bytes in all
    std::int64_t free_bytes = 0;  // the region's bytes no record takes; below 0 when it is short
};

// `kept` counts the untranslated messages too, as RegionInsert does.
InsertTotals insert_totals(const std::vector<MessageChange>& changes, std::size_t kept, std::size_t untranslated,
                           std::int64_t free_bytes);

// "4 messages changed, 2 kept as they were, 1 untranslated, 1 over its room
// by 3 bytes, 1234 bytes free in the region".
std::string totals_line(const InsertTotals& totals);
