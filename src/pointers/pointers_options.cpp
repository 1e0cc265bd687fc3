/*
 * Turns the argument list into PointersOptions through the shared option reader: help or version
 * return at once, ahead of any error; otherwise exactly one image operand is needed, and --listing
 * and --all are read from what was given.
 */
#include "pointers/pointers_options.h"

#include "shared/option_reader.h"

PointersCommandLine parse_pointers_command_line(const std::vector<std::string>& args)
{
    static constexpr OptionSpec OPTIONS[] = {{"--listing", OptionValue::FILE_NAME}, {"--all", OptionValue::NONE}};
    const ReadCommandLine read = read_command_line(args, OPTIONS);
    PointersCommandLine parsed;
    if (read.action != ReadCommandLine::RUN) {
        parsed.options.action = read.action == ReadCommandLine::HELP ? PointersOptions::HELP : PointersOptions::VERSION;
        return parsed;
    }
    parsed.error = read.error;
    if (!parsed.error.empty()) return parsed;
    if (read.operands.size() != 1) {
        parsed.error = read.operands.empty() ? "no image given" : "more than one image given";
        return parsed;
    }
    parsed.options.image = read.operands[0];
    // An absent --listing leaves the listing empty, meaning none is written.
    parsed.options.listing = read.value("--listing").value_or("");
    parsed.options.all = read.given("--all");
    return parsed;
}
