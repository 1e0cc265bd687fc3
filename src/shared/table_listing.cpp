/*
 * Converts between the 512-byte char table and its UTF-8 listing. build_table screens out binary
 * files, splits the listing into lines and feeds each one to a ListingReader. The reader parses
 * XX=value lines into the two bytes of each code and collects errors and warnings; its finish adds
 * the notes that need every line seen. list_table goes the other way. It relies on
 * characters_of_entries to decide, for all entries at once, which entries print exactly one
 * character that converts back to the same CP932 bytes and that an editor keeps.
 */
#include "shared/table_listing.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <memory>
#include <optional>

#include "code_kinds.h"
#include "platform/cp932.h"
#include "shared/utf8.h"

namespace {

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
    return {digits[value >> 4 & 0xF], digits[value & 0xF]};
}

// The CP932 bytes of one character, if it has a form that reads back as the
// same character (a converter may map a character it lacks, such as the yen
// sign, to a lookalike).
std::optional<std::string> cp932_of_character(std::string_view utf8)
{
    const std::optional<std::string> bytes = cp932_from_utf8(utf8);
    // Accepts only one or two bytes whose conversion back gives the same UTF-8, so a character
    // mapped to a lookalike is refused rather than stored as another character's bytes.
    if (!bytes || bytes->empty() || bytes->size() > 2 || utf8_from_cp932(*bytes) != utf8) return std::nullopt;
    return bytes;
}

// Characters that a text editor or a diff could drop, change or hide:
// control characters and spaces, private-use characters, and those that
// Unicode normalisation replaces (the Angstrom sign, compatibility ideographs).
bool survives_editing(char32_t point)
{
    if (point <= 0x20 || (point >= 0x7F && point <= 0xA0) || point == 0x3000) return false;
    if (point == 0x212B) return false;
    if (point >= 0xE000 && point <= 0xFAFF) return false;
    return true;
}

// "\xHH" or "\xHH\xHH", as the entry's two bytes.
std::optional<std::array<int, 2>> raw_bytes(std::string_view value)
{
    // Only four or eight characters can be one or two \xHH groups. With one group the second byte
    // stays zero, so \x41 gives 41 00.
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

// "th" as a two-letter entry's bytes: two characters with one-byte CP932
// forms (is_two_letter_entry).
std::optional<std::array<int, 2>> two_letters(std::string_view value)
{
    const std::optional<std::u32string> characters = utf8_characters(value);
    if (!characters || characters->size() != 2) return std::nullopt;
    std::array<int, 2> entry{0, 0};
    for (std::size_t k = 0; k < 2; ++k) {
        const char32_t point = (*characters)[k];
        // Printable ASCII keeps its value, and a half-width katakana maps back to its one-byte
        // code, the inverse of one_byte_character: U+FF61 gives A1 and U+FF71 gives B1.
        if (point >= 0x20 && point <= 0x7E) entry[k] = static_cast<int>(point);
        else if (point >= 0xFF61 && point <= 0xFF9F) entry[k] = static_cast<int>(0xA1 + (point - 0xFF61));
        else return std::nullopt;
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
    return !text.empty();
}

// "U+301C": tells apart characters that look alike.
std::string code_point_name(char32_t point)
{
    std::string digits;
    // Digits are added at the front until the value is used up and at least four are written: 0x41
    // gives U+0041, and 0x20BB7 gives U+20BB7.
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

// Parses a listing into table, which starts as 512 zero bytes so that codes no line names stay 00
// 00. read_line is called for every line in order, then finish once.
class ListingReader {
public:
    BuiltTable table{std::string(TABLE_FILE_SIZE, '\0'), {}};

    void read_line(std::size_t line, std::string_view text)
    {
        line_ = line;
        // Later steps, including the dereference of utf8_characters in read_value, rely on the
        // line having passed this check.
        if (!utf8_characters(text)) {
            // One note for them all, at the first: a listing in another
            // encoding has many such lines, and one remedy.
            if (not_utf8_lines_++ == 0) {
                error("");
                // finish fills in this note's text once it knows the count of such lines and the
                // last one.
                not_utf8_note_ = table.notes.size() - 1;
            }
            last_not_utf8_line_ = line;
            return;
        }
        if (is_blank(text) || text[text.find_first_not_of(" \t")] == '#') return;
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
        // An all-hex key longer than two digits gets its own message, tested before the general
        // bad-key case.
        if (key.size() > 2 && all_hex(key)) {
            error("code " + std::string(key) + " is too long: this game's codes are one byte, 00 to FF");
            return;
        }
        if (key.size() != 2 || !all_hex(key)) {
            error("bad hex code " + quoted(key) + ": a code is two hex digits, 00 to FF");
            return;
        }
        const int code = hex_value(key[0]) << 4 | hex_value(key[1]);
        // A zero in first_line_ means the code has not been seen yet, which works because lines
        // count from 1. A repeat is an error, and the first line's entry is kept.
        if (first_line_[code] != 0) {
            error("code " + hex_byte(code) + " given twice (first on line " + std::to_string(first_line_[code]) + ")");
            return;
        }
        first_line_[code] = line;
        read_value(code, text.substr(equals + 1));
    }

    // What is said of the listing once every line is read.
    void finish()
    {
        if (not_utf8_lines_ > 0) {
            std::string text = "not valid UTF-8";
            if (not_utf8_lines_ > 1) {
                const std::size_t more = not_utf8_lines_ - 1;
                text += " (nor " + std::string(more == 1 ? "is 1 more line" : "are " + std::to_string(more) + " more lines") +
                        ", the last on line " + std::to_string(last_not_utf8_line_) + ")";
            }
            // Fills in the empty note made at the first such line, so the note keeps that line's
            // place among the others.
            table.notes[not_utf8_note_].text =
                text + "; a Shift-JIS listing can be converted first with iconv -f CP932 -t UTF-8";
        }
        // Reported only when nothing else is an error. It is tested on the bytes, so a listing of
        // nothing but "XX=" lines also counts as empty.
        if (!table.has_errors() && table.bytes.find_first_not_of('\0') == std::string::npos) {
            table.notes.push_back({0, true, "gives no code a character (a line XX=C): the table would be empty"});
        }
    }

private:
    // A value starting with \x is raw bytes, an empty value stores 00 00, and anything else is one
    // character or two letters. Each path writes both bytes of the code unless it returns on an
    // error or a skipped label.
    void read_value(int code, std::string_view value)
    {
        const CodeKind kind = kind_of(static_cast<unsigned char>(code));
        std::array<int, 2> entry{0, 0};
        if (value.substr(0, 2) == "\\x") {
            const std::optional<std::array<int, 2>> raw = raw_bytes(value);
            if (!raw) {
                error("malformed raw form " + quoted(value) + ": write one or two bytes as \\xHH or \\xHH\\xHH");
                return;
            }
            entry = *raw;
        } else if (!value.empty()) {
            // The dereference holds because read_line refused lines that are not UTF-8, and the
            // value was cut after an ASCII '='.
            const std::size_t count = utf8_characters(value)->size();
            // This runs before two_letters is tried, so a multi-character value on a code that is
            // not a text code is skipped and stays 00 00. Two-letter entries are therefore stored
            // only for text codes.
            if (count > 1 && kind != CODE_TEXT) {
                warning("skipped label " + quoted(value) + ": code " + hex_byte(code) + " is " +
                        code_kind_name(kind) + ", which the tool never looks up");
                return;
            }
            const std::optional<std::array<int, 2>> letters = two_letters(value);
            if (letters) {
                entry = *letters;
            } else if (count > 1) {
                error("more than one character: " + quoted(value) +
                      " (write one character, two one-byte characters for a two-letter entry, or the bytes as "
                      "\\xHH\\xHH)");
                return;
            } else {
                const std::optional<std::string> bytes = cp932_of_character(value);
                if (!bytes) {
                    error(quoted(value) + " (" + code_point_name((*utf8_characters(value))[0]) + ") has no CP932 form");
                    return;
                }
                entry[0] = static_cast<unsigned char>((*bytes)[0]);
                entry[1] = bytes->size() > 1 ? static_cast<unsigned char>((*bytes)[1]) : 0;
            }
        }
        table.bytes[2 * code] = static_cast<char>(entry[0]);
        table.bytes[2 * code + 1] = static_cast<char>(entry[1]);
        // Any nonzero value on a non-text code, whether raw bytes or a single character, is kept
        // but warned of.
        if ((entry[0] != 0 || entry[1] != 0) && kind != CODE_TEXT) {
            warning("code " + hex_byte(code) + " is " + code_kind_name(kind) +
                    ", which the tool never looks up; stored anyway");
        }
    }

    void error(std::string text) { table.notes.push_back({line_, true, std::move(text)}); }
    void warning(std::string text) { table.notes.push_back({line_, false, std::move(text)}); }

    std::size_t line_ = 0;
    std::array<std::size_t, 256> first_line_{};
    std::size_t not_utf8_lines_ = 0, not_utf8_note_ = 0, last_not_utf8_line_ = 0;
};

} // namespace

bool BuiltTable::has_errors() const
{
    for (const ListingNote& note : notes) {
        if (note.is_error) return true;
    }
    return false;
}

// What a file that is no text at all is taken for: a zero byte is in no
// listing, and in nearly every table and image.
std::string binary_file_problem(std::string_view file)
{
    const std::size_t zero = file.find('\0');
    if (zero == std::string_view::npos) return "";
    // The size test comes first, so a 512-byte file with a zero byte is taken for a table even
    // when it starts with a UTF-16 byte order mark.
    if (file.size() == TABLE_FILE_SIZE) {
        return "looks like a char table, not a listing (512 bytes, not text); tolmsg-table list prints its listing";
    }
    if (file.substr(0, 2) == "\xFF\xFE" || file.substr(0, 2) == "\xFE\xFF") {
        return "UTF-16 text, not UTF-8: save the listing as UTF-8";
    }
    return "binary data, not a listing (a zero byte at offset " + std::to_string(zero) + ")";
}

BuiltTable build_table(std::string_view listing)
{
    ListingReader reader;
    const std::string binary = binary_file_problem(listing);
    if (!binary.empty()) {
        reader.table.notes.push_back({0, true, binary});
        return std::move(reader.table);
    }
    if (listing.substr(0, 3) == "\xEF\xBB\xBF") listing.remove_prefix(3);
    std::size_t line = 0;
    while (!listing.empty()) {
        const std::size_t end = listing.find('\n');
        std::string_view text = listing.substr(0, end);
        // A last line with no line feed is still read. A final line feed adds no empty line, since
        // the loop stops when nothing is left.
        listing.remove_prefix(end == std::string_view::npos ? listing.size() : end + 1);
        if (!text.empty() && text.back() == '\r') text.remove_suffix(1);
        reader.read_line(++line, text);
    }
    reader.finish();
    return std::move(reader.table);
}

std::string characters_of_entries(std::string_view entry_lines)
{
    // One character that survives editing, and that CP932 writes back as the
    // same bytes (not the case for NEC and IBM duplicates, which read as the
    // same characters as other codes). There are hundreds of lines of a few
    // bytes each: they are walked with pointers, in buffers that are not
    // filled first.
    std::vector<std::size_t> failed;
    // failed lists the indexes of lines that did not convert, and each is matched in turn against
    // the current line. The SIZE_MAX added after them matches no line, so next_failed never runs
    // past the end.
    const std::u32string read = unicode_from_cp932_lines(entry_lines, failed);
    failed.push_back(SIZE_MAX);
    // Room for read.size() code points is enough. A line that keeps its character writes that
    // character and its line feed, both already in read, and any other line writes only its line
    // feed.
    const std::unique_ptr<char32_t[]> candidates(new char32_t[read.size()]);
    char32_t* candidate_end = candidates.get();
    const std::size_t* next_failed = failed.data();
    std::size_t line = 0;
    for (const char32_t *point = read.data(), *end = point + read.size(); point < end; ++line) {
        const char32_t* line_end = point;
        while (*line_end != U'\n') ++line_end;
        const bool converted = *next_failed != line;
        next_failed += converted ? 0 : 1;
        // Only a converted line of exactly one code point that survives editing stays a candidate.
        // A line holding "A" stays, while a space or a two-letter "th" gives an empty line.
        if (converted && line_end - point == 1 && survives_editing(*point)) *candidate_end++ = *point;
        *candidate_end++ = U'\n';
        point = line_end + 1;
    }

    failed.clear();
    const std::string written =
        cp932_from_unicode_lines({candidates.get(), static_cast<std::size_t>(candidate_end - candidates.get())}, failed);
    failed.push_back(SIZE_MAX);
    // At most four bytes of UTF-8 for each character, and the line feeds.
    const std::unique_ptr<char[]> characters(new char[4 * static_cast<std::size_t>(candidate_end - candidates.get())]);
    char* put = characters.get();
    next_failed = failed.data();
    line = 0;
    const char* bytes = written.data();
    const char* entry = entry_lines.data();
    for (const char32_t* candidate = candidates.get(); candidate < candidate_end; ++line) {
        const char *bytes_end = bytes, *entry_end = entry;
        while (*bytes_end != '\n') ++bytes_end;
        while (*entry_end != '\n') ++entry_end;
        const bool converted = *next_failed != line;
        next_failed += converted ? 0 : 1;
        const bool has_character = *candidate != U'\n';
        // A character is kept only when its written-back bytes match the entry's bytes in length
        // and content; for "A" both are the single byte 41.
        bool same = converted && has_character && bytes_end - bytes == entry_end - entry;
        for (const char *a = bytes, *b = entry; same && a < bytes_end; ++a, ++b) same = *a == *b;
        if (same) put = put_utf8(put, *candidate);
        *put++ = '\n';
        candidate += has_character ? 2 : 1;
        bytes = bytes_end + 1;
        entry = entry_end + 1;
    }
    return {characters.get(), static_cast<std::size_t>(put - characters.get())};
}

std::string list_table(std::string_view table_file)
{
    const auto byte = [&](std::size_t offset) {
        return offset < table_file.size() ? static_cast<unsigned char>(table_file[offset]) : 0;
    };
    // An entry prints the bytes up to its first zero.
    std::string entry_lines;
    for (std::size_t code = 0; code < 256; ++code) {
        const unsigned char first = byte(2 * code), second = byte(2 * code + 1);
        std::string printed;
        // The second byte is printed only after a nonzero first byte. An entry of 00 41 therefore
        // prints nothing, has no character, and is listed as \x00\x41.
        if (first != 0) printed += static_cast<char>(first);
        if (first != 0 && second != 0) printed += static_cast<char>(second);
        append_entry_line(entry_lines, printed);
    }
    const std::string character_lines = characters_of_entries(entry_lines);
    std::string_view characters = character_lines;

    std::string listing;
    for (std::size_t code = 0; code < 256; ++code) {
        const std::size_t end = characters.find('\n');
        const std::string_view character = characters.substr(0, end);
        characters.remove_prefix(end + 1);
        const unsigned char first = byte(2 * code), second = byte(2 * code + 1);
        if (first == 0 && second == 0) continue;
        listing += hex_byte(static_cast<int>(code)) + "=";
        // Letters are written only where build_table reads them back as the same bytes. read_value
        // skips multi-character labels on other codes, an editor could drop a space, and a value
        // starting with \x would parse as raw bytes; those entries are written as their bytes
        // instead.
        const bool letters = kind_of(static_cast<unsigned char>(code)) == CODE_TEXT &&
                             is_two_letter_entry(first, second) && first != ' ' && second != ' ' &&
                             !(first == '\\' && second == 'x'); // that starts the bytes' form
        if (!character.empty()) {
            listing += character;
        } else if (letters) {
            append_utf8(listing, one_byte_character(first));
            append_utf8(listing, one_byte_character(second));
        } else {
            listing += "\\x" + hex_byte(first);
            // A one-byte entry such as 20 00, a space, comes out as \x20, which raw_bytes reads
            // back as 20 00.
            if (second != 0) listing += "\\x" + hex_byte(second);
        }
        listing += '\n';
    }
    return listing;
}
