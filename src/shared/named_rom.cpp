/*
 * Opens the image named on the command line (standard input for "-"), tells its byte order from
 * its first bytes, and reads the message region into a NamedRomRegion. read_named_rom_region opens
 * the stream, makes it binary and unbuffered, and hands it to read_region. read_region sets
 * `failure` when there is no region at all. Otherwise it fills `storage` and `bytes`, and sets
 * `cut` when the region came back short. errno is cleared before each call whose failure text it
 * feeds, so the text describes that call's error and not an earlier one.
 */
#include "shared/named_rom.h"

#include <cerrno>
#include <cstdint>
#include <cstdio>

#include "message_decoder.h"
#include "platform/native_files.h"
#include "rom_check.h"
#include "shared/rom_region.h"
#include "rom_stream.h"

namespace {

// Writes "0x" and at least six upper-case hex digits; 24 characters hold the widest 64-bit value.
std::string hex_offset(std::uint64_t offset)
{
    char text[24];
    std::snprintf(text, sizeof text, "0x%06llX", static_cast<unsigned long long>(offset));
    return text;
}

void read_region(std::FILE* image, NamedRomRegion& read)
{
    RomStream rom = rom_stream(image);
    // Cleared so that an error read below comes from the byte-order probe's own reads.
    errno = 0;
    const RomByteOrder order = detect_rom_byte_order(rom);
    // A read error is reported ahead of the order check, so a stream that failed is not described
    // as a non-N64 image.
    if (std::ferror(image)) {
        read.failure = "cannot read: " + error_text(errno);
        return;
    }
    if (order == ROM_UNRECOGNISED) {
        read.failure = "not an N64 image: it starts neither 80 37 12 40 nor with those bytes in another order";
        return;
    }

    const std::uint32_t start = MESSAGE_REGION_START, end = MESSAGE_REGION_END;
    errno = 0;
    RegionBytes region = read_region_bytes(rom, order, start, end);
    // Saved at once, before the string building below can change errno.
    const int read_error = errno;
    // The span keeps pointing into this storage, which the result now owns.
    read.storage = std::move(region.storage);
    read.bytes = region.bytes;
    const std::string bounds = "the message region (" + hex_offset(start) + "-" + hex_offset(end) + ")";
    if (region.read_failed) {
        read.cut = "cannot read: " + error_text(read_error);
    } else if (read.bytes.empty()) {
        read.cut = "the image ends before " + bounds;
    } else if (read.bytes.size() <= end - start) {
        read.cut = "the image ends at " + hex_offset(start + read.bytes.size()) + ", inside " + bounds;
    }
}

} // namespace

NamedRomRegion read_named_rom_region(const std::string& name)
{
    NamedRomRegion read;
    // Standard input is used as it is and is never closed here.
    const bool from_stdin = name == "-";
    errno = 0;
    std::FILE* image = from_stdin ? stdin : open_file(path_from_utf8(name), "rb");
    if (image == nullptr) {
        read.failure = "cannot open: " + error_text(errno);
        return read;
    }
    use_binary_mode(image);
    // The region is read in one piece into memory: no buffer of the stream's own.
    std::setvbuf(image, nullptr, _IONBF, 0);
    read_region(image, read);
    // Only a file this function opened is closed; the caller's standard input stays open.
    if (!from_stdin) std::fclose(image);
    return read;
}
