/*
 * Turns the script command line into ScriptOptions through the shared option reader, then checks
 * what that reader leaves: the format's name, the number of image operands, and whether a
 * translation fits the chosen format. script_format_name gives each format its command-line name,
 * and format_named finds a format by trying each one against that same function, so the two always
 * agree.
 */
#include "script/script_options.h"

#include <optional>

#include "shared/option_reader.h"

namespace {

// Each enumerator once, in the order format_named tries them.
constexpr ScriptFormat FORMATS[] = {SCRIPT_TEXT, SCRIPT_CSV, SCRIPT_JSON, SCRIPT_PO};

std::optional<ScriptFormat> format_named(const std::string& name)
{
    for (const ScriptFormat format : FORMATS) {
        if (name == script_format_name(format)) return format;
    }
    return std::nullopt;
}

} // namespace

const char* script_format_name(ScriptFormat format)
{
    switch (format) {
    case SCRIPT_TEXT: return "text";
    case SCRIPT_CSV: return "csv";
    case SCRIPT_JSON: return "json";
    case SCRIPT_PO: return "po";
    }
    // Reached only for a value that is none of the four enumerators.
    return "";
}

ScriptCommandLine parse_script_command_line(const std::vector<std::string>& args)
{
    static constexpr OptionSpec OPTIONS[] = {{"--format", OptionValue::TEXT},
                                             {"--table", OptionValue::FILE_NAME},
                                             {"--translation", OptionValue::FILE_NAME}};
    const ReadCommandLine read = read_command_line(args, OPTIONS);
    ScriptCommandLine parsed;
    ScriptOptions& options = parsed.options;
    // Help and version return before any error or operand check, so they work with no image given;
    // any action other than RUN or HELP is taken as VERSION.
    if (read.action != ReadCommandLine::RUN) {
        options.action = read.action == ReadCommandLine::HELP ? ScriptOptions::HELP : ScriptOptions::VERSION;
        return parsed;
    }
    parsed.error = read.error;
    if (!parsed.error.empty()) return parsed;
    if (const std::optional<std::string> format = read.value("--format")) {
        const std::optional<ScriptFormat> named = format_named(*format);
        if (!named) {
            parsed.error = "unknown format '" + *format + "': text, csv, json or po";
            return parsed;
        }
        options.format = *named;
    }
    // Without --table the default set in ScriptOptions stays.
    options.table = read.value("--table").value_or(options.table);
    options.translation = read.value("--translation");
    if (read.operands.size() != 1) {
        parsed.error = read.operands.empty() ? "no image given" : "more than one image given";
    } else if (options.translation && options.format == SCRIPT_TEXT) {
        parsed.error = "--translation needs --format csv, json or po: the text has no place for it";
    } else {
        options.image = read.operands[0];
    }
    return parsed;
}
