/*
 * Turns tolmsg-insert's arguments into InsertOptions or one error message. It reads them through
 * read_command_line with a fixed option table and then checks each combination in a set order. The
 * first failing check sets the error and returns, leaving later fields unset.
 */
#include "insert/insert_options.h"

#include "insert/check_options.h"
#include "shared/option_reader.h"

InsertCommandLine parse_insert_command_line(const std::vector<std::string>& args)
{
    static constexpr OptionSpec OPTIONS[] = {{"--table", OptionValue::FILE_NAME},
                                             {"--format", OptionValue::TEXT},
                                             {"--output", OptionValue::FILE_NAME},
                                             {"--patch", OptionValue::FILE_NAME},
                                             {"--patch-order", OptionValue::TEXT},
                                             {"--check"},
                                             {"--strict"},
                                             {"--max-width", OptionValue::TEXT},
                                             {"--max-lines", OptionValue::TEXT},
                                             {"--pointers", OptionValue::FILE_NAME},
                                             {"--all-movable", OptionValue::NONE},
                                             {"--cic", OptionValue::TEXT},
                                             {"--fold", OptionValue::NONE}};
    const ReadCommandLine read = read_command_line(args, OPTIONS);
    InsertCommandLine parsed;
    InsertOptions& options = parsed.options;
    // Help or version wins over any error in the reading, since the error is only looked at
    // afterwards.
    if (read.action != ReadCommandLine::RUN) {
        options.action = read.action == ReadCommandLine::HELP ? InsertOptions::HELP : InsertOptions::VERSION;
        return parsed;
    }
    parsed.error = read.error;
    if (!parsed.error.empty()) return parsed;
    const std::vector<std::string>& operands = read.operands;
    // Exactly two operands, the image and then the translation; the message says which side is
    // off.
    if (operands.size() != 2) {
        parsed.error = operands.empty() ? "no image and translation given"
                     : operands.size() == 1 ? "no translation given"
                                            : "more than an image and a translation given";
        return parsed;
    }
    options.image = operands[0];
    options.translation = operands[1];
    // "-" means standard input, which can be read only once.
    if (options.image == "-" && options.translation == "-") {
        parsed.error = "the image and the translation cannot both come from standard input";
        return parsed;
    }
    options.pointers = read.value("--pointers");
    // Both image and translation cannot be "-" by now, so the message names whichever one is.
    if (options.pointers == "-" && (options.image == "-" || options.translation == "-")) {
        parsed.error = std::string("the pointer listing and the ") + (options.image == "-" ? "image" : "translation") +
                       " cannot both come from standard input";
        return parsed;
    }
    options.all_movable = read.given("--all-movable");
    // --cic is checked only after --pointers and --all-movable are read, because moves_messages()
    // depends on them.
    if (const std::optional<std::string> cic = read.value("--cic")) {
        options.cic = boot_chip_named(*cic);
        if (!options.cic) {
            parsed.error = "unknown boot chip '" + *cic + "': 6101, 6102, 6103, 6105 or 6106";
            return parsed;
        }
        if (!options.moves_messages()) {
            parsed.error = "--cic is for moving messages: give it with --pointers LISTING or --all-movable";
            return parsed;
        }
    }
    // Without --table the struct's default name stays.
    options.table = read.value("--table").value_or(options.table);
    options.output = read.value("--output");
    options.patch = read.value("--patch");
    options.fold = read.given("--fold");
    parsed.error = read_check_options(read, options);
    if (!parsed.error.empty()) return parsed;
    // This check comes after read_check_options because that call is what sets options.check.
    if (!options.output && !options.patch && !options.check) {
        parsed.error = "nothing to write: give --output NEW_IMAGE, --patch PATCH.bps or both (or --check)";
        return parsed;
    }
    const std::optional<std::string> format = read.value("--format");
    // An explicit --format wins over the translation's extension.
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
