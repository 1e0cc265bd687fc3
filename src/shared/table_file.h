#pragma once

#include <optional>
#include <string>
#include <utility>
#include <string_view>
#include <vector>

#include "char_table.h"
#include "shared/command_line.h"
#include "shared/table_listing.h"

// The char table as a user hands it to the companion programs: the 512-byte
// file that tolmsg reads, or a listing of it, as tolmsg-table builds from.
// A file that reads as a listing without an error is a listing; otherwise a
// file of 512 bytes is the table itself. Anything else is refused.
struct TableFromFile {
    CharTable table{};
    bool from_listing = false;
    std::vector<ListingNote> notes; // a listing's warnings, or why it is no listing
    std::string problem;            // empty when the file gives a table
};

TableFromFile table_from_file(std::string_view bytes);

// The table in the file named on a command line, as a program reports it:
// the table, or nothing when there is none, and what to say about the file,
// each as where (the file, and a line of it or none) and a message: a
// listing's notes (the first ten, then how many more), then why the file
// gives no table.
struct NamedTable {
    std::optional<CharTable> table;
    std::vector<std::pair<FilePlace, std::string>> notes;
};

NamedTable read_named_table(const std::string& name);
