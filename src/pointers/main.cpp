// tolmsg-pointers: finds the game's pointers to its messages in the image,
// judged against chance, and writes them as a listing that people can read
// and edit and that tolmsg-insert moves messages by.
//
//   tolmsg-pointers [--listing OUT] [--all] IMAGE
//
// This file reads the command line; pointers_run.cpp does the rest. The
// exit status is 0 when a table of pointers was found, 1 when none was or
// after an error, 2 after a wrong command line.

#include <cstdio>
#include <string>
#include <vector>

#include "pointers/pointers_options.h"
#include "pointers/pointers_run.h"
#include "shared/command_line.h"
#include "shared/run_files.h"

#ifndef TOLMSG_VERSION
#error "TOLMSG_VERSION must give the version"
#endif

namespace {

constexpr const char* PROGRAM = "tolmsg-pointers";

constexpr const char* USAGE =
    "usage: tolmsg-pointers [--listing OUT] [--all] IMAGE\n"
    "       tolmsg-pointers --help | --version\n";

constexpr const char* HELP_BODY =
    "\n"
    "Finds the game's pointers to its messages in IMAGE (any byte order, '-' for\n"
    "standard input), from the offsets of the message records alone: tables of\n"
    "32-bit or 16-bit values that move exactly as the messages' offsets move,\n"
    "judged against chance, then lui pairs and single words under the D of a\n"
    "table found. Prints a line per table, the pairs and words found, and how\n"
    "many messages have a pointer found.\n"
    "\n"
    "  --listing OUT  write every pointer found as a listing to OUT ('-' for\n"
    "                 standard output; the lines then go to standard error),\n"
    "                 for tolmsg-insert --pointers\n"
    "  --all          also the single words that chance may explain: printed,\n"
    "                 and in the listing commented out with '#'\n"
    "\n"
    "A listing line is OFFSET[,OFFSET2] KIND TARGET #NUMBER DELTA, as in\n"
    "0x0004A010 word32 header #12 +0x7F0A43AC. The exit status is 0 when a\n"
    "table was found, 1 when none was (nothing is written) or after an error.\n"
    "\n"
    "A file written is replaced whole, or not at all; a link is written\n"
    "through to its target, and a FIFO or a device is written to directly.\n";

int run(const std::vector<std::string>& args, std::FILE* out, std::FILE* err)
{
    const PointersCommandLine command = parse_pointers_command_line(args);
    if (!command.error.empty()) {
        report_command_line_error(err, PROGRAM, command.error);
        return 2;
    }
    const PointersOptions& options = command.options;
    switch (options.action) {
    case PointersOptions::HELP:
        return print_help(PROGRAM, USAGE, HELP_BODY, out, err);
    case PointersOptions::VERSION:
        return print_version(PROGRAM, TOLMSG_VERSION, out, err);
    case PointersOptions::RUN:
        break;
    }
    std::vector<std::string> outputs{"-"};
    if (!options.listing.empty() && !is_standard_output(options.listing)) outputs.push_back(options.listing);
    if (const std::string clash = outputs_clash({options.image}, outputs); !clash.empty()) {
        report_command_line_error(err, PROGRAM, clash);
        return 2;
    }
    return finish_output(PROGRAM, run_pointers(options, out, err), out, err);
}

} // namespace

#ifdef _WIN32
int wmain(int argc, wchar_t* argv[]) { return run(arguments_of(argc, argv), stdout, stderr); }
#else
int main(int argc, char* argv[]) { return run(arguments_of(argc, argv), stdout, stderr); }
#endif
