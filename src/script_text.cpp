/*
 * Works out what each character code prints and copies it into message text. code_texts gives
 * every code in every form its text, looking all the table's characters up together in one call.
 * code_pieces escapes each text once for an output format into a fixed-size piece, and
 * append_message_text copies a whole piece per code; message_text builds the same text from the
 * unescaped texts as a plain string. Both index texts and pieces as code + 256 × form.
 */
#include "script_text.h"

#include <cstring>
#include <stdexcept>
#include <vector>

#include "table_listing.h"

namespace {

std::string tag(unsigned code)
{
    const char* digits = "0123456789ABCDEF";
    // Two upper-case hex digits in braces: code 0x5A gives "{5A}".
    return {'{', digits[code >> 4], digits[code & 0xF], '}'};
}

// A character the table prints, with its braces doubled.
std::string as_text(const std::string& character)
{
    // A brace the table prints is doubled, so it cannot be read as the start or end of a tag such
    // as "{5A}".
    if (character == "{") return "{{";
    if (character == "}") return "}}";
    return character;
}

} // namespace

CodeTexts code_texts(const CharTable& table)
{
    CodeTexts texts;
    // The bytes each text code prints in each form, as tolmsg prints them.
    std::vector<std::string> printed;
    std::vector<std::size_t> index_of;
    for (unsigned code = 0; code < 256; ++code) {
        switch (kind_of(code)) {
        case CODE_LINE_BREAK:
            // 0x0A prints as a plain line feed; the other line-break codes print their tag and
            // then a line feed.
            texts[code] = code == 0x0A ? "\n" : tag(code) + "\n";
            continue;
        case CODE_CONTROL:
        case CODE_PLACEHOLDER:
            texts[code] = tag(code);
            continue;
        case CODE_TEXT:
            break;
        }
        const CharTableEntry& entry = table[code];
        // The voiced and semi-voiced forms are the entry's first byte with its second byte raised
        // by one and by two.
        const auto raised = [&](int by) { return static_cast<char>(entry[1] + by); };
        // printed and index_of grow together, three entries per text code, so position k of
        // characters belongs to index_of[k].
        printed.push_back(reinterpret_cast<const char*>(entry.data()));
        printed.push_back({static_cast<char>(entry[0]), raised(1)});
        printed.push_back({static_cast<char>(entry[0]), raised(2)});
        for (unsigned form : {FORM_PLAIN, FORM_VOICED, FORM_SEMI_VOICED}) index_of.push_back(code + 256 * form);
    }
    const std::vector<std::optional<std::string>> characters = characters_of_entries(printed);
    for (std::size_t k = 0; k < printed.size(); ++k) {
        const std::size_t index = index_of[k];
        const unsigned code = index % 256;
        const unsigned form = static_cast<unsigned>(index / 256);
        if (characters[k]) {
            texts[index] = as_text(*characters[k]);
        } else {
            // A form with no character in the table prints its code's tag, and for voiced and
            // semi-voiced forms the tag of the mark after it.
            texts[index] = tag(code) + (form == FORM_PLAIN ? "" : tag(form == FORM_VOICED ? VOICED_MARK : SEMI_VOICED_MARK));
        }
    }
    return texts;
}

CodePieces code_pieces(const CodeTexts& texts, std::string (*escape)(const std::string& text, bool& special))
{
    CodePieces pieces{};
    for (std::size_t index = 0; index < texts.size(); ++index) {
        bool special = false;
        const std::string escaped = escape(texts[index], special);
        // Each piece is copied whole into a fixed array, so a text that would not fit is refused
        // when the pieces are built.
        if (escaped.size() > sizeof pieces[index].bytes) throw std::logic_error("a code's text is too long to copy whole");
        std::memcpy(pieces[index].bytes, escaped.data(), escaped.size());
        pieces[index].size = static_cast<unsigned char>(escaped.size());
        pieces[index].special = special ? 1 : 0;
    }
    return pieces;
}

bool append_message_text(std::string& out, const Message& message, const CodePieces& pieces)
{
    // Every code copies a whole piece and keeps its size of it.
    const std::size_t used = out.size();
    // Room for a whole piece per code: each copy writes sizeof(CodePiece) bytes but moves on only
    // by the piece's size, so the next piece writes over the slack and the final resize drops the
    // rest.
    out.resize(used + message.codes.size() * sizeof(CodePiece));
    char* put = out.data() + used;
    unsigned special = 0;
    for (std::size_t at = 0; at < message.codes.size();) {
        const MessageCode code = next_code(message, at);
        const CodePiece& piece = pieces[code.code + 256 * form_with(code.mark)];
        std::memcpy(put, &piece, sizeof piece);
        put += piece.size;
        special |= piece.special;
    }
    out.resize(static_cast<std::size_t>(put - out.data()));
    // True when any copied piece was marked special by the format's escape function.
    return special != 0;
}

std::string message_text(const Message& message, const CodeTexts& texts)
{
    std::string text;
    for (std::size_t at = 0; at < message.codes.size();) {
        const MessageCode code = next_code(message, at);
        text += texts[code.code + 256 * form_with(code.mark)];
    }
    return text;
}
