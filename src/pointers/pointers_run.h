#pragma once

#include <cstdio>

#include "pointers/pointers_options.h"

// A run of tolmsg-pointers once its command line is read and its files
// checked: the image read and put in big-endian order, its region walked,
// the pointers found and printed on `out`, the listing written. Errors on
// `err`. The status: 0 when a table was found, 1 when none was or after an
// error.
int run_pointers(const PointersOptions& options, std::FILE* out, std::FILE* err);
