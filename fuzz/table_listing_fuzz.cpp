// Fuzzes the listing reader with arbitrary text, and the listing writer with
// the same bytes taken as a table file.
//
// Checked besides "no crash": a built table is always 512 bytes and its notes
// come in line order, a note on the whole file last and alone among the
// errors; a listing that builds without an error gives a table that is not
// empty, and lists to a listing that builds the same table, again without an
// error; and for every table file T, building list(T) gives T's first 512
// bytes (zero-filled) back without an error, unless they are all zero (an
// empty table, whose listing is empty and refused).

#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz_check.h"

#include "shared/table_listing.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view input = input_text(data, size);

    const BuiltTable built = build_table(input);
    check(built.bytes.size() == TABLE_FILE_SIZE, "a built table is 512 bytes");
    std::size_t errors = 0;
    for (std::size_t k = 0; k < built.notes.size(); ++k) {
        const ListingNote& note = built.notes[k];
        errors += note.is_error ? 1 : 0;
        if (note.line == 0) {
            check(note.is_error && k + 1 == built.notes.size() && errors == 1, "a note on the whole file is the one error, last");
        } else {
            check(k == 0 || built.notes[k - 1].line <= note.line, "notes come in line order");
        }
    }
    if (!built.has_errors()) {
        check(built.bytes != std::string(TABLE_FILE_SIZE, '\0'), "a listing without an error gives a character");
        const BuiltTable again = build_table(list_table(built.bytes));
        check(!again.has_errors(), "a table's listing builds without an error");
        check(again.bytes == built.bytes, "a built table lists to a listing of the same table");
    }

    std::string table(input.substr(0, TABLE_FILE_SIZE));
    table.resize(TABLE_FILE_SIZE, '\0');
    const BuiltTable round_trip = build_table(list_table(input));
    if (table == std::string(TABLE_FILE_SIZE, '\0')) {
        check(round_trip.has_errors(), "an empty table's listing is refused");
        return 0;
    }
    check(!round_trip.has_errors(), "a table file's listing builds without an error");
    check(round_trip.bytes == table, "build(list(T)) is T");
    return 0;
}
