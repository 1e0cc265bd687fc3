// tolmsg-insert: puts a translation of Tolvane's messages back into the image,
// every message in place, and writes the new image, a BPS patch that makes
// it from the image, or both. With a listing of the pointers to the
// messages, a message may outgrow its room: messages move and their
// pointers are rewritten.
//
//   tolmsg-insert [--table FILE] [--format po|csv|json] [--output NEW_IMAGE]
//                 [--patch PATCH.bps [--patch-order ORDER]] [--check] [--strict]
//                 [--max-width N] [--max-lines N] [--fold] [--pointers LISTING]
//                 [--all-movable] [--cic CHIP] IMAGE TRANSLATION
//
// This file reads the command line; insert_run.cpp does the rest. Errors go
// to standard error, one line each, and then nothing is written. The exit
// status is 0 when the files were written (with --check, when they would
// be), 1 after an error, 2 after a wrong command line (a --cic that
// contradicts the image is one).

#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "insert/insert_options.h"
#include "insert/insert_run.h"
#include "shared/command_line.h"
#include "shared/run_files.h"

#ifndef TOLMSG_VERSION
#error "TOLMSG_VERSION must give the version"
#endif

namespace {

constexpr const char* PROGRAM = "tolmsg-insert";

constexpr const char* USAGE =
    "usage: tolmsg-insert [--table FILE] [--format po|csv|json] [--output NEW_IMAGE]\n"
    "                     [--patch PATCH.bps [--patch-order z64|v64|n64]]\n"
    "                     [--strict] [--max-width N] [--max-lines N] [--fold]\n"
    "                     [--pointers LISTING] [--all-movable] [--cic CHIP]\n"
    "                     IMAGE TRANSLATION\n"
    "       tolmsg-insert --check [--table FILE] [--format FORMAT] [--strict] [--fold]\n"
    "                     [--max-width N] [--max-lines N]\n"
    "                     [--pointers LISTING] [--all-movable] [--cic CHIP]\n"
    "                     IMAGE TRANSLATION\n"
    "       tolmsg-insert --help | --version\n";

constexpr const char* HELP_BODY =
    "\n"
    "Puts a translation made from tolmsg-script's PO, CSV or JSON back into the\n"
    "image. Every message stays where it is: a new text may use the message's own\n"
    "bytes and the filler after it (its room, as tolmsg-script shows it).\n"
    "With --pointers, the messages the listing points at may move: a message may\n"
    "outgrow its room, the messages after it move up into the filler they have,\n"
    "every pointer to a moved message is rewritten and the header's checksum is\n"
    "kept right.\n"
    "\n"
    "  --table FILE        the char table, or a listing of it (default tol.tbl)\n"
    "  --format FORMAT     po, csv or json (default: told by TRANSLATION's name)\n"
    "  --output NEW_IMAGE  write the new image there\n"
    "  --patch PATCH.bps   write a BPS patch that turns IMAGE into the new image\n"
    "  --patch-order ORDER the patch is for IMAGE in that byte order: z64, v64 or\n"
    "                      n64 (default: IMAGE's own)\n"
    "  --check             write nothing: list what would change, every warning\n"
    "                      and the totals; status 0 when the insert would succeed\n"
    "  --strict            a control code or placeholder dropped, added or\n"
    "                      reordered against the original is an error, not a warning\n"
    "  --max-width N       warn of a line of more than N glyphs\n"
    "  --max-lines N       warn of a box (up to a page break {0B}) of more than N\n"
    "                      lines\n"
    "  --pointers LISTING  the pointers to the messages, as tolmsg-pointers lists\n"
    "                      them; a message with none stays where it is\n"
    "  --all-movable       every message may move: state it only when the game\n"
    "                      finds its messages by walking the region from its start\n"
    "  --cic CHIP          the boot chip (6101, 6102, 6103, 6105, 6106), when\n"
    "                      neither the checksum words nor the boot code tell it\n"
    "  --fold              write a character the table lacks as a near miss that it\n"
    "                      has (E for e, ' for a typographic apostrophe, ... for an\n"
    "                      ellipsis, a full-width letter for its ASCII form), and\n"
    "                      list each change\n"
    "  IMAGE               the image in any byte order; the results keep its order\n"
    "  TRANSLATION         the translation\n"
    "\n"
    "'-' is standard input for IMAGE, TRANSLATION or LISTING (one of them), standard\n"
    "output for NEW_IMAGE or PATCH.bps (one of them, never a terminal). At least\n"
    "one of --output and --patch, or --check; neither may be an input.\n"
    "\n"
    "Each message changed and the totals are printed on standard output, or on\n"
    "standard error when the new image or the patch goes to standard output;\n"
    "warnings go to standard error. On any error nothing is written.\n";

// What is checked of the outputs before anything is read: none is an input
// and no two are one file (else status 2), and none sends an image or a
// patch to a terminal (else status 1). `data_to_out` tells whether one goes
// to standard output, which then carries nothing else.
int check_outputs(const InsertOptions& options, bool& data_to_out, std::FILE* err)
{
    std::vector<std::pair<std::string, const char*>> outputs; // each name and what goes there
    if (options.output) outputs.emplace_back(*options.output, "the new image");
    if (options.patch) outputs.emplace_back(*options.patch, "the patch");
    std::vector<std::string> names;
    for (const auto& [name, what] : outputs) names.push_back(name);
    std::vector<std::string> inputs = {options.image, options.translation, options.table};
    if (options.pointers) inputs.push_back(*options.pointers);
    if (const std::string clash = outputs_clash(inputs, names);
        !clash.empty()) {
        report_command_line_error(err, PROGRAM, clash);
        return 2;
    }
    for (const auto& [name, what] : outputs) {
        if (binary_to_terminal(name)) {
            report_binary_to_terminal(err, PROGRAM, what);
            return 1;
        }
        data_to_out = data_to_out || is_standard_output(name);
    }
    return 0;
}

int run(const std::vector<std::string>& args, std::FILE* out, std::FILE* err)
{
    const InsertCommandLine command = parse_insert_command_line(args);
    if (!command.error.empty()) {
        report_command_line_error(err, PROGRAM, command.error);
        return 2;
    }
    switch (command.options.action) {
    case InsertOptions::HELP:
        return print_help(PROGRAM, USAGE, HELP_BODY, out, err);
    case InsertOptions::VERSION:
        return print_version(PROGRAM, TOLMSG_VERSION, out, err);
    case InsertOptions::RUN:
        break;
    }
    const InsertOptions& options = command.options;
    bool data_to_out = false;
    if (const int refused = check_outputs(options, data_to_out, err); refused != 0) return refused;
    return finish_output(PROGRAM, run_insert(options, data_to_out ? err : out, err), out, err);
}

} // namespace

#ifdef _WIN32
int wmain(int argc, wchar_t* argv[]) { return run(arguments_of(argc, argv), stdout, stderr); }
#else
int main(int argc, char* argv[]) { return run(arguments_of(argc, argv), stdout, stderr); }
#endif
