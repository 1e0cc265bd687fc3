/*
 * Reads the script command line by hand: options and images may come in any order, "--" ends the
 * options, and "-" or any argument that does not start with '-' is an image. The first bad option
 * or value stops reading with an error. Help and version are only noted in the loop and settled
 * after it, so help wins over version, and either wins over a missing or extra image.
 */
#include "script_options.h"

#include <optional>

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
    ScriptCommandLine parsed;
    ScriptOptions& options = parsed.options;
    std::vector<std::string> images;
    bool help = false, version = false, options_ended = false;
    for (std::size_t k = 0; k < args.size(); ++k) {
        const std::string& arg = args[k];
        // An empty argument is taken as an image, and so is "-", which names standard input.
        if (options_ended || arg == "-" || arg.empty() || arg[0] != '-') {
            images.push_back(arg);
            continue;
        }
        if (arg == "--") {
            options_ended = true;
            continue;
        }
        if (arg == "--help") {
            help = true;
            continue;
        }
        if (arg == "--version") {
            version = true;
            continue;
        }
        // --format and --table take a value, after '=' or as the next argument.
        const std::size_t equals = arg.find('=');
        // Without '=' substr takes the whole argument as the name and the value comes from the
        // next argument, so "--format json" and "--format=json" read alike.
        const std::string name = arg.substr(0, equals);
        if (name != "--format" && name != "--table") {
            parsed.error = "unknown option '" + name + "'";
            return parsed;
        }
        std::string value;
        if (equals != std::string::npos) {
            value = arg.substr(equals + 1);
        } else if (k + 1 < args.size()) {
            // The next argument is taken as the value even if it starts with '-', and it is not
            // read again as an image or option.
            value = args[++k];
        } else {
            parsed.error = name + " needs a value";
            return parsed;
        }
        if (name == "--table") {
            // An empty table name, as from "--table=", is refused; an empty format reaches the
            // unknown-format error below instead.
            if (value.empty()) {
                parsed.error = "--table needs a file name";
                return parsed;
            }
            options.table = value;
            continue;
        }
        const std::optional<ScriptFormat> format = format_named(value);
        if (!format) {
            parsed.error = "unknown format '" + value + "': text, csv, json or po";
            return parsed;
        }
        options.format = *format;
    }
    // An error in the loop has already returned, so "--help --bogus" reports the bad option
    // instead of printing help.
    if (help) {
        options.action = ScriptOptions::HELP;
    } else if (version) {
        options.action = ScriptOptions::VERSION;
    } else if (images.size() != 1) {
        parsed.error = images.empty() ? "no image given" : "more than one image given";
    } else {
        options.image = images[0];
    }
    return parsed;
}
