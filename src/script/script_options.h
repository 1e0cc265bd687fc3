#pragma once

#include <optional>
#include <string>
#include <vector>

#include "script/script_formats.h"

// tolmsg-script's command line:
//
//   tolmsg-script [--format FORMAT] [--table FILE] [--translation FILE] IMAGE
//   tolmsg-script --help | --version
//
// FORMAT is text, csv, json or po. --translation (a PO, CSV or JSON
// translation, as tolmsg-insert reads it) needs csv, json or po. The options
// are read as every companion program reads them (shared/option_reader.h).
// IMAGE "-" is standard input.
struct ScriptOptions {
    enum Action { RUN, HELP, VERSION } action = RUN;
    ScriptFormat format = SCRIPT_TEXT;
    std::string table = "tol.tbl";
    std::optional<std::string> translation; // written beside the script
    std::string image;
};

struct ScriptCommandLine {
    ScriptOptions options;
    std::string error; // what is wrong with the command line; empty when nothing is
};

ScriptCommandLine parse_script_command_line(const std::vector<std::string>& args);

// "text", "csv", "json" or "po".
const char* script_format_name(ScriptFormat format);
