/*
 * Writes the walked messages of a region as text, CSV, JSON or PO into one TextBuffer.
 * write_script builds each code's printed text from the character table, escapes it once for the
 * chosen format with code_pieces, and hands the pieces to that format's writer. Each writer
 * appends a message's fields with the number and hex helpers and its text with
 * append_message_text. The helpers reserve room in the buffer, write into it directly and then
 * keep only what they filled, so no temporary string is built per number.
 */
#include "script_formats.h"

#include <array>
#include <cstring>
#include <vector>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

#include "script_text.h"
#include "utf8.h"

namespace {

// Counts the digits first so that it can write them from the right end backwards, two at a time
// from the pair table.
void append_number(TextBuffer& out, std::uint64_t value)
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
    int count = 1;
    for (std::uint64_t bound = 10; value >= bound && count < 19; bound *= 10) ++count;
    // Reserves room, then keeps exactly count bytes before any digit is written; the digits are
    // then filled in from put towards the front.
    char* put = out.room(20) + count;
    out.keep(put);
    // Example: 12345 has count 5; the loop writes "45", then "23", leaves 1, and the final branch
    // puts '1' in front.
    while (value >= 100) {
        put -= 2;
        std::memcpy(put, &PAIRS[2 * (value % 100)], 2);
        value /= 100;
    }
    // One or two digits remain: two come from the table, one is computed.
    if (value >= 10) {
        std::memcpy(put - 2, &PAIRS[2 * value], 2);
    } else {
        put[-1] = static_cast<char>('0' + value);
    }
}

// 0xFB5C54: six upper-case hex digits or more.
void append_offset(TextBuffer& out, std::uint32_t offset)
{
    static constexpr char DIGITS[] = "0123456789ABCDEF";
    // At least six digits, one more for each nonzero nibble above them, up to eight: 0x1234 prints
    // 0x001234 and 0x1234567 prints 0x1234567.
    int count = 6;
    while (count < 8 && offset >> 4 * count != 0) ++count;
    // Room for "0x" and the most digits a 32-bit offset can need, eight.
    char* put = out.room(2 + 8);
    *put++ = '0';
    *put++ = 'x';
    // Most significant nibble first.
    for (int k = count - 1; k >= 0; --k) *put++ = DIGITS[offset >> 4 * k & 0xF];
    out.keep(put);
}

// Lower-case hex, two digits a byte.
void append_hex(TextBuffer& out, std::span<const unsigned char> bytes)
{
    // Two digits a byte, plus slack; out.keep trims the buffer to what was written.
    char* put = out.room(2 * bytes.size() + 32);
    const unsigned char* at = bytes.data();
    const unsigned char* const end = at + bytes.size();
#ifdef __SSE2__
    // Sixteen bytes at a time: their high and low digits interleaved, each
    // digit '0' + d, and 'a' - 10 + d from 10 on.
    const __m128i low_nibble = _mm_set1_epi8(0x0F);
    for (; end - at >= 16; at += 16, put += 32) {
        const __m128i sixteen = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
        // The 16-bit shift moves bits from one byte into its neighbour's place, and the mask drops
        // them, leaving each byte's own high nibble.
        const __m128i high = _mm_and_si128(_mm_srli_epi16(sixteen, 4), low_nibble);
        const __m128i low = _mm_and_si128(sixteen, low_nibble);
        const auto digits = [](__m128i values) {
            // Nibbles are 0 to 15, so the signed compare sees them as they are; those above 9 get
            // an extra 'a' - '0' - 10 = 39, so 10 becomes '0' + 10 + 39 = 'a'.
            const __m128i letters = _mm_cmpgt_epi8(values, _mm_set1_epi8(9));
            return _mm_add_epi8(_mm_add_epi8(values, _mm_set1_epi8('0')),
                                _mm_and_si128(letters, _mm_set1_epi8('a' - '0' - 10)));
        };
        // Interleaving high with low puts each byte's high digit before its low one; the first
        // eight bytes fill the first 16 characters, the last eight the next 16.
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
    // The bytes the vector loop left over, or every byte when SSE2 is not available.
    for (; at < end; ++at, put += 2) std::memcpy(put, &PAIRS[2 * *at], 2);
    out.keep(put);
}

// Escapes for each format. Text from the table has no control characters
// (those are tags) but the line feed.
std::string as_is(const std::string& text) { return text; }

// Doubles each quote as RFC 4180 has it; whether the field is quoted at all is decided afterwards
// by needs_quotes on the written text.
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

// A JSON string's contents, and a PO string's: the same escapes serve both.
std::string c_escaped(const std::string& text)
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
    // The image name comes from the command line, so it goes through valid_utf8 before it is
    // escaped.
    return '"' + c_escaped(valid_utf8(text)) + '"';
}

void append_boolean(TextBuffer& out, bool value)
{
    if (value) {
        out.append("true");
    } else {
        out.append("false");
    }
}

// Room enough for most scripts from the start, so that the text is seldom
// moved: each region byte gives a few bytes of text (and two of hex).
TextBuffer buffer_for(const ScriptSource& source)
{
    // Example: 1000 record bytes in 50 messages reserve 8000 + 3200 + 4096 = 15296 bytes.
    std::size_t region_bytes = 0;
    for (const Message& message : source.walked.messages) region_bytes += message.record.size();
    return TextBuffer(8 * region_bytes + 64 * source.walked.messages.size() + 4096);
}

TextBuffer write_text(const ScriptSource& source, const CodePieces& pieces)
{
    TextBuffer out = buffer_for(source);
    for (const Message& message : source.walked.messages) {
        out.append('#');
        append_number(out, message.number);
        out.append(" @");
        append_offset(out, message.offset);
        out.append(" L=");
        append_number(out, message.length);
        // " cut" marks a message that the image or the region ends inside.
        if (!message.complete) out.append(" cut");
        out.append('\n');
        append_message_text(out, message, pieces);
        out.append("\n\n");
    }
    return out;
}

TextBuffer write_csv(const ScriptSource& source, const CodePieces& pieces)
{
    TextBuffer out = buffer_for(source);
    // The byte order mark comes first, straight before the header row; rows end in CRLF as RFC
    // 4180 has them.
    out.append("\xEF\xBB\xBF" "number,offset,length,complete,text\r\n");
    for (const Message& message : source.walked.messages) {
        append_number(out, message.number);
        out.append(',');
        append_offset(out, message.offset);
        out.append(',');
        append_number(out, message.length);
        out.append(',');
        append_boolean(out, message.complete);
        out.append(',');
        // Quoted only where it has to be: the quote is put in front afterwards.
        const std::size_t text_at = out.size();
        append_message_text(out, message, pieces);
        if (needs_quotes(out.view().substr(text_at))) {
            out.insert(text_at, '"');
            out.append('"');
        }
        out.append("\r\n");
    }
    return out;
}

TextBuffer write_json(const ScriptSource& source, const CodePieces& pieces)
{
    TextBuffer out = buffer_for(source);
    // The image name is escaped like any JSON string; region bounds and, below, offsets are
    // written in decimal, unlike the hex of the text format.
    out.append("{\"image\": " + json_string(source.image_name) + ", \"region\": {\"start\": ");
    append_number(out, source.start);
    out.append(", \"end\": ");
    append_number(out, source.end);
    out.append("}, \"complete\": ");
    append_boolean(out, source.walked.complete);
    out.append(", \"messages\": [\n");
    // first puts a comma only between messages; with no messages the brackets hold just a line
    // feed.
    bool first = true;
    for (const Message& message : source.walked.messages) {
        if (!first) out.append(",\n");
        out.append("{\"number\": ");
        first = false;
        append_number(out, message.number);
        out.append(", \"offset\": ");
        append_number(out, message.offset);
        out.append(", \"length\": ");
        append_number(out, message.length);
        out.append(", \"complete\": ");
        append_boolean(out, message.complete);
        // The text goes straight between the quotes, already escaped, because JSON gets the pieces
        // made by c_escaped.
        out.append(", \"text\": \"");
        append_message_text(out, message, pieces);
        out.append("\", \"bytes\": \"");
        // The record's raw bytes, as lower-case hex.
        append_hex(out, message.record);
        out.append("\"}");
    }
    if (!first) out.append("\n");
    out.append("]}\n");
    return out;
}

// A PO string of several lines is written as one quoted string a line, each
// ending in its \n, after an empty first one, as gettext's own tools write it.
void append_po_string(TextBuffer& out, const std::string& escaped)
{
    // Every backslash begins a two-character escape, so the character after it is skipped; an
    // escaped backslash followed by a plain n is therefore not taken for a line end.
    std::vector<std::size_t> line_ends; // just past each \n
    for (std::size_t at = 0; at < escaped.size(); ++at) {
        if (escaped[at] != '\\') continue;
        ++at;
        if (escaped[at] == 'n') line_ends.push_back(at + 1);
    }
    // One line, with or without a single \n at its very end, stays one string: "a\n" is written
    // whole, while "a\nb" becomes "", "a\n" and "b".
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
    // Text after the last \n gets a string of its own.
    if (from < escaped.size()) out.append('"' + escaped.substr(from) + "\"\n");
}

TextBuffer write_po(const ScriptSource& source, const CodePieces& pieces)
{
    TextBuffer out = buffer_for(source);
    // The header entry: its msgid is empty, and its msgstr holds the fields, each a string ending
    // in an escaped \n.
    out.append("# The messages of Tolvane, from " + c_escaped(valid_utf8(source.image_name)) +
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
                      "\"Content-Transfer-Encoding: 8bit\\n\"\n");
    for (const Message& message : source.walked.messages) {
        out.append("\n#. @");
        append_offset(out, message.offset);
        out.append(" L=");
        append_number(out, message.length);
        // The reason for " cut" is written out here, for the translator to see in the comment.
        if (!message.complete) out.append(", cut: the image or the region ends inside this message");
        // The context carries the number and offset, so two messages with the same text stay two
        // entries instead of clashing as one msgid.
        out.append("\nmsgctxt \"");
        append_number(out, message.number);
        out.append(" @");
        append_offset(out, message.offset);
        out.append("\"\nmsgid ");
        // The text goes to its own buffer first, since append_po_string needs all of it to split
        // it into lines.
        TextBuffer text;
        append_message_text(text, message, pieces);
        append_po_string(out, std::string(text.view()));
        out.append("msgstr \"\"\n");
    }
    return out;
}

} // namespace

TextBuffer write_script(ScriptFormat format, const ScriptSource& source)
{
    // The table's texts are built once a call; each format then escapes them its own way, and text
    // format keeps them unescaped.
    const CodeTexts texts = code_texts(source.table);
    switch (format) {
    case SCRIPT_TEXT: return write_text(source, code_pieces(texts, as_is));
    case SCRIPT_CSV: return write_csv(source, code_pieces(texts, csv_escaped));
    case SCRIPT_JSON: return write_json(source, code_pieces(texts, c_escaped));
    case SCRIPT_PO: return write_po(source, code_pieces(texts, c_escaped));
    }
    // Reached only for a value that is none of the four formats.
    return TextBuffer();
}
