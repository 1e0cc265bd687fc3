// In the browser: the browser's own Shift-JIS decoder (TextDecoder, the
// Windows form of Shift-JIS, as CP932). Emscripten's C library knows only
// plain Shift-JIS, without NEC's and IBM's rows. The decoder reads every
// byte sequence as glibc's CP932 does, except that it takes a lone 80 as
// U+0080, which CP932 has not. There is no Shift-JIS encoder in a browser:
// each character is written as the first one- or two-byte sequence that reads
// as it, leaving out NEC's copy of IBM's rows (ED40-EEFC), so that a
// character both have is written as IBM's FAxx, as Windows writes it. glibc
// also takes nine lookalikes (¥, ‾, ¢, £, ¬, —, ‖, −, 〜) for the CP932
// characters they resemble, and drops the tag characters U+E0000-U+E007F;
// so does this converter, so that both give the same bytes.

#include "platform/cp932.h"

#include <algorithm>
#include <emscripten.h>

namespace {

// What tolmsg_cp932 converts.
enum Conversion : int { CP932_TO_UTF8, UTF8_TO_CP932, CP932_LINES_TO_UNICODE, UNICODE_LINES_TO_CP932 };

} // namespace

// Converts `size` units (bytes, or code points for UNICODE_LINES_TO_CP932) at
// `from` into at most `capacity` units (bytes, or code points for
// CP932_LINES_TO_UNICODE) at `to`; returns the count written, or -1 where a
// text has no exact form. Lines, each ended by a line feed, are converted
// each as it would be alone: a line with no exact form is left empty and its
// number put in `failed`, whose list ends with -1.
EM_JS(int, tolmsg_cp932, (int conversion, const void* from, int size, void* to, int capacity, int* failed), {
    let bytesOf = Module.tolmsgCp932Bytes;
    if (!bytesOf && (conversion === 1 || conversion === 3)) {
        // Each character's bytes, as one number: the byte, or lead * 256 + trail.
        bytesOf = new Map([[0xA5, 0x5C], [0x203E, 0x7E], [0xA2, 0x8191], [0xA3, 0x8192], [0xAC, 0x81CA],
                           [0x2014, 0x815C], [0x2016, 0x8161], [0x2212, 0x817C], [0x301C, 0x8160], [0x0A, 0x0A]]);
        // All sequences in one decoding, each followed by a line feed: an
        // invalid one reads as U+FFFD (and its second byte, where that is
        // ASCII) before its line feed, so each line is one sequence's text.
        const sequences = new Uint16Array(0xE0 + 60 * 0xBD);
        const joined = new Uint8Array(3 * sequences.length);
        let count = 0, length = 0;
        for (let byte = 0; byte <= 0xDF; ++byte) {
            if (byte === 0x0A) continue;
            sequences[count++] = byte;
            joined[length++] = byte;
            joined[length++] = 0x0A;
        }
        for (let lead = 0x81; lead <= 0xFC; ++lead) {
            if ((lead >= 0xA0 && lead <= 0xDF) || lead === 0xED || lead === 0xEE) continue;
            for (let trail = 0x40; trail <= 0xFC; ++trail) {
                sequences[count++] = lead * 256 + trail;
                joined[length++] = lead;
                joined[length++] = trail;
                joined[length++] = 0x0A;
            }
        }
        const text = new TextDecoder("shift_jis").decode(joined.subarray(0, length));
        for (let k = 0, start = 0; k < count; ++k) {
            const end = text.indexOf("\n", start);
            const point = text.charCodeAt(start);
            if (end === start + 1 && point !== 0xFFFD && point !== 0x80 && !bytesOf.has(point)) {
                bytesOf.set(point, sequences[k]);
            }
            start = end + 1;
        }
        Module.tolmsgCp932Bytes = bytesOf;
    }
    // A text read by the decoder has an exact form unless it holds U+FFFD
    // (bytes that are no character) or U+0080 (a lone 80).
    const exact = (text) => {
        for (let k = 0; k < text.length; ++k) {
            const unit = text.charCodeAt(k);
            if (unit === 0xFFFD || unit === 0x80) return false;
        }
        return true;
    };
    // Appends the bytes of a code point to `output` at `length`; the new
    // length, or -1 where it has none.
    const put = (point, output, length) => {
        if (point >= 0xE0000 && point <= 0xE007F) return length;
        const bytes = bytesOf.get(point);
        if (bytes === undefined || length + (bytes > 0xFF ? 2 : 1) > output.length) return -1;
        if (bytes > 0xFF) output[length++] = bytes >> 8;
        output[length++] = bytes & 0xFF;
        return length;
    };
    if (conversion === 0) {
        let text;
        try {
            text = new TextDecoder("shift_jis", {fatal: true}).decode(HEAPU8.subarray(from, from + size));
        } catch (error) {
            return -1;
        }
        if (!exact(text)) return -1;
        const written = new TextEncoder().encodeInto(text, HEAPU8.subarray(to, to + capacity));
        return written.read === text.length ? written.written : -1;
    }
    if (conversion === 1) {
        let text;
        try {
            text = new TextDecoder("utf-8", {fatal: true, ignoreBOM: true}).decode(HEAPU8.slice(from, from + size));
        } catch (error) {
            return -1;
        }
        const output = HEAPU8.subarray(to, to + capacity);
        let length = 0;
        for (const character of text) {
            length = put(character.codePointAt(0), output, length);
            if (length < 0) return -1;
        }
        return length;
    }
    let failures = failed >> 2;
    let length = 0;
    if (conversion === 2) {
        // A line feed is never part of a longer sequence, and the decoder
        // never takes one into a bad sequence: the text's lines are the lines'.
        const lines = new TextDecoder("shift_jis").decode(HEAPU8.subarray(from, from + size)).split("\n");
        lines.pop();
        const output = HEAPU32.subarray(to >> 2, (to >> 2) + capacity);
        lines.forEach((line, number) => {
            if (exact(line)) {
                for (const character of line) output[length++] = character.codePointAt(0);
            } else {
                HEAP32[failures++] = number;
            }
            output[length++] = 0x0A;
        });
    } else {
        const points = HEAPU32.subarray(from >> 2, (from >> 2) + size);
        const output = HEAPU8.subarray(to, to + capacity);
        let start = 0, number = 0;
        for (let k = 0; k < size; ++k) {
            if (points[k] === 0x0A) {
                if (length < 0) {
                    length = start;
                    HEAP32[failures++] = number;
                }
                output[length++] = 0x0A;
                start = length;
                ++number;
            } else if (length >= 0) {
                length = put(points[k], output, length);
            }
        }
    }
    HEAP32[failures] = -1;
    return length;
});

namespace {

std::optional<std::string> convert(Conversion conversion, std::string_view text)
{
    // At most 3 bytes out for each byte in, either way.
    std::string out(text.size() * 3, '\0');
    const int size = tolmsg_cp932(conversion, text.data(), static_cast<int>(text.size()), out.data(),
                                  static_cast<int>(out.size()), nullptr);
    if (size < 0) return std::nullopt;
    out.resize(static_cast<std::size_t>(size));
    return out;
}

// Lines converted in one call: at most `per_unit` units out for each unit in.
template <typename Out, typename In>
std::basic_string<Out> convert_lines(Conversion conversion, std::basic_string_view<In> lines, std::size_t per_unit,
                                     std::vector<std::size_t>& failed)
{
    std::basic_string<Out> converted(per_unit * lines.size(), Out('\0'));
    std::vector<int> failures(static_cast<std::size_t>(std::count(lines.begin(), lines.end(), In('\n'))) + 1);
    const int size = tolmsg_cp932(conversion, lines.data(), static_cast<int>(lines.size()), converted.data(),
                                  static_cast<int>(converted.size()), failures.data());
    converted.resize(static_cast<std::size_t>(size));
    for (std::size_t k = 0; failures[k] >= 0; ++k) failed.push_back(static_cast<std::size_t>(failures[k]));
    return converted;
}

} // namespace

std::optional<std::string> cp932_from_utf8(std::string_view utf8) { return convert(UTF8_TO_CP932, utf8); }
std::optional<std::string> utf8_from_cp932(std::string_view cp932) { return convert(CP932_TO_UTF8, cp932); }

std::u32string unicode_from_cp932_lines(std::string_view lines, std::vector<std::size_t>& failed)
{
    return convert_lines<char32_t>(CP932_LINES_TO_UNICODE, lines, 1, failed);
}

std::string cp932_from_unicode_lines(std::u32string_view lines, std::vector<std::size_t>& failed)
{
    return convert_lines<char>(UNICODE_LINES_TO_CP932, lines, 2, failed);
}
