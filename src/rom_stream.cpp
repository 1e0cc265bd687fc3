#include "rom_stream.h"

#include <algorithm>
#include <climits>

#ifdef _WIN32
#include <io.h>
#include <windows.h>
#else
#include <sys/stat.h>
#endif

namespace {

// Whether the file behind `file` can seek. A stream with no file descriptor
// (a memory stream) seeks; so does anything the system cannot tell about, as
// seeking is what the tool did before it asked.
bool stream_can_seek(std::FILE* file)
{
#ifdef _WIN32
    const int descriptor = _fileno(file);
    if (descriptor < 0) return true;
    const HANDLE handle = reinterpret_cast<HANDLE>(_get_osfhandle(descriptor));
    const DWORD type = GetFileType(handle);
    return type != FILE_TYPE_PIPE && type != FILE_TYPE_CHAR;
#else
    const int descriptor = fileno(file);
    struct stat status;
    if (descriptor < 0 || fstat(descriptor, &status) != 0) return true;
    return !S_ISFIFO(status.st_mode) && !S_ISCHR(status.st_mode) && !S_ISSOCK(status.st_mode);
#endif
}

} // namespace

RomStream rom_stream(std::FILE* file) { return {file, stream_can_seek(file), 0}; }

bool rom_seek(RomStream& rom, std::uint64_t offset)
{
    if (rom.seekable) {
        if (offset > LONG_MAX || std::fseek(rom.file, static_cast<long>(offset), SEEK_SET) != 0) return false;
        rom.offset = offset;
        return true;
    }
    if (offset < rom.offset) return false;
    // Through the stream, which may already hold the bytes in its buffer.
    unsigned char dropped[16 * 1024];
    while (rom.offset < offset) {
        const std::size_t want = static_cast<std::size_t>(std::min<std::uint64_t>(sizeof dropped, offset - rom.offset));
        if (rom_read(rom, dropped, want) != want) return false;
    }
    return true;
}

std::size_t rom_read(RomStream& rom, void* bytes, std::size_t count)
{
    const std::size_t got = std::fread(bytes, 1, count, rom.file);
    rom.offset += got;
    return got;
}
