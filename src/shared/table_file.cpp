/*
 * Turns a user's char-table file into a CharTable. table_from_file first builds the bytes as a
 * listing with build_table and keeps that result when it has no errors; only then does it read a
 * 512-byte file as the raw table. read_named_table reads the named file, runs table_from_file, and
 * turns its notes and problem into messages tagged with the file and line, keeping ten notes and
 * then a count of the rest.
 */
#include "shared/table_file.h"

#include "platform/native_files.h"

namespace {

// Entry k takes bytes 2k and 2k+1, so the file must hold two bytes for every entry. The zero third
// byte ends the entry when its data is read as a string.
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
    BuiltTable built = build_table(bytes);
    if (!built.has_errors()) {
        loaded.table = char_table_of(built.bytes);
        loaded.from_listing = true;
        loaded.notes = std::move(built.notes);
        return loaded;
    }
    // Tried only after the listing fails, so a 512-byte text file that reads as a listing stays a
    // listing. The listing's errors are dropped here.
    if (bytes.size() == TABLE_FILE_SIZE) {
        loaded.table = char_table_of(bytes);
        return loaded;
    }
    loaded.problem = "neither a char table (512 bytes, not " + std::to_string(bytes.size()) +
                     ") nor a listing without errors";
    for (ListingNote& note : built.notes) {
        if (note.is_error) loaded.notes.push_back(std::move(note));
    }
    return loaded;
}

NamedTable read_named_table(const std::string& name)
{
    NamedTable named;
    const FileBytes file = read_file_bytes(name);
    if (!file.error.empty()) {
        named.notes.emplace_back(FilePlace{name}, file.error);
        return named;
    }
    const TableFromFile loaded = table_from_file(file.bytes);
    constexpr std::size_t SHOWN = 10;
    // With 13 notes, for example, ten lines are given and then "and 3 more".
    for (std::size_t k = 0; k < loaded.notes.size() && k < SHOWN; ++k) {
        const ListingNote& note = loaded.notes[k];
        named.notes.emplace_back(FilePlace{name, note.line}, (note.is_error ? "" : "warning: ") + note.text);
    }
    if (loaded.notes.size() > SHOWN) {
        named.notes.emplace_back(FilePlace{name}, "and " + std::to_string(loaded.notes.size() - SHOWN) + " more");
    }
    if (!loaded.problem.empty()) {
        named.notes.emplace_back(FilePlace{name}, loaded.problem);
        return named;
    }
    named.table = loaded.table;
    return named;
}
