#pragma once

#include <string>
#include <string_view>

#include "insert/insert_options.h"

// Writes the new image and the patch, as many as `options` asks for, all or
// nothing: both are staged (written whole beside their places and handed to
// the disk) before either is put in place, so that a failure while writing
// either leaves both names as they were. "-" is standard output. The
// error, naming the file, or an empty text.
std::string write_results(const InsertOptions& options, std::string_view image, std::string_view patch);
