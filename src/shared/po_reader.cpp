// The PO reader: the entries of a PO file as gettext's own tools read them
// (msgfmt, msgmerge), from what msginit, msgfilter, Poedit and the like write
// from tolmsg-script's template.

#include <string>

#include "shared/translation.h"
#include "shared/utf8.h"

namespace {

// One entry as read so far: its strings, each once given.
struct PoEntry {
    // Each string is set once its keyword is seen, even if that string turns out empty; a second
    // occurrence of the same keyword is an error.
    std::optional<std::string> context, id, plural, str;
    std::string comments, flags; // the translator's comment and flag lines
    // fuzzy comes from a "#," flag line. has_indexed_str marks msgstr[N], whose strings go to
    // ignored_ and not into the entry.
    bool fuzzy = false, has_indexed_str = false;
    // line is the entry's first keyword line and is used for most errors; str_line is its first
    // msgstr or msgstr[N] line.
    std::size_t line = 0, str_line = 0;
    // Comment lines alone do not start an entry, so comments after the last entry are dropped by
    // finish_entry.
    bool started() const { return context || id || plural || str || has_indexed_str; }
    bool has_translation() const { return str || has_indexed_str; }
};

// Reads a PO file line by line into one Translation. read_line sorts each line into a comment, a
// continuation string or a keyword. A new msgctxt or msgid, or a comment after a translation,
// finishes the entry being built. finish_entry checks that entry and converts it. Errors are
// collected and reading goes on. Each reader is meant for one read() call.
class PoReader {
public:
    explicit PoReader(std::string_view file) : file_(file) {}
    Translation read();

private:
    void read_line(std::string_view line);
    void read_keyword(std::string_view line);
    // The string at the start of `text` (after blanks), unescaped; appended
    // to `to`. False after reporting what is wrong.
    bool read_string(std::string_view text, std::string& to);
    void finish_entry();
    void finish_header(const PoEntry& entry);
    void error(std::size_t line, std::string message) { translation_.errors.push_back({line, std::move(message)}); }

    std::string_view file_;
    Translation translation_;
    // Built from translation_, which is declared before it and so already exists when this member
    // is constructed.
    TranslationEntries entries_{translation_};
    PoEntry entry_;
    // Points into entry_'s strings or into ignored_. It is reset to null whenever entry_ is
    // replaced, so it never points into a finished entry.
    std::string* continued_ = nullptr; // the string that a line of only a string goes on
    std::string ignored_;              // a plural form's, read only for its errors
    std::size_t line_number_ = 0;
    bool header_seen_ = false;
};

// Also drops a trailing '\r', so files with CRLF line ends read like LF ones.
std::string_view without_blanks(std::string_view text)
{
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r')) text.remove_suffix(1);
    return text;
}

int hex_value(char c)
{
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Escapes follow C. Octal takes up to three digits, so "\101" is 'A' and "\400" (256) is an error.
// \x takes digits until the value would exceed 0xFF, so "\x0041" is 'A' and "\x141" fails at its
// third digit.
bool PoReader::read_string(std::string_view text, std::string& to)
{
    text = without_blanks(text);
    if (text.empty() || text.front() != '"') {
        error(line_number_, "a string in double quotes was expected");
        return false;
    }
    // Position 1 is just past the opening quote.
    std::size_t at = 1;
    for (;;) {
        if (at >= text.size()) {
            error(line_number_, "the string has no closing quote");
            return false;
        }
        const char c = text[at++];
        if (c == '"') break;
        if (c != '\\') {
            to += c;
            continue;
        }
        if (at >= text.size()) {
            error(line_number_, "the string has no closing quote");
            return false;
        }
        const char escaped = text[at++];
        switch (escaped) {
        case 'n': to += '\n'; continue;
        case 't': to += '\t'; continue;
        case 'r': to += '\r'; continue;
        case 'a': to += '\a'; continue;
        case 'b': to += '\b'; continue;
        case 'f': to += '\f'; continue;
        case 'v': to += '\v'; continue;
        // These escapes stand for the character itself.
        case '"': case '\\': case '\'': case '?': to += escaped; continue;
        default: break;
        }
        if (escaped >= '0' && escaped <= '7') {
            unsigned value = static_cast<unsigned>(escaped - '0');
            for (int more = 0; more < 2 && at < text.size() && text[at] >= '0' && text[at] <= '7'; ++more) {
                value = value * 8 + static_cast<unsigned>(text[at++] - '0');
            }
            if (value > 0xFF) {
                error(line_number_, "the octal escape stands for no byte");
                return false;
            }
            to += static_cast<char>(value);
            continue;
        }
        // A \x without any hex digit after it falls through to the unknown-escape error.
        if (escaped == 'x' && at < text.size() && hex_value(text[at]) >= 0) {
            unsigned value = 0;
            while (at < text.size() && hex_value(text[at]) >= 0) {
                value = value * 16 + static_cast<unsigned>(hex_value(text[at++]));
                if (value > 0xFF) {
                    error(line_number_, "the \\x escape stands for no byte");
                    return false;
                }
            }
            to += static_cast<char>(value);
            continue;
        }
        error(line_number_, std::string("unknown escape \\") + escaped);
        return false;
    }
    // Only blanks may follow the closing quote; a trailing comment is an error too.
    if (!without_blanks(text.substr(at)).empty()) {
        error(line_number_, "something follows the string's closing quote");
        return false;
    }
    return true;
}

void PoReader::read_keyword(std::string_view line)
{
    // The keyword also ends at a quote, so msgid"text" reads like msgid "text".
    std::size_t word_end = 0;
    while (word_end < line.size() && line[word_end] != ' ' && line[word_end] != '\t' && line[word_end] != '"') ++word_end;
    const std::string_view keyword = line.substr(0, word_end);
    const std::string_view rest = line.substr(word_end);
    std::optional<std::string>* field = nullptr;
    if (keyword == "msgctxt" || keyword == "msgid") {
        // msgctxt or msgid after a translation starts a new entry. So does msgctxt after a msgid,
        // since msgctxt comes first in an entry. For example, msgid a / msgstr b / msgid c
        // finishes the first entry at c.
        if (entry_.has_translation() || (keyword == "msgctxt" && entry_.id)) finish_entry();
        field = keyword == "msgctxt" ? &entry_.context : &entry_.id;
        if (entry_.line == 0) entry_.line = line_number_;
    } else if (keyword == "msgid_plural") {
        field = &entry_.plural;
    } else if (keyword == "msgstr") {
        field = &entry_.str;
        entry_.str_line = line_number_;
    } else if (keyword.starts_with("msgstr[")) {
        // The index is not checked; the strings are read only so that their errors are reported.
        entry_.has_indexed_str = true;
        if (entry_.str_line == 0) entry_.str_line = line_number_;
        ignored_.clear();
        continued_ = read_string(rest, ignored_) ? &ignored_ : nullptr;
        return;
    } else {
        error(line_number_, "unknown keyword '" + std::string(keyword) + "'");
        continued_ = nullptr;
        return;
    }
    // After a repeated keyword, continued_ is null, so the lines continuing it are reported as
    // strings on no keyword.
    if (*field) {
        error(line_number_, std::string(keyword) + " given twice in one entry");
        continued_ = nullptr;
        return;
    }
    if (entry_.line == 0) entry_.line = line_number_;
    // Set before the string is read, so the keyword counts as given even when its string is
    // malformed.
    field->emplace();
    continued_ = read_string(rest, **field) ? &**field : nullptr;
}

void PoReader::read_line(std::string_view line)
{
    line = without_blanks(line);
    // A blank line ends a string's continuation but not the entry.
    if (line.empty()) {
        continued_ = nullptr;
        return;
    }
    if (line.front() == '#') {
        // A comment after an entry's msgstr starts the next entry. Obsolete
        // entries (#~) and previous strings (#|) are only comments here.
        if (entry_.has_translation()) finish_entry();
        continued_ = nullptr;
        // Only "#" and "# ..." translator comments are kept here; "#." "#:" "#|" "#~" are skipped,
        // and "#," is kept apart in flags.
        if (line.size() == 1 || line[1] == ' ' || line[1] == '\t') entry_.comments += std::string(line) + "\n";
        if (line.starts_with("#,")) {
            entry_.flags += std::string(line) + "\n";
            std::string_view flags = line.substr(2);
            while (!flags.empty()) {
                const std::size_t comma = flags.find(',');
                // Flags are split at commas, so "#, fuzzy, c-format" sets fuzzy.
                if (without_blanks(flags.substr(0, comma)) == "fuzzy") entry_.fuzzy = true;
                flags = comma == std::string_view::npos ? std::string_view() : flags.substr(comma + 1);
            }
        }
        return;
    }
    if (line.front() == '"') {
        // A continuation string is appended to the string of the last keyword.
        if (continued_ == nullptr) {
            error(line_number_, "a string that goes on no keyword");
            return;
        }
        if (!read_string(line, *continued_)) continued_ = nullptr;
        return;
    }
    read_keyword(line);
}

void PoReader::finish_header(const PoEntry& entry)
{
    header_seen_ = true;
    // An entry with msgstr[N] but no msgstr gives an empty header.
    const std::string& header = entry.str ? *entry.str : std::string();
    translation_.po_header = PoHeader{entry.comments, entry.flags, header};
    // For example, "charset=UTF-8\n" gives "utf-8" and is accepted, while "charset=ISO-8859-1" is
    // reported by its own spelling. A header without a charset is accepted as it is.
    const std::size_t at = header.find("charset=");
    if (at == std::string::npos) return;
    std::size_t end = at + 8;
    while (end < header.size() && header[end] != ' ' && header[end] != ';' && header[end] != '\n') ++end;
    std::string charset = header.substr(at + 8, end - at - 8);
    for (char& c : charset) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    if (charset != "utf-8" && charset != "utf8") {
        error(entry.line, "the header gives the charset " + header.substr(at + 8, end - at - 8) +
                              ": only UTF-8 is read (msgconv --to-code=UTF-8 converts the file)");
    }
}

void PoReader::finish_entry()
{
    // entry_ and continued_ are reset first, so every early return below still leaves a fresh
    // entry behind.
    PoEntry entry = std::move(entry_);
    entry_ = PoEntry{};
    continued_ = nullptr;
    // Nothing but comments: nothing to report.
    if (!entry.started()) return;
    if (!entry.id || !entry.has_translation()) {
        // An entry holding only msgstr has no keyword line of its own, so its msgstr line is
        // named.
        error(entry.line != 0 ? entry.line : entry.str_line, entry.id ? "an entry without msgstr" : "an entry without msgid");
        return;
    }
    // Only the first entry with an empty msgid and no msgctxt is the header. A later one goes on
    // and fails for lacking msgctxt.
    if (!entry.context && entry.id->empty() && !header_seen_) {
        finish_header(entry);
        return;
    }
    // Plurals are checked before msgctxt, so a plural entry gets this error and not the msgctxt
    // one.
    if (entry.plural || entry.has_indexed_str) {
        error(entry.line, "plural forms (msgid_plural, msgstr[N]): the game's messages have none");
        return;
    }
    if (!entry.context) {
        error(entry.line, "an entry without msgctxt: each message is named by its \"NUMBER @0xOFFSET\"");
        return;
    }
    const std::optional<MessagePlace> place = message_place_of_context(*entry.context);
    if (!place) {
        error(entry.line, "msgctxt \"" + valid_utf8(*entry.context) + "\" is not \"NUMBER @0xOFFSET\"");
        return;
    }
    // Reports the first of msgid and msgstr that is not UTF-8, on that string's own line.
    for (const std::string* text : {&*entry.id, &*entry.str}) {
        if (!utf8_characters(*text)) {
            error(text == &*entry.str ? entry.str_line : entry.line, "a string that is not UTF-8");
            return;
        }
    }
    // When repeated() reports this place as already read, the entry is not added.
    if (entries_.repeated(place->number, place->offset, entry.line)) return;
    TranslationEntry read;
    read.number = place->number;
    read.offset = place->offset;
    read.original = std::move(entry.id);
    // A fuzzy or empty msgstr gives no text, and the message stays untranslated.
    if (!entry.fuzzy && !entry.str->empty()) read.text = entry.str;
    // Translator fields are allocated only when there is something to keep. That includes a fuzzy
    // msgstr with words, which is kept in po_msgstr rather than lost.
    if (!entry.comments.empty() || !entry.flags.empty() || (!read.text && !entry.str->empty())) {
        read.fields = std::make_shared<TranslatorFields>();
        read.fields->po_comments = std::move(entry.comments);
        read.fields->po_flags = std::move(entry.flags);
        if (!read.text) read.fields->po_msgstr = std::move(entry.str);
    }
    read.line = entry.line;
    read.text_line = entry.str_line;
    translation_.entries.push_back(std::move(read));
}

Translation PoReader::read()
{
    std::string_view rest = file_;
    if (rest.starts_with("\xEF\xBB\xBF")) rest.remove_prefix(3);
    while (!rest.empty()) {
        ++line_number_;
        // A last line without a newline is still read.
        const std::size_t end = rest.find('\n');
        read_line(rest.substr(0, end));
        rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
    }
    // The last entry has no following keyword to finish it.
    finish_entry();
    return std::move(translation_);
}

} // namespace

Translation read_po_translation(std::string_view file) { return PoReader(file).read(); }
