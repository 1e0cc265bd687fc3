/*
 * Parses a program's arguments in one pass against its option table. Each argument is treated as
 * an operand, the "--" marker, or an option. An option is looked up first among the shared
 * --help/--version and then in the program's own table. `wrong` keeps only the first error, but
 * reading goes on, so a later --help is still found. After the pass, --help or --version replaces
 * any error with an action. The ReadCommandLine accessors scan the given options linearly, in the
 * order given.
 */
#include "shared/option_reader.h"

#include <algorithm>

namespace {

// Searched before the program's table, so a program entry of the same name is never reached.
constexpr OptionSpec EVERY_PROGRAMS[] = {{"--help", OptionValue::NONE, true}, {"--version", OptionValue::NONE, true}};

const OptionSpec* spec_named(std::string_view name, std::span<const OptionSpec> options)
{
    // The two tables are searched in this order; the first match wins.
    for (const std::span<const OptionSpec> table : {std::span<const OptionSpec>(EVERY_PROGRAMS), options}) {
        const auto found = std::find_if(table.begin(), table.end(), [&](const OptionSpec& spec) { return spec.name == name; });
        if (found != table.end()) return &*found;
    }
    return nullptr;
}

bool is_operand(const std::string& arg, bool options_ended)
{
    // After "--" every argument is an operand, as are "-" and "".
    return options_ended || arg == "-" || arg.empty() || arg[0] != '-';
}

// The option at args[k] read by its spec, moving `k` past the value it
// took; the error, or an empty text.
std::string read_option(const std::vector<std::string>& args, std::size_t& k, const OptionSpec& spec,
                        std::string& value)
{
    const std::string& arg = args[k];
    const std::size_t equals = arg.find('=');
    const std::string name(spec.name);
    // A switch written with "=" is an error even if the value is empty, as in "--help=".
    if (spec.value == OptionValue::NONE) return equals == std::string::npos ? "" : name + " takes no value";
    if (equals != std::string::npos) {
        value = arg.substr(equals + 1);
    } else if (k + 1 < args.size() && (spec.value == OptionValue::FILE_NAME || !args[k + 1].starts_with('-'))) {
        value = args[++k];
    } else {
        return name + " needs a value";
    }
    // "--table=" reports a missing file name; "--format=" reports a missing value.
    if (value.empty()) return name + (spec.value == OptionValue::FILE_NAME ? " needs a file name" : " needs a value");
    return "";
}

} // namespace

bool ReadCommandLine::given(std::string_view name) const
{
    return std::any_of(options.begin(), options.end(), [&](const GivenOption& option) { return option.name == name; });
}

std::optional<std::string> ReadCommandLine::value(std::string_view name) const
{
    for (const GivenOption& option : options) {
        // Gives the first value when an option was given several times.
        if (option.name == name) return option.value;
    }
    return std::nullopt;
}

std::vector<std::string> ReadCommandLine::values(std::string_view name) const
{
    std::vector<std::string> found;
    for (const GivenOption& option : options) {
        if (option.name == name) found.push_back(option.value);
    }
    return found;
}

ReadCommandLine read_command_line(const std::vector<std::string>& args, std::span<const OptionSpec> options)
{
    ReadCommandLine read;
    // Later errors are dropped, so the reported one is the earliest on the line.
    const auto wrong = [&](std::string error) {
        if (read.error.empty()) read.error = std::move(error);
    };
    bool options_ended = false;
    for (std::size_t k = 0; k < args.size(); ++k) {
        const std::string& arg = args[k];
        if (is_operand(arg, options_ended)) {
            read.operands.push_back(arg);
            continue;
        }
        if (arg == "--") {
            options_ended = true;
            continue;
        }
        // The name ends at '=' if there is one: "--table=x" looks up "--table".
        const std::string name = arg.substr(0, arg.find('='));
        const OptionSpec* spec = spec_named(name, options);
        if (spec == nullptr) {
            // The unknown option's value, if it had one, is not consumed: in "--bogus x", x
            // becomes an operand.
            wrong("unknown option '" + name + "'");
            continue;
        }
        // The repeat is an error, but the option is still read and kept below; value() goes on
        // returning the first value.
        if (!spec->repeats && read.given(spec->name)) wrong(name + " given twice");
        GivenOption given{spec->name, ""};
        // On success read_option has moved k past a separate value, so the loop does not read that
        // value as an argument.
        if (std::string error = read_option(args, k, *spec, given.value); !error.empty()) {
            wrong(std::move(error));
            continue;
        }
        read.options.push_back(std::move(given));
    }
    // --help wins when both are given, and either clears any error recorded earlier.
    if (read.given("--help") || read.given("--version")) {
        read.action = read.given("--help") ? ReadCommandLine::HELP : ReadCommandLine::VERSION;
        read.error.clear();
    }
    return read;
}
