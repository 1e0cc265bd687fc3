#pragma once

#include <string>

#include "insert/insert_options.h"
#include "shared/option_reader.h"

// tolmsg-insert's options for checking a translation and for the patch's
// byte order, read once the outputs are:
//
//   --check            a dry run: what would change and every warning, and
//                      nothing written (so no --output or --patch)
//   --strict           a code dropped, added or reordered is an error
//   --max-width N      a line of more than N glyphs is a warning
//   --max-lines N      a box of more than N lines is a warning
//   --patch-order O    the patch is for the image in order O (z64, v64,
//                      n64), with --patch only
//
// What is wrong with them, or an empty text.
std::string read_check_options(const ReadCommandLine& read, InsertOptions& options);
