// The companion programs' command lines, read by the one option reader: a
// table of command lines across the programs, each with what its program
// takes from it (the options, written out in a line) or the error it gives.
// The programs print an error and the pointer to --help with status 2
// (their own tests run them).

#include "shared/option_reader.h"

#include <gtest/gtest.h>

#include "insert/insert_options.h"
#include "script/script_options.h"
#include "table/table_options.h"

namespace {

// Picks which program's parser a Case runs through.
enum Program { SCRIPT, INSERT, TABLE };

const char* translation_format_name(TranslationFormat format)
{
    // Any format other than PO or CSV is written as "json".
    return format == TRANSLATION_PO ? "po" : format == TRANSLATION_CSV ? "csv" : "json";
}

std::string script_line(const std::vector<std::string>& args)
{
    // The parser's result is rendered as one line, so each Case compares a single string: an error
    // first, then help or version, and only then the options of a run.
    const ScriptCommandLine parsed = parse_script_command_line(args);
    const ScriptOptions& options = parsed.options;
    if (!parsed.error.empty()) return "error: " + parsed.error;
    // Any action that is neither RUN nor HELP is written as "version".
    if (options.action != ScriptOptions::RUN) return options.action == ScriptOptions::HELP ? "help" : "version";
    return std::string("format=") + script_format_name(options.format) + " table=" + options.table +
           (options.translation ? " translation=" + *options.translation : "") + " image=" + options.image;
}

// tolmsg-insert's checks and patch order, where they are given.
std::string check_options_line(const InsertOptions& options)
{
    // patch_order is used as an index, so its values 0, 1 and 2 give z64, v64 and n64.
    const char* const orders[] = {"z64", "v64", "n64"};
    std::string line;
    // Each part starts with its own space, so the result joins straight onto the line built by
    // insert_line.
    if (options.patch_order) line += std::string(" patch-order=") + orders[*options.patch_order];
    if (options.check) line += " check";
    if (options.checks.strict) line += " strict";
    // A zero width or line count is treated as not given. A zero that is typed in is rejected by
    // the parser (see insert_width_zero), so it never reaches this line.
    if (options.checks.max_width) line += " max-width=" + std::to_string(options.checks.max_width);
    if (options.checks.max_lines) line += " max-lines=" + std::to_string(options.checks.max_lines);
    return line;
}

// Parts are written in a fixed order: format, table, output, patch, checks, fold, pointers,
// all-movable, cic, image, translation. Every INSERT Case's expected string must follow that
// order, whatever order the arguments came in.
std::string insert_line(const std::vector<std::string>& args)
{
    const InsertCommandLine parsed = parse_insert_command_line(args);
    const InsertOptions& options = parsed.options;
    if (!parsed.error.empty()) return "error: " + parsed.error;
    if (options.action != InsertOptions::RUN) return options.action == InsertOptions::HELP ? "help" : "version";
    // Optional parts appear only when set, so a default run shows just the format, table, image
    // and translation.
    return std::string("format=") + translation_format_name(options.format) + " table=" + options.table +
           (options.output ? " output=" + *options.output : "") + (options.patch ? " patch=" + *options.patch : "") +
           check_options_line(options) + (options.fold ? " fold" : "") + (options.pointers ? " pointers=" + *options.pointers : "") +
           (options.all_movable ? " all-movable" : "") + (options.cic ? " cic=" + boot_chip_name(*options.cic) : "") +
           " image=" + options.image + " translation=" + options.translation;
}

std::string table_line(const std::vector<std::string>& args)
{
    // As in the other two renderers, an error hides the options and help or version hides the
    // rest.
    const TableCommandLine parsed = parse_table_command_line(args);
    const TableOptions& options = parsed.options;
    if (!parsed.error.empty()) return "error: " + parsed.error;
    switch (options.action) {
    case TableOptions::HELP: return "help";
    case TableOptions::VERSION: return "version";
    case TableOptions::BUILD: return "build listing=" + options.listing + " table=" + options.table;
    case TableOptions::LIST: return "list table=" + options.table;
    case TableOptions::PAIRS:
        return "pairs codes=" + std::to_string(options.pair_codes) + " table=" + options.table + " image=" + options.image +
               " translation=" + options.translation;
    // Only FIND needs more than one line of rendering. It leaves the switch while every other
    // action returns inside it.
    case TableOptions::FIND: break;
    }
    // Runs of orders that share a fit are written once, with a comma between runs. Fits gojuon,
    // gojuon, unicode give "gojuon,unicode", as the default find shows. last_fit starts empty, so
    // the first fit gets no comma.
    std::string line = "find orders=";
    std::string last_fit;
    for (const KanaOrder& order : options.orders) {
        if (order.fit != last_fit) line += (last_fit.empty() ? "" : ",") + order.fit;
        last_fit = order.fit;
    }
    // An empty known table or listing means the option was not given.
    if (!options.known_table.empty()) line += " table=" + options.known_table;
    if (!options.listing_out.empty()) line += " listing=" + options.listing_out;
    if (options.take_best) line += " best";
    // The image comes after the options and before the words, whatever order they were typed in.
    line += " image=" + options.image + " words=";
    // Comparing addresses with back() leaves the comma off after the last word. When there are no
    // words the loop does not run, so back() is never called.
    for (const KanaWord& word : options.words) line += word.text + (&word == &options.words.back() ? "" : ",");
    return line;
}

// what becomes the test's name, so it may hold only letters, digits and underscores. gives is the
// line the renderer must produce.
struct Case {
    const char* what;
    Program program;
    std::vector<std::string> args;
    std::string gives;
};

// Each instantiation below adds its own named set of Cases to this one parameterized test.
class CommandLine : public testing::TestWithParam<Case> {};

TEST_P(CommandLine, GivesItsOptionsOrWhatIsWrong)
{
    const Case& line = GetParam();
    // The Case's program picks the parser and renderer.
    const std::string read = line.program == SCRIPT ? script_line(line.args)
                           : line.program == INSERT ? insert_line(line.args)
                                                    : table_line(line.args);
    // A whole-line comparison means every option read, and its place in the line, is checked at
    // once.
    EXPECT_EQ(read, line.gives);
}

// With no options the script program reads text format and the table tol.tbl.
const std::string SCRIPT_DEFAULTS = "format=text table=tol.tbl";

// Values may come after "=" or as the next argument, and "=" may appear inside a value. Options
// may stand before or after operands; "-" is an operand, and "--" makes the rest operands. A
// file-name option takes the next argument even when it begins with "-", as --table --help gives
// table=--help. The last Case repeats the word かか, and words shows it once.
INSTANTIATE_TEST_SUITE_P(
    ValuesAndOperands, CommandLine,
    testing::Values(
        Case{"script_image_alone", SCRIPT, {"game.z64"}, SCRIPT_DEFAULTS + " image=game.z64"},
        Case{"script_value_apart", SCRIPT, {"--format", "csv", "g"}, "format=csv table=tol.tbl image=g"},
        Case{"script_value_after_equals", SCRIPT, {"--format=json", "g"}, "format=json table=tol.tbl image=g"},
        Case{"script_equals_in_the_value", SCRIPT, {"--table=a=b.tbl", "g"}, "format=text table=a=b.tbl image=g"},
        Case{"script_options_after_the_image", SCRIPT, {"g", "--table", "t", "--format=po"}, "format=po table=t image=g"},
        Case{"script_translation", SCRIPT, {"--format=po", "--translation", "ja.po", "g"},
             "format=po table=tol.tbl translation=ja.po image=g"},
        Case{"script_standard_input", SCRIPT, {"-"}, SCRIPT_DEFAULTS + " image=-"},
        Case{"script_image_named_like_an_option", SCRIPT, {"--", "--format"}, SCRIPT_DEFAULTS + " image=--format"},
        Case{"script_file_named_like_an_option", SCRIPT, {"--table", "--help", "g"}, "format=text table=--help image=g"},
        Case{"insert_values_both_ways", INSERT, {"--output=new.z64", "--patch", "p.bps", "g.z64", "ja.csv"},
             "format=csv table=tol.tbl output=new.z64 patch=p.bps image=g.z64 translation=ja.csv"},
        Case{"insert_fold", INSERT, {"--fold", "--patch", "p.bps", "g.z64", "ja.csv"},
             "format=csv table=tol.tbl patch=p.bps fold image=g.z64 translation=ja.csv"},
        Case{"insert_fold_takes_no_value", INSERT, {"--fold=yes", "--patch", "p.bps", "g.z64", "ja.csv"},
             "error: --fold takes no value"},
        Case{"table_pairs", TABLE, {"pairs", "--codes=8", "g.z64", "en.po"},
             "pairs codes=8 table=tol.tbl image=g.z64 translation=en.po"},
        Case{"table_pairs_codes_out_of_range", TABLE, {"pairs", "--codes", "300", "g.z64", "en.po"},
             "error: --codes: '300' is no count of codes from 1 to 256"},
        Case{"table_pairs_without_translation", TABLE, {"pairs", "g.z64"},
             "error: pairs needs a translation after the image"},
        Case{"insert_options_after_the_operands", INSERT, {"g.z64", "ja.txt", "--format", "json", "--table=t.txt", "--patch=p"},
             "format=json table=t.txt patch=p image=g.z64 translation=ja.txt"},
        Case{"insert_operands_named_like_options", INSERT, {"--output", "n", "--", "-g.z64", "--ja.po"},
             "format=po table=tol.tbl output=n image=-g.z64 translation=--ja.po"},
        Case{"insert_file_named_like_an_option", INSERT, {"--output", "--new.z64", "-", "ja.po"},
             "format=po table=tol.tbl output=--new.z64 image=- translation=ja.po"},
        Case{"insert_pointers", INSERT, {"--pointers", "p.txt", "--cic=6105", "--output", "n", "g", "ja.po"},
             "format=po table=tol.tbl output=n pointers=p.txt cic=6105 image=g translation=ja.po"},
        Case{"insert_all_movable", INSERT, {"--all-movable", "--cic", "6101", "--patch", "p", "g", "ja.po"},
             "format=po table=tol.tbl patch=p all-movable cic=6101 image=g translation=ja.po"},
        Case{"insert_pointers_from_standard_input", INSERT, {"--pointers", "-", "--patch", "p", "g", "ja.po"},
             "format=po table=tol.tbl patch=p pointers=- image=g translation=ja.po"},
        Case{"insert_check", INSERT, {"--check", "--strict", "--max-width=28", "--max-lines", "3", "g", "ja.po"},
             "format=po table=tol.tbl check strict max-width=28 max-lines=3 image=g translation=ja.po"},
        Case{"insert_patch_order", INSERT, {"--patch", "p", "--patch-order=n64", "--max-lines=9999", "g", "ja.po"},
             "format=po table=tol.tbl patch=p patch-order=n64 max-lines=9999 image=g translation=ja.po"},
        Case{"table_build", TABLE, {"build", "x.txt"}, "build listing=x.txt table=tol.tbl"},
        Case{"table_build_to_standard_output", TABLE, {"build", "-", "-"}, "build listing=- table=-"},
        Case{"table_build_listing_named_like_an_option", TABLE, {"build", "--", "--help"}, "build listing=--help table=tol.tbl"},
        Case{"table_list", TABLE, {"list"}, "list table=tol.tbl"},
        Case{"table_find", TABLE, {"find", "i.z64", "かか"}, "find orders=gojuon,unicode image=i.z64 words=かか"},
        Case{"table_find_options_anywhere", TABLE, {"find", "i.z64", "--best", "かき", "--listing", "-", "--order=unicode"},
             "find orders=unicode listing=- best image=i.z64 words=かき"},
        Case{"table_find_file_named_like_an_option", TABLE, {"find", "--table", "--best", "--order", "くけ", "-", "かか", "かか"},
             "find orders=order table=--best image=- words=かか"}),
    [](const auto& info) { return std::string(info.param.what); });

// --help wins over --version, over arguments that are wrong, and over a value that is missing.
// Before the table program's command it is refused when more follows, but after the command it may
// stand anywhere. After "--", or as a file-name option's value, it is only a file name.
INSTANTIATE_TEST_SUITE_P(
    HelpAndVersion, CommandLine,
    testing::Values(Case{"script_help", SCRIPT, {"--help"}, "help"},
                    Case{"script_help_beside_an_image", SCRIPT, {"g", "--help"}, "help"},
                    Case{"script_help_beside_what_is_wrong", SCRIPT, {"-x", "--format=xml", "--help"}, "help"},
                    Case{"script_help_before_version", SCRIPT, {"--version", "--help"}, "help"},
                    Case{"script_version", SCRIPT, {"--version"}, "version"},
                    Case{"insert_help_beside_a_missing_value", INSERT, {"--help", "--output"}, "help"},
                    Case{"insert_version_beside_operands", INSERT, {"g", "ja.po", "--version"}, "version"},
                    Case{"table_help", TABLE, {"--help"}, "help"},
                    Case{"table_help_after_build", TABLE, {"build", "absent.txt", "--help"}, "help"},
                    Case{"table_help_after_list", TABLE, {"list", "--help"}, "help"},
                    Case{"table_help_among_finds_options", TABLE, {"find", "--all", "--help"}, "help"},
                    Case{"table_version_after_find", TABLE, {"find", "--version"}, "version"},
                    Case{"help_after_the_end_of_options_is_an_operand", TABLE, {"build", "a", "--", "--help"},
                         "build listing=a table=--help"},
                    Case{"help_as_a_value", INSERT, {"--patch", "--help", "g", "ja.po"},
                         "format=po table=tol.tbl patch=--help image=g translation=ja.po"}),
    [](const auto& info) { return std::string(info.param.what); });

// Each rule of the reader, worded the same in every program.
INSTANTIATE_TEST_SUITE_P(
    ReadersErrors, CommandLine,
    testing::Values(
        Case{"script_format_given_twice", SCRIPT, {"--format=csv", "--format=po", "g"}, "error: --format given twice"},
        Case{"script_same_format_given_twice", SCRIPT, {"g", "--format", "csv", "--format", "csv"}, "error: --format given twice"},
        Case{"script_table_given_twice", SCRIPT, {"--table", "a.tbl", "g", "--table=b.tbl"}, "error: --table given twice"},
        Case{"insert_patch_given_twice", INSERT, {"--patch", "a.bps", "--patch=b.bps", "g", "ja.po"}, "error: --patch given twice"},
        Case{"table_order_given_twice", TABLE, {"find", "--order", "gojuon", "--order", "unicode", "i", "かか"},
             "error: --order given twice"},
        Case{"table_best_given_twice", TABLE, {"find", "--best", "--best", "i", "かか"}, "error: --best given twice"},
        Case{"script_value_missing_at_the_end", SCRIPT, {"g", "--format"}, "error: --format needs a value"},
        Case{"insert_value_missing_at_the_end", INSERT, {"g", "ja.po", "--output"}, "error: --output needs a value"},
        Case{"table_value_missing_at_the_end", TABLE, {"find", "i", "かか", "--listing"}, "error: --listing needs a value"},
        Case{"script_value_before_another_option", SCRIPT, {"--format", "--table", "t", "g"}, "error: --format needs a value"},
        Case{"insert_value_before_another_option", INSERT, {"--format", "-x", "--output", "n", "g", "ja.po"},
             "error: --format needs a value"},
        Case{"table_value_before_another_option", TABLE, {"find", "--order", "--table", "a.txt", "i", "かか"},
             "error: --order needs a value"},
        Case{"script_empty_file_name", SCRIPT, {"--table=", "g"}, "error: --table needs a file name"},
        Case{"script_empty_translation", SCRIPT, {"--format=po", "--translation=", "g"}, "error: --translation needs a file name"},
        Case{"insert_empty_file_name", INSERT, {"--output", "", "g", "ja.po"}, "error: --output needs a file name"},
        Case{"table_empty_file_name", TABLE, {"find", "--table=", "i", "かか"}, "error: --table needs a file name"},
        Case{"script_empty_value", SCRIPT, {"--format=", "g"}, "error: --format needs a value"},
        Case{"insert_empty_value", INSERT, {"--format=", "--output=n", "g", "ja.po"}, "error: --format needs a value"},
        Case{"table_empty_value", TABLE, {"find", "--order=", "i", "かか"}, "error: --order needs a value"},
        Case{"script_short_option", SCRIPT, {"-f", "csv", "g"}, "error: unknown option '-f'"},
        Case{"script_unknown_option", SCRIPT, {"--formats=csv", "g"}, "error: unknown option '--formats'"},
        Case{"insert_unknown_option", INSERT, {"-o", "new.z64", "g", "ja.po"}, "error: unknown option '-o'"},
        Case{"table_build_unknown_option", TABLE, {"build", "--force", "x.txt"}, "error: unknown option '--force'"},
        Case{"table_list_unknown_option", TABLE, {"list", "-x"}, "error: unknown option '-x'"},
        Case{"table_find_unknown_option", TABLE, {"find", "--all", "i", "かか"}, "error: unknown option '--all'"},
        Case{"table_switch_with_a_value", TABLE, {"find", "--best=yes", "i", "かか"}, "error: --best takes no value"},
        Case{"script_help_with_a_value", SCRIPT, {"--help=yes", "g"}, "error: --help takes no value"},
        Case{"insert_version_with_a_value", INSERT, {"--version=", "g", "ja.po"}, "error: --version takes no value"},
        Case{"the_first_thing_wrong", SCRIPT, {"--formats", "--format"}, "error: unknown option '--formats'"},
        Case{"the_first_thing_wrong_after_a_value", INSERT, {"--output", "-x", "-y", "--output="},
             "error: unknown option '-y'"}),
    [](const auto& info) { return std::string(info.param.what); });

// What each program asks of its operands and values, once they are read.
INSTANTIATE_TEST_SUITE_P(
    ProgramsErrors, CommandLine,
    testing::Values(
        Case{"script_nothing", SCRIPT, {}, "error: no image given"},
        Case{"script_options_only", SCRIPT, {"--format", "json"}, "error: no image given"},
        Case{"script_two_images", SCRIPT, {"a", "b"}, "error: more than one image given"},
        Case{"script_unknown_format", SCRIPT, {"--format=xml", "g"}, "error: unknown format 'xml': text, csv, json or po"},
        Case{"script_format_in_capitals", SCRIPT, {"--format", "JSON", "g"}, "error: unknown format 'JSON': text, csv, json or po"},
        Case{"script_translation_beside_text", SCRIPT, {"--translation", "ja.po", "g"},
             "error: --translation needs --format csv, json or po: the text has no place for it"},
        Case{"insert_nothing", INSERT, {}, "error: no image and translation given"},
        Case{"insert_no_translation", INSERT, {"--output", "n", "g"}, "error: no translation given"},
        Case{"insert_three_operands", INSERT, {"--output", "n", "a", "b", "c"},
             "error: more than an image and a translation given"},
        Case{"insert_both_from_standard_input", INSERT, {"--patch", "p", "-", "-"},
             "error: the image and the translation cannot both come from standard input"},
        Case{"insert_nothing_to_write", INSERT, {"g", "ja.po"},
             "error: nothing to write: give --output NEW_IMAGE, --patch PATCH.bps or both (or --check)"},
        Case{"insert_check_writing", INSERT, {"--check", "--patch", "a.bps", "g", "ja.po"},
             "error: --check writes nothing: leave out --output and --patch"},
        Case{"insert_width_zero", INSERT, {"--check", "--max-width", "0", "g", "ja.po"},
             "error: --max-width takes a whole number from 1 to 9999, not '0'"},
        Case{"insert_lines_not_a_number", INSERT, {"--check", "--max-lines=4x", "g", "ja.po"},
             "error: --max-lines takes a whole number from 1 to 9999, not '4x'"},
        Case{"insert_width_too_large", INSERT, {"--check", "--max-width", "10000", "g", "ja.po"},
             "error: --max-width takes a whole number from 1 to 9999, not '10000'"},
        Case{"insert_patch_order_without_patch", INSERT, {"--output", "n", "--patch-order", "v64", "g", "ja.po"},
             "error: --patch-order without --patch: there is no patch to put in that order"},
        Case{"insert_unknown_patch_order", INSERT, {"--patch", "a.bps", "--patch-order", "rom", "g", "ja.po"},
             "error: unknown byte order 'rom': z64, v64 or n64"},
        Case{"insert_format_not_told", INSERT, {"--output", "n", "g", "ja.txt"},
             "error: the translation's format is not told by its name (.po, .pot, .csv, .json): give --format"},
        Case{"insert_unknown_format", INSERT, {"--format", "xml", "--output", "n", "g", "ja.po"},
             "error: unknown format 'xml': po, csv or json"},
        Case{"insert_unknown_chip", INSERT, {"--pointers", "p", "--cic", "6104", "--output", "n", "g", "ja.po"},
             "error: unknown boot chip '6104': 6101, 6102, 6103, 6105 or 6106"},
        Case{"insert_chip_without_moving", INSERT, {"--cic", "6102", "--output", "n", "g", "ja.po"},
             "error: --cic is for moving messages: give it with --pointers LISTING or --all-movable"},
        Case{"insert_listing_and_image_from_standard_input", INSERT, {"--pointers", "-", "--output", "n", "-", "ja.po"},
             "error: the pointer listing and the image cannot both come from standard input"},
        Case{"insert_all_movable_with_a_value", INSERT, {"--all-movable=yes", "--output", "n", "g", "ja.po"},
             "error: --all-movable takes no value"},
        Case{"table_no_command", TABLE, {}, "error: no command given"},
        Case{"table_unknown_command", TABLE, {"make", "x.txt"}, "error: unknown command 'make'"},
        Case{"table_short_help", TABLE, {"-h"}, "error: unknown command '-h'"},
        Case{"table_help_with_more", TABLE, {"--help", "build"}, "error: --help takes nothing after it"},
        Case{"table_version_with_more", TABLE, {"--version", "list"}, "error: --version takes nothing after it"},
        Case{"table_build_without_listing", TABLE, {"build"}, "error: build needs a listing"},
        Case{"table_build_with_too_many", TABLE, {"build", "--", "a", "b", "c"}, "error: build takes a listing and a table, no more"},
        Case{"table_list_with_too_many", TABLE, {"list", "a", "b"}, "error: list takes one table, no more"},
        Case{"table_find_nothing", TABLE, {"find"}, "error: find needs an image and a word"},
        Case{"table_find_no_word", TABLE, {"find", "--listing", "-", "i"}, "error: find needs a word after the image"},
        Case{"table_find_word_after_the_end_of_options", TABLE, {"find", "i", "--", "--help"},
             "error: word '--help': '-' (U+002D) is not a kana"},
        Case{"table_unknown_order", TABLE, {"find", "--order", "aiueo", "i", "かか"},
             "error: --order: unknown order 'aiueo': give gojuon, unicode or the kana of an order"}),
    [](const auto& info) { return std::string(info.param.what); });

// The reader alone: values in the order given, a switch, a repeating option.
TEST(OptionReader, KeepsEachValueInOrder)
{
    // --word is the one spec with its third field set. The read below gives it twice without error
    // and keeps both values, whereas the programs' options report "given twice".
    constexpr OptionSpec OPTIONS[] = {{"--word", OptionValue::TEXT, true}, {"--quiet", OptionValue::NONE},
                                      {"--out", OptionValue::FILE_NAME}};
    // "--out -" takes "-" as its file name, while the other "-" and the empty string stand as
    // operands. "--" ends the options, so "-z" is an operand too.
    const ReadCommandLine read = read_command_line({"a", "--word=x", "--quiet", "--word", "y", "-", "--out", "-", "", "--", "-z"},
                                                   OPTIONS);
    EXPECT_EQ(read.error, "");
    EXPECT_EQ(read.action, ReadCommandLine::RUN);
    // Operands keep their order, empty ones included.
    EXPECT_EQ(read.operands, (std::vector<std::string>{"a", "-", "", "-z"}));
    // values returns each value of a repeating option in the order given, whether it followed "="
    // or came as the next argument.
    EXPECT_EQ(read.values("--word"), (std::vector<std::string>{"x", "y"}));
    // value gives the single value of an option that was given once.
    EXPECT_EQ(read.value("--out"), "-");
    // given reports a switch that takes no value.
    EXPECT_TRUE(read.given("--quiet"));
    // --help is not in the spec here, so it is neither given nor has a value.
    EXPECT_FALSE(read.given("--help"));
    EXPECT_EQ(read.value("--help"), std::nullopt);
}

} // namespace
