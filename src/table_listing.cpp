/*
 * Converts between a char table file of 256 two-byte entries and its UTF-8 text listing, written
 * as lines such as C0=x or C0=\x82\xA0. build_table splits the listing into lines and feeds each
 * line to ListingReader, which fills the 512-byte table and collects errors and warnings with
 * their line numbers. list_table goes the other way and writes one line for each entry that is not
 * empty. Characters pass through CP932 in both directions. An entry is written as a character only
 * when that character converts back to the same bytes and would survive editing.
 */
#include "table_listing.h"

#include <array>
#include <optional>

#include "cp932.h"

namespace {

// What the tool does with each code when it decodes a message. Only text
// codes are looked up in the table; the others have a fixed meaning.
enum CodeUse { TEXT, LINE_BREAK, CONTROL, PLACEHOLDER };

CodeUse use_of(int code)
{
    // The order matters: 00, 0A and 0B are taken as line breaks first, and the rest of 00 to 0D,
    // plus FF, are control codes. For example, 05 is a control code, 12 is a placeholder, and 0E
    // and 10 are text codes.
    if (code == 0x00 || code == 0x0A || code == 0x0B) return LINE_BREAK;
    if (code <= 0x0D || code == 0xFF) return CONTROL;
    if (code >= 0x11 && code <= 0x19) return PLACEHOLDER;
    return TEXT;
}

const char* name_of_use(CodeUse use)
{
    switch (use) {
    case LINE_BREAK: return "a line break";
    case CONTROL: return "a control code";
    case PLACEHOLDER: return "a placeholder";
    case TEXT: break;
    }
    return "a text code";
}

int hex_value(char c)
{
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

std::string hex_byte(int value)
{
    const char* digits = "0123456789ABCDEF";
    // Two upper-case digits, for a value from 0 to 255; for example, 192 gives "C0".
    return {digits[value >> 4 & 0xF], digits[value & 0xF]};
}

// The character starting at text[pos], which moves past it; nothing if the
// bytes there are not well-formed UTF-8 (no overlong forms, no surrogates).
std::optional<char32_t> next_character(std::string_view text, std::size_t& pos)
{
    // pos must lie inside text. Lead bytes C0, C1 and F5 to FF are refused outright, as are lone
    // continuation bytes 80 to BF.
    const auto lead = static_cast<unsigned char>(text[pos]);
    int length;
    char32_t point;
    if (lead < 0x80) {
        ++pos;
        return lead;
    } else if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2, point = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3, point = lead & 0x0F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4, point = lead & 0x07;
    } else {
        return std::nullopt;
    }
    // Checks that the whole sequence is present before any continuation byte is read.
    if (text.size() - pos < static_cast<std::size_t>(length)) return std::nullopt;
    for (int k = 1; k < length; ++k) {
        const auto byte = static_cast<unsigned char>(text[pos + k]);
        if ((byte & 0xC0) != 0x80) return std::nullopt;
        point = point << 6 | (byte & 0x3F);
    }
    // The table is indexed by length. For example, E0 80 80 decodes to 0, which is below 0x800, so
    // it is refused as an overlong form.
    const char32_t smallest[] = {0, 0, 0x80, 0x800, 0x10000};
    if (point < smallest[length] || point > 0x10FFFF || (point >= 0xD800 && point <= 0xDFFF)) {
        return std::nullopt;
    }
    pos += length;
    return point;
}

// The text's characters, or nothing if it is not valid UTF-8.
std::optional<std::u32string> characters_of(std::string_view text)
{
    std::u32string points;
    for (std::size_t pos = 0; pos < text.size();) {
        const std::optional<char32_t> point = next_character(text, pos);
        if (!point) return std::nullopt;
        points += *point;
    }
    return points;
}

// The CP932 bytes of one character, if it has a form that reads back as the
// same character (a converter may map a character it lacks, such as the yen
// sign, to a lookalike).
std::optional<std::string> cp932_of_character(std::string_view utf8)
{
    const std::optional<std::string> bytes = cp932_from_utf8(utf8);
    // At most two bytes are allowed, since a table entry holds two; the round trip rejects
    // lookalike mappings.
    if (!bytes || bytes->empty() || bytes->size() > 2 || utf8_from_cp932(*bytes) != utf8) return std::nullopt;
    return bytes;
}

// Characters that a text editor or a diff could drop, change or hide:
// control characters and spaces, private-use characters, and those that
// Unicode normalisation replaces (the Angstrom sign, compatibility ideographs).
bool survives_editing(char32_t point)
{
    // This covers C0 controls and the space, DEL through the no-break space, and the ideographic
    // space; E000 to FAFF spans the private-use area and the compatibility ideographs.
    if (point <= 0x20 || (point >= 0x7F && point <= 0xA0) || point == 0x3000) return false;
    if (point == 0x212B) return false;
    if (point >= 0xE000 && point <= 0xFAFF) return false;
    return true;
}

// "\xHH" or "\xHH\xHH", as the entry's two bytes.
std::optional<std::array<int, 2>> raw_bytes(std::string_view value)
{
    // Four characters give one byte and eight give two. For example, "\x82\xA0" gives 0x82 and
    // 0xA0, and "\x41" leaves the second byte 0.
    if (value.size() != 4 && value.size() != 8) return std::nullopt;
    std::array<int, 2> entry{0, 0};
    for (std::size_t k = 0; k * 4 < value.size(); ++k) {
        const std::string_view part = value.substr(k * 4, 4);
        const int high = hex_value(part[2]), low = hex_value(part[3]);
        if (part[0] != '\\' || part[1] != 'x' || high < 0 || low < 0) return std::nullopt;
        entry[k] = high << 4 | low;
    }
    return entry;
}

bool is_blank(std::string_view line)
{
    return line.find_first_not_of(" \t") == std::string_view::npos;
}

bool all_hex(std::string_view text)
{
    for (char c : text) {
        if (hex_value(c) < 0) return false;
    }
    // Empty text is not hex, so an empty key such as "=x" is reported as a bad code.
    return !text.empty();
}

// "U+301C": tells apart characters that look alike.
std::string code_point_name(char32_t point)
{
    std::string digits;
    // The loop pads to at least four digits: 0x41 gives U+0041, 0x1F600 gives U+1F600, and 0 gives
    // U+0000.
    for (; point != 0 || digits.size() < 4; point >>= 4) digits.insert(digits.begin(), "0123456789ABCDEF"[point & 0xF]);
    return "U+" + digits;
}

std::string quoted(std::string_view text)
{
    // Appended piece by piece: GCC 12 at -O3 warns, wrongly, of an overlapping
    // copy in "'" + std::string(text) + "'".
    std::string result;
    result.reserve(text.size() + 2);
    result += '\'';
    result += text;
    result += '\'';
    return result;
}

// Reads a listing one line at a time into a fresh all-zero 512-byte table; codes that no line
// gives stay zero. Each line stops at its first problem, which is noted with the current line
// number. first_line_ remembers where each code was first given, so a later line for the same code
// is an error that names the earlier line.
class ListingReader {
public:
    BuiltTable table{std::string(TABLE_FILE_SIZE, '\0'), {}};

    void read_line(std::size_t line, std::string_view text)
    {
        // This is set first because error and warning take the line from here.
        line_ = line;
        // The whole line is checked as UTF-8 before anything else, comments included.
        if (!characters_of(text)) {
            error("not valid UTF-8; a Shift-JIS listing can be converted first with iconv -f CP932 -t UTF-8");
            return;
        }
        // Here the line is not blank, so the search finds a character; a '#' after leading blanks
        // still makes a comment.
        if (is_blank(text) || text[text.find_first_not_of(" \t")] == '#') return;
        // The '*', '/' and '\' markers count only in the first column.
        if (text[0] == '*') {
            warning("skipped: line-break codes are fixed by the game (00, 0A and 0B)");
            return;
        }
        if (text[0] == '/' || text[0] == '\\') {
            warning("skipped: the game ends each message by its length, not by an end code");
            return;
        }
        const std::size_t equals = text.find('=');
        if (equals == std::string_view::npos) {
            error("missing '=': an entry is written XX=C");
            return;
        }
        const std::string_view key = text.substr(0, equals);
        // A key is not trimmed, so " C0=x" fails as a bad code. A run of more than two hex digits
        // gets its own message: "100" is too long, while "G1" is bad hex.
        if (key.size() > 2 && all_hex(key)) {
            error("code " + std::string(key) + " is too long: this game's codes are one byte, 00 to FF");
            return;
        }
        if (key.size() != 2 || !all_hex(key)) {
            error("bad hex code " + quoted(key) + ": a code is two hex digits, 00 to FF");
            return;
        }
        const int code = hex_value(key[0]) << 4 | hex_value(key[1]);
        // Line numbers start at 1, so 0 means the code has not been seen yet.
        if (first_line_[code] != 0) {
            error("code " + hex_byte(code) + " given twice (first on line " + std::to_string(first_line_[code]) + ")");
            return;
        }
        // This is recorded before the value is read, so a line whose value is rejected still
        // claims its code.
        first_line_[code] = line;
        read_value(code, text.substr(equals + 1));
    }

private:
    // An empty value leaves both bytes 0 and so clears the entry. A value starting with \x is raw
    // bytes; anything else must be one character.
    void read_value(int code, std::string_view value)
    {
        std::array<int, 2> entry{0, 0};
        if (value.substr(0, 2) == "\\x") {
            const std::optional<std::array<int, 2>> raw = raw_bytes(value);
            if (!raw) {
                error("malformed raw form " + quoted(value) + ": write one or two bytes as \\xHH or \\xHH\\xHH");
                return;
            }
            entry = *raw;
        } else if (!value.empty()) {
            // The line was checked as UTF-8 and '=' is one byte, so the value is valid UTF-8 as
            // well.
            const std::size_t count = characters_of(value)->size();
            // A label on a non-text code is only skipped with a warning, while the same label on a
            // text code is an error.
            if (count > 1 && use_of(code) != TEXT) {
                warning("skipped label " + quoted(value) + ": code " + hex_byte(code) + " is " +
                        name_of_use(use_of(code)) + ", which the tool never looks up");
                return;
            }
            if (count > 1) {
                error("more than one character: " + quoted(value) +
                      " (write one character, or the bytes as \\xHH\\xHH)");
                return;
            }
            const std::optional<std::string> bytes = cp932_of_character(value);
            if (!bytes) {
                error(quoted(value) + " (" + code_point_name((*characters_of(value))[0]) + ") has no CP932 form");
                return;
            }
            entry[0] = static_cast<unsigned char>((*bytes)[0]);
            // A one-byte CP932 form leaves the second byte 0.
            entry[1] = bytes->size() > 1 ? static_cast<unsigned char>((*bytes)[1]) : 0;
        }
        // The bytes are stored even for a non-text code, and the warning follows.
        table.bytes[2 * code] = static_cast<char>(entry[0]);
        table.bytes[2 * code + 1] = static_cast<char>(entry[1]);
        if ((entry[0] != 0 || entry[1] != 0) && use_of(code) != TEXT) {
            warning("code " + hex_byte(code) + " is " + name_of_use(use_of(code)) +
                    ", which the tool never looks up; stored anyway");
        }
    }

    void error(std::string text) { table.notes.push_back({line_, true, std::move(text)}); }
    void warning(std::string text) { table.notes.push_back({line_, false, std::move(text)}); }

    std::size_t line_ = 0;
    // Indexed by code; a zero entry means that code has not appeared.
    std::array<std::size_t, 256> first_line_{};
};

// The plain form of an entry: the one character its bytes read as in CP932,
// if that character, written back, gives the same bytes and is safe in a text
// file.
std::optional<std::string> plain_form(unsigned char first, unsigned char second)
{
    // An entry whose first byte is 0 has no plain form and is listed in raw form.
    if (first == 0) return std::nullopt;
    std::string bytes(1, static_cast<char>(first));
    if (second != 0) bytes += static_cast<char>(second);
    const std::optional<std::string> utf8 = utf8_from_cp932(bytes);
    if (!utf8) return std::nullopt;
    const std::optional<std::u32string> points = characters_of(*utf8);
    // One character only: two ASCII bytes such as "th" decode to two characters and so get the raw
    // form.
    if (!points || points->size() != 1 || !survives_editing((*points)[0])) return std::nullopt;
    if (cp932_of_character(*utf8) != bytes) return std::nullopt;
    return utf8;
}

} // namespace

bool BuiltTable::has_errors() const
{
    for (const ListingNote& note : notes) {
        if (note.is_error) return true;
    }
    return false;
}

BuiltTable build_table(std::string_view listing)
{
    // A leading UTF-8 byte-order mark is dropped so that it does not spoil the first line's code.
    if (listing.substr(0, 3) == "\xEF\xBB\xBF") listing.remove_prefix(3);
    ListingReader reader;
    std::size_t line = 0;
    while (!listing.empty()) {
        const std::size_t end = listing.find('\n');
        std::string_view text = listing.substr(0, end);
        listing.remove_prefix(end == std::string_view::npos ? listing.size() : end + 1);
        // One trailing '\r' is removed so CRLF files read the same. A last line without '\n' is
        // still read, and a final '\n' adds no empty line.
        if (!text.empty() && text.back() == '\r') text.remove_suffix(1);
        reader.read_line(++line, text);
    }
    return std::move(reader.table);
}

std::string list_table(std::string_view table_file)
{
    std::string listing;
    for (int code = 0; code < 256; ++code) {
        // Bytes past the end of a short file count as 0, so only the entries the file holds are
        // listed.
        const auto byte = [&](std::size_t offset) {
            return offset < table_file.size() ? static_cast<unsigned char>(table_file[offset]) : 0;
        };
        const unsigned char first = byte(2 * code), second = byte(2 * code + 1);
        // Entries whose two bytes are both 0 are left out of the listing.
        if (first == 0 && second == 0) continue;
        listing += hex_byte(code) + "=";
        if (const std::optional<std::string> plain = plain_form(first, second)) {
            listing += *plain;
        } else {
            listing += "\\x" + hex_byte(first);
            // A second byte of 0 is omitted, so a one-byte entry lists as \xHH alone and builds
            // back the same.
            if (second != 0) listing += "\\x" + hex_byte(second);
        }
        listing += '\n';
    }
    return listing;
}
