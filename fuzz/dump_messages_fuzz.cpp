// Fuzzes the message walk over an arbitrary table and an arbitrary image.
//
// Input: byte 0 sets where `end` lies against the image's end (a signed
// distance: short images, images that end exactly at `end`, images with bytes
// past it); byte 1 sets the table file's length (0 to 765 bytes: empty, odd,
// short, full, over-long); the table file's bytes follow, and the rest is the
// message region, stored at offset 3 of the image.
//
// Checked besides "no crash": the table is read only within its 256 entries
// (it lives in an allocation of its exact size, under AddressSanitizer), the
// text equals that of the plain walk, the output holds at
// most 4 bytes per byte read, the walk reads at most one byte past `end`, and
// it reports success exactly when the image reaches `end`. The same image read
// forward from a pipe gives the same text and result. The plain walk of the
// records (record_walk.h), printed as tolmsg prints, is the reference.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include <unistd.h>

#include "fuzz_check.h"

#include "char_table.h"
#include "message_decoder.h"
#include "shared/record_walk.h"
#include "rom_stream.h"
#include "support/walk_text.h"

namespace {

// The plain walk of the records, on the image held in memory, printed as
// tolmsg prints it.
std::string reference_text(const std::string& image, const CharTable& table, std::uint32_t start,
                           std::uint32_t end, bool& complete)
{
    const auto* data = reinterpret_cast<const unsigned char*>(image.data());
    const std::span<const unsigned char> from_start =
        start < image.size() ? std::span<const unsigned char>(data + start, image.size() - start)
                             : std::span<const unsigned char>();
    const WalkedRegion walked = walk_region(from_start, start, end);
    complete = walked.complete;
    return tolmsg_text_of_walk(walked, table);
}

// A read-only stream over `bytes`; /dev/null stands in for no bytes at all.
std::FILE* stream_over(const std::string& bytes)
{
    if (bytes.empty()) return std::fopen("/dev/null", "rb");
    return fmemopen(const_cast<char*>(bytes.data()), bytes.size(), "rb");
}

// A stream that can only be read forward: a pipe holding `bytes`, closed
// behind them.
std::FILE* pipe_over(const std::string& bytes)
{
    int ends[2];
    check(pipe(ends) == 0, "cannot make a pipe");
    check(write(ends[1], bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size()), "pipe too small");
    close(ends[1]);
    return fdopen(ends[0], "rb");
}

struct Walk {
    std::string text;
    DumpResult result;
};

Walk walk(std::FILE* rom, const CharTable& table, std::uint32_t start, std::uint32_t end)
{
    RomStream stream = rom_stream(rom);
    char* text = nullptr;
    std::size_t text_size = 0;
    std::FILE* out = open_memstream(&text, &text_size);
    const DumpResult result = dump_messages(stream, table, start, end, out);
    std::fclose(out);
    Walk walked{std::string(text, text_size), result};
    std::free(text);
    return walked;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 2) return 0;
    const int distance = static_cast<std::int8_t>(data[0]);
    const std::size_t table_size = std::min<std::size_t>(data[1] * 3u, size - 2);
    const std::string table_file(reinterpret_cast<const char*>(data + 2), table_size);
    const std::string image = "\x80\x37\x12" + std::string(reinterpret_cast<const char*>(data + 2 + table_size),
                                                           size - 2 - table_size);

    const auto table = std::make_unique<CharTable>();
    std::FILE* table_stream = stream_over(table_file);
    load_char_table(table_stream, *table);
    std::fclose(table_stream);

    const std::uint32_t start = 3;
    const std::int64_t wanted_end = static_cast<std::int64_t>(image.size()) - 1 + distance;
    const std::uint32_t end = static_cast<std::uint32_t>(std::max<std::int64_t>(wanted_end, start));

    std::FILE* rom = stream_over(image);
    const auto [text, result] = walk(rom, *table, start, end);
    const long stopped_at = std::ftell(rom);
    std::fclose(rom);
    // A pipe holds 64 KiB unread: longer images are only read from memory.
    Walk from_pipe{text, result};
    if (image.size() <= 64 * 1024) {
        std::FILE* pipe = pipe_over(image);
        from_pipe = walk(pipe, *table, start, end);
        std::fclose(pipe);
    }

    bool reference_complete = false;
    const std::string expected = reference_text(image, *table, start, end, reference_complete);
    const std::uint64_t bytes_read = static_cast<std::uint64_t>(stopped_at) - start;

    check(text == expected, "text differs from the plain walk");
    check(text.size() <= 4 * bytes_read, "more than 4 output bytes per byte read");
    check(static_cast<std::uint64_t>(stopped_at) <= std::uint64_t{end} + 2, "read more than one byte past end");
    check((result == DUMP_COMPLETE) == (image.size() > end), "success does not match reaching end");
    check(result != DUMP_READ_ERROR, "read error on a memory stream");
    check(reference_complete == (result == DUMP_COMPLETE), "completion differs from the plain walk");
    check(from_pipe.text == text && from_pipe.result == result, "a pipe gives another walk than a file");
    return 0;
}
