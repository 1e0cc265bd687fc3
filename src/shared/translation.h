#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// A translation as a team hands it back, read from one of the formats that
// tolmsg-script writes, without the image: the messages it names and their
// new texts, and what is wrong with the file, each with its line.

// What else a translator gave an entry, which tolmsg-script --translation
// writes again as it was (as msgmerge keeps it): a PO's translator comment
// lines ("# ...") and flag lines ("#, fuzzy"), as in the file, and its
// msgstr where the entry is fuzzy (else the msgstr is the new text); a
// CSV's fields in the columns that are not the script's
// (Translation::kept); a JSON's members that are not the script's, each as
// "\"name\": value".
struct TranslatorFields {
    std::string po_comments, po_flags;
    std::optional<std::string> po_msgstr;
    std::vector<std::string> kept;
};

struct TranslationEntry {
    std::size_t number = 0;
    std::uint32_t offset = 0;
    // The message's text as the translation was made from, where the file
    // carries it beside the new one (PO msgid; CSV and JSON text beside a
    // translation).
    std::optional<std::string> original;
    // The new text; none where the message is to stay as it is (an empty
    // translation, a fuzzy PO entry).
    std::optional<std::string> text;
    std::size_t line = 0;      // where the entry starts in the file, from 1
    std::size_t text_line = 0; // where its new text starts
    // What else the translator gave the entry; none when nothing (most
    // entries: a large file costs no more for it).
    std::shared_ptr<TranslatorFields> fields;
};

// A PO's header entry: its comment and flag lines as in the file, and its msgstr.
struct PoHeader {
    std::string comments, flags, msgstr;
};

struct TranslationError {
    std::size_t line = 0; // from 1; 0 when it concerns the whole file
    std::string message;
};

// A line that names a message an earlier line named at the same offset.
// It is always an error (the message named twice, or the earlier line's own
// error about the place), so it is kept as no more than its place: a file
// naming one message over and over costs little more than its own bytes.
struct RepeatedEntry {
    std::uint32_t number = 0, offset = 0;
    std::size_t line = 0;
    std::size_t before = 0; // the entries that come before it in the file
};

struct Translation {
    std::vector<TranslationEntry> entries; // the first line to name each message at each offset
    std::vector<RepeatedEntry> repeats;    // every later one, in the file's order
    std::vector<TranslationError> errors;
    std::optional<PoHeader> po_header;
    // A CSV's names of the columns that are not the script's; a JSON's
    // members of the top object that are not the script's, as "\"name\": value".
    std::vector<std::string> kept;
};

// Each entry and each repeated line in the file's order: `on_entry` with a
// TranslationEntry, `on_repeat` with a RepeatedEntry.
template <typename OnEntry, typename OnRepeat>
void for_each_in_file_order(const Translation& translation, OnEntry on_entry, OnRepeat on_repeat)
{
    auto repeat = translation.repeats.begin();
    for (std::size_t k = 0; k <= translation.entries.size(); ++k) {
        for (; repeat != translation.repeats.end() && repeat->before == k; ++repeat) on_repeat(*repeat);
        if (k < translation.entries.size()) on_entry(translation.entries[k]);
    }
}

// What a reader gives each message it finds named, in the file's order: the
// first line to name a message at an offset becomes an entry, a later one a
// repeat.
class TranslationEntries {
public:
    explicit TranslationEntries(Translation& translation) : translation_(translation) {}
    // True, once it is added to the repeats, where the line names a message
    // at an offset that an earlier line named; else the caller makes the entry.
    bool repeated(std::size_t number, std::uint32_t offset, std::size_t line);

private:
    Translation& translation_;
    std::set<std::pair<std::size_t, std::uint32_t>> named_;
};

enum TranslationFormat { TRANSLATION_PO, TRANSLATION_CSV, TRANSLATION_JSON };

// The format a file name's extension tells (.po, .pot, .csv, .json, in any
// case), or none.
std::optional<TranslationFormat> translation_format_of_name(std::string_view name);
// "po", "csv" or "json" read as a format, or none.
std::optional<TranslationFormat> translation_format_named(std::string_view name);

// Each reader takes the file's bytes. A file that has errors may still give
// entries: callers write nothing when there are errors.
Translation read_po_translation(std::string_view file);
Translation read_csv_translation(std::string_view file);
Translation read_json_translation(std::string_view file);
Translation read_translation(TranslationFormat format, std::string_view file);

// The "NUMBER @0xOFFSET" that tolmsg-script's PO gives as context, read.
struct MessagePlace {
    std::size_t number;
    std::uint32_t offset;
};
std::optional<MessagePlace> message_place_of_context(std::string_view context);
// A message's number ("12") or offset ("0xFB5C54", or in decimal) as a
// CSV or JSON field holds it.
std::optional<std::size_t> message_number_of(std::string_view field);
std::optional<std::uint32_t> message_offset_of(std::string_view field);
