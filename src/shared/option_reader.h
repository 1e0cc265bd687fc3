#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

// The one reader of the companion programs' command lines. Each program
// declares its options in a table; the reader gives the operands and the
// options' values, or the first thing wrong, worded the same in every
// program:
//
// - "--name value" and "--name=value" are one option; options and operands
//   stand in any order, and "--" ends the options, so that an operand may
//   start with '-'. "-" alone and "" are operands.
// - An option given twice is wrong ("--name given twice") unless it may
//   repeat; one without a value takes none ("--name takes no value").
// - A value is missing ("--name needs a value") at the end of the arguments;
//   and where it is no file name, also when the next argument starts with
//   '-': no format or order does, so that is the next option. A file name
//   is the next argument whatever it is ("--table --help" names a table).
// - An empty value is wrong: "--name needs a file name" for a file name,
//   "--name needs a value" for any other.
// - An option not in the table is wrong ("unknown option '--name'").
// - "--help" and "--version" are every program's: "--help" anywhere among
//   the options asks for the help, whatever else is wrong there; failing
//   that, "--version" for the version.

enum class OptionValue {
    NONE,      // a switch: "--best"
    TEXT,      // a value that never starts with '-': "--format csv"
    FILE_NAME, // a file's name, "-" for a standard stream: "--table tol.tbl"
};

struct OptionSpec {
    std::string_view name; // with its dashes: "--table"
    OptionValue value = OptionValue::NONE;
    bool repeats = false; // may be given more than once
};

struct GivenOption {
    std::string_view name; // the table's name
    std::string value;     // empty for a switch
};

struct ReadCommandLine {
    enum Action { RUN, HELP, VERSION } action = RUN;
    std::vector<std::string> operands;
    std::vector<GivenOption> options; // in the order given
    std::string error;                // the first thing wrong; empty for HELP and VERSION

    bool given(std::string_view name) const;
    // The value of an option given once; nothing when it was not given.
    std::optional<std::string> value(std::string_view name) const;
    // The values of an option that repeats, in the order given.
    std::vector<std::string> values(std::string_view name) const;
};

ReadCommandLine read_command_line(const std::vector<std::string>& args, std::span<const OptionSpec> options);
