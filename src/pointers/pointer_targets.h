#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "shared/pointer_listing.h"
#include "shared/record_walk.h"

// What a pointer may point at: each message's header and body offsets, the
// differences between consecutive messages' offsets, and the pairs of
// consecutive differences, by which a run of values in the image that moves
// as the messages move is found without trying every D.

// The targets as the finder works on them: message index k (from 0) is
// message number k + 1.
struct MessageTargetOffsets {
    std::vector<std::uint32_t> offsets[2]; // by PointerTarget: HEADER 0, BODY 1; increasing
    // Whether a difference (below 65,536) is one between two consecutive
    // messages' offsets of either target: a bit a difference.
    std::vector<std::uint64_t> difference_bits;
    // Each pair of consecutive differences (d1 << 16 | d2) with the target
    // and the index k of the first of the three messages, sorted by pair.
    struct PairStart {
        std::uint32_t pair;
        std::uint8_t target;
        std::uint32_t first;
    };
    std::vector<PairStart> pairs;
    std::uint32_t largest_difference = 0;

    std::size_t count() const { return offsets[0].size(); }
    const std::vector<std::uint32_t>& of(PointerTarget target) const { return offsets[static_cast<int>(target)]; }
    bool is_difference(std::uint32_t d) const { return d < 65536 && (difference_bits[d >> 6] >> (d & 63) & 1) != 0; }
};

MessageTargetOffsets message_target_offsets(const WalkedRegion& walked);

// The messages whose two differences after them are (d1, d2), at most
// `most` of them: a pair shared by more tells too little to try them all
// (evenly spaced messages); empty then.
struct PairRange {
    const MessageTargetOffsets::PairStart* begin;
    const MessageTargetOffsets::PairStart* end;
};
PairRange messages_with_pair(const MessageTargetOffsets& targets, std::uint32_t d1, std::uint32_t d2, std::size_t most);

// The message index whose target lies at `offset`, or -1.
long message_at(const MessageTargetOffsets& targets, PointerTarget target, std::uint32_t offset);
