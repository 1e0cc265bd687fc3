/*
 * Builds the lookup data the pointer finder matches against: each message's header and body
 * offsets in walk order, a bitset of the differences between consecutive offsets, and the sorted
 * pairs of consecutive differences that messages_with_pair searches. message_at maps an offset
 * back to its message index by binary search.
 */
#include "pointers/pointer_targets.h"

#include <algorithm>

MessageTargetOffsets message_target_offsets(const WalkedRegion& walked)
{
    MessageTargetOffsets targets;
    for (const Message& message : walked.messages) {
        targets.offsets[0].push_back(message.offset);
        targets.offsets[1].push_back(message.codes_offset);
    }
    // One bit for each difference below 65,536: 1,024 words of 64.
    targets.difference_bits.assign(65536 / 64, 0);
    for (std::uint8_t target = 0; target < 2; ++target) {
        const std::vector<std::uint32_t>& offsets = targets.offsets[target];
        for (std::size_t k = 0; k + 1 < offsets.size(); ++k) {
            const std::uint32_t d = offsets[k + 1] - offsets[k];
            if (d >= 65536) continue; // the region is shorter: never between two of its records
            targets.difference_bits[d >> 6] |= std::uint64_t{1} << (d & 63);
            targets.largest_difference = std::max(targets.largest_difference, d);
            if (k + 2 >= offsets.size()) continue;
            const std::uint32_t next = offsets[k + 2] - offsets[k + 1];
            // Both differences are below 65,536, so the pair packs into one word: offsets 0x100,
            // 0x130, 0x150 give 0x00300020 with first 0.
            if (next < 65536) targets.pairs.push_back({d << 16 | next, target, static_cast<std::uint32_t>(k)});
        }
    }
    std::sort(targets.pairs.begin(), targets.pairs.end(),
              [](const auto& a, const auto& b) { return a.pair != b.pair ? a.pair < b.pair : a.target < b.target; });
    return targets;
}

PairRange messages_with_pair(const MessageTargetOffsets& targets, std::uint32_t d1, std::uint32_t d2, std::size_t most)
{
    const std::uint32_t pair = d1 << 16 | d2;
    struct ByPair {
        bool operator()(const MessageTargetOffsets::PairStart& start, std::uint32_t p) const { return start.pair < p; }
        bool operator()(std::uint32_t p, const MessageTargetOffsets::PairStart& start) const { return p < start.pair; }
    };
    const auto [begin, end] = std::equal_range(targets.pairs.data(), targets.pairs.data() + targets.pairs.size(), pair, ByPair{});
    // Too many matches yield the empty range [begin, begin) rather than a partial list.
    if (static_cast<std::size_t>(end - begin) > most) return {begin, begin};
    return {begin, end};
}

long message_at(const MessageTargetOffsets& targets, PointerTarget target, std::uint32_t offset)
{
    const std::vector<std::uint32_t>& offsets = targets.of(target);
    const auto at = std::lower_bound(offsets.begin(), offsets.end(), offset);
    // Exact matches only; lower_bound needs the offsets increasing.
    return at != offsets.end() && *at == offset ? static_cast<long>(at - offsets.begin()) : -1;
}
