// tolmsg-insert: puts a translation of Tolvane's messages back into the image,
// every message in place, and writes the new image, a BPS patch that makes
// it from the image, or both.
//
//   tolmsg-insert [--table FILE] [--format po|csv|json] [--output NEW_IMAGE]
//                 [--patch PATCH.bps] [--fold] IMAGE TRANSLATION
//
// This file reads the command line; insert_run.cpp does the rest. Errors go
// to standard error, one line each, all of them, and then nothing is
// written. The exit status is 0 when the files were written,
// 1 after an error, 2 after a wrong command line.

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

constexpr const char* USAGE =
    "usage: tolmsg-insert [--table FILE] [--format po|csv|json] [--output NEW_IMAGE]\n"
    "                     [--patch PATCH.bps] [--fold] IMAGE TRANSLATION\n"
    "       tolmsg-insert --help | --version\n";

constexpr const char* HELP_BODY =
    "\n"
    "Puts a translation made from tolmsg-script's PO, CSV or JSON back into the\n"
    "image. Every message stays where it is: a new text may use the message's own\n"
    "bytes and the filler after it (its room, as tolmsg-script shows it).\n"
    "\n"
    "  --table FILE        the char table, or a listing of it (default tol.tbl)\n"
    "  --format FORMAT     po, csv or json (default: told by TRANSLATION's name)\n"
    "  --output NEW_IMAGE  write the new image there\n"
    "  --patch PATCH.bps   write a BPS patch that turns IMAGE into the new image\n"
    "  --fold              write a character the table lacks as a near miss that it\n"
    "                      has (E for e, ' for a typographic apostrophe, ... for an\n"
    "                      ellipsis, a full-width letter for its ASCII form), and\n"
    "                      list each change\n"
    "  IMAGE               the image in any byte order; the results keep its order\n"
    "  TRANSLATION         the translation\n"
    "\n"
    "'-' is standard input for IMAGE or TRANSLATION (one of them), standard\n"
    "output for NEW_IMAGE or PATCH.bps (one of them, never a terminal). At least\n"
    "one of --output and --patch; neither may be an input.\n"
    "\n"
    "Each message changed and a count are printed on standard output, or on\n"
    "standard error when the new image or the patch goes to standard output.\n"
    "On any error nothing is written.\n";

int finish(int status, std::FILE* out, std::FILE* err) { return finish_output("tolmsg-insert", status, out, err); }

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
    if (const std::string clash = outputs_clash({options.image, options.translation, options.table}, names);
        !clash.empty()) {
        report_command_line_error(err, "tolmsg-insert", clash);
        return 2;
    }
    for (const auto& [name, what] : outputs) {
        if (binary_to_terminal(name)) {
            std::fprintf(err, "tolmsg-insert: standard output is a terminal: %s is not written to one; send it to "
                              "a file or a pipe\n", what);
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
        report_command_line_error(err, "tolmsg-insert", command.error);
        return 2;
    }
    switch (command.options.action) {
    case InsertOptions::HELP:
        std::fputs(USAGE, out);
        std::fputs(HELP_BODY, out);
        return finish(0, out, err);
    case InsertOptions::VERSION:
        std::fputs("tolmsg-insert " TOLMSG_VERSION "\n", out);
        return finish(0, out, err);
    case InsertOptions::RUN:
        break;
    }
    const InsertOptions& options = command.options;
    bool data_to_out = false;
    if (const int refused = check_outputs(options, data_to_out, err); refused != 0) return refused;
    return finish(run_insert(options, data_to_out ? err : out, err), out, err);
}

} // namespace

#ifdef _WIN32
int wmain(int argc, wchar_t* argv[]) { return run(arguments_of(argc, argv), stdout, stderr); }
#else
int main(int argc, char* argv[]) { return run(arguments_of(argc, argv), stdout, stderr); }
#endif
