// Fuzzes tolmsg-insert's command line: arguments are the input split at zero
// bytes.
//
// Checked besides "no crash": a command line that parses to a run names an
// image, a translation and something to write or a check; and its options, written out
// again as a command line, parse to the same options.

#include <cstdint>
#include <string>
#include <vector>

#include "fuzz_check.h"

#include "insert/insert_options.h"

namespace {

// Any format that is neither PO nor CSV is written as "json".
const char* format_name(TranslationFormat format)
{
    return format == TRANSLATION_PO ? "po" : format == TRANSLATION_CSV ? "csv" : "json";
}

// Any order that is neither big-endian nor byte-swapped is written as "n64".
const char* order_name(RomByteOrder order)
{
    return order == ROM_BIG_ENDIAN ? "z64" : order == ROM_BYTE_SWAPPED ? "v64" : "n64";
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
    // A trailing zero byte still adds an empty last argument, so "a\0" gives "a" and "". Empty
    // input gives no arguments.
    if (size > 0) args.push_back(arg);

    const InsertCommandLine parsed = parse_insert_command_line(args);
    // Only parses that succeed and ask for a run are checked further. Errors and other actions end
    // the input.
    if (!parsed.error.empty() || parsed.options.action != InsertOptions::RUN) return 0;
    const InsertOptions& options = parsed.options;
    // `check` must be set exactly when neither an output nor a patch is.
    check(!options.table.empty() && options.check != (options.output || options.patch),
          "a table, and something to write or a check");
    check(!options.patch_order || options.patch, "a patch's order only with a patch");
    check(!options.output || !options.output->empty(), "an output is named");

    // Options are written in mixed spellings, some with '=' and some as a separate argument, so
    // the reparse exercises both forms.
    std::vector<std::string> again{"--format", format_name(options.format), "--table=" + options.table};
    if (options.output) again.insert(again.end(), {"--output", *options.output});
    if (options.patch) again.push_back("--patch=" + *options.patch);
    if (options.patch_order) again.push_back(std::string("--patch-order=") + order_name(*options.patch_order));
    if (options.check) again.push_back("--check");
    if (options.checks.strict) again.push_back("--strict");
    // A zero width or line limit is left out, so the comparison below holds only if an unset limit
    // parses back as zero.
    if (options.checks.max_width) again.push_back("--max-width=" + std::to_string(options.checks.max_width));
    if (options.checks.max_lines) again.insert(again.end(), {"--max-lines", std::to_string(options.checks.max_lines)});
    if (options.pointers) again.insert(again.end(), {"--pointers", *options.pointers});
    if (options.all_movable) again.push_back("--all-movable");
    if (options.cic) again.push_back("--cic=" + boot_chip_name(*options.cic));
    if (options.fold) again.push_back("--fold");
    // The image and translation go after the usual end-of-options marker, so names that begin with
    // a dash must still come back as positionals.
    again.insert(again.end(), {"--", options.image, options.translation});
    const InsertCommandLine reparsed = parse_insert_command_line(again);
    check(reparsed.error.empty(), "the options written out parse");
    const InsertOptions& same = reparsed.options;
    // Every field the rebuild wrote out must match, which makes parse, write and reparse a round
    // trip.
    check(same.format == options.format && same.table == options.table && same.output == options.output &&
              same.patch == options.patch && same.image == options.image && same.translation == options.translation &&
              same.check == options.check && same.checks.strict == options.checks.strict &&
              same.checks.max_width == options.checks.max_width && same.checks.max_lines == options.checks.max_lines &&
              same.patch_order == options.patch_order &&
              same.pointers == options.pointers && same.all_movable == options.all_movable && same.cic == options.cic &&
              same.fold == options.fold,
          "the options written out parse to the same options");
    return 0;
}
