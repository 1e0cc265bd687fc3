#pragma once

#include <string>
#include <string_view>

// Two texts that should be one, shown side by side on one line, each quoted:
//   image "{05}LEVEL{^} 3", file "{05}LEVEL{^}3"
// with {^} where they first differ (never part of a script's text, where a
// brace alone is always doubled), line breaks as \n, at most 60 characters
// of each: from the start, or from a little before the difference when it
// lies further on, with "..." where a text is cut.
std::string text_difference(std::string_view image_text, std::string_view file_text);
