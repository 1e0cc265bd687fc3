/*
 * Gives the fuzz targets an invariant check that aborts on failure, and an uncopied text view of
 * the input.
 */
#include "fuzz_check.h"

#include <cstdio>
#include <cstdlib>

void check(bool holds, const char* what)
{
    if (!holds) {
        std::fprintf(stderr, "invariant broken: %s\n", what);
        std::abort();
    }
}

std::string_view input_text(const std::uint8_t* data, std::size_t size)
{
    return {reinterpret_cast<const char*>(data), size};
}
