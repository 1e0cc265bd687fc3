#pragma once

#include <cstdio>
#include <string>

#include "insert/image_insert.h"
#include "insert/insert_options.h"

// What tolmsg-insert says about moving messages, beside each message
// changed and the count (insert_run.cpp).

// After the count, when messages may move: how many moved and how many
// pointers were rewritten, the free bytes left in each stretch that
// changed, and, with --all-movable, that the result rests on that
// statement.
void print_relocation_summary(const ImageInsert& inserted, const InsertOptions& options, std::FILE* out);

// After a message did not fit its room in place: how it could move.
void print_moving_hint(const std::string& image, std::FILE* err);
