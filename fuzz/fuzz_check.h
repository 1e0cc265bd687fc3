#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

// What the fuzz targets share.

// An invariant of a target: when it does not hold, says which on standard
// error and aborts, which libFuzzer reports with the input that broke it.
void check(bool holds, const char* what);

// The fuzzer's input as text, its bytes as they are.
std::string_view input_text(const std::uint8_t* data, std::size_t size);
