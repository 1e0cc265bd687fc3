// tolmsg-table: makes tolmsg's char table from a text listing, lists a
// table as text, and finds where the kana of a game's table are without it.
//
//   tolmsg-table build LISTING [TABLE]
//   tolmsg-table list [TABLE]
//   tolmsg-table find [--order NAME|KANA] [--table TABLE] [--listing OUT [--best]] IMAGE WORD...
//   tolmsg-table pairs [--codes N] [--table TABLE] IMAGE TRANSLATION
//
// Errors and warnings go to standard error, as "FILE:LINE: message" where
// they concern a line of a listing, "tolmsg-table: FILE: message" where they
// do not. The exit status is 0 on success, 1 after an error (for
// find also when no word is found) and 2 after a wrong command line. A table
// or a listing is written whole or not at all.

#include <cstdio>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "char_table.h"
#include "table/find_report.h"
#include "shared/named_rom.h"
#include "table/kana_search.h"
#include "table/pairs_run.h"
#include "message_decoder.h"
#include "shared/command_line.h"
#include "platform/native_files.h"
#include "shared/record_walk.h"
#include "shared/run_files.h"
#include "shared/table_file.h"
#include "shared/table_listing.h"
#include "table/table_options.h"

#ifndef TOLMSG_VERSION
#error "TOLMSG_VERSION must give the version"
#endif

namespace {

constexpr const char* PROGRAM = "tolmsg-table";

constexpr const char* USAGE =
    "usage: tolmsg-table build LISTING [TABLE]\n"
    "       tolmsg-table list [TABLE]\n"
    "       tolmsg-table find [--order NAME|KANA] [--table TABLE] [--listing OUT [--best]] IMAGE WORD...\n"
    "       tolmsg-table pairs [--codes N] [--table TABLE] IMAGE TRANSLATION\n"
    "       tolmsg-table --help | --version\n";

constexpr const char* HELP_BODY =
    "\n"
    "Makes tolmsg's char table from a text listing, lists a table as text, and\n"
    "finds the codes of the game's kana without a table.\n"
    "\n"
    "  build  reads the UTF-8 listing LISTING ('-' for standard input) and\n"
    "         writes the 512-byte table TABLE (default tol.tbl, '-' for\n"
    "         standard output)\n"
    "  list   prints the listing of TABLE (default tol.tbl) as UTF-8\n"
    "  find   looks for the kana words WORD in IMAGE ('-' for standard input)\n"
    "         as a table holding the kana in an order on codes one after\n"
    "         another would code them (NAME gojuon or unicode, both by\n"
    "         default, or the KANA of an order, '_' for a code holding\n"
    "         something else), or else by the pattern of their repeated kana,\n"
    "         and prints a line a match of each table that chance does not\n"
    "         explain, '@0xOFFSET #NUMBER FIT WORD: XX=C ... (chance P)'.\n"
    "         --table keeps what agrees with TABLE (a table or a listing);\n"
    "         --listing writes the table least likely by chance as a listing\n"
    "         to OUT ('-' for standard output), only when it is clearly ahead\n"
    "         of the next, or with --best.\n"
    "  pairs  proposes the N (--codes, default 32) two-letter entries (XX=th)\n"
    "         that save the most bytes in TRANSLATION (.po, .csv or .json),\n"
    "         on codes that TABLE (default tol.tbl) leaves empty and no message\n"
    "         of IMAGE uses, as listing lines with what each saves, and the\n"
    "         translation's bytes before and after\n"
    "\n"
    "A listing has one entry a line: XX=C, a code in two hex digits and the\n"
    "character it prints, stored in CP932. XX=\\xHH or XX=\\xHH\\xHH gives an\n"
    "entry's bytes instead, XX= leaves it empty. Lines starting with '#' are\n"
    "comments; codes not named stay empty.\n"
    "\n"
    "A file written is replaced whole, or not at all; a link is written\n"
    "through to its target, and a FIFO or a device is written to directly.\n";

// A message in the GNU form: "FILE:LINE: message" where it points at a line
// of a listing, "tolmsg-table: FILE: message" where it does not.
void report(std::FILE* err, const FilePlace& place, const std::string& message)
{
    report_at(err, PROGRAM, place, message);
}

void report(std::FILE* err, const std::string& file, const std::string& message)
{
    report(err, FilePlace{file, 0}, message);
}

// Writes the table built from the listing, or says why not. TABLE "-" is
// standard output.
int build(const std::string& listing_name, const std::string& table_name, std::FILE* out, std::FILE* err)
{
    const bool from_stdin = listing_name == "-";
    const std::string shown_name = shown_file_name(listing_name);
    const FileBytes listing = from_stdin ? read_stream_bytes(stdin) : read_file_bytes(listing_name);
    if (!listing.error.empty()) {
        report(err, shown_name, listing.error);
        return 1;
    }

    const BuiltTable table = build_table(listing.bytes);
    std::size_t errors = 0;
    for (const ListingNote& note : table.notes) {
        report(err, FilePlace{shown_name, note.line}, (note.is_error ? "" : "warning: ") + note.text);
        if (note.is_error) ++errors;
    }
    if (errors > 0) {
        report(err, shown_name, std::to_string(errors) + (errors == 1 ? " error" : " errors") + ", no table written");
        return 1;
    }

    if (table_name == "-") {
        use_binary_mode(out);
        std::fwrite(table.bytes.data(), 1, table.bytes.size(), out);
        return 0;
    }
    const std::string write_error = write_file_atomically(table_name, table.bytes);
    if (!write_error.empty()) {
        report(err, table_name, write_error);
        return 1;
    }
    return 0;
}

int list(const std::string& table_name, std::FILE* out, std::FILE* err)
{
    const FileBytes table = read_file_bytes(table_name);
    if (!table.error.empty()) {
        report(err, table_name, table.error);
        return 1;
    }
    const std::size_t size = table.bytes.size();
    if (size < TABLE_FILE_SIZE) {
        report(err, table_name, "warning: " + std::to_string(size) + " bytes, not 512; the missing bytes are listed as 00, as tolmsg reads them");
    } else if (size > TABLE_FILE_SIZE) {
        report(err, table_name, "warning: " + std::to_string(size) + " bytes, not 512; the bytes past the 512th are ignored, as tolmsg ignores them");
    }

    // The same bytes on every platform: LF line ends, also on Windows.
    use_binary_mode(out);
    const std::string listing = list_table(table.bytes);
    if (listing.empty()) report(err, table_name, "warning: every entry is empty; the listing has no line");
    std::fwrite(listing.data(), 1, listing.size(), out);
    return 0;
}

// Prints a line for each match of the words under the tables that chance
// does not explain, and writes the listing of the best of them when asked
// and when it is clearly ahead of the others (or --best takes it anyway).
int find(const TableOptions& options, std::FILE* out, std::FILE* err)
{
    const std::string shown_name = shown_file_name(options.image);
    const NamedRomRegion region = read_named_rom_region(options.image);
    if (!region.failure.empty()) {
        report(err, shown_name, region.failure);
        return 1;
    }
    std::optional<CharTable> known;
    if (!options.known_table.empty()) {
        const NamedTable named = read_named_table(options.known_table);
        for (const auto& [where, message] : named.notes) report(err, where, message);
        if (!named.table) return 1;
        known = named.table;
    }

    const WalkedRegion walked = walk_region(region.bytes, MESSAGE_REGION_START, MESSAGE_REGION_END);
    const CharTable* known_entries = known ? &*known : nullptr;
    const KanaFinds finds = find_kana_words(walked, options.orders, options.words, known_entries, FIND_SHOWN);

    // The same bytes on every platform: LF line ends, also on Windows.
    use_binary_mode(out);
    const bool listing_to_out = !options.listing_out.empty() && is_standard_output(options.listing_out);
    if (!listing_to_out) {
        const std::string lines = match_lines(finds.tables, options.orders, options.words);
        std::fwrite(lines.data(), 1, lines.size(), out);
    }
    // What goes to standard error after the lines, in order in a log of both.
    std::fflush(out);
    if (known) {
        for (const std::string& line : disagreement_lines(finds, options.orders, options.words, *known, 10)) {
            report(err, options.known_table, line);
        }
    }

    report(err, shown_name, found_count(finds, options.words.size()));
    int status = finds.tables.empty() ? 1 : 0;
    if (!finds.tables.empty() && finds.close_to_best > 0) {
        if (!options.listing_out.empty() && !options.take_best) {
            report(err, shown_name, not_clearly_ahead(finds) + "; no listing written: more words tell them apart, or --best takes the best anyway");
            status = 1;
        } else {
            report(err, shown_name, "warning: " + not_clearly_ahead(finds) + "; more words tell them apart");
        }
    }
    if (status == 0 && !options.listing_out.empty()) {
        const std::string listing = found_listing(finds.tables[0], options.orders, options.words, known_entries);
        if (listing_to_out) {
            std::fwrite(listing.data(), 1, listing.size(), out);
        } else {
            const std::string write_error = write_file_atomically(options.listing_out, listing);
            if (!write_error.empty()) {
                report(err, options.listing_out, write_error);
                status = 1;
            }
        }
    }
    if (!region.cut.empty()) {
        report(err, shown_name, region.cut);
        status = 1;
    }
    return status;
}

int finish(int status, std::FILE* out, std::FILE* err) { return finish_output(PROGRAM, status, out, err); }

// The files a command reads and writes ("-" for standard input and output),
// for the check that no output is an input.
std::pair<std::vector<std::string>, std::vector<std::string>> files_of(const TableOptions& options)
{
    switch (options.action) {
    case TableOptions::BUILD: return {{options.listing}, {options.table}};
    case TableOptions::LIST: return {{options.table}, {"-"}};
    case TableOptions::FIND: break;
    case TableOptions::PAIRS: return {{options.image, options.table, options.translation}, {"-"}};
    default: return {};
    }
    std::vector<std::string> inputs{options.image}, outputs{"-"};
    if (!options.known_table.empty()) inputs.push_back(options.known_table);
    if (!options.listing_out.empty() && !is_standard_output(options.listing_out)) outputs.push_back(options.listing_out);
    return {inputs, outputs};
}

int run(const std::vector<std::string>& args, std::FILE* out, std::FILE* err)
{
    const TableCommandLine command = parse_table_command_line(args);
    if (!command.error.empty()) {
        report_command_line_error(err, PROGRAM, command.error);
        return 2;
    }
    const TableOptions& options = command.options;
    const auto [inputs, outputs] = files_of(options);
    if (const std::string clash = outputs_clash(inputs, outputs); !clash.empty()) {
        report_command_line_error(err, PROGRAM, clash);
        return 2;
    }
    switch (options.action) {
    case TableOptions::HELP:
        return print_help(PROGRAM, USAGE, HELP_BODY, out, err);
    case TableOptions::VERSION:
        return print_version(PROGRAM, TOLMSG_VERSION, out, err);
    case TableOptions::BUILD:
        if (binary_to_terminal(options.table)) {
            report_binary_to_terminal(err, PROGRAM, "the table");
            return 1;
        }
        return finish(build(options.listing, options.table, out, err), out, err);
    case TableOptions::LIST:
        return finish(list(options.table, out, err), out, err);
    case TableOptions::PAIRS:
        return finish(run_pairs(options, out, err), out, err);
    case TableOptions::FIND:
        break;
    }
    return finish(find(options, out, err), out, err);
}

} // namespace

#ifdef _WIN32
int wmain(int argc, wchar_t* argv[]) { return run(arguments_of(argc, argv), stdout, stderr); }
#else
int main(int argc, char* argv[]) { return run(arguments_of(argc, argv), stdout, stderr); }
#endif
