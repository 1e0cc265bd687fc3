#include "insert/stretch_room.h"

#include "shared/message_room.h"

namespace {

bool fits_at(std::vector<LayoutMessage>& messages, std::size_t k, std::size_t length, std::uint32_t start,
             std::uint32_t end)
{
    messages[k].size = record_header_size(length) + length;
    return lay_out_messages(messages, start, end).fits;
}

} // namespace

bool room_from_layout(const std::vector<LayoutMessage>& messages, std::size_t k)
{
    return k < messages.size() && (messages[k].movable || (k + 1 < messages.size() && messages[k + 1].movable));
}

std::size_t stretch_room(std::vector<LayoutMessage> messages, std::size_t k, std::uint32_t start, std::uint32_t end)
{
    // A longer record never helps a layout fit: the largest length that
    // fits is found by halving.
    std::size_t low = 0, high = LONGEST_RECORD + 1; // low fits (or is 0), high does not
    while (high - low > 1) {
        const std::size_t middle = low + (high - low) / 2;
        if (fits_at(messages, k, middle, start, end)) {
            low = middle;
        } else {
            high = middle;
        }
    }
    return low;
}
