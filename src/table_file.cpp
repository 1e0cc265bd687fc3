/*
 * Loads a char table from a file's bytes, taking them first as a listing and otherwise as a raw
 * 512-byte table.
 */
#include "table_file.h"


namespace {

CharTable char_table_of(std::string_view file)
{
    CharTable table{};
    for (std::size_t code = 0; code < table.size(); ++code) {
        table[code] = {static_cast<unsigned char>(file[2 * code]), static_cast<unsigned char>(file[2 * code + 1]), 0};
    }
    return table;
}

} // namespace

TableFromFile table_from_file(std::string_view bytes)
{
    TableFromFile loaded;
    // A file that builds without errors is a listing even if it happens to be 512 bytes long.
    BuiltTable built = build_table(bytes);
    if (!built.has_errors()) {
        loaded.table = char_table_of(built.bytes);
        loaded.from_listing = true;
        loaded.notes = std::move(built.notes);
        return loaded;
    }
    // The listing's notes are dropped here, because the bytes are taken as a raw table.
    if (bytes.size() == TABLE_FILE_SIZE) {
        loaded.table = char_table_of(bytes);
        return loaded;
    }
    loaded.problem = "neither a char table (512 bytes, not " + std::to_string(bytes.size()) +
                     ") nor a listing without errors";
    // Only errors are kept, so that a file which is neither kind is not reported with warnings.
    for (ListingNote& note : built.notes) {
        if (note.is_error) loaded.notes.push_back(std::move(note));
    }
    return loaded;
}
