/*
 * Reads a translation file's name, its format and the message numbers and offsets its fields hold,
 * and records which messages a file names. TranslationEntries keeps the places already named, so
 * the first line naming a place becomes an entry and later ones go to repeats with a count of the
 * entries before them, which for_each_in_file_order uses to interleave both in file order.
 * read_translation hands the bytes to the reader for the format.
 */
#include "shared/translation.h"

#include <limits>

namespace {

std::string lower_case(std::string_view text)
{
    std::string lower(text);
    for (char& c : lower) {
        // Only ASCII letters change; other bytes, parts of UTF-8 characters included, are left as
        // they are.
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return lower;
}

// Digits in `base` (10 or 16), at least one, up to `most`.
std::optional<std::uint64_t> number_in(std::string_view digits, unsigned base, std::uint64_t most)
{
    if (digits.empty()) return std::nullopt;
    std::uint64_t value = 0;
    for (const char c : digits) {
        unsigned digit;
        if (c >= '0' && c <= '9') {
            digit = static_cast<unsigned>(c - '0');
        } else if (base == 16 && c >= 'a' && c <= 'f') {
            digit = static_cast<unsigned>(c - 'a' + 10);
        } else if (base == 16 && c >= 'A' && c <= 'F') {
            digit = static_cast<unsigned>(c - 'A' + 10);
        } else {
            return std::nullopt;
        }
        // Rejects a digit that would push the value past most without overflowing. With most
        // 4294967295, 429496729 then 5 gives (4294967290) / 10 = 429496729, which is allowed; then
        // 6 gives 429496728, which is exceeded, so the number is rejected.
        if (value > (most - digit) / base) return std::nullopt;
        value = value * base + digit;
    }
    return value;
}

} // namespace

std::optional<TranslationFormat> translation_format_named(std::string_view name)
{
    if (name == "po") return TRANSLATION_PO;
    if (name == "csv") return TRANSLATION_CSV;
    if (name == "json") return TRANSLATION_JSON;
    return std::nullopt;
}

std::optional<TranslationFormat> translation_format_of_name(std::string_view name)
{
    const std::size_t dot = name.rfind('.');
    const std::size_t slash = name.find_last_of("/\\");
    // A dot before the last slash belongs to a directory name, as in "dir.v/file", which has no
    // extension.
    if (dot == std::string_view::npos || (slash != std::string_view::npos && slash > dot)) return std::nullopt;
    const std::string extension = lower_case(name.substr(dot + 1));
    // A PO template is read as a PO.
    if (extension == "pot") return TRANSLATION_PO;
    return translation_format_named(extension);
}

bool TranslationEntries::repeated(std::size_t number, std::uint32_t offset, std::size_t line)
{
    // The first line to name a number at an offset adds it and is not a repeat.
    if (named_.emplace(number, offset).second) return false;
    translation_.repeats.push_back(
        {static_cast<std::uint32_t>(number), offset, line, translation_.entries.size()});
    return true;
}

Translation read_translation(TranslationFormat format, std::string_view file)
{
    switch (format) {
    case TRANSLATION_PO: return read_po_translation(file);
    case TRANSLATION_CSV: return read_csv_translation(file);
    case TRANSLATION_JSON: return read_json_translation(file);
    }
    // Reached only by a value that is none of the three formats; it gives an empty Translation.
    return {};
}

std::optional<std::size_t> message_number_of(std::string_view field)
{
    const std::optional<std::uint64_t> number = number_in(field, 10, std::numeric_limits<std::uint32_t>::max());
    // Message numbers count from 1, so 0 is refused, as is any value above the largest uint32_t.
    if (!number || *number == 0) return std::nullopt;
    return static_cast<std::size_t>(*number);
}

std::optional<std::uint32_t> message_offset_of(std::string_view field)
{
    const std::uint64_t most = std::numeric_limits<std::uint32_t>::max();
    // "0x" or "0X" means hex digits follow; otherwise the field is decimal.
    const std::optional<std::uint64_t> offset = field.starts_with("0x") || field.starts_with("0X")
                                                    ? number_in(field.substr(2), 16, most)
                                                    : number_in(field, 10, most);
    if (!offset) return std::nullopt;
    return static_cast<std::uint32_t>(*offset);
}

std::optional<MessagePlace> message_place_of_context(std::string_view context)
{
    // "12 @0xFB5C54" splits at " @" into "12" and "0xFB5C54".
    const std::size_t space = context.find(" @");
    if (space == std::string_view::npos) return std::nullopt;
    const std::optional<std::size_t> number = message_number_of(context.substr(0, space));
    const std::string_view offset_text = context.substr(space + 2);
    // The context requires a lower-case "0x", while the offset reader alone also takes "0X" and
    // decimal.
    if (!number || !offset_text.starts_with("0x")) return std::nullopt;
    const std::optional<std::uint32_t> offset = message_offset_of(offset_text);
    if (!offset) return std::nullopt;
    return MessagePlace{*number, *offset};
}
