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
    std::optional<std::string> table, format;
    bool help = false, version = false, options_ended = false;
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
        if (arg == "--help" || arg == "--version") {
            (arg == "--help" ? help : version) = true;
            continue;
        }
        const std::string name = arg.substr(0, arg.find('='));
        std::optional<std::string>* value_of = name == "--table" ? &table : name == "--format" ? &format
                                             : name == "--translation" ? &options.translation
                                             : nullptr;
        if (value_of == nullptr) {
            parsed.error = "unknown option '" + name + "'";
            return parsed;
        }
        const OptionWithValue option = option_with_value(args, k);
        if (!option.error.empty()) {
            parsed.error = option.error;
            return parsed;
        }
        const std::string& value = option.value;
        if (*value_of) {
            parsed.error = name + " given twice";
            return parsed;
        }
        *value_of = value;
        if (name != "--format") {
            if (value.empty()) {
                parsed.error = name + " needs a file name";
                return parsed;
            }
            continue;
        }
        const std::optional<ScriptFormat> named = format_named(value);
        if (!named) {
            parsed.error = "unknown format '" + value + "': text, csv, json or po";
            return parsed;
        }
        options.format = *named;
    }
    if (table) options.table = *table;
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
