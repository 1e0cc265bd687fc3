/*
 * Decides where each message's record goes in the new region. lay_out_messages walks the messages
 * in order and leaves each pinned one at its offset. For each run of movable ones, it calls place
 * first with the old offsets as floors and again, packed tight, only if that pass overruns the
 * run's bytes. Both passes round headers up to header_alignment's value. stretch_error turns a
 * stretch that still overruns into a message naming its messages and bytes.
 */
#include "insert/message_layout.h"

#include <algorithm>
#include <cstdio>

namespace {

std::uint64_t aligned(std::uint64_t offset, std::uint32_t alignment)
{
    // Rounds up to a multiple of the alignment: with 4, 0x13 becomes 0x14 and 0x14 stays 0x14.
    return (offset + alignment - 1) / alignment * alignment;
}

// Lays the stretch's messages out from `from`, each at the larger of the end
// of the one before and, unless `tight`, its old offset. The end of the last
// record.
std::uint64_t place(const std::vector<LayoutMessage>& messages, std::size_t first, std::size_t last, std::uint32_t from,
                    std::uint32_t alignment, bool tight, std::vector<std::uint32_t>& offsets)
{
    std::uint64_t at = from;
    for (std::size_t k = first; k <= last; ++k) {
        std::uint64_t offset = aligned(at, alignment);
        // In the first pass a message never goes below its old offset, so the filler before it
        // absorbs the growth of the record before. For example, if the previous record now ends at
        // 0x108 and the old offset was 0x110, the message stays at 0x110.
        if (!tight) offset = std::max<std::uint64_t>(offset, messages[k].offset);
        // The stored offset is clamped to 32 bits, but `at` keeps the unclamped end, so an overrun
        // against the stretch's end is still measured in full.
        offsets[k] = static_cast<std::uint32_t>(std::min<std::uint64_t>(offset, UINT32_MAX));
        at = offset + messages[k].size;
    }
    return at;
}

std::string hex(std::uint32_t value)
{
    char text[16];
    std::snprintf(text, sizeof text, "0x%06X", static_cast<unsigned>(value));
    return text;
}

// "#3 @0xFB5C68" for the message at index k. Built a piece at a time: g++
// 12's release build misreads a short literal put before a temporary string
// as an overlapping copy.
std::string message_name(std::size_t k, const std::vector<LayoutMessage>& messages)
{
    std::string name = "#";
    name += std::to_string(k + 1);
    name += " @";
    name += hex(messages[k].offset);
    return name;
}

} // namespace

std::uint32_t header_alignment(const std::vector<LayoutMessage>& messages)
{
    std::uint32_t alignment = 4;
    for (const LayoutMessage& message : messages) {
        while (message.offset % alignment != 0) alignment /= 2;
    }
    return alignment;
}

MessageLayout lay_out_messages(const std::vector<LayoutMessage>& messages, std::uint32_t start, std::uint32_t end)
{
    MessageLayout layout;
    layout.offsets.resize(messages.size());
    const std::uint32_t alignment = header_alignment(messages);
    for (std::size_t k = 0; k < messages.size(); ++k) {
        if (!messages[k].movable) {
            layout.offsets[k] = messages[k].offset;
            continue;
        }
        std::size_t last = k;
        while (last + 1 < messages.size() && messages[last + 1].movable) ++last;
        LayoutStretch stretch{k, last, start, end + 1, 0, false, false, 0};
        // A pinned message before the stretch bounds it at the end of that pin's record, at its
        // new size.
        if (k > 0) stretch.from = static_cast<std::uint32_t>(messages[k - 1].offset + messages[k - 1].size);
        if (last + 1 < messages.size()) stretch.to = messages[last + 1].offset;
        std::uint64_t reached = place(messages, k, last, stretch.from, alignment, false, layout.offsets);
        // Tight packing is tried only when the floors overrun, so a stretch that fits keeps as
        // many messages at their old offsets as it can.
        if (reached > stretch.to) {
            stretch.packed = true;
            reached = place(messages, k, last, stretch.from, alignment, true, layout.offsets);
        }
        std::size_t used = 0;
        for (std::size_t m = k; m <= last; ++m) {
            used += messages[m].size;
            // A record that only changed size, with nothing moved, still marks the stretch as
            // changed.
            stretch.changed = stretch.changed || layout.offsets[m] != messages[m].offset ||
                              messages[m].size != messages[m].old_size;
        }
        if (reached > stretch.to) {
            stretch.over = static_cast<std::size_t>(reached - stretch.to);
            layout.fits = false;
        } else {
            // Only sizes are summed, so alignment padding counts as free: from 0x100 to 0x200 with
            // 0xF0 bytes of records leaves 0x10 free.
            stretch.free = stretch.to > stretch.from ? stretch.to - stretch.from - used : 0;
        }
        layout.stretches.push_back(stretch);
        // Skips past the stretch; the loop's ++k then lands on the pin after it, or ends.
        k = last;
    }
    return layout;
}

std::string stretch_error(const LayoutStretch& stretch, const std::vector<LayoutMessage>& messages)
{
    const std::string first = message_name(stretch.first, messages);
    const std::string last = message_name(stretch.last, messages);
    const std::string which = stretch.first == stretch.last ? first : "the messages from " + first + " to " + last;
    const std::size_t size = stretch.to > stretch.from ? stretch.to - stretch.from : 0;
    // For example, a stretch from 0x100 to 0x200 that lacks 3 bytes reads "...within the 256 bytes
    // from 0x000100 to 0x0001FF, but need 3 bytes more...".
    return which + " may move within the " + std::to_string(size) + " bytes from " + hex(stretch.from) + " to " +
           hex(stretch.to - 1) + ", but need " + std::to_string(stretch.over) + " byte" + (stretch.over == 1 ? "" : "s") +
           " more than that even packed tight: shorten their texts";
}
