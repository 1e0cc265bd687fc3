#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>

// A ROM image as the tool reads it. A regular file can seek; a pipe, a FIFO or
// a device can only be read forward, so there the stream gets to an offset by
// reading and dropping the bytes before it. Which of the two a stream is, is
// asked of the system once, when it is wrapped.
struct RomStream {
    std::FILE* file;
    bool seekable;
    std::uint64_t offset; // of the byte the next read returns
};

// Wraps an open image that stands at its start.
RomStream rom_stream(std::FILE* file);

// Moves to `offset`. Fails when the stream cannot get there: a forward-only
// stream has passed it already, or ends or fails before it
// (std::ferror(rom.file) tells which).
bool rom_seek(RomStream& rom, std::uint64_t offset);

// Reads up to `count` bytes; fewer only where the image ends or a read fails.
std::size_t rom_read(RomStream& rom, void* bytes, std::size_t count);
