#include "cp932.h"

#ifdef _WIN32

#include <windows.h>

namespace {

constexpr UINT CP932 = 932;

std::optional<std::wstring> wide_from(UINT code_page, std::string_view text)
{
    const int length = static_cast<int>(text.size());
    const int count = MultiByteToWideChar(code_page, MB_ERR_INVALID_CHARS, text.data(), length, nullptr, 0);
    if (count <= 0) return std::nullopt;
    std::wstring wide(static_cast<std::size_t>(count), L'\0');
    MultiByteToWideChar(code_page, MB_ERR_INVALID_CHARS, text.data(), length, wide.data(), count);
    return wide;
}

std::optional<std::string> narrow_from(UINT code_page, const std::wstring& wide)
{
    const int length = static_cast<int>(wide.size());
    // UTF-8 takes no default-character flag; CP932 reports through it any
    // character it could not write.
    const DWORD flags = code_page == CP_UTF8 ? WC_ERR_INVALID_CHARS : WC_NO_BEST_FIT_CHARS;
    BOOL used_default = FALSE;
    BOOL* used_default_out = code_page == CP_UTF8 ? nullptr : &used_default;
    const int count =
        WideCharToMultiByte(code_page, flags, wide.data(), length, nullptr, 0, nullptr, used_default_out);
    if (count <= 0 || used_default) return std::nullopt;
    std::string narrow(static_cast<std::size_t>(count), '\0');
    WideCharToMultiByte(code_page, flags, wide.data(), length, narrow.data(), count, nullptr, used_default_out);
    if (used_default) return std::nullopt;
    return narrow;
}

std::optional<std::string> convert(UINT from, UINT to, std::string_view text)
{
    if (text.empty()) return std::string();
    const std::optional<std::wstring> wide = wide_from(from, text);
    if (!wide) return std::nullopt;
    return narrow_from(to, *wide);
}

} // namespace

std::optional<std::string> cp932_from_utf8(std::string_view utf8) { return convert(CP_UTF8, CP932, utf8); }
std::optional<std::string> utf8_from_cp932(std::string_view cp932) { return convert(CP932, CP_UTF8, cp932); }

// Windows converts a short text with little work: one call a line, through
// UTF-16 (which CP932's characters all fit in one unit of).
std::u32string unicode_from_cp932_lines(std::string_view lines, std::vector<std::size_t>& failed)
{
    std::u32string converted;
    for (std::size_t number = 0, from = 0; from < lines.size(); ++number) {
        const std::size_t to = lines.find('\n', from);
        const std::optional<std::wstring> line =
            to == from ? std::wstring() : wide_from(CP932, lines.substr(from, to - from));
        if (line) converted.append(line->begin(), line->end());
        if (!line) failed.push_back(number);
        converted += U'\n';
        from = to + 1;
    }
    return converted;
}

std::string cp932_from_unicode_lines(std::u32string_view lines, std::vector<std::size_t>& failed)
{
    std::string converted;
    for (std::size_t number = 0, from = 0; from < lines.size(); ++number) {
        const std::size_t to = lines.find(U'\n', from);
        std::wstring wide;
        bool in_utf16 = true;
        for (const char32_t point : lines.substr(from, to - from)) {
            in_utf16 = in_utf16 && point < 0x10000 && (point < 0xD800 || point > 0xDFFF);
            wide += static_cast<wchar_t>(point);
        }
        const std::optional<std::string> line =
            wide.empty() ? std::string() : in_utf16 ? narrow_from(CP932, wide) : std::nullopt;
        if (line) converted += *line;
        if (!line) failed.push_back(number);
        converted += '\n';
        from = to + 1;
    }
    return converted;
}

#elif defined(__EMSCRIPTEN__)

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

#else

#include <iconv.h>

#include <algorithm>
#include <bit>
#include <memory>

namespace {

// Converts the longest start of `text` that converts into `out`, which has
// `room` bytes, and returns how many bytes of `text` that start holds: all of
// them, or up to the first character that does not convert. `out` moves past
// what was written.
//
// Opening a converter costs more than converting one character, and a
// listing converts hundreds: each direction keeps its converter, reset
// before each use. (The tool runs a single thread.)
std::size_t convert_prefix(iconv_t converter, std::string_view text, char*& out, std::size_t room)
{
    if (converter == reinterpret_cast<iconv_t>(-1)) return 0;
    iconv(converter, nullptr, nullptr, nullptr, nullptr);
    char* in_next = const_cast<char*>(text.data());
    std::size_t in_left = text.size();
    std::size_t out_left = room;
    // Without //TRANSLIT or //IGNORE, iconv stops at the first byte it cannot
    // convert instead of substituting anything, and points at it.
    const std::size_t failed = static_cast<std::size_t>(-1);
    if (iconv(converter, &in_next, &in_left, &out, &out_left) != failed) {
        iconv(converter, nullptr, nullptr, &out, &out_left);
    }
    return text.size() - in_left;
}

std::optional<std::string> convert(iconv_t converter, std::string_view text)
{
    // At most four bytes out for each byte in, either way.
    std::string out(4 * text.size(), '\0');
    char* end = out.data();
    if (convert_prefix(converter, text, end, out.size()) != text.size()) return std::nullopt;
    out.resize(static_cast<std::size_t>(end - out.data()));
    return out;
}

// Converts lines some dozens at a time, the characters of `lines` and of
// the result one unit each on the Unicode side (UCS-4 in this machine's byte
// order) and one or two bytes on the CP932 side. Where a line does not
// convert, the converter stops in it: that line is left empty, and the rest
// goes on after it, so that a line that stops the converter costs no more
// than converting some dozens of lines again.
template <typename Out, typename In>
std::basic_string<Out> convert_lines(iconv_t converter, std::basic_string_view<In> lines,
                                     std::vector<std::size_t>& failed)
{
    constexpr std::size_t LINES_AT_ONCE = 64;
    // Where each line starts, and where the last one ends.
    const std::unique_ptr<std::size_t[]> starts(new std::size_t[lines.size() + 1]);
    std::size_t count = 0;
    starts[0] = 0;
    for (std::size_t at = 0; at < lines.size(); ++at) {
        if (lines[at] == In('\n')) starts[++count] = at + 1;
    }
    // A CP932 character is one or two bytes, and one unit of UCS-4. The
    // room is not filled first: it is thousands of bytes.
    const std::size_t units = sizeof(Out) == 1 ? 2 * lines.size() : lines.size();
    const std::unique_ptr<Out[]> converted(new Out[units]);
    char* const begin = reinterpret_cast<char*>(converted.get());
    const std::size_t room = units * sizeof(Out);
    char* put = begin;
    for (std::size_t first = 0; first < count;) {
        const std::size_t last = std::min(first + LINES_AT_ONCE, count);
        const std::string_view run(reinterpret_cast<const char*>(lines.data() + starts[first]),
                                   (starts[last] - starts[first]) * sizeof(In));
        const std::size_t written = static_cast<std::size_t>(put - begin);
        const std::size_t stopped = starts[first] + convert_prefix(converter, run, put, room - written) / sizeof(In);
        // Lines up to the one it stopped in are converted, line feeds and all.
        std::size_t line = first;
        while (line < last && starts[line + 1] <= stopped) ++line;
        if (line < last) {
            // Left empty: what the converter wrote of it goes.
            Out* end = reinterpret_cast<Out*>(put);
            while (end > converted.get() && end[-1] != Out('\n')) --end;
            *end++ = Out('\n');
            put = reinterpret_cast<char*>(end);
            failed.push_back(line++);
        }
        first = line;
    }
    return {converted.get(), static_cast<std::size_t>(put - begin) / sizeof(Out)};
}

iconv_t to_cp932()
{
    static const iconv_t converter = iconv_open("CP932", "UTF-8");
    return converter;
}

iconv_t from_cp932()
{
    static const iconv_t converter = iconv_open("UTF-8", "CP932");
    return converter;
}

// UCS-4 takes one step through the converter where UTF-8 takes two: half the
// work a character. It is read and written in this machine's byte order.
constexpr const char* UCS4 = std::endian::native == std::endian::little ? "UCS-4LE" : "UCS-4BE";

iconv_t unicode_to_cp932()
{
    static const iconv_t converter = iconv_open("CP932", UCS4);
    return converter;
}

iconv_t cp932_to_unicode()
{
    static const iconv_t converter = iconv_open(UCS4, "CP932");
    return converter;
}

} // namespace

std::optional<std::string> cp932_from_utf8(std::string_view utf8) { return convert(to_cp932(), utf8); }
std::optional<std::string> utf8_from_cp932(std::string_view cp932) { return convert(from_cp932(), cp932); }

std::u32string unicode_from_cp932_lines(std::string_view lines, std::vector<std::size_t>& failed)
{
    return convert_lines<char32_t>(cp932_to_unicode(), lines, failed);
}

std::string cp932_from_unicode_lines(std::u32string_view lines, std::vector<std::size_t>& failed)
{
    return convert_lines<char>(unicode_to_cp932(), lines, failed);
}

#endif
