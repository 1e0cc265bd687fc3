#include "script_formats.h"

#include <algorithm>
#include <charconv>
#include <vector>

#include "script_text.h"
#include "utf8.h"

namespace {

void append_number(std::string& out, std::uint64_t value)
{
    char digits[24];
    const auto result = std::to_chars(digits, digits + sizeof digits, value);
    out.append(digits, result.ptr);
}

// 0xFB5C54: six upper-case hex digits or more.
void append_offset(std::string& out, std::uint32_t offset)
{
    char digits[16];
    const auto result = std::to_chars(digits, digits + sizeof digits, offset, 16);
    out += "0x";
    out.append(6 - std::min<std::ptrdiff_t>(6, result.ptr - digits), '0');
    for (const char* c = digits; c != result.ptr; ++c) out += static_cast<char>(*c >= 'a' ? *c - 'a' + 'A' : *c);
}

void append_hex(std::string& out, std::span<const unsigned char> bytes)
{
    static constexpr char DIGITS[] = "0123456789abcdef";
    const std::size_t used = out.size();
    out.resize(used + 2 * bytes.size());
    char* put = out.data() + used;
    for (const unsigned char byte : bytes) {
        *put++ = DIGITS[byte >> 4];
        *put++ = DIGITS[byte & 0xF];
    }
}

// Escapes for each format. Text from the table has no control characters
// (those are tags) but the line feed.
std::string as_is(const std::string& text, bool& special)
{
    special = false;
    return text;
}

std::string csv_escaped(const std::string& text, bool& special)
{
    std::string escaped;
    special = false;
    for (const char c : text) {
        if (c == '"') escaped += '"';
        if (c == '"' || c == ',' || c == '\n' || c == '\r') special = true;
        escaped += c;
    }
    return escaped;
}

// A JSON string's contents, and a PO string's: the same escapes serve both.
std::string c_escaped(const std::string& text, bool& special)
{
    static constexpr char DIGITS[] = "0123456789abcdef";
    std::string escaped;
    special = false;
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            escaped += '\\';
            escaped += c;
        } else if (c == '\n') {
            escaped += "\\n";
        } else if (c == '\t') {
            escaped += "\\t";
        } else if (byte < 0x20 || byte == 0x7F) {
            escaped += "\\u00";
            escaped += DIGITS[byte >> 4];
            escaped += DIGITS[byte & 0xF];
        } else {
            escaped += c;
        }
    }
    return escaped;
}

std::string json_string(const std::string& text)
{
    bool special = false;
    return '"' + c_escaped(valid_utf8(text), special) + '"';
}

const char* boolean(bool value) { return value ? "true" : "false"; }

std::string write_text(const ScriptSource& source, const CodePieces& pieces)
{
    std::string out;
    for (const Message& message : source.walked.messages) {
        out += '#';
        append_number(out, message.number);
        out += " @";
        append_offset(out, message.offset);
        out += " L=";
        append_number(out, message.length);
        if (!message.complete) out += " cut";
        out += '\n';
        append_message_text(out, message, pieces);
        out += "\n\n";
    }
    return out;
}

std::string write_csv(const ScriptSource& source, const CodePieces& pieces)
{
    std::string out = "\xEF\xBB\xBF" "number,offset,length,complete,text\r\n";
    for (const Message& message : source.walked.messages) {
        append_number(out, message.number);
        out += ',';
        append_offset(out, message.offset);
        out += ',';
        append_number(out, message.length);
        out += ',';
        out += boolean(message.complete);
        out += ',';
        // Quoted only where it has to be: the quote is put in front afterwards.
        const std::size_t text_at = out.size();
        if (append_message_text(out, message, pieces)) {
            out.insert(text_at, 1, '"');
            out += '"';
        }
        out += "\r\n";
    }
    return out;
}

std::string write_json(const ScriptSource& source, const CodePieces& pieces)
{
    std::string out = "{\"image\": " + json_string(source.image_name) + ", \"region\": {\"start\": ";
    append_number(out, source.start);
    out += ", \"end\": ";
    append_number(out, source.end);
    out += "}, \"complete\": ";
    out += boolean(source.walked.complete);
    out += ", \"messages\": [\n";
    bool first = true;
    for (const Message& message : source.walked.messages) {
        out += first ? "{\"number\": " : ",\n{\"number\": ";
        first = false;
        append_number(out, message.number);
        out += ", \"offset\": ";
        append_number(out, message.offset);
        out += ", \"length\": ";
        append_number(out, message.length);
        out += ", \"complete\": ";
        out += boolean(message.complete);
        out += ", \"text\": \"";
        append_message_text(out, message, pieces);
        out += "\", \"bytes\": \"";
        append_hex(out, message.record);
        out += "\"}";
    }
    out += first ? "]}\n" : "\n]}\n";
    return out;
}

// A PO string of several lines is written as one quoted string a line, each
// ending in its \n, after an empty first one, as gettext's own tools write it.
void append_po_string(std::string& out, const std::string& escaped)
{
    std::vector<std::size_t> line_ends; // just past each \n
    for (std::size_t at = 0; at < escaped.size(); ++at) {
        if (escaped[at] != '\\') continue;
        ++at;
        if (escaped[at] == 'n') line_ends.push_back(at + 1);
    }
    if (line_ends.empty() || (line_ends.size() == 1 && line_ends[0] == escaped.size())) {
        out += '"' + escaped + "\"\n";
        return;
    }
    out += "\"\"\n";
    std::size_t from = 0;
    for (const std::size_t to : line_ends) {
        out += '"' + escaped.substr(from, to - from) + "\"\n";
        from = to;
    }
    if (from < escaped.size()) out += '"' + escaped.substr(from) + "\"\n";
}

std::string write_po(const ScriptSource& source, const CodePieces& pieces)
{
    bool special = false;
    std::string out = "# The messages of Tolvane, from " + c_escaped(valid_utf8(source.image_name), special) +
                      ", by tolmsg-script.\n"
                      "msgid \"\"\n"
                      "msgstr \"\"\n"
                      "\"Project-Id-Version: Tolvane\\n\"\n"
                      // As xgettext leaves them in a template, for msginit
                      // and the translator's editor to fill in.
                      "\"PO-Revision-Date: YEAR-MO-DA HO:MI+ZONE\\n\"\n"
                      "\"Last-Translator: FULL NAME <EMAIL@ADDRESS>\\n\"\n"
                      "\"Language-Team: LANGUAGE <LL@li.org>\\n\"\n"
                      "\"Language: \\n\"\n"
                      "\"MIME-Version: 1.0\\n\"\n"
                      "\"Content-Type: text/plain; charset=UTF-8\\n\"\n"
                      "\"Content-Transfer-Encoding: 8bit\\n\"\n";
    std::string text;
    for (const Message& message : source.walked.messages) {
        out += "\n#. @";
        append_offset(out, message.offset);
        out += " L=";
        append_number(out, message.length);
        if (!message.complete) out += ", cut: the image or the region ends inside this message";
        out += "\nmsgctxt \"";
        append_number(out, message.number);
        out += " @";
        append_offset(out, message.offset);
        out += "\"\nmsgid ";
        text.clear();
        append_message_text(text, message, pieces);
        append_po_string(out, text);
        out += "msgstr \"\"\n";
    }
    return out;
}

} // namespace

std::string write_script(ScriptFormat format, const ScriptSource& source)
{
    const CodeTexts texts = code_texts(source.table);
    switch (format) {
    case SCRIPT_TEXT: return write_text(source, code_pieces(texts, as_is));
    case SCRIPT_CSV: return write_csv(source, code_pieces(texts, csv_escaped));
    case SCRIPT_JSON: return write_json(source, code_pieces(texts, c_escaped));
    case SCRIPT_PO: return write_po(source, code_pieces(texts, c_escaped));
    }
    return {};
}
