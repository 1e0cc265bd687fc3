#include "shared/message_room.h"

std::vector<std::size_t> message_spaces(const WalkedRegion& walked, std::uint32_t end)
{
    std::vector<std::size_t> spaces(walked.messages.size());
    for (std::size_t k = 0; k < walked.messages.size(); ++k) {
        const Message& message = walked.messages[k];
        const std::size_t own = record_header_size(message.length) + message.length;
        const bool last = k + 1 == walked.messages.size();
        if (last && !walked.complete) { // where the next record would start is not in the image
            spaces[k] = own;
            continue;
        }
        const std::uint64_t until = last ? std::uint64_t{end} + 1 : walked.messages[k + 1].offset;
        const auto space = static_cast<std::size_t>(until > message.offset ? until - message.offset : 0);
        spaces[k] = space > own ? space : own;
    }
    return spaces;
}

std::vector<std::size_t> message_rooms(const WalkedRegion& walked, std::uint32_t end)
{
    std::vector<std::size_t> rooms = message_spaces(walked, end);
    for (std::size_t& room : rooms) room = room_in_bytes(room);
    return rooms;
}
