#include "char_table.h"

void load_char_table(std::FILE* file, CharTable& table)
{
    // One read for the whole file: a lone last byte of an odd-length file
    // lands in its entry's first byte, and entries past the end stay zero.
    unsigned char bytes[2 * 256];
    const std::size_t count = std::fread(bytes, 1, sizeof bytes, file);
    for (std::size_t code = 0; code < table.size(); ++code) {
        table[code] = {};
        if (2 * code < count) table[code][0] = bytes[2 * code];
        if (2 * code + 1 < count) table[code][1] = bytes[2 * code + 1];
    }
}
