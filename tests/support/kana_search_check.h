// The kana search checked against a plain search over the same region, on
// inputs read from bytes (the fuzz target's, and random ones in the tests).
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "char_table.h"
#include "table/kana_orders.h"

// What an input asks for: the orders searched, the words, a known table, and
// where the message region starts in the input.
struct KanaSearchCase {
    std::vector<KanaOrder> orders;
    std::vector<KanaWord> words;
    std::optional<CharTable> known;
    std::size_t region_at = 0;
};

KanaSearchCase kana_search_case(const std::uint8_t* data, std::size_t size);

// What the search gets wrong on the input, in a few words; empty when it
// finds what the plain search finds.
std::string kana_search_fault(const std::uint8_t* data, std::size_t size);
