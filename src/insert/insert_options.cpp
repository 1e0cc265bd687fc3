#include "insert/insert_options.h"

#include "shared/command_line.h"

InsertCommandLine parse_insert_command_line(const std::vector<std::string>& args)
{
    InsertCommandLine parsed;
    InsertOptions& options = parsed.options;
    std::vector<std::string> operands;
    std::optional<std::string> table, format;
    bool help = false, version = false, options_ended = false;
    for (std::size_t k = 0; k < args.size(); ++k) {
        const std::string& arg = args[k];
        if (is_operand(arg, options_ended)) {
            operands.push_back(arg);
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
                                             : name == "--output" ? &options.output : name == "--patch" ? &options.patch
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
        if (*value_of) {
            parsed.error = name + " given twice";
            return parsed;
        }
        if (option.value.empty()) {
            parsed.error = name + " needs a " + (name == "--format" ? "format" : "file name");
            return parsed;
        }
        *value_of = option.value;
    }
    if (help) {
        options.action = InsertOptions::HELP;
        return parsed;
    }
    if (version) {
        options.action = InsertOptions::VERSION;
        return parsed;
    }
    if (operands.size() != 2) {
        parsed.error = operands.empty() ? "no image and translation given"
                     : operands.size() == 1 ? "no translation given"
                                            : "more than an image and a translation given";
        return parsed;
    }
    options.image = operands[0];
    options.translation = operands[1];
    if (table) options.table = *table;
    if (!options.output && !options.patch) {
        parsed.error = "nothing to write: give --output NEW_IMAGE, --patch PATCH.bps or both";
        return parsed;
    }
    const std::optional<TranslationFormat> chosen =
        format ? translation_format_named(*format) : translation_format_of_name(options.translation);
    if (!chosen) {
        parsed.error = format ? "unknown format '" + *format + "': po, csv or json"
                              : "the translation's format is not told by its name (.po, .pot, .csv, .json): give --format";
        return parsed;
    }
    options.format = *chosen;
    return parsed;
}
