#pragma once

#include <cstdio>

#include "table/table_options.h"

// tolmsg-table pairs: the two-letter entries that would save the most bytes
// in a translation (pair_finder.h), on the codes of the image that are free,
// printed as lines of a listing to paste, each after a comment with what it
// saves, and the translation's bytes before and after. Status 0, or 1 after
// an error (a file that cannot be read, no free code).
int run_pairs(const TableOptions& options, std::FILE* out, std::FILE* err);
