#include "message_decoder.h"

#include <algorithm>
#include <array>
#include <cstring>

// The region is a run of records, with 0x00 filler between them:
//
//   header  one byte L (0x02-0xFF), or 0x01 followed by B for L = 256 + B
//   body    L bytes: codes, then a last byte that only ends the message
//
// Inside a body the byte's value alone decides what it is: a text code looked
// up in the table, a line break, a placeholder for text the game fills in at
// run time, or a control code that prints nothing. A text code followed by a
// voicing mark takes the mark with it: the game writes voiced kana (ga) as the
// plain kana (ka) plus 0x80 and semi-voiced kana (pa) as the plain one (ha)
// plus 0x81; in Shift-JIS those are the plain kana's trail byte plus one or two.

namespace {

enum CodeKind : unsigned char { TEXT, LINE_BREAK, CONTROL, PLACEHOLDER };

constexpr CodeKind kind_of(int code)
{
    if (code == 0x00 || code == 0x0A || code == 0x0B) return LINE_BREAK;
    if (code <= 0x0D || code == 0xFF) return CONTROL;
    if (code >= 0x11 && code <= 0x19) return PLACEHOLDER;
    return TEXT;
}

// The voiced mark 0x80 and the semi-voiced mark 0x81.
constexpr auto IS_MARK = [] {
    std::array<bool, 256> marks{};
    marks[0x80] = marks[0x81] = true;
    return marks;
}();

// What a code prints unless a voicing mark follows it: up to four bytes (the
// ones past `length` are scratch), and whether a mark after it belongs to it.
// Eight bytes, so that an entry is found with a shift.
struct alignas(8) Printed {
    unsigned char bytes[4];
    unsigned char length;
    bool takes_mark;
};

using PrintTable = std::array<Printed, 256>;

void fill_print_table(const CharTable& table, PrintTable& printed)
{
    for (int code = 0; code < 256; ++code) {
        const CharTableEntry& entry = table[code];
        switch (kind_of(code)) {
        case TEXT: // the entry as a string: its bytes up to the first zero
            printed[code] = {{entry[0], entry[1], 0, 0},
                             static_cast<unsigned char>(entry[0] == 0 ? 0 : entry[1] == 0 ? 1 : 2), true};
            break;
        case LINE_BREAK:
            printed[code] = {{'\n', 0, 0, 0}, 1, false};
            break;
        case PLACEHOLDER: // two full-width question marks
            printed[code] = {{0x81, 0x48, 0x81, 0x48}, 4, false};
            break;
        case CONTROL:
            printed[code] = {{0, 0, 0, 0}, 0, false};
            break;
        }
    }
}

constexpr std::size_t INPUT_BLOCK = MESSAGE_READ_BLOCK;
// The most bytes a record spans: a long header and 511 body bytes. (The byte
// after a code, read to see whether it is a voicing mark, is at the latest the
// record's last byte.)
constexpr std::size_t LONGEST_RECORD = 2 + 511;

// Text is gathered in a block of this size and handed to the output stream
// when the next record might not fit.
constexpr std::size_t OUTPUT_BLOCK = 8 * 1024;
// The most a record prints: its header's line break, 510 placeholders of four
// bytes and its last byte's line break. A code writes all four of its bytes,
// but a record that prints fewer than four with its last code also has room
// left for them.
constexpr std::size_t LONGEST_RECORD_TEXT = 1 + 510 * 4 + 1;

} // namespace

DumpResult dump_messages(RomStream& rom, const CharTable& table, std::uint32_t start,
                         std::uint32_t end, std::FILE* out)
{
    PrintTable printed{};
    fill_print_table(table, printed);

    unsigned char text[OUTPUT_BLOCK];
    std::size_t used = 0;

    // The region's bytes and the one after it, a block at a time: bytes[next]
    // is the next byte to decode, at offset base + next of the image, and
    // bytes[have] is a zero that reads as "no mark" where the image ends.
    unsigned char bytes[INPUT_BLOCK + 1];
    std::size_t have = 0, next = 0;
    std::uint64_t base = start;
    const std::uint64_t past_end = std::uint64_t{end} + 1;
    std::uint64_t unread = end >= start ? past_end - start + 1 : 0;
    bool all_read = !rom_seek(rom, start);

    while (base + next < past_end) {
        // Every record starts with all of it in the block, up to the end of
        // the image or one byte past `end`.
        if (have - next < LONGEST_RECORD && !all_read) {
            std::memmove(bytes, bytes + next, have - next);
            base += next;
            have -= next;
            next = 0;
            const std::size_t want = static_cast<std::size_t>(std::min<std::uint64_t>(INPUT_BLOCK - have, unread));
            const std::size_t got = rom_read(rom, bytes + have, want);
            have += got;
            unread -= got;
            all_read = got < want || unread == 0;
            bytes[have] = 0;
        }
        // Bytes up to here may be decoded: they exist and lie up to `end`.
        const std::size_t stop = static_cast<std::size_t>(std::min<std::uint64_t>(have, past_end - base));

        while (next < stop && bytes[next] == 0x00) ++next; // filler between records
        if (have - next < LONGEST_RECORD && !all_read) continue; // the record may reach past the block
        if (next == stop) break;

        if (used > OUTPUT_BLOCK - LONGEST_RECORD_TEXT) {
            std::fwrite(text, 1, used, out);
            used = 0;
        }
        text[used++] = '\n';
        std::size_t length = bytes[next++];
        if (length == 0x01) {
            // Long header: the length's low byte follows. Where the image
            // ends before it, the walk ends: complete if the byte lay past
            // `end`, cut short otherwise.
            if (next == have) break;
            length = 256 + bytes[next++];
        }

        // The body's codes up to its last byte, or up to where the walk
        // stops. A code that takes a mark along may take the last byte.
        const std::size_t last = next + length - 1;
        const unsigned char* at = bytes + next;
        const unsigned char* const limit = bytes + std::min(last, stop);
        unsigned char* put = text + used;
        while (at < limit) {
            const unsigned char code = at[0];
            const unsigned char after = at[1];
            // A voicing mark after a text code: both bytes of the entry,
            // always, the second raised by one or two (wrapping at 256). The
            // test is a branch rather than arithmetic, so that the step to the
            // next code need not wait for these bytes to load.
            if (IS_MARK[after] && printed[code].takes_mark) {
                put[0] = table[code][0];
                put[1] = static_cast<unsigned char>(table[code][1] + (after - 0x7F));
                put += 2;
                at += 2;
                continue;
            }
            std::memcpy(put, printed[code].bytes, 4);
            put += printed[code].length;
            ++at;
        }
        next = static_cast<std::size_t>(at - bytes);
        used = static_cast<std::size_t>(put - text);
        if (next == last && last < stop) { // the last byte: its value does not matter
            text[used++] = '\n';
            ++next;
        }
    }

    std::fwrite(text, 1, used, out);
    if (base + next >= past_end) return DUMP_COMPLETE;
    return std::ferror(rom.file) ? DUMP_READ_ERROR : DUMP_IMAGE_TOO_SHORT;
}
