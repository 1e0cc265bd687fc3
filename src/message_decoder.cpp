#include "message_decoder.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>

#include "code_kinds.h"

// Every x86-64 build has SSE2 and walks sixteen bytes at a time; other builds
// (the browser page's WebAssembly), and the tests of the portable walk, walk
// one code at a time.
#if defined(__SSE2__) && !defined(TOLMSG_PORTABLE_WALK)
#define TOLMSG_SSE2_WALK
#include <emmintrin.h>
#endif

// The region is a run of records, with 0x00 filler between them:
//
//   header  one byte L (0x02-0xFF), or 0x01 followed by B for L = 256 + B
//   body    L bytes: codes, then a last byte that only ends the message
//
// What each code of a body is, and how a text code takes a voicing mark, is
// in code_kinds.h; record_walk.cpp walks the same records one code at a time,
// plainly, for the other programs and as the reference this walk is checked
// against. In Shift-JIS a voiced or semi-voiced kana is the plain kana's trail
// byte plus one or two, which is what a mark does to the entry's bytes.

namespace {

// The voiced mark 0x80 and the semi-voiced mark 0x81.
constexpr auto IS_MARK = [] {
    std::array<bool, 256> marks{};
    for (unsigned byte = 0; byte < 256; ++byte) marks[byte] = is_voicing_mark(byte);
    return marks;
}();

// What a code prints, in one number so that one load fetches it all: the low
// 32 bits hold up to four bytes as they lie in memory (the ones past the
// length are scratch), the high 32 bits how many of them count.
using Printed = std::uint64_t;

Printed printed_as(std::array<unsigned char, 4> bytes, std::uint32_t length)
{
    std::uint32_t in_memory;
    std::memcpy(&in_memory, bytes.data(), 4);
    return in_memory | std::uint64_t{length} << 32;
}

// Writes all four bytes at `put` and returns the end of those that count.
inline unsigned char* put_printed(unsigned char* put, Printed printed)
{
    const auto bytes = static_cast<std::uint32_t>(printed);
    std::memcpy(put, &bytes, 4);
    return put + (printed >> 32);
}

// A code prints one of four things, by what follows it and what precedes it:
enum Form : unsigned {
    PLAIN,       // its entry as a string
    VOICED,      // 0x80 follows and belongs to it: both bytes, the second + 1
    SEMI_VOICED, // 0x81 follows and belongs to it: both bytes, the second + 2
    TAKEN,       // it is a mark the code before it took: nothing of its own
};

// Entry code + 256 * form. Only text codes have voiced forms; the others
// print nothing in those rows, which the walk never reaches.
using PrintTable = std::array<Printed, 4 * 256>;

constexpr Printed print_of(const PrintTable& printed, unsigned code, Form form)
{
    return printed[code + 256 * form];
}

bool takes_mark(const PrintTable& printed, unsigned code)
{
    return print_of(printed, code, VOICED) != 0;
}

void fill_print_table(const CharTable& table, PrintTable& printed)
{
    for (unsigned code = 0; code < 256; ++code) {
        const CharTableEntry& entry = table[code];
        Printed& plain = printed[code + 256 * PLAIN];
        switch (kind_of(code)) {
        case CODE_TEXT: { // the entry as a string: its bytes up to the first zero
            plain = printed_as({entry[0], entry[1], 0, 0}, entry[0] == 0 ? 0 : entry[1] == 0 ? 1 : 2);
            // With a mark: both bytes, always, the second raised by one or
            // two (wrapping at 256).
            const auto raised = [&](int by) { return static_cast<unsigned char>(entry[1] + by); };
            printed[code + 256 * VOICED] = printed_as({entry[0], raised(1), 0, 0}, 2);
            printed[code + 256 * SEMI_VOICED] = printed_as({entry[0], raised(2), 0, 0}, 2);
            break;
        }
        case CODE_LINE_BREAK:
            plain = printed_as({'\n', 0, 0, 0}, 1);
            break;
        case CODE_PLACEHOLDER: // two full-width question marks
            plain = printed_as({0x81, 0x48, 0x81, 0x48}, 4);
            break;
        case CODE_CONTROL:
            break;
        }
    }
}

constexpr std::size_t INPUT_BLOCK = MESSAGE_READ_BLOCK;
// The most bytes a record spans: a long header and 511 body bytes. (The byte
// after a code, read to see whether it is a voicing mark, is at the latest the
// record's last byte.)
constexpr std::size_t LONGEST_RECORD = 2 + 511;
// The walk over codes may read this many bytes from the block's end on (see
// walk_codes).
constexpr std::size_t READ_SLACK = 16;

// Text is gathered in a block of this size and handed to the output stream
// when the next record might not fit.
constexpr std::size_t OUTPUT_BLOCK = 8 * 1024;
// The most a record prints: its header's line break, 510 placeholders of four
// bytes and its last byte's line break.
constexpr std::size_t LONGEST_RECORD_TEXT = 1 + 510 * 4 + 1;
// Every code writes four bytes at the text's end and keeps its length of them
// (and in a sixteen-byte step, so do the bytes past the record's end, keeping
// none), so writes reach up to three bytes past the longest text.
constexpr std::size_t WRITE_SLACK = 4;

// Where a walk over codes stopped: the next byte to decode and the next free
// byte of the text.
struct Walked {
    const unsigned char* at;
    unsigned char* put;
};

// Prints the codes from `at` up to `limit`, one code at a time. A code that
// takes a mark along may take the byte at `limit`. Every code writes four
// bytes at `put`, of which it keeps its length.
Walked walk_codes_one_by_one(const unsigned char* at, const unsigned char* limit, unsigned char* put,
                             const PrintTable& printed)
{
    while (at < limit) {
        const unsigned char code = at[0];
        const unsigned char after = at[1];
        // The test is a branch rather than arithmetic, so that the step to
        // the next code need not wait for these bytes to load.
        if (IS_MARK[after] && takes_mark(printed, code)) {
            put = put_printed(put, print_of(printed, code, after == 0x80 ? VOICED : SEMI_VOICED));
            at += 2;
            continue;
        }
        put = put_printed(put, print_of(printed, code, PLAIN));
        ++at;
    }
    return {at, put};
}

#ifdef TOLMSG_SSE2_WALK

// The same walk, sixteen bytes at a time: which bytes are marks taken by the
// code before them is worked out for all sixteen at once, and then each byte
// prints its form, a taken mark printing nothing. Reads up to 16 bytes past
// `limit`, which must be readable; what they hold does not matter.
//
// A mark is taken by the code before it unless that code is itself a taken
// mark. Sixteen bytes are worked out together only where no two marks in a row
// would both be taken (a text code followed by two marks or more); those rare
// stretches are walked one code at a time. Otherwise whether a byte is taken
// depends only on the byte before it, so the sixteen bytes after these are
// worked out without waiting for these: only whether the last of these takes
// the first of those is handed on.
Walked walk_codes(const unsigned char* at, const unsigned char* limit, unsigned char* put,
                  const PrintTable& printed)
{
    // Sixteen bytes from PAST_LIMIT + 16 - count are 0xFF from byte `count` on.
    static constexpr unsigned char PAST_LIMIT[32] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                                                     0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
                                                     0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
    const auto bytes_of = [](int value) { return _mm_set1_epi8(static_cast<char>(value)); };
    int first_taken = 0; // 1 when the byte at `at` is a mark the code before it took
    while (at < limit) {
        const int count = limit - at < 16 ? static_cast<int>(limit - at) : 16;
        const __m128i codes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
        const __m128i after = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at + 1));

        // Text codes are all but 0x00-0x0D, 0x11-0x19 and 0xFF.
        const __m128i up_to_0d = _mm_cmpeq_epi8(_mm_min_epu8(codes, bytes_of(0x0D)), codes);
        const __m128i from_11 = _mm_sub_epi8(codes, bytes_of(0x11));
        const __m128i from_11_to_19 = _mm_cmpeq_epi8(_mm_min_epu8(from_11, bytes_of(8)), from_11);
        const __m128i is_ff = _mm_cmpeq_epi8(codes, bytes_of(0xFF));
        const __m128i not_text = _mm_or_si128(_mm_or_si128(up_to_0d, from_11_to_19), is_ff);
        const __m128i mark_after = _mm_cmpeq_epi8(_mm_and_si128(after, bytes_of(0xFE)), bytes_of(0x80));
        const __m128i takes = _mm_andnot_si128(not_text, mark_after); // as if no byte here were taken

        const int in_range = (1 << count) - 1;
        const int taking = _mm_movemask_epi8(takes);
        if ((taking & ((taking << 1) | first_taken) & in_range) != 0) {
            const Walked walked = walk_codes_one_by_one(at + first_taken, at + count, put, printed);
            put = walked.put;
            at += count;
            first_taken = static_cast<int>(walked.at - at);
            continue;
        }

        // The form of each byte: VOICED (1) or SEMI_VOICED (2) where it takes
        // the mark after it, TAKEN (3) where the byte before took it, and
        // also past `limit`, so that those bytes print nothing.
        const __m128i voiced = _mm_and_si128(takes, _mm_add_epi8(_mm_and_si128(after, bytes_of(1)), bytes_of(1)));
        const __m128i past_limit = _mm_loadu_si128(reinterpret_cast<const __m128i*>(PAST_LIMIT + 16 - count));
        const __m128i taken_first = _mm_cvtsi32_si128(-first_taken & 0xFF);
        const __m128i taken = _mm_or_si128(_mm_or_si128(_mm_slli_si128(takes, 1), taken_first), past_limit);
        const __m128i form = _mm_or_si128(voiced, _mm_and_si128(taken, bytes_of(TAKEN)));

        // Each byte's entry, code + 256 * form.
        alignas(16) std::uint16_t entry[16];
        _mm_store_si128(reinterpret_cast<__m128i*>(entry), _mm_unpacklo_epi8(codes, form));
        _mm_store_si128(reinterpret_cast<__m128i*>(entry + 8), _mm_unpackhi_epi8(codes, form));
#pragma GCC unroll 16
        for (const std::uint16_t index : entry) {
            put = put_printed(put, printed[index]);
        }
        at += count;
        first_taken = (taking >> (count - 1)) & 1;
    }
    return {at + first_taken, put};
}

#else

Walked walk_codes(const unsigned char* at, const unsigned char* limit, unsigned char* put,
                  const PrintTable& printed)
{
    return walk_codes_one_by_one(at, limit, put, printed);
}

#endif

// The first byte from `next` on that is not 0x00 filler, or `stop`. Reads up
// to 16 bytes past `stop`, which must be readable.
std::size_t skip_filler(const unsigned char* bytes, std::size_t next, std::size_t stop)
{
#ifdef TOLMSG_SSE2_WALK
    for (; next < stop; next += 16) {
        const __m128i sixteen = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + next));
        const auto filler = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(sixteen, _mm_setzero_si128())));
        if (filler != 0xFFFF) {
            next += static_cast<std::size_t>(std::countr_one(filler));
            break;
        }
    }
    return std::min(next, stop);
#else
    while (next < stop && bytes[next] == 0x00) ++next;
    return next;
#endif
}

} // namespace

DumpResult dump_messages(RomStream& rom, const CharTable& table, std::uint32_t start,
                         std::uint32_t end, std::FILE* out)
{
    PrintTable printed{};
    fill_print_table(table, printed);

    unsigned char text[OUTPUT_BLOCK + WRITE_SLACK];
    std::size_t used = 0;

    // The region's bytes and the one after it, a block at a time: bytes[next]
    // is the next byte to decode, at offset base + next of the image, and
    // the bytes from bytes[have] on are zeros, the first of which reads as
    // "no mark" where the image ends.
    unsigned char bytes[INPUT_BLOCK + READ_SLACK];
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
            std::memset(bytes + have, 0, READ_SLACK);
        }
        // Bytes up to here may be decoded: they exist and lie up to `end`.
        const std::size_t stop = static_cast<std::size_t>(std::min<std::uint64_t>(have, past_end - base));

        next = skip_filler(bytes, next, stop);
        if (have - next < LONGEST_RECORD && !all_read) continue; // the record may reach past the block
        if (next == stop) break;

        if (used > OUTPUT_BLOCK - LONGEST_RECORD_TEXT) {
            std::fwrite(text, 1, used, out);
            used = 0;
        }
        text[used++] = '\n';
        // A long header's low byte follows it. Where the image ends before
        // that byte, the walk ends: complete if the byte lay past `end`, cut
        // short otherwise.
        const bool long_header = bytes[next] == 0x01;
        if (long_header & (next + 1 == have)) {
            ++next;
            break;
        }
        const std::size_t length = long_header ? 256 + std::size_t{bytes[next + 1]} : bytes[next];
        next += long_header ? 2 : 1;

        // The body's codes up to its last byte, or up to where the walk
        // stops. A code that takes a mark along may take the last byte, and
        // otherwise the last byte ends the message whatever its value.
        const std::size_t last = next + length - 1;
        const Walked walked = walk_codes(bytes + next, bytes + std::min(last, stop), text + used, printed);
        used = static_cast<std::size_t>(walked.put - text);
        if (last < stop) {
            text[used] = '\n';
            used += walked.at == bytes + last ? 1 : 0;
            next = last + 1;
        } else {
            next = static_cast<std::size_t>(walked.at - bytes);
        }
    }

    std::fwrite(text, 1, used, out);
    if (base + next >= past_end) return DUMP_COMPLETE;
    return std::ferror(rom.file) ? DUMP_READ_ERROR : DUMP_IMAGE_TOO_SHORT;
}
