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

#include <emscripten.h>

// Converts `size` bytes at `from` into at most `capacity` bytes at `to`; the
// length written, or -1 where the text has no exact form.
EM_JS(int, tolmsg_cp932_convert, (int to_cp932, const char* from, int size, char* to, int capacity), {
    const input = HEAPU8.slice(from, from + size);
    const output = HEAPU8.subarray(to, to + capacity);
    if (!to_cp932) {
        let text;
        try {
            text = new TextDecoder("shift_jis", {fatal: true}).decode(input);
        } catch (error) {
            return -1;
        }
        for (let k = 0; k < text.length; ++k) {
            if (text.charCodeAt(k) === 0x80) return -1;
        }
        const written = new TextEncoder().encodeInto(text, output);
        return written.read === text.length ? written.written : -1;
    }
    let bytesOf = Module.tolmsgCp932Bytes;
    if (!bytesOf) {
        // Each character's bytes, as one number: the byte, or lead * 256 + trail.
        bytesOf = new Map([[0xA5, 0x5C], [0x203E, 0x7E], [0xA2, 0x8191], [0xA3, 0x8192], [0xAC, 0x81CA],
                           [0x2014, 0x815C], [0x2016, 0x8161], [0x2212, 0x817C], [0x301C, 0x8160], [0x0A, 0x0A]]);
        // All sequences in one decoding, each followed by a line feed: an
        // invalid one reads as U+FFFD (and its second byte, where that is
        // ASCII) before its line feed, so each line is one sequence's text.
        const sequences = new Uint16Array(0xE0 + 60 * 0xBD);
        const joined = new Uint8Array(3 * sequences.length);
        let count = 0, size = 0;
        for (let byte = 0; byte <= 0xDF; ++byte) {
            if (byte === 0x0A) continue;
            sequences[count++] = byte;
            joined[size++] = byte;
            joined[size++] = 0x0A;
        }
        for (let lead = 0x81; lead <= 0xFC; ++lead) {
            if ((lead >= 0xA0 && lead <= 0xDF) || lead === 0xED || lead === 0xEE) continue;
            for (let trail = 0x40; trail <= 0xFC; ++trail) {
                sequences[count++] = lead * 256 + trail;
                joined[size++] = lead;
                joined[size++] = trail;
                joined[size++] = 0x0A;
            }
        }
        const text = new TextDecoder("shift_jis").decode(joined.subarray(0, size));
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
    let text;
    try {
        text = new TextDecoder("utf-8", {fatal: true, ignoreBOM: true}).decode(input);
    } catch (error) {
        return -1;
    }
    let length = 0;
    for (const character of text) {
        const point = character.codePointAt(0);
        if (point >= 0xE0000 && point <= 0xE007F) continue;
        const bytes = bytesOf.get(point);
        if (bytes === undefined || length + (bytes > 0xFF ? 2 : 1) > capacity) return -1;
        if (bytes > 0xFF) output[length++] = bytes >> 8;
        output[length++] = bytes & 0xFF;
    }
    return length;
});

namespace {

std::optional<std::string> convert(bool to_cp932, std::string_view text)
{
    // At most 3 bytes out for each byte in, either way.
    std::string out(text.size() * 3, '\0');
    const int size = tolmsg_cp932_convert(to_cp932, text.data(), static_cast<int>(text.size()), out.data(),
                                          static_cast<int>(out.size()));
    if (size < 0) return std::nullopt;
    out.resize(static_cast<std::size_t>(size));
    return out;
}

} // namespace

std::optional<std::string> cp932_from_utf8(std::string_view utf8) { return convert(true, utf8); }
std::optional<std::string> utf8_from_cp932(std::string_view cp932) { return convert(false, cp932); }

#else

#include <iconv.h>

namespace {

// Opening a converter costs more than converting one character, and a
// listing converts hundreds: each direction keeps its converter, reset
// before each use. (The tool runs a single thread.)
std::optional<std::string> convert(iconv_t converter, std::string_view text)
{
    if (converter == reinterpret_cast<iconv_t>(-1)) return std::nullopt;
    iconv(converter, nullptr, nullptr, nullptr, nullptr);
    // At most 4 bytes out for each byte in, either way.
    std::string out(text.size() * 4, '\0');
    char* in_next = const_cast<char*>(text.data());
    std::size_t in_left = text.size();
    char* out_next = out.data();
    std::size_t out_left = out.size();
    // Without //TRANSLIT or //IGNORE, iconv stops at the first byte it cannot
    // convert instead of substituting anything.
    const std::size_t failed = static_cast<std::size_t>(-1);
    if (iconv(converter, &in_next, &in_left, &out_next, &out_left) == failed || in_left != 0 ||
        iconv(converter, nullptr, nullptr, &out_next, &out_left) == failed) {
        return std::nullopt;
    }
    out.resize(out.size() - out_left);
    return out;
}

} // namespace

std::optional<std::string> cp932_from_utf8(std::string_view utf8)
{
    static const iconv_t converter = iconv_open("CP932", "UTF-8");
    return convert(converter, utf8);
}

std::optional<std::string> utf8_from_cp932(std::string_view cp932)
{
    static const iconv_t converter = iconv_open("UTF-8", "CP932");
    return convert(converter, cp932);
}

#endif

namespace {

using Converter = std::optional<std::string> (*)(std::string_view);

// Converts texts[first, last) into converted[first, last) joined by line
// feeds: a line feed is the same byte in both encodings and never part of a
// longer character, so a joined text converts exactly where each of its parts
// would convert alone, and splits back at its line feeds. Where the whole
// fails, each half is tried on its own, down to single texts.
void convert_joined(std::span<const std::string> texts, std::size_t first, std::size_t last, Converter convert,
                    std::vector<std::optional<std::string>>& converted)
{
    if (first == last) return;
    if (last - first == 1) {
        converted[first] = convert(texts[first]);
        return;
    }
    std::string joined;
    for (std::size_t k = first; k < last; ++k) {
        if (k > first) joined += '\n';
        joined += texts[k];
    }
    if (const std::optional<std::string> whole = convert(joined)) {
        std::size_t from = 0;
        for (std::size_t k = first; k < last; ++k) {
            const std::size_t to = k + 1 < last ? whole->find('\n', from) : whole->size();
            converted[k] = whole->substr(from, to - from);
            from = to + 1;
        }
        return;
    }
    const std::size_t middle = first + (last - first) / 2;
    convert_joined(texts, first, middle, convert, converted);
    convert_joined(texts, middle, last, convert, converted);
}

std::vector<std::optional<std::string>> convert_each(std::span<const std::string> texts, Converter convert)
{
    std::vector<std::optional<std::string>> converted(texts.size());
    // Texts with a line feed of their own convert alone; the others in runs.
    std::size_t run = 0;
    for (std::size_t k = 0; k <= texts.size(); ++k) {
        if (k < texts.size() && texts[k].find('\n') == std::string::npos) continue;
        convert_joined(texts, run, k, convert, converted);
        if (k < texts.size()) converted[k] = convert(texts[k]);
        run = k + 1;
    }
    return converted;
}

} // namespace

std::vector<std::optional<std::string>> cp932_from_utf8_each(std::span<const std::string> utf8)
{
    return convert_each(utf8, cp932_from_utf8);
}

std::vector<std::optional<std::string>> utf8_from_cp932_each(std::span<const std::string> cp932)
{
    return convert_each(cp932, utf8_from_cp932);
}
