#pragma once

#include <cstdint>
#include <string_view>

// The CRC-32 of zlib, PNG and BPS patches (polynomial 0xEDB88320, reflected,
// starting and ending inverted): crc32("123456789") is 0xCBF43926. Computed
// eight bytes at a time through eight tables (slicing-by-8), portable and
// well over a gigabyte a second.
std::uint32_t crc32(std::string_view bytes);

// The CRC-32 of what was given so far followed by `bytes`: crc32_more(crc32(a), b)
// is crc32(a + b); crc32_more(0, b) is crc32(b).
std::uint32_t crc32_more(std::uint32_t crc, std::string_view bytes);
