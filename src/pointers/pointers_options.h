#pragma once

#include <string>
#include <vector>

// tolmsg-pointers' command line:
//
//   tolmsg-pointers [--listing OUT] [--all] IMAGE
//   tolmsg-pointers --help | --version
//
// Read as every companion program reads its options (shared/option_reader.h).
// IMAGE "-" is standard input, OUT "-" standard output.
struct PointersOptions {
    enum Action { RUN, HELP, VERSION } action = RUN;
    std::string image;
    std::string listing; // empty for none
    bool all = false;    // the possible single words too
};

struct PointersCommandLine {
    PointersOptions options;
    std::string error; // what is wrong with the command line; empty when nothing is
};

PointersCommandLine parse_pointers_command_line(const std::vector<std::string>& args);
