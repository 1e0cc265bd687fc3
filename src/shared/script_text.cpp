#include "shared/script_text.h"

#include <cstring>
#include <stdexcept>

#include "shared/table_listing.h"
#include "shared/utf8.h"

namespace {

CodeText text_of(std::string_view bytes)
{
    CodeText text{};
    for (const char byte : bytes) text.bytes[text.size++] = byte;
    return text;
}

void append_tag(CodeText& text, unsigned code)
{
    const char* digits = "0123456789ABCDEF";
    const char tag[] = {'{', digits[code >> 4], digits[code & 0xF], '}'};
    for (const char byte : tag) text.bytes[text.size++] = byte;
}

CodeText tag(unsigned code)
{
    CodeText text{};
    append_tag(text, code);
    return text;
}

// A character the table prints, with its braces doubled.
CodeText as_text(std::string_view character)
{
    if (character == "{") return text_of("{{");
    if (character == "}") return text_of("}}");
    return text_of(character);
}

// A plain space: text like any other one-byte character, though a listing
// writes it as its byte (\x20) so that no editor drops it.
bool is_space(const CharTableEntry& entry) { return entry[0] == ' ' && entry[1] == 0; }

// A two-letter entry's characters, each brace doubled; empty for any other.
CodeText two_letters_of(const CharTableEntry& entry)
{
    CodeText text{};
    if (!is_two_letter_entry(entry[0], entry[1])) return text;
    for (const unsigned char byte : {entry[0], entry[1]}) {
        char utf8[4];
        const char* end = put_utf8(utf8, one_byte_character(byte));
        for (const char* at = utf8; at < end; ++at) text.bytes[text.size++] = *at;
        if (byte == '{' || byte == '}') text.bytes[text.size++] = static_cast<char>(byte);
    }
    return text;
}

} // namespace

CodeTexts code_texts(const CharTable& table)
{
    CodeTexts texts;
    // The bytes each text code prints in each form, as tolmsg prints them,
    // a line each (append_entry_line), all converted together: plain, the
    // entry as a string; with a mark, both bytes, always, the second raised by
    // one or two (wrapping at 256).
    std::string printed;
    printed.reserve(3 * 3 * 256);
    for (unsigned code = 0; code < 256; ++code) {
        if (kind_of(static_cast<unsigned char>(code)) != CODE_TEXT) continue;
        const CharTableEntry& entry = table[code];
        append_entry_line(printed, reinterpret_cast<const char*>(entry.data()));
        for (const int by : {1, 2}) {
            const char raised[2] = {static_cast<char>(entry[0]), static_cast<char>(entry[1] + by)};
            append_entry_line(printed, {raised, 2});
        }
    }
    const std::string characters = characters_of_entries(printed);

    const char* character = characters.data();
    for (unsigned code = 0; code < 256; ++code) {
        switch (kind_of(static_cast<unsigned char>(code))) {
        case CODE_LINE_BREAK:
            texts[code] = code == 0x0A ? text_of("\n") : tag(code);
            if (code != 0x0A) texts[code].bytes[texts[code].size++] = '\n';
            continue;
        case CODE_CONTROL:
        case CODE_PLACEHOLDER:
            texts[code] = tag(code);
            continue;
        case CODE_TEXT:
            break;
        }
        for (const CodeForm form : {FORM_PLAIN, FORM_VOICED, FORM_SEMI_VOICED}) {
            const char* end = character;
            while (*end != '\n') ++end;
            CodeText& text = texts[code + 256 * form];
            if (end != character) {
                text = as_text({character, static_cast<std::size_t>(end - character)});
            } else if (form == FORM_PLAIN && is_space(table[code])) {
                text = text_of(" ");
            } else if (form == FORM_PLAIN && is_two_letter_entry(table[code][0], table[code][1])) {
                text = two_letters_of(table[code]);
            } else {
                text = tag(code);
                if (form != FORM_PLAIN) append_tag(text, form == FORM_VOICED ? VOICED_MARK : SEMI_VOICED_MARK);
            }
            character = end + 1;
        }
    }
    return texts;
}

CodePieces code_pieces(const CodeTexts& texts, std::string (*escape)(const std::string& text))
{
    // Bytes that some format escapes: quotes, backslashes, control characters.
    static constexpr auto ESCAPED = [] {
        std::array<bool, 256> escaped{};
        for (unsigned byte = 0; byte < 0x20; ++byte) escaped[byte] = true;
        escaped['"'] = escaped['\\'] = true;
        return escaped;
    }();
    CodePieces pieces;
    for (std::size_t index = 0; index < texts.size(); ++index) {
        const auto code = static_cast<unsigned char>(index % 256);
        const bool takes_mark = index >= 256 && kind_of(code) == CODE_TEXT;
        // Any other code leaves the byte after it alone, mark or not. Most
        // texts hold nothing that a format escapes.
        const CodeText& text = texts[takes_mark ? index : code];
        bool plain = true;
        for (const char c : text.view()) plain &= !ESCAPED[static_cast<unsigned char>(c)];
        if (plain) {
            std::memcpy(&pieces.bytes[index], text.bytes, sizeof text.bytes);
            pieces.size[index] = text.size;
        } else {
            const std::string escaped = escape(std::string(text.view()));
            if (escaped.size() > sizeof pieces.bytes[index]) throw std::logic_error("a code's text is too long to copy whole");
            char padded[sizeof pieces.bytes[index]] = {};
            escaped.copy(padded, escaped.size());
            std::memcpy(&pieces.bytes[index], padded, sizeof padded);
            pieces.size[index] = static_cast<unsigned char>(escaped.size());
        }
        pieces.advance[index] = takes_mark ? 2 : 1;
    }
    return pieces;
}

namespace {

// Where the pieces for the form that the byte after a code would give it,
// were it a text code, begin.
constexpr auto ROW_AFTER = [] {
    std::array<std::size_t, 256> rows{};
    for (unsigned byte = 0; byte < 256; ++byte) rows[byte] = 256 * form_with(static_cast<unsigned char>(byte));
    return rows;
}();

} // namespace

void append_message_text(TextBuffer& out, const Message& message, const CodePieces& pieces)
{
    if (message.codes.empty()) return;
    const unsigned char* at = message.codes.data();
    const unsigned char* const last = at + message.codes.size() - 1;
    // Every code copies a whole piece and keeps its size of it.
    char* put = out.room(message.codes.size() * sizeof pieces.bytes[0]);
    const auto copy = [&](std::size_t index) {
        std::memcpy(put, &pieces.bytes[index], sizeof pieces.bytes[index]);
        put += pieces.size[index];
        at += pieces.advance[index];
    };
    // A code takes at most two bytes: four codes at a time while eight bytes
    // are left before the last.
    while (last - at >= 8) {
        copy(ROW_AFTER[at[1]] + at[0]);
        copy(ROW_AFTER[at[1]] + at[0]);
        copy(ROW_AFTER[at[1]] + at[0]);
        copy(ROW_AFTER[at[1]] + at[0]);
    }
    while (at < last) copy(ROW_AFTER[at[1]] + at[0]);
    if (at == last) copy(at[0]); // the last code has no byte after it
    out.keep(put);
}

std::string message_text(const Message& message, const CodeTexts& texts)
{
    std::string text;
    for (std::size_t at = 0; at < message.codes.size();) {
        const MessageCode code = next_code(message, at);
        text += texts[code.code + 256 * form_with(code.mark)].view();
    }
    return text;
}
