#include "shared/record_walk.h"

#include <algorithm>

namespace {

// Whether the mark at bytes[at] is taken by the code before it, the codes
// starting at `body`. Only marks are ever taken, so the byte before a run of
// marks starts a code: the run's first mark is taken when that code is a text
// code, and otherwise starts a text code of its own, which takes the next
// mark; from there on the marks of the run start a code and are taken in turn.
bool mark_is_taken(std::span<const unsigned char> bytes, std::size_t body, std::size_t at)
{
    std::size_t run = at;
    while (run > body && is_voicing_mark(bytes[run - 1])) --run;
    const bool first_taken = run > body && kind_of(bytes[run - 1]) == CODE_TEXT;
    return ((at - run) % 2 == 0) == first_taken;
}

} // namespace

WalkedRegion walk_region(std::span<const unsigned char> bytes, std::uint32_t start, std::uint32_t end)
{
    WalkedRegion walked{{}, false};
    if (end < start) {
        walked.complete = true;
        return walked;
    }
    // Offsets from `start`: the region is [0, last], and the walk may look at
    // last + 1. Bytes past the image are not there.
    const std::size_t last = end - start;
    const std::size_t have = bytes.size() < last + 2 ? bytes.size() : last + 2;
    walked.complete = have > last;
    // Records are some dozens of bytes long: room for most regions' messages.
    walked.messages.reserve(have / 64 + 16);

    std::size_t pos = 0;
    while (pos <= last && pos < have) {
        if (bytes[pos] == 0x00) {
            ++pos;
            continue;
        }
        Message message{};
        message.number = walked.messages.size() + 1;
        message.offset = static_cast<std::uint32_t>(start + pos);
        std::size_t header = 1;
        if (bytes[pos] == 0x01) {
            // The second byte of a long header is read even past `end`.
            header = pos + 1 < have ? 2 : 1;
            message.length = 256 + (header == 2 ? bytes[pos + 1] : 0);
        } else {
            message.length = bytes[pos];
        }
        const std::size_t body = pos + header;
        message.codes_offset = static_cast<std::uint32_t>(start + body);
        // Codes start up to the last byte and up to the region's end; a
        // text code takes a mark after it, the last byte included, where the
        // image has it. So the codes end where they may no longer start, or a
        // byte later where that byte is a mark the code before it takes.
        const std::size_t last_byte = body + message.length - 1;
        std::size_t next = std::max(body, std::min({last_byte, last + 1, have}));
        if (next < have && is_voicing_mark(bytes[next]) && mark_is_taken(bytes, body, next)) ++next;
        message.codes = bytes.subspan(body, next - body);
        if (next == last_byte + 1) { // a mark took the last byte
            message.complete = true;
            message.last_byte_taken = true;
        } else if (next == last_byte && next <= last && next < have) {
            message.complete = true;
            ++next;
        }
        message.record = bytes.subspan(pos, (next < have ? next : have) - pos);
        walked.messages.push_back(message);
        pos = next;
    }
    return walked;
}
