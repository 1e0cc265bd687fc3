// tolmsg-script: prints the messages of Tolvane's message region with their
// numbers, places and codes, as text, CSV, JSON or a gettext PO template.
//
//   tolmsg-script [--format FORMAT] [--table FILE] IMAGE
//
// Output is UTF-8, the same bytes on every platform. Errors go to standard
// error, one line each, as "tolmsg-script: FILE: message", or as
// "FILE:LINE: message" for a line of a listing. The exit status is 0 when the region was read to its
// end, 1 after an error (the messages up to a cut in the image are printed
// first) and 2 after a wrong command line.

#include <cerrno>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "shared/named_rom.h"
#include "message_decoder.h"
#include "shared/command_line.h"
#include "platform/native_files.h"
#include "shared/record_walk.h"
#include "script/script_formats.h"
#include "script/script_options.h"
#include "shared/table_file.h"

#ifndef TOLMSG_VERSION
#error "TOLMSG_VERSION must give the version"
#endif

namespace {

constexpr const char* USAGE =
    "usage: tolmsg-script [--format FORMAT] [--table FILE] IMAGE\n"
    "       tolmsg-script --help | --version\n";

constexpr const char* HELP_BODY =
    "\n"
    "Prints the messages of a Tolvane image with their numbers, places and\n"
    "codes, as UTF-8.\n"
    "\n"
    "  --format FORMAT  text (the default), csv, json or po (a gettext template)\n"
    "  --table FILE     the char table, or a listing of it (default tol.tbl)\n"
    "  IMAGE            the image in any byte order; '-' reads standard input\n"
    "\n"
    "Codes that print no character show as tags: {05} for a control code, {11}\n"
    "for a placeholder, {2A} for a text code with no character in the table,\n"
    "{00} and {0B} before their line breaks; a { or } of the text is doubled.\n";

// "FILE:LINE: message" where a message points at a line of a listing,
// "tolmsg-script: FILE: message" where it does not.
void report(std::FILE* err, const FilePlace& place, const std::string& message)
{
    report_at(err, "tolmsg-script", place, message);
}

void report(std::FILE* err, const std::string& file, const std::string& message)
{
    report(err, FilePlace{file, 0}, message);
}

// The table, or nothing after its errors are reported.
std::optional<CharTable> load_table(const std::string& name, std::FILE* err)
{
    const NamedTable named = read_named_table(name);
    for (const auto& [where, message] : named.notes) report(err, where, message);
    return named.table;
}

int dump_script(const ScriptOptions& options, std::FILE* out, std::FILE* err)
{
    const std::string shown_name = shown_file_name(options.image);
    const NamedRomRegion region = read_named_rom_region(options.image);
    if (!region.failure.empty()) {
        report(err, shown_name, region.failure);
        return 1;
    }
    const std::optional<CharTable> table = load_table(options.table, err);
    if (!table) return 1;

    const std::uint32_t start = MESSAGE_REGION_START, end = MESSAGE_REGION_END;
    const WalkedRegion walked = walk_region(region.bytes, start, end);
    const TextBuffer script = write_script(options.format, {options.image, start, end, walked, *table});
    use_binary_mode(out);
    std::fwrite(script.view().data(), 1, script.size(), out);

    if (!region.cut.empty()) {
        report(err, shown_name, region.cut);
        return 1;
    }
    return 0;
}

int finish(int status, std::FILE* out, std::FILE* err) { return finish_output("tolmsg-script", status, out, err); }

int run(const std::vector<std::string>& args, std::FILE* out, std::FILE* err)
{
    const ScriptCommandLine command = parse_script_command_line(args);
    if (!command.error.empty()) {
        report_command_line_error(err, "tolmsg-script", command.error);
        return 2;
    }
    switch (command.options.action) {
    case ScriptOptions::HELP:
        std::fputs(USAGE, out);
        std::fputs(HELP_BODY, out);
        return finish(0, out, err);
    case ScriptOptions::VERSION:
        std::fputs("tolmsg-script " TOLMSG_VERSION "\n", out);
        return finish(0, out, err);
    case ScriptOptions::RUN:
        break;
    }
    return finish(dump_script(command.options, out, err), out, err);
}

} // namespace

#ifdef _WIN32
int wmain(int argc, wchar_t* argv[]) { return run(arguments_of(argc, argv), stdout, stderr); }
#else
int main(int argc, char* argv[]) { return run(arguments_of(argc, argv), stdout, stderr); }
#endif
