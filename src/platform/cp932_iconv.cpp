// CP932 conversion through glibc's iconv, which has CP932 with NEC's and
// IBM's rows.

#include "platform/cp932.h"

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
