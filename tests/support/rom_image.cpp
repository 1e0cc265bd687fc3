/*
 * Writes test images as files and converts big-endian bytes to the other byte orders.
 * write_rom_image_in_order pads the region, reorders it and the magic with in_byte_order, and
 * hands both to write_rom_image.
 */
#include "support/rom_image.h"

#include <algorithm>
#include <fstream>
#include <stdexcept>

#include "message_decoder.h"

void write_rom_image(const std::filesystem::path& path, const std::string& region,
                     std::uint64_t size, const std::string& magic)
{
    {
        std::ofstream file(path, std::ios::binary | std::ios::trunc);
        file.write(magic.data(), static_cast<std::streamsize>(magic.size()));
        file.seekp(MESSAGE_REGION_START);
        file.write(region.data(), static_cast<std::streamsize>(region.size()));
        if (!file) throw std::runtime_error("cannot write " + path.string());
    }
    // Runs after the block has closed the stream, so the file ends up exactly `size` bytes, either
    // extended with zeros or cut short.
    std::filesystem::resize_file(path, size);
}

std::string in_byte_order(std::string image, RomByteOrder order)
{
    // Group 2 swaps each byte pair and group 4 reverses each word; any other order keeps group 1
    // and the loop never runs. The magic 80 37 12 40 becomes 37 80 40 12 byte-swapped and 40 12 37
    // 80 little-endian.
    const std::size_t group = order == ROM_BYTE_SWAPPED ? 2 : order == ROM_LITTLE_ENDIAN ? 4 : 1;
    for (std::size_t at = 0; group > 1 && at + group <= image.size(); at += group) {
        std::reverse(image.begin() + static_cast<std::ptrdiff_t>(at), image.begin() + static_cast<std::ptrdiff_t>(at + group));
    }
    return image;
}

void write_rom_image_in_order(const std::filesystem::path& path, const std::string& region, RomByteOrder order,
                              std::uint64_t size)
{
    // The region starts on a whole word, and zeros stay zeros in any order:
    // only the magic and the region move.
    static_assert(MESSAGE_REGION_START % 4 == 0);
    std::string padded = region;
    // Padding to whole words lets the last bytes move too: a 5-byte region becomes 8.
    padded.resize((region.size() + 3) / 4 * 4, '\0');
    write_rom_image(path, in_byte_order(padded, order), size, in_byte_order(BIG_ENDIAN_MAGIC, order));
}

std::string record_header(std::size_t length)
{
    // Length 300 gives 01 2C; lengths 256 to 511 fit the second byte.
    if (length < 256) return std::string(1, static_cast<char>(length));
    return std::string{'\x01', static_cast<char>(length - 256)};
}

std::string table_file_bytes(const CharTable& table)
{
    std::string file;
    // Each entry gives two bytes, its first two; the third byte is not written.
    for (const CharTableEntry& entry : table) {
        file.push_back(static_cast<char>(entry[0]));
        file.push_back(static_cast<char>(entry[1]));
    }
    return file;
}

void write_char_table_file(const std::filesystem::path& path, const CharTable& table)
{
    const std::string bytes = table_file_bytes(table);
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!file) throw std::runtime_error("cannot write " + path.string());
}
