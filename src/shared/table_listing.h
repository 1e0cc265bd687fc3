#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

// The char table as text: one line per code, "XX=C", the code in two hex
// digits and the character it prints, in UTF-8; its bytes are the
// character's CP932 form (a one-byte character is followed by 00). Entries
// that are not one plain character are written as their bytes, "XX=\xHH" or
// "XX=\xHH\xHH". "XX=" is an empty entry, blank lines and lines starting
// with '#' are skipped, and codes not named stay 00 00.

inline constexpr std::size_t TABLE_FILE_SIZE = 512;

// A one-byte CP932 character that a text editor keeps: printable ASCII
// (a space included) or a half-width katakana.
constexpr bool is_one_byte_character(unsigned byte) { return (byte >= 0x20 && byte <= 0x7E) || (byte >= 0xA1 && byte <= 0xDF); }

// The character a one-byte CP932 code stands for.
constexpr char32_t one_byte_character(unsigned char byte)
{
    return byte < 0x80 ? char32_t{byte} : char32_t{0xFF61} + (byte - 0xA1);
}

// A two-letter entry: two one-byte characters on one code, which the game
// draws as one glyph and prints as both ("th", "e "), so that English takes
// fewer codes. A listing writes it "XX=th" ("XX=\x65\x20" where it holds a
// space, which an editor could drop).
constexpr bool is_two_letter_entry(unsigned char first, unsigned char second)
{
    return is_one_byte_character(first) && is_one_byte_character(second);
}

struct ListingNote {
    std::size_t line; // counted from 1; 0 for the file as a whole
    bool is_error;    // an error keeps the table from being written; a warning does not
    std::string text;
};

struct BuiltTable {
    std::string bytes;              // the table file, TABLE_FILE_SIZE bytes
    std::vector<ListingNote> notes; // in line order
    bool has_errors() const;
};

// Reads a listing, as a file holds it: an optional UTF-8 byte order mark,
// LF or CRLF line ends. Every line that is wrong gets its note, except that
// lines that are not UTF-8 share one, at the first (a listing in Shift-JIS,
// say). A listing that gives no code a character (an empty file, comments
// only) is an error, as is a file with a zero byte, which is no text (a
// table or an image given by mistake): each with one note for the file.
BuiltTable build_table(std::string_view listing);

// The listing of a table file as the tool loads it: a shorter file's
// missing entries are empty and bytes past TABLE_FILE_SIZE are ignored. Empty
// entries are left out; building the listing gives back the table file's
// first TABLE_FILE_SIZE bytes (zero-filled), byte for byte.
std::string list_table(std::string_view table_file);

// The characters that table entries print, given and returned a line each.
// An entry's line holds its bytes as a code prints them (append_entry_line
// writes it); the same line of the result holds, in UTF-8, the one character
// those bytes stand for, where they read in CP932 as exactly one character
// that CP932 writes back as the same bytes, and that a text editor keeps as
// it is (no control character, space, private-use character or one that
// Unicode normalisation replaces). The line is empty for any other entry: a
// listing gives those as their bytes, and the script as a tag. All entries
// are converted together, which costs a small part of converting them one by
// one.
inline void append_entry_line(std::string& lines, std::string_view entry)
{
    // A line feed among the bytes is never one character: an empty line.
    for (const char byte : entry) {
        if (byte == '\n') {
            lines += '\n';
            return;
        }
    }
    lines.append(entry.data(), entry.size()) += '\n';
}
std::string characters_of_entries(std::string_view entry_lines);
