#pragma once

#include <cstdint>
#include <string>

#include "pointers/pointer_finder.h"

// What tolmsg-pointers prints: a line per table found, then the lui pairs
// and single words found (and, when asked, the possible ones), then how
// many messages have a pointer found; and the pointer listing.

// Each table's line:
//   table @0x0004A010 word32 stride 4 header D=+0x7F250000 messages #1-#6 (6 entries, 0 holes) chance 1e-25
std::string table_line(const PointerTable& table);

// Every line printed, each ending in '\n'. `all`: the possible single words too.
std::string finds_text(const PointerFinds& finds, bool all);

// Why nothing was found, in one line without its end: what was searched.
std::string nothing_found_line(const PointerFinds& finds, std::uint64_t image_size);

// The listing of every pointer found, in the order of their offsets, after
// the image's comment and each table's evidence; `all`: the possible single
// words after them, commented out with a '#' before each.
std::string pointer_listing_text(const PointerFinds& finds, const ImageIdentity& image, bool all);
