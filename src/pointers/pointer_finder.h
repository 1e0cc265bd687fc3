#pragma once

#include <cstddef>
#include <span>
#include <vector>

#include "pointers/pointer_tables.h"
#include "shared/record_walk.h"

// The game's pointers to its messages, found from the records' offsets
// alone: tables of word32 and word16 values whose differences are the
// messages' differences and that chance does not explain; then, under each
// D such a word32 table established, lui pairs (found) and single words
// (found when a lui pair points at the same message under the same D, or a
// second table found has that D; else only possible).

struct PointerFinds {
    std::vector<PointerTable> tables; // found, in the order of their offsets
    std::vector<Pointer> code_pairs;  // found
    std::vector<Pointer> singles;     // found
    std::vector<Pointer> possible;    // single words chance may explain
    std::size_t messages = 0;         // in the region
    std::size_t messages_pointed = 0; // with a pointer found (possible ones aside)
    std::size_t tables_judged = 0;    // every table the search made, found or not
    double best_ln_chance = 0;        // the least likely by chance of them all (0 for none)

    // Every pointer found (the possible ones aside), in the order of their offsets.
    std::vector<Pointer> found() const;
};

// `image` is the whole image in big-endian order, `walked` its region walked.
PointerFinds find_pointers(std::span<const unsigned char> image, const WalkedRegion& walked);
