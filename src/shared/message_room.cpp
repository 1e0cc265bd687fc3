/*
 * Computes message_space for each walked message, in message order, all against the same region
 * end.
 */
#include "shared/message_room.h"

std::vector<std::size_t> message_spaces(const WalkedRegion& walked, std::uint32_t end)
{
    std::vector<std::size_t> spaces(walked.messages.size());
    for (std::size_t k = 0; k < spaces.size(); ++k) spaces[k] = message_space(walked, k, end);
    return spaces;
}
