#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// A BPS patch ("BPS1") that turns `source` into `target`: the sizes of both,
// no metadata, then actions that read stretches from the source where the
// bytes are the same at the same place and give the target's own bytes
// elsewhere, and the CRC-32 of the source, of the target and of the patch
// before its last four bytes, all little-endian. Any BPS patcher applied to
// the source gives the target byte for byte.
//
// Bytes outside [differ_from, differ_to) are known to be the same in both
// (and both are as long as `source` there), so only that stretch is compared;
// the whole of both by default.
std::string bps_patch(std::string_view source, std::string_view target, std::size_t differ_from = 0,
                      std::size_t differ_to = static_cast<std::size_t>(-1));

// A number as BPS writes it: seven bits a byte, low ones first, the last
// byte's high bit set, and each byte after the first standing for one more
// than its bits say (so that every number has exactly one form).
void append_bps_number(std::string& patch, std::uint64_t number);
