#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "insert/message_layout.h"

// The room of a message when messages may move: the largest length L its
// record may take (at most LONGEST_RECORD) while the layout still holds
// every stretch, the other messages taking the sizes given. A message that
// is not movable, but that a movable one follows, grows into the stretch
// after it; one between two pinned messages has only its own room, which
// the caller gives (message_room.h). 0 when no length fits.
std::size_t stretch_room(std::vector<LayoutMessage> messages, std::size_t k, std::uint32_t start, std::uint32_t end);

// Whether message k's room is the layout's, not its own space: it or the
// message after it may move.
bool room_from_layout(const std::vector<LayoutMessage>& messages, std::size_t k);
