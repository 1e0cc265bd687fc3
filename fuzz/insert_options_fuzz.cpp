// Fuzzes tolmsg-insert's command line: arguments are the input split at zero
// bytes.
//
// Checked besides "no crash": a command line that parses to a run names an
// image, a translation and something to write; and its options, written out
// again as a command line, parse to the same options.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "insert/insert_options.h"

namespace {

void check(bool holds, const char* what)
{
    if (!holds) {
        std::fprintf(stderr, "invariant broken: %s\n", what);
        std::abort();
    }
}

const char* format_name(TranslationFormat format)
{
    return format == TRANSLATION_PO ? "po" : format == TRANSLATION_CSV ? "csv" : "json";
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    std::vector<std::string> args;
    std::string arg;
    for (std::size_t k = 0; k < size; ++k) {
        if (data[k] == 0) {
            args.push_back(arg);
            arg.clear();
        } else {
            arg += static_cast<char>(data[k]);
        }
    }
    if (size > 0) args.push_back(arg);

    const InsertCommandLine parsed = parse_insert_command_line(args);
    if (!parsed.error.empty() || parsed.options.action != InsertOptions::RUN) return 0;
    const InsertOptions& options = parsed.options;
    check(!options.table.empty() && (options.output || options.patch), "a table and something to write");
    check(!options.output || !options.output->empty(), "an output is named");

    std::vector<std::string> again{"--format", format_name(options.format), "--table=" + options.table};
    if (options.output) again.insert(again.end(), {"--output", *options.output});
    if (options.patch) again.push_back("--patch=" + *options.patch);
    if (options.fold) again.push_back("--fold");
    again.insert(again.end(), {"--", options.image, options.translation});
    const InsertCommandLine reparsed = parse_insert_command_line(again);
    check(reparsed.error.empty(), "the options written out parse");
    const InsertOptions& same = reparsed.options;
    check(same.format == options.format && same.table == options.table && same.output == options.output &&
              same.patch == options.patch && same.image == options.image && same.translation == options.translation &&
              same.fold == options.fold,
          "the options written out parse to the same options");
    return 0;
}
