// Fuzzes the kana search with random regions, words and known tables, and
// checks what it finds against a plain search (tests/support/kana_search_check.h).

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "support/kana_search_check.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string fault = kana_search_fault(data, size);
    if (!fault.empty()) {
        std::fprintf(stderr, "invariant broken: %s\n", fault.c_str());
        std::abort();
    }
    return 0;
}
