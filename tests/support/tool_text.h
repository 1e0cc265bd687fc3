#pragma once

#include <string>

// The tool's own texts, as it writes them.
inline const std::string BANNER = "-- N64 Tolvane Message Converter V1.0 --\n"
                                  "   prints the game's messages as Shift-JIS text\n";
// "...is not an N64 ROM, or is in an unsupported format.", in Shift-JIS.
inline const std::string NOT_A_ROM = "\x82\xCD\x4E\x36\x34\x83\x8D\x83\x80\x82\xC5\x82\xCD\x82\xC8\x82\xA2"
                                     "\x82\xA9\x81\x41\x96\xA2\x91\xCE\x89\x9E\x82\xCC\x83\x74\x83\x48\x81"
                                     "\x5B\x83\x7D\x83\x62\x83\x67\x82\xC5\x82\xB7\x81\x42\x0A";
