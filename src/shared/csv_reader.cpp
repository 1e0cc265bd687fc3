// The CSV reader: RFC 4180 as tolmsg-script writes it and as spreadsheets
// and Python's csv module write it back (UTF-8 with or without the byte order
// mark, CR LF or LF), the header row naming the columns.

#include <memory>
#include <string>
#include <vector>

#include "shared/translation.h"
#include "shared/utf8.h"

namespace {

struct CsvRecord {
    std::vector<std::string> fields;
    std::size_t line; // where it starts
};

// The records one at a time, each read as it is asked for, so that a large
// file is never held twice over as records.
class CsvRecords {
public:
    explicit CsvRecords(std::string_view text) : text_(text) {}
    // The next record into `record`; false at the end of the text, or where
    // a quoted field is left open (unclosed_at() then tells its line).
    bool next(CsvRecord& record);
    std::size_t unclosed_at() const { return unclosed_at_; }

private:
    std::string_view text_;
    std::size_t line_ = 1, at_ = 0, unclosed_at_ = 0;
};

bool CsvRecords::next(CsvRecord& record)
{
    const std::string_view text = text_;
    std::size_t& at = at_;
    std::size_t& line = line_;
    if (at >= text.size() || unclosed_at_ != 0) return false;
    record.fields.clear();
    record.line = line;
    for (;;) { // a field each turn
        std::string field;
        if (at < text.size() && text[at] == '"') {
            const std::size_t opened_on = line;
            ++at;
            for (;;) {
                if (at >= text.size()) {
                    unclosed_at_ = opened_on;
                    return false;
                }
                const char c = text[at++];
                if (c == '"') {
                    if (at < text.size() && text[at] == '"') {
                        field += '"';
                        ++at;
                        continue;
                    }
                    break;
                }
                if (c == '\n') ++line;
                field += c;
            }
        }
        // Unquoted, or what follows a closing quote up to the separator.
        while (at < text.size() && text[at] != ',' && text[at] != '\n') field += text[at++];
        // A line break in a cell, CR LF or LF, is a line break.
        std::string cell;
        for (std::size_t k = 0; k < field.size(); ++k) {
            if (field[k] == '\r' && (k + 1 == field.size() || field[k + 1] == '\n')) continue;
            cell += field[k];
        }
        record.fields.push_back(std::move(cell));
        if (at < text.size() && text[at] == ',') {
            ++at;
            continue;
        }
        break;
    }
    if (at < text.size()) { // the line feed that ends the record
        ++at;
        ++line;
    }
    return true;
}

std::string lower_case_trimmed(const std::string& text)
{
    std::size_t from = 0, to = text.size();
    while (from < to && text[from] == ' ') ++from;
    while (to > from && text[to - 1] == ' ') --to;
    std::string lower = text.substr(from, to - from);
    for (char& c : lower) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return lower;
}

// The line where the first byte that is not UTF-8 stands, or 0.
std::size_t line_not_utf8(std::string_view text)
{
    std::size_t line = 1;
    for (std::size_t at = 0; at < text.size();) {
        if (text[at] == '\n') ++line;
        if (!next_utf8_character(text, at)) return line;
    }
    return 0;
}

} // namespace

Translation read_csv_translation(std::string_view file)
{
    Translation translation;
    const auto error = [&](std::size_t line, std::string message) { translation.errors.push_back({line, std::move(message)}); };
    if (file.starts_with("\xEF\xBB\xBF")) file.remove_prefix(3);
    if (const std::size_t line = line_not_utf8(file); line != 0) {
        error(line, "the file is not UTF-8 (a spreadsheet saved as Shift-JIS?): save it as \"CSV UTF-8\"");
        return translation;
    }
    CsvRecords records(file);
    CsvRecord header;
    if (!records.next(header)) {
        if (records.unclosed_at() != 0) error(records.unclosed_at(), "a quoted field that is never closed");
        else error(0, "no header row: the file is empty");
        return translation;
    }
    // The columns that count, by the header row's names.
    const std::vector<std::string>& names = header.fields;
    std::optional<std::size_t> number_column, offset_column, text_column, translation_column;
    std::vector<std::size_t> kept_columns; // those that are not the script's
    for (std::size_t column = 0; column < names.size(); ++column) {
        const std::string name = lower_case_trimmed(names[column]);
        std::optional<std::size_t>* which = name == "number" ? &number_column : name == "offset" ? &offset_column
                                          : name == "text" ? &text_column : name == "translation" ? &translation_column
                                          : nullptr;
        if (which == nullptr) {
            if (name != "length" && name != "complete" && name != "room") {
                kept_columns.push_back(column);
                translation.kept.push_back(names[column]);
            }
            continue;
        }
        if (*which) {
            error(header.line, "the header row names the column '" + name + "' twice");
            return translation;
        }
        *which = column;
    }
    if (!number_column || !offset_column || (!text_column && !translation_column)) {
        error(header.line, "the header row must name the columns number, offset and translation or text");
        return translation;
    }
    const std::size_t new_text_column = translation_column ? *translation_column : *text_column;
    CsvRecord record;
    TranslationEntries entries(translation);
    while (records.next(record)) {
        const auto cell = [&](std::size_t column) {
            return column < record.fields.size() ? record.fields[column] : std::string();
        };
        bool blank = true;
        for (const std::string& field : record.fields) blank &= field.empty();
        if (blank) continue; // an empty line, as at the end of some files
        const std::optional<std::size_t> number = message_number_of(cell(*number_column));
        const std::optional<std::uint32_t> offset = message_offset_of(cell(*offset_column));
        if (!number || !offset) {
            error(record.line, "the number '" + cell(*number_column) + "' and offset '" + cell(*offset_column) +
                                   "' do not name a message (12 and 0xFB5C54, say)");
            continue;
        }
        if (entries.repeated(*number, *offset, record.line)) continue;
        TranslationEntry entry;
        entry.number = *number;
        entry.offset = *offset;
        entry.line = entry.text_line = record.line;
        if (translation_column && text_column) entry.original = cell(*text_column);
        if (const std::string text = cell(new_text_column); !text.empty()) entry.text = text;
        if (!kept_columns.empty()) {
            entry.fields = std::make_shared<TranslatorFields>();
            for (const std::size_t column : kept_columns) entry.fields->kept.push_back(cell(column));
        }
        translation.entries.push_back(std::move(entry));
    }
    if (records.unclosed_at() != 0) {
        translation.entries.clear();
        translation.repeats.clear();
        translation.errors.clear();
        error(records.unclosed_at(), "a quoted field that is never closed");
    }
    return translation;
}
