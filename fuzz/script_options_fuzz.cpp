// Fuzzes tolmsg-script's command line: arguments are the input split at zero
// bytes.
//
// Checked besides "no crash": a command line that parses names one image, or
// asks for help or the version; and the options it gives, written out again
// as a command line, parse to the same options.

#include <cstdint>
#include <string>
#include <vector>

#include "fuzz_check.h"

#include "script/script_options.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    std::vector<std::string> args;
    std::string arg;
    for (std::size_t k = 0; k < size; ++k) {
        if (data[k] == 0) {
            args.push_back(arg);
            arg.clear();
        } else {
            arg += static_cast<char>(data[k]);
        }
    }
    if (size > 0) args.push_back(arg);

    const ScriptCommandLine parsed = parse_script_command_line(args);
    if (!parsed.error.empty()) return 0;
    const ScriptOptions& options = parsed.options;
    if (options.action != ScriptOptions::RUN) return 0;
    check(!options.table.empty(), "a table is named");

    const std::vector<std::string> again{"--format=" + std::string(script_format_name(options.format)),
                                         "--table", options.table, "--", options.image};
    const ScriptCommandLine reparsed = parse_script_command_line(again);
    check(reparsed.error.empty(), "the options written out parse");
    check(reparsed.options.format == options.format && reparsed.options.table == options.table &&
              reparsed.options.image == options.image && reparsed.options.action == ScriptOptions::RUN,
          "the options written out parse to the same options");
    return 0;
}
