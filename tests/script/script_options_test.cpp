/*
 * Feeds argument lists to parse_script_command_line and compares the resulting ScriptOptions field
 * by field, or only the error string for a wrong command line. Where no option is given the format
 * is text and the table tol.tbl, and --help or --version leaves the image empty. The cases show
 * that options may come before or after the image, that a value may follow "=" or come as the next
 * argument, and that "--" ends the options.
 */
#include "script/script_options.h"

#include <gtest/gtest.h>

namespace {

struct Case {
    const char* what;
    std::vector<std::string> args;
    ScriptOptions::Action action;
    ScriptFormat format;
    // The image, or "" when --help or --version is asked for.
    std::string table, image;
};

class CommandLine : public testing::TestWithParam<Case> {};

TEST_P(CommandLine, GivesTheOptions)
{
    const ScriptCommandLine parsed = parse_script_command_line(GetParam().args);
    EXPECT_EQ(parsed.error, "");
    EXPECT_EQ(parsed.options.action, GetParam().action);
    EXPECT_EQ(parsed.options.format, GetParam().format);
    EXPECT_EQ(parsed.options.table, GetParam().table);
    EXPECT_EQ(parsed.options.image, GetParam().image);
}

// Shortens the action in the long list of cases.
constexpr auto RUN = ScriptOptions::RUN;

// --help wins even after an image. An option's value is taken as given even if it looks like an
// option. In "--table=a=b.tbl" only the first "=" splits.
INSTANTIATE_TEST_SUITE_P(
    Cases, CommandLine,
    testing::Values(Case{"image_alone", {"game.z64"}, RUN, SCRIPT_TEXT, "tol.tbl", "game.z64"},
                    Case{"every_format", {"--format", "csv", "g"}, RUN, SCRIPT_CSV, "tol.tbl", "g"},
                    Case{"format_after_equals", {"--format=json", "g"}, RUN, SCRIPT_JSON, "tol.tbl", "g"},
                    Case{"po", {"g", "--format", "po"}, RUN, SCRIPT_PO, "tol.tbl", "g"},
                    Case{"table", {"--table", "t.txt", "g"}, RUN, SCRIPT_TEXT, "t.txt", "g"},
                    Case{"table_after_equals", {"--table=a=b.tbl", "g"}, RUN, SCRIPT_TEXT, "a=b.tbl", "g"},
                    Case{"options_after_the_image", {"g", "--table", "t", "--format=csv"}, RUN, SCRIPT_CSV, "t", "g"},
                    Case{"standard_input", {"-"}, RUN, SCRIPT_TEXT, "tol.tbl", "-"},
                    Case{"image_named_like_an_option", {"--", "--format"}, RUN, SCRIPT_TEXT, "tol.tbl", "--format"},
                    Case{"table_named_like_an_option", {"--table", "--help", "g"}, RUN, SCRIPT_TEXT, "--help", "g"},
                    Case{"help", {"--help"}, ScriptOptions::HELP, SCRIPT_TEXT, "tol.tbl", ""},
                    Case{"help_with_more", {"g", "--help"}, ScriptOptions::HELP, SCRIPT_TEXT, "tol.tbl", ""},
                    Case{"version", {"--version"}, ScriptOptions::VERSION, SCRIPT_TEXT, "tol.tbl", ""}),
    [](const auto& info) { return std::string(info.param.what); });

struct Wrong {
    const char* what;
    std::vector<std::string> args;
    std::string error;
};

class WrongCommandLine : public testing::TestWithParam<Wrong> {};

TEST_P(WrongCommandLine, SaysWhatIsWrong)
{
    // Only the error is checked; the options given back with an error are left unchecked.
    EXPECT_EQ(parse_script_command_line(GetParam().args).error, GetParam().error);
}

// The same value given twice is still an error; format names match only in lower case; an unknown
// long option is named without its value.
INSTANTIATE_TEST_SUITE_P(
    Cases, WrongCommandLine,
    testing::Values(Wrong{"nothing", {}, "no image given"},
                    Wrong{"two_images", {"a", "b"}, "more than one image given"},
                    Wrong{"unknown_option", {"-f", "csv", "g"}, "unknown option '-f'"},
                    Wrong{"unknown_long_option", {"--formats=csv", "g"}, "unknown option '--formats'"},
                    Wrong{"unknown_format", {"--format=xml", "g"}, "unknown format 'xml': text, csv, json or po"},
                    Wrong{"format_in_capitals", {"--format", "JSON", "g"}, "unknown format 'JSON': text, csv, json or po"},
                    Wrong{"format_without_value", {"g", "--format"}, "--format needs a value"},
                    Wrong{"empty_table", {"--table=", "g"}, "--table needs a file name"},
                    Wrong{"options_only", {"--format", "json"}, "no image given"},
                    Wrong{"format_given_twice", {"--format=csv", "--format=po", "g"}, "--format given twice"},
                    Wrong{"same_format_given_twice", {"g", "--format", "csv", "--format", "csv"}, "--format given twice"},
                    Wrong{"table_given_twice", {"--table", "a.tbl", "g", "--table=b.tbl"}, "--table given twice"}),
    [](const auto& info) { return std::string(info.param.what); });

} // namespace
