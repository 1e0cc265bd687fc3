#include "script/script_formats.h"

#include <array>
#include <cstdint>
#include <cstring>
#include <vector>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

#include "shared/message_room.h"
#include "shared/script_text.h"
#include "shared/utf8.h"

namespace {

// The parts of a line whose size is bounded are written at a pointer into
// room asked for once: each function writes at `put` and returns the end.

template <std::size_t N>
char* put_literal(char* put, const char (&literal)[N])
{
    std::memcpy(put, literal, N - 1);
    return put + N - 1;
}

char* put_boolean(char* put, bool value) { return value ? put_literal(put, "true") : put_literal(put, "false"); }

// At most 20 bytes.
char* put_number(char* put, std::uint64_t value)
{
    // Two digits at a time.
    static constexpr auto PAIRS = [] {
        std::array<char, 200> pairs{};
        for (int n = 0; n < 100; ++n) {
            pairs[2 * n] = static_cast<char>('0' + n / 10);
            pairs[2 * n + 1] = static_cast<char>('0' + n % 10);
        }
        return pairs;
    }();
    if (value >= 100000000) { // not an offset or a length: a digit at a time
        char digits[20];
        char* first = digits + sizeof digits;
        for (; value != 0; value /= 10) *--first = static_cast<char>('0' + value % 10);
        const auto count = static_cast<std::size_t>(digits + sizeof digits - first);
        std::memcpy(put, first, count);
        return put + count;
    }
    // Eight digits, leading zeros and all, from two halves of four; then the
    // ones that count. (Multiplying and shifting divides these exactly.)
    const auto number = static_cast<std::uint32_t>(value);
    const auto high = static_cast<std::uint32_t>(std::uint64_t{number} * 109951163 >> 40); // number / 10000
    const std::uint32_t low = number - high * 10000;
    const std::uint32_t high_hundreds = high * 5243 >> 19, low_hundreds = low * 5243 >> 19; // / 100
    // At 8-15, with room for copying eight bytes from any of them.
    char digits[24] = {};
    std::memcpy(digits + 8, &PAIRS[2 * high_hundreds], 2);
    std::memcpy(digits + 10, &PAIRS[2 * (high - high_hundreds * 100)], 2);
    std::memcpy(digits + 12, &PAIRS[2 * low_hundreds], 2);
    std::memcpy(digits + 14, &PAIRS[2 * (low - low_hundreds * 100)], 2);
    const int count = number < 10 ? 1 : number < 100 ? 2 : number < 1000 ? 3 : number < 10000 ? 4
                    : number < 100000 ? 5 : number < 1000000 ? 6 : number < 10000000 ? 7 : 8;
    std::memcpy(put, digits + 16 - count, 8);
    return put + count;
}

// 0xFB5C54: six upper-case hex digits or more; at most 10 bytes.
char* put_offset(char* put, std::uint32_t offset)
{
    static constexpr char DIGITS[] = "0123456789ABCDEF";
    int count = 6;
    while (count < 8 && offset >> 4 * count != 0) ++count;
    *put++ = '0';
    *put++ = 'x';
    for (int k = count - 1; k >= 0; --k) *put++ = DIGITS[offset >> 4 * k & 0xF];
    return put;
}

// Lower-case hex, two digits a byte; may write 32 bytes past the end.
char* put_hex(char* put, std::span<const unsigned char> bytes)
{
    const unsigned char* at = bytes.data();
    const unsigned char* const end = at + bytes.size();
#ifdef __SSE2__
    // Sixteen bytes at a time: their high and low digits interleaved, each
    // digit '0' + d, and 'a' - 10 + d from 10 on.
    const __m128i low_nibble = _mm_set1_epi8(0x0F);
    for (; end - at >= 16; at += 16, put += 32) {
        const __m128i sixteen = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
        const __m128i high = _mm_and_si128(_mm_srli_epi16(sixteen, 4), low_nibble);
        const __m128i low = _mm_and_si128(sixteen, low_nibble);
        const auto digits = [](__m128i values) {
            const __m128i letters = _mm_cmpgt_epi8(values, _mm_set1_epi8(9));
            return _mm_add_epi8(_mm_add_epi8(values, _mm_set1_epi8('0')),
                                _mm_and_si128(letters, _mm_set1_epi8('a' - '0' - 10)));
        };
        _mm_storeu_si128(reinterpret_cast<__m128i*>(put), digits(_mm_unpacklo_epi8(high, low)));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(put + 16), digits(_mm_unpackhi_epi8(high, low)));
    }
#endif
    // Each byte's two digits, as they lie in memory.
    static constexpr auto PAIRS = [] {
        constexpr char DIGITS[] = "0123456789abcdef";
        std::array<char, 2 * 256> pairs{};
        for (unsigned byte = 0; byte < 256; ++byte) {
            pairs[2 * byte] = DIGITS[byte >> 4];
            pairs[2 * byte + 1] = DIGITS[byte & 0xF];
        }
        return pairs;
    }();
    for (; at < end; ++at, put += 2) std::memcpy(put, &PAIRS[2 * *at], 2);
    return put;
}

// Room for a heading or a row's fields: literals, three numbers, an offset.
constexpr std::size_t HEADING_ROOM = 192;

// Escapes for each format. Text from the table has no control characters
// (those are tags) but the line feed.
std::string as_is(const std::string& text) { return text; }

std::string csv_escaped(const std::string& text)
{
    std::string escaped;
    for (const char c : text) {
        if (c == '"') escaped += '"';
        escaped += c;
    }
    return escaped;
}

// Whether a CSV field needs quotes around it.
bool needs_quotes(std::string_view field) { return field.find_first_of(",\"\r\n") != std::string_view::npos; }

// How a string's control bytes other than the line feed and the tab are
// written: JSON's \u00XX, or gettext's \r and octal.
enum class ControlBytes { JSON, PO };

// A string's contents with the quote, the backslash and the control bytes
// escaped.
template <ControlBytes STYLE>
std::string escaped_as(const std::string& text)
{
    static constexpr char DIGITS[] = "0123456789abcdef";
    std::string escaped;
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            escaped += '\\';
            escaped += c;
        } else if (c == '\n') {
            escaped += "\\n";
        } else if (c == '\t') {
            escaped += "\\t";
        } else if (STYLE == ControlBytes::PO && c == '\r') {
            escaped += "\\r";
        } else if (byte < 0x20 || byte == 0x7F) {
            if constexpr (STYLE == ControlBytes::JSON) {
                escaped += "\\u00";
                escaped += DIGITS[byte >> 4];
                escaped += DIGITS[byte & 0xF];
            } else {
                escaped += '\\';
                escaped += static_cast<char>('0' + (byte >> 6));
                escaped += static_cast<char>('0' + (byte >> 3 & 7));
                escaped += static_cast<char>('0' + (byte & 7));
            }
        } else {
            escaped += c;
        }
    }
    return escaped;
}

// A JSON string's contents, and a PO string's for the script's own texts:
// the same escapes serve both. A message's text holds no control character
// but the line feed (the others are tags); a name given on the command line
// may, and JSON reads \u00XX (the PO template writes the name in a comment).
std::string c_escaped(const std::string& text) { return escaped_as<ControlBytes::JSON>(text); }

std::string json_string(const std::string& text)
{
    return '"' + c_escaped(valid_utf8(text)) + '"';
}


// Room enough for most scripts from the start, so that the text is seldom
// moved: each region byte gives a few bytes of text (and two of hex).
TextBuffer buffer_for(const ScriptSource& source)
{
    std::size_t region_bytes = 0;
    for (const Message& message : source.walked.messages) region_bytes += message.record.size();
    return TextBuffer(8 * region_bytes + 64 * source.walked.messages.size() + 4096);
}

TextBuffer write_text(const ScriptSource& source, const CodePieces& pieces)
{
    TextBuffer out = buffer_for(source);
    for (const Message& message : source.walked.messages) {
        char* put = out.room(HEADING_ROOM);
        put = put_literal(put, "#");
        put = put_number(put, message.number);
        put = put_literal(put, " @");
        put = put_offset(put, message.offset);
        put = put_literal(put, " L=");
        put = put_number(put, message.length);
        put = put_literal(put, " room=");
        put = put_number(put, message_room(source.walked, message.number - 1, source.end));
        if (!message.complete) put = put_literal(put, " cut");
        put = put_literal(put, "\n");
        out.keep(put);
        append_message_text(out, message, pieces);
        out.append("\n\n");
    }
    return out;
}

// A message's entry in the translation, or nothing.
const TranslationEntry* entry_of(const ScriptTranslation* translation, const Message& message)
{
    if (translation == nullptr || message.number > translation->entries.size()) return nullptr;
    return translation->entries[message.number - 1];
}

// A message's new text, or nothing.
const std::string* new_text(const ScriptTranslation* translation, const Message& message)
{
    const TranslationEntry* entry = entry_of(translation, message);
    return entry != nullptr && entry->text ? &*entry->text : nullptr;
}

// What the translation keeps beside the script's own, where it is in the
// script's format: CSV's columns, JSON's members.
const std::vector<std::string>* kept_of(const ScriptTranslation* translation, TranslationFormat format)
{
    return translation != nullptr && translation->format == format ? &translation->file->kept : nullptr;
}

std::string csv_field(const std::string& text)
{
    const std::string valid = valid_utf8(text);
    return needs_quotes(valid) ? '"' + csv_escaped(valid) + '"' : valid;
}

TextBuffer write_csv(const ScriptSource& source, const CodePieces& pieces, const ScriptTranslation* translation)
{
    TextBuffer out = buffer_for(source);
    const std::vector<std::string>* kept = kept_of(translation, TRANSLATION_CSV);
    out.append(translation ? "\xEF\xBB\xBF" "number,offset,length,complete,text,room,translation"
                           : "\xEF\xBB\xBF" "number,offset,length,complete,text,room");
    for (std::size_t k = 0; kept != nullptr && k < kept->size(); ++k) out.append(',' + csv_field((*kept)[k]));
    out.append("\r\n");
    for (const Message& message : source.walked.messages) {
        char* put = out.room(HEADING_ROOM);
        put = put_number(put, message.number);
        put = put_literal(put, ",");
        put = put_offset(put, message.offset);
        put = put_literal(put, ",");
        put = put_number(put, message.length);
        put = put_literal(put, ",");
        put = put_boolean(put, message.complete);
        put = put_literal(put, ",");
        out.keep(put);
        // Quoted only where it has to be: the quote is put in front afterwards.
        const std::size_t text_at = out.size();
        append_message_text(out, message, pieces);
        if (needs_quotes(out.view().substr(text_at))) {
            out.insert(text_at, '"');
            out.append('"');
        }
        put = out.room(HEADING_ROOM);
        put = put_literal(put, ",");
        put = put_number(put, message_room(source.walked, message.number - 1, source.end));
        out.keep(put);
        if (translation) {
            out.append(',');
            if (const std::string* text = new_text(translation, message)) out.append(csv_field(*text));
        }
        const TranslationEntry* entry = entry_of(translation, message);
        for (std::size_t k = 0; kept != nullptr && k < kept->size(); ++k) {
            out.append(',');
            if (entry != nullptr && entry->fields && k < entry->fields->kept.size()) {
                out.append(csv_field(entry->fields->kept[k]));
            }
        }
        out.append("\r\n");
    }
    return out;
}

TextBuffer write_json(const ScriptSource& source, const CodePieces& pieces, const ScriptTranslation* translation)
{
    TextBuffer out = buffer_for(source);
    out.append("{\"image\": " + json_string(source.image_name));
    char* put = out.room(HEADING_ROOM);
    put = put_literal(put, ", \"region\": {\"start\": ");
    put = put_number(put, source.start);
    put = put_literal(put, ", \"end\": ");
    put = put_number(put, source.end);
    put = put_literal(put, "}, \"complete\": ");
    put = put_boolean(put, source.walked.complete);
    out.keep(put);
    const std::vector<std::string>* kept = kept_of(translation, TRANSLATION_JSON);
    for (std::size_t k = 0; kept != nullptr && k < kept->size(); ++k) out.append(", " + (*kept)[k]);
    out.append(", \"messages\": [\n");
    bool first = true;
    for (const Message& message : source.walked.messages) {
        put = out.room(HEADING_ROOM);
        if (!first) put = put_literal(put, ",\n");
        first = false;
        put = put_literal(put, "{\"number\": ");
        put = put_number(put, message.number);
        put = put_literal(put, ", \"offset\": ");
        put = put_number(put, message.offset);
        put = put_literal(put, ", \"length\": ");
        put = put_number(put, message.length);
        put = put_literal(put, ", \"room\": ");
        put = put_number(put, message_room(source.walked, message.number - 1, source.end));
        put = put_literal(put, ", \"complete\": ");
        put = put_boolean(put, message.complete);
        put = put_literal(put, ", \"text\": \"");
        out.keep(put);
        append_message_text(out, message, pieces);
        if (translation) {
            const std::string* text = new_text(translation, message);
            // Its closing quote opens the next member.
            out.append("\", \"translation\": \"" + (text ? c_escaped(valid_utf8(*text)) : std::string()));
        }
        put = out.room(2 * message.record.size() + 64);
        put = put_literal(put, "\", \"bytes\": \"");
        put = put_hex(put, message.record);
        const TranslationEntry* entry = kept != nullptr ? entry_of(translation, message) : nullptr;
        if (entry == nullptr || !entry->fields) {
            put = put_literal(put, "\"}");
            out.keep(put);
            continue;
        }
        put = put_literal(put, "\"");
        out.keep(put);
        for (const std::string& member : entry->fields->kept) out.append(", " + member);
        out.append('}');
    }
    if (!first) out.append("\n");
    out.append("]}\n");
    return out;
}

// A PO string of several lines is written as one quoted string a line, each
// ending in its \n, after an empty first one, as gettext's own tools write it.
void append_po_string(TextBuffer& out, const std::string& escaped)
{
    std::vector<std::size_t> line_ends; // just past each \n
    for (std::size_t at = 0; at < escaped.size(); ++at) {
        if (escaped[at] != '\\') continue;
        ++at;
        if (escaped[at] == 'n') line_ends.push_back(at + 1);
    }
    if (line_ends.empty() || (line_ends.size() == 1 && line_ends[0] == escaped.size())) {
        out.append('"' + escaped + "\"\n");
        return;
    }
    out.append("\"\"\n");
    std::size_t from = 0;
    for (const std::size_t to : line_ends) {
        out.append('"' + escaped.substr(from, to - from) + "\"\n");
        from = to;
    }
    if (from < escaped.size()) out.append('"' + escaped.substr(from) + "\"\n");
}

// A PO string's contents for a text given from outside (a translation),
// which may hold any control character: gettext's escapes, octal for the
// ones without a letter.
std::string po_escaped(const std::string& text) { return escaped_as<ControlBytes::PO>(text); }

// The header of a template: the fields a template leaves for msginit and
// the translator's editor to fill in stand as xgettext leaves them.
void append_po_header(TextBuffer& out, const std::string& image_name)
{
    out.append("# The messages of Tolvane, from " + c_escaped(valid_utf8(image_name)) + ", by tolmsg-script.\n");
    out.append("msgid \"\"\n"
               "msgstr \"\"\n"
               "\"Project-Id-Version: Tolvane\\n\"\n"
               "\"PO-Revision-Date: YEAR-MO-DA HO:MI+ZONE\\n\"\n"
               "\"Last-Translator: FULL NAME <EMAIL@ADDRESS>\\n\"\n"
               "\"Language-Team: LANGUAGE <LL@li.org>\\n\"\n"
               "\"Language: \\n\"\n"
               "\"MIME-Version: 1.0\\n\"\n"
               "\"Content-Type: text/plain; charset=UTF-8\\n\"\n"
               "\"Content-Transfer-Encoding: 8bit\\n\"\n");
}

TextBuffer write_po(const ScriptSource& source, const CodePieces& pieces, const ScriptTranslation* translation)
{
    TextBuffer out = buffer_for(source);
    const bool from_po = translation != nullptr && translation->format == TRANSLATION_PO;
    if (from_po && translation->file->po_header) {
        // The translation's header, whole, as msgmerge keeps it.
        const PoHeader& header = *translation->file->po_header;
        out.append(header.comments + header.flags + "msgid \"\"\nmsgstr ");
        append_po_string(out, po_escaped(valid_utf8(header.msgstr)));
    } else {
        append_po_header(out, source.image_name);
    }
    for (const Message& message : source.walked.messages) {
        const TranslationEntry* entry = from_po ? entry_of(translation, message) : nullptr;
        const TranslatorFields* fields = entry != nullptr ? entry->fields.get() : nullptr;
        out.append('\n');
        if (fields != nullptr) out.append(fields->po_comments);
        char* put = out.room(HEADING_ROOM);
        put = put_literal(put, "#. @");
        put = put_offset(put, message.offset);
        put = put_literal(put, " L=");
        put = put_number(put, message.length);
        put = put_literal(put, " room=");
        put = put_number(put, message_room(source.walked, message.number - 1, source.end));
        if (!message.complete) put = put_literal(put, ", cut: the image or the region ends inside this message");
        put = put_literal(put, "\n");
        out.keep(put);
        if (fields != nullptr) out.append(fields->po_flags);
        put = out.room(HEADING_ROOM);
        put = put_literal(put, "msgctxt \"");
        put = put_number(put, message.number);
        put = put_literal(put, " @");
        put = put_offset(put, message.offset);
        put = put_literal(put, "\"\nmsgid ");
        out.keep(put);
        TextBuffer text;
        append_message_text(text, message, pieces);
        append_po_string(out, std::string(text.view()));
        const std::string* msgstr = fields && fields->po_msgstr ? &*fields->po_msgstr : new_text(translation, message);
        if (msgstr != nullptr && !msgstr->empty()) {
            out.append("msgstr ");
            append_po_string(out, po_escaped(valid_utf8(*msgstr)));
        } else {
            out.append("msgstr \"\"\n");
        }
    }
    return out;
}


} // namespace

TextBuffer write_script(ScriptFormat format, const ScriptSource& source, const ScriptTranslation* translation)
{
    const CodeTexts texts = code_texts(source.table);
    switch (format) {
    case SCRIPT_TEXT: return write_text(source, code_pieces(texts, as_is));
    case SCRIPT_CSV: return write_csv(source, code_pieces(texts, csv_escaped), translation);
    case SCRIPT_JSON: return write_json(source, code_pieces(texts, c_escaped), translation);
    case SCRIPT_PO: return write_po(source, code_pieces(texts, c_escaped), translation);
    }
    return TextBuffer();
}
