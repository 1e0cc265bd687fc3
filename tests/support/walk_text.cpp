/*
 * Rebuilds, apart from tolmsg itself, the bytes tolmsg should print for a message, either from a
 * walked region or from a message's script text, and reads the message texts back out of
 * tolmsg-script's JSON, so tests can compare the programs' outputs. printed_code holds the one
 * rule per code that both rebuilders use. The script reader splits text into tags, read by tag_at,
 * and plain runs, which it buffers and converts to CP932 only when a tag or the end is reached.
 */
#include "support/walk_text.h"

#include <optional>

#include "platform/cp932.h"

namespace {

const std::string PLACEHOLDER_TEXT = "\x81\x48\x81\x48"; // two full-width question marks

// What tolmsg prints for a code with the mark it takes (0 for none).
std::string printed_code(const CharTable& table, unsigned char code, unsigned char mark)
{
    switch (kind_of(code)) {
    case CODE_LINE_BREAK: return "\n";
    case CODE_CONTROL: return "";
    case CODE_PLACEHOLDER: return PLACEHOLDER_TEXT;
    case CODE_TEXT: break;
    }
    const CharTableEntry& entry = table[code];
    // The entry is read up to its first zero byte, so an entry 41 00 prints the single byte 41.
    if (mark == 0) return reinterpret_cast<const char*>(entry.data());
    // The mark raises the second byte: 82 A9 becomes 82 AA with VOICED_MARK and 82 AB with the
    // other mark.
    return {static_cast<char>(entry[0]), static_cast<char>(entry[1] + (mark == VOICED_MARK ? 1 : 2))};
}

int hex_digit(char c)
{
    // Only upper-case digits count, so "{0a}" is not a tag.
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// The code of a tag "{XX}" at text[at], or -1.
int tag_at(const std::string& text, std::size_t at)
{
    if (text.size() - at < 4 || text[at] != '{' || text[at + 3] != '}') return -1;
    const int high = hex_digit(text[at + 1]), low = hex_digit(text[at + 2]);
    // For example "{1B}" gives 1 << 4 | 11, that is 27.
    return high < 0 || low < 0 ? -1 : high << 4 | low;
}

} // namespace

std::string tolmsg_text_of_walk(const WalkedRegion& walked, const CharTable& table)
{
    std::string text;
    for (const Message& message : walked.messages) {
        text += '\n';
        for (std::size_t at = 0; at < message.codes.size();) {
            // next_code moves `at` past the code and any mark it took, which is why the loop has
            // no increment.
            const MessageCode code = next_code(message, at);
            text += printed_code(table, code.code, code.mark);
        }
        // A message the walk did not complete, or whose last byte went to a mark, gets no closing
        // line break.
        if (message.complete && !message.last_byte_taken) text += '\n';
    }
    return text;
}

std::optional<std::string> tolmsg_text_of_script_text(const std::string& text, const CharTable& table)
{
    std::string printed, plain;
    // Plain text is converted in runs so multi-byte UTF-8 is never split; a run that has no CP932
    // form fails the whole text.
    const auto flush_plain = [&] {
        const std::optional<std::string> cp932 = cp932_from_utf8(plain);
        plain.clear();
        if (!cp932) return false;
        printed += *cp932;
        return true;
    };
    for (std::size_t at = 0; at < text.size();) {
        // A doubled brace adds one brace to the plain text and skips both characters.
        if (text.compare(at, 2, "{{") == 0 || text.compare(at, 2, "}}") == 0) {
            plain += text[at];
            at += 2;
            continue;
        }
        const int code = tag_at(text, at);
        if (code < 0) {
            // A brace that is neither doubled nor part of a valid tag means the text cannot be
            // read back.
            if (text[at] == '{' || text[at] == '}') return std::nullopt; // a lone brace
            plain += text[at++];
            continue;
        }
        // Flushing before the code's output keeps the plain text and the codes in their order.
        if (!flush_plain()) return std::nullopt;
        at += 4;
        // A text code's tag with a mark's tag after it is the raised form.
        const int mark = kind_of(static_cast<unsigned char>(code)) == CODE_TEXT ? tag_at(text, at) : -1;
        if (mark >= 0 && is_voicing_mark(static_cast<unsigned>(mark))) {
            printed += printed_code(table, static_cast<unsigned char>(code), static_cast<unsigned char>(mark));
            at += 4;
            continue;
        }
        // 00 and 0B show as their tag and a line break: the break is the code's.
        if (code != 0x0A && kind_of(static_cast<unsigned char>(code)) == CODE_LINE_BREAK) {
            // printed_code already yields the line break, so the newline written after the tag is
            // consumed here; a tag without it fails.
            if (text.compare(at, 1, "\n") != 0) return std::nullopt;
            ++at;
        }
        printed += printed_code(table, static_cast<unsigned char>(code), 0);
    }
    // Plain text after the last tag is converted here.
    if (!flush_plain()) return std::nullopt;
    return printed;
}

std::vector<std::string> json_message_texts(std::string_view json)
{
    std::vector<std::string> texts;
    const std::string_view key = "\"text\": \"";
    // The search resumes after the string just read, so each message's key is found once, in
    // order.
    for (std::size_t at = json.find(key); at != std::string_view::npos; at = json.find(key, at)) {
        at += key.size();
        std::string text;
        // The loop stops at the first unescaped quote; an escaped one is added by the last branch
        // below.
        while (json[at] != '"') {
            if (json[at] != '\\') {
                text += json[at++];
                continue;
            }
            const char escaped = json[at + 1];
            at += 2;
            if (escaped == 'n') {
                text += '\n';
            } else if (escaped == 't') {
                text += '\t';
            } else if (escaped == 'u') {
                text += static_cast<char>(std::stoi(std::string(json.substr(at, 4)), nullptr, 16));
                at += 4;
            } else {
                text += escaped;
            }
        }
        texts.push_back(text);
    }
    return texts;
}
