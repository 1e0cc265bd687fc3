#include "script/script_options.h"

#include <optional>

#include "shared/command_line.h"

namespace {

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
    return "";
}

ScriptCommandLine parse_script_command_line(const std::vector<std::string>& args)
{
    ScriptCommandLine parsed;
    ScriptOptions& options = parsed.options;
    std::vector<std::string> images;
    bool help = false, version = false, options_ended = false, format_given = false, table_given = false,
         translation_given = false;
    for (std::size_t k = 0; k < args.size(); ++k) {
        const std::string& arg = args[k];
        if (is_operand(arg, options_ended)) {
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
        // --format, --table and --translation take a value.
        const std::string name = arg.substr(0, arg.find('='));
        if (name != "--format" && name != "--table" && name != "--translation") {
            parsed.error = "unknown option '" + name + "'";
            return parsed;
        }
        const OptionWithValue option = option_with_value(args, k);
        if (!option.error.empty()) {
            parsed.error = option.error;
            return parsed;
        }
        const std::string& value = option.value;
        bool& given = name == "--table" ? table_given : name == "--translation" ? translation_given : format_given;
        if (given) {
            parsed.error = name + " given twice";
            return parsed;
        }
        given = true;
        if (name == "--translation") {
            if (value.empty()) {
                parsed.error = "--translation needs a file name";
                return parsed;
            }
            options.translation = value;
            continue;
        }
        if (name == "--table") {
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
    if (help) {
        options.action = ScriptOptions::HELP;
    } else if (version) {
        options.action = ScriptOptions::VERSION;
    } else if (images.size() != 1) {
        parsed.error = images.empty() ? "no image given" : "more than one image given";
    } else if (options.translation && options.format == SCRIPT_TEXT) {
        parsed.error = "--translation needs --format csv, json or po: the text has no place for it";
    } else {
        options.image = images[0];
    }
    return parsed;
}
