#include "record_walk.h"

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
        std::size_t next = body;
        // Codes up to the last byte, and the region's end; a text code looks
        // at the byte after it, which may be a mark it takes.
        const std::size_t last_byte = body + message.length - 1;
        while (next < last_byte && next <= last && next < have) {
            const bool takes_mark = kind_of(bytes[next]) == CODE_TEXT && next + 1 < have &&
                                    next + 1 <= last_byte && is_voicing_mark(bytes[next + 1]);
            next += takes_mark ? 2 : 1;
        }
        message.codes = bytes.subspan(body, next - body);
        if (next == last_byte + 1) { // a mark took the last byte
            message.complete = true;
            message.last_byte_taken = true;
        } else if (next == last_byte && next <= last && next < have) {
            message.complete = true;
            ++next;
        }
        if (header == 1 && bytes[pos] == 0x01) next = pos + 2; // cut inside the header
        message.record = bytes.subspan(pos, (next < have ? next : have) - pos);
        walked.messages.push_back(message);
        pos = next;
    }
    return walked;
}
