// Fuzzes tolmsg-script's reading of an image against tolmsg's: for any table,
// region and image end, and in all three byte orders, what tolmsg prints is
// what the script says.
//
// Input: byte 0 sets the image's byte order (its value % 3) and, with the
// rest of its bits, where `end` lies against the image's end; byte 1 sets the
// table file's length (0 to 765 bytes); the table file's bytes follow, and
// the rest is the message region, at offset 8 of the image.
//
// Checked besides "no crash": the JSON's texts, each tag turned back into
// what tolmsg prints for it and the rest into CP932, with the line breaks of
// the headers and the last bytes, give tolmsg's output byte for byte; the
// region is complete exactly when tolmsg's dump is; the text the formats copy
// piece by piece is what reading the codes one at a time gives.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "fuzz_check.h"

#include "char_table.h"
#include "message_decoder.h"
#include "shared/record_walk.h"
#include "rom_check.h"
#include "shared/rom_region.h"
#include "rom_stream.h"
#include "script/script_formats.h"
#include "shared/script_text.h"
#include "support/walk_text.h"

namespace {

std::FILE* stream_over(const std::string& bytes)
{
    if (bytes.empty()) return std::fopen("/dev/null", "rb");
    return fmemopen(const_cast<char*>(bytes.data()), bytes.size(), "rb");
}

std::string in_order(std::string image, RomByteOrder order)
{
    const std::size_t group = order == ROM_BYTE_SWAPPED ? 2 : order == ROM_LITTLE_ENDIAN ? 4 : 1;
    for (std::size_t at = 0; group > 1 && at + group <= image.size(); at += group) {
        for (std::size_t k = 0; k < group / 2; ++k) std::swap(image[at + k], image[at + group - 1 - k]);
    }
    return image;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 2) return 0;
    const auto order = static_cast<RomByteOrder>(data[0] % 3);
    const int distance = static_cast<int>(data[0] / 3) - 42;
    const std::size_t table_size = std::min<std::size_t>(data[1] * 3u, size - 2);
    const std::string table_file(reinterpret_cast<const char*>(data + 2), table_size);
    const std::string region(reinterpret_cast<const char*>(data + 2 + table_size), size - 2 - table_size);
    // A byte-swapped or little-endian image is read up to its last whole
    // half-word or word: the big-endian image compared is cut there too.
    std::string image = std::string("\x80\x37\x12\x40\0\0\0\0", 8) + region;
    image.resize(image.size() - image.size() % (order == ROM_BYTE_SWAPPED ? 2 : order == ROM_LITTLE_ENDIAN ? 4 : 1));

    const auto table = std::make_unique<CharTable>();
    std::FILE* table_stream = stream_over(table_file);
    load_char_table(table_stream, *table);
    std::fclose(table_stream);

    const std::uint32_t start = 8;
    const std::int64_t wanted_end = static_cast<std::int64_t>(image.size()) - 1 + distance;
    const std::uint32_t end = static_cast<std::uint32_t>(std::max<std::int64_t>(wanted_end, start));

    std::FILE* rom_file = stream_over(image);
    RomStream rom = rom_stream(rom_file);
    char* printed_bytes = nullptr;
    std::size_t printed_size = 0;
    std::FILE* out = open_memstream(&printed_bytes, &printed_size);
    const DumpResult dumped = dump_messages(rom, *table, start, end, out);
    std::fclose(out);
    std::fclose(rom_file);
    const std::string printed(printed_bytes, printed_size);
    std::free(printed_bytes);

    const std::string stored = in_order(image, order);
    std::FILE* stored_file = stream_over(stored);
    RomStream stored_rom = rom_stream(stored_file);
    check(detect_rom_byte_order(stored_rom) == order, "the image's byte order is told");
    const RegionBytes read = read_region_bytes(stored_rom, order, start, end);
    std::fclose(stored_file);
    const WalkedRegion walked = walk_region(read.bytes, start, end);
    const std::string json(write_script(SCRIPT_JSON, {"image", start, end, walked, *table}).view());
    const std::vector<std::string> texts = json_message_texts(json);
    check(texts.size() == walked.messages.size(), "a text for each message");

    const CodeTexts code_text = code_texts(*table);
    std::string from_script;
    for (std::size_t k = 0; k < texts.size(); ++k) {
        const Message& message = walked.messages[k];
        check(texts[k] == message_text(message, code_text), "the JSON's text is the message's text");
        const std::optional<std::string> text = tolmsg_text_of_script_text(texts[k], *table);
        check(text.has_value(), "the text reads back");
        from_script += "\n" + *text + (message.complete && !message.last_byte_taken ? "\n" : "");
    }
    check(from_script == printed, "the script says what tolmsg prints");
    check(walked.complete == (dumped == DUMP_COMPLETE), "complete exactly when tolmsg's dump is");
    return 0;
}
