#pragma once

#include <cstdio>

#include "insert/insert_options.h"

// tolmsg-insert's run once its command line is read: the image, the table
// and the translation read, the translation put into the image, the new image
// and the patch written, and what changed said on `out`. Errors go to `err`,
// one line each (at most 20, then how many more), and then nothing is
// written. The status: 0 when the files were written, 1 after an error, 2
// after a --cic that contradicts the image (said as a wrong command line).
int run_insert(const InsertOptions& options, std::FILE* out, std::FILE* err);
