#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// Where each message's record goes in the new region when some messages may
// move (the game finds them through pointers that can be rewritten) and the
// others are pinned (nothing tells how the game finds them, so their
// headers keep their offsets).
//
// Messages keep their order. The movable messages between two pins (or a
// pin and the region's end) form a stretch; in it each message goes to the
// larger of its old offset and the end of the record before it, so that a
// grown record pushes only the messages up to the next filler wide enough to
// absorb the growth, and every message past that keeps its offset. Only
// where a stretch cannot hold its messages that way are they packed tight
// from the stretch's start (the end of the pinned record before it, or the
// region's start). Every header lands on the alignment that all the
// original headers share.

struct LayoutMessage {
    std::uint32_t offset; // of its header, in the original region
    std::size_t old_size; // of its record there (header to last byte)
    std::size_t size;     // of its new record
    bool movable;
};

// A stretch of movable messages: messages first..last (indexes), in the
// bytes [from, to).
struct LayoutStretch {
    std::size_t first, last;
    std::uint32_t from, to;
    std::size_t free;  // bytes in it that no record uses
    bool changed;      // a record in it moved or changed size
    bool packed;       // packed tight from its start
    std::size_t over;  // bytes it lacks even packed tight; 0 when it fits
};

struct MessageLayout {
    std::vector<std::uint32_t> offsets; // each message's new header offset
    std::vector<LayoutStretch> stretches;
    bool fits = true; // every stretch holds its messages
};

// 4, 2 or 1: the largest that divides every offset (4 when there are none).
std::uint32_t header_alignment(const std::vector<LayoutMessage>& messages);

// The layout of the messages in the region [start, end] (end inclusive).
// Pinned messages are not checked against each other: each must already
// fit the room it had.
MessageLayout lay_out_messages(const std::vector<LayoutMessage>& messages, std::uint32_t start, std::uint32_t end);

// What is wrong with a stretch that does not fit, naming its first and last
// message (numbered from 1), its bytes and how many more they need.
std::string stretch_error(const LayoutStretch& stretch, const std::vector<LayoutMessage>& messages);
