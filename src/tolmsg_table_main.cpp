// tolmsg-table: makes tolmsg's char table from a text listing, and lists a
// table as text.
//
//   tolmsg-table build LISTING [TABLE]
//   tolmsg-table list [TABLE]
//
// Errors and warnings go to standard error, as "FILE:LINE: message" where
// they concern a line. The exit status is 0 on success, 1 after an error and
// 2 after a wrong command line. A table is written whole or not at all.

#include <cerrno>
#include <cstdio>
#include <string>
#include <vector>

#include "char_table.h"
#include "native_files.h"
#include "table_listing.h"

#ifndef TOLMSG_VERSION
#error "TOLMSG_VERSION must give the version"
#endif

namespace {

// Printed to standard output by --help, and to standard error, with exit status 2, for any command
// line that run does not accept.
constexpr const char* USAGE =
    "usage: tolmsg-table build LISTING [TABLE]\n"
    "       tolmsg-table list [TABLE]\n"
    "       tolmsg-table --help | --version\n";

constexpr const char* HELP_BODY =
    "\n"
    "Makes tolmsg's char table from a text listing, and lists a table as text.\n"
    "\n"
    "  build  reads the UTF-8 listing LISTING ('-' for standard input) and\n"
    "         writes the 512-byte table TABLE (default tol.tbl)\n"
    "  list   prints the listing of TABLE (default tol.tbl) as UTF-8\n"
    "\n"
    "A listing has one entry a line: XX=C, a code in two hex digits and the\n"
    "character it prints, stored in CP932. XX=\\xHH or XX=\\xHH\\xHH gives an\n"
    "entry's bytes instead, XX= leaves it empty. Lines starting with '#' are\n"
    "comments; codes not named stay empty.\n";

// Shown in place of "-" in every message about a listing read from standard input.
constexpr const char* STDIN_NAME = "<stdin>";

// Callers that warn rather than fail put "warning: " into the message themselves, as list does.
void report(std::FILE* err, const std::string& file, const std::string& message)
{
    std::fprintf(err, "%s: %s\n", file.c_str(), message.c_str());
}

// All notes are printed before anything is decided, so the user sees every problem at once;
// warnings alone still let the table be written. For example, two notes with is_error set end with
// "NAME: 2 errors, no table written" and status 1, and an existing TABLE is left as it was.
int build(const std::string& listing_name, const std::string& table_name, std::FILE* err)
{
    const bool from_stdin = listing_name == "-";
    const std::string shown_name = from_stdin ? STDIN_NAME : listing_name;
    const FileBytes listing = from_stdin ? read_stream_bytes(stdin) : read_file_bytes(listing_name);
    if (!listing.error.empty()) {
        report(err, shown_name, listing.error);
        return 1;
    }

    const BuiltTable table = build_table(listing.bytes);
    std::size_t errors = 0;
    for (const ListingNote& note : table.notes) {
        std::fprintf(err, "%s:%zu: %s%s\n", shown_name.c_str(), note.line, note.is_error ? "" : "warning: ",
                     note.text.c_str());
        if (note.is_error) ++errors;
    }
    if (errors > 0) {
        report(err, shown_name,
               std::to_string(errors) + (errors == 1 ? " error" : " errors") + ", no table written");
        return 1;
    }

    // Reached only with no errors; an empty string from write_file_atomically means the write
    // succeeded.
    const std::string write_error = write_file_atomically(table_name, table.bytes);
    if (!write_error.empty()) {
        report(err, table_name, write_error);
        return 1;
    }
    return 0;
}

// A wrong file size is only a warning: the listing is still printed and the status stays 0. For
// example, a 300-byte file warns "300 bytes, not 512" and then lists every entry, padded as the
// warning says.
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
    // The whole file goes to list_table, excess bytes included.
    const std::string listing = list_table(table.bytes);
    std::fwrite(listing.data(), 1, listing.size(), out);
    return 0;
}

// Every run ends here: output that could not be written is a failure.
int finish(int status, std::FILE* out, std::FILE* err)
{
    // errno is cleared first so that a value left by an earlier call is not reported as the cause
    // of this failure. A failed flush turns any status, even 0, into 1.
    errno = 0;
    if (std::fflush(out) == 0 && !std::ferror(out)) return status;
    std::fprintf(err, "tolmsg-table: write error: %s\n", error_text(errno).c_str());
    return 1;
}

// Each command is accepted only with its exact count of arguments. For example, "build a b c" has
// 4 and "list" with two names has 3; both fall through to the usage and status 2.
int run(const std::vector<std::string>& args, std::FILE* out, std::FILE* err)
{
    const std::size_t count = args.size();
    // With no arguments at all, the command is empty and matches nothing, so it gets the usage.
    const std::string command = count > 0 ? args[0] : "";
    if (command == "--help" && count == 1) {
        std::fputs(USAGE, out);
        std::fputs(HELP_BODY, out);
        return finish(0, out, err);
    }
    if (command == "--version" && count == 1) {
        std::fputs("tolmsg-table " TOLMSG_VERSION "\n", out);
        return finish(0, out, err);
    }
    if (command == "build" && (count == 2 || count == 3)) {
        // Build writes nothing to out, but its result still goes through finish like every other
        // path.
        return finish(build(args[1], count == 3 ? args[2] : CHAR_TABLE_FILE_NAME, err), out, err);
    }
    if (command == "list" && (count == 1 || count == 2)) {
        return finish(list(count == 2 ? args[1] : CHAR_TABLE_FILE_NAME, out, err), out, err);
    }
    std::fputs(USAGE, err);
    return 2;
}

} // namespace

#ifdef _WIN32
// On Windows the arguments come as wide strings; they are turned into UTF-8 so that run sees the
// same bytes as on other platforms. Index 0, the program, is skipped.
int wmain(int argc, wchar_t* argv[])
{
    std::vector<std::string> args;
    for (int i = 1; i < argc; ++i) args.push_back(utf8_from_wide(argv[i]));
    return run(args, stdout, stderr);
}
#else
int main(int argc, char* argv[])
{
    // The program's own name is left out, so args[0] is the command.
    return run(std::vector<std::string>(argv + 1, argv + argc), stdout, stderr);
}
#endif
