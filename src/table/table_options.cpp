/*
 * Parses tolmsg-table's command line into TableOptions. The first argument picks the command, and
 * find and pairs read the rest with the shared option reader against their own option lists before
 * checking their operands. Errors go into TableCommandLine::error as text, and each parser returns
 * at the first one. A help or version request met among the options sets the action instead.
 * Options that are not given keep the defaults in TableOptions, so pairs uses 32 codes and the
 * default table name unless told otherwise.
 */
#include "table/table_options.h"

#include <algorithm>
#include <optional>
#include <span>

#include "shared/option_reader.h"

namespace {

// The orders that `value` names or writes out; the error, if any.
std::string orders_of(const std::string& value, std::vector<KanaOrder>& orders)
{
    // A name is tried first; when it matches, orders holds the named ones and no error is
    // returned.
    orders = kana_orders_named(value);
    if (!orders.empty()) return "";
    // A value made only of lower-case letters is taken as a misspelt name, so it is reported as an
    // unknown order rather than parsed as kana.
    if (std::all_of(value.begin(), value.end(), [](char c) { return c >= 'a' && c <= 'z'; })) {
        return "--order: unknown order '" + value + "': give gojuon, unicode or the kana of an order";
    }
    ParsedOrder parsed = parse_kana_order(value);
    if (!parsed.error.empty()) return "--order: " + parsed.error;
    // orders is empty here, because the lookup above found nothing, so it ends up holding just
    // this written-out order.
    orders.push_back(std::move(parsed.order));
    return "";
}

// The arguments after the command, read with its options; false when
// that gave the help, the version or an error.
bool read_after_command(const std::vector<std::string>& args, std::span<const OptionSpec> specs,
                        ReadCommandLine& read, TableCommandLine& parsed)
{
    // args[0] is the command itself, so only what follows goes to the reader; callers reach this
    // only with a command present.
    read = read_command_line(std::vector<std::string>(args.begin() + 1, args.end()), specs);
    // Help or version among the options wins over any error, and the caller returns without
    // setting its own action.
    if (read.action != ReadCommandLine::RUN) {
        parsed.options.action = read.action == ReadCommandLine::HELP ? TableOptions::HELP : TableOptions::VERSION;
        return false;
    }
    parsed.error = read.error;
    return parsed.error.empty();
}

void parse_find(const std::vector<std::string>& args, TableCommandLine& parsed)
{
    static constexpr OptionSpec OPTIONS[] = {{"--order", OptionValue::TEXT},
                                             {"--table", OptionValue::FILE_NAME},
                                             {"--listing", OptionValue::FILE_NAME},
                                             {"--best", OptionValue::NONE}};
    ReadCommandLine read;
    if (!read_after_command(args, OPTIONS, read, parsed)) return;
    TableOptions& options = parsed.options;
    options.action = TableOptions::FIND;
    // The order is checked before the operands, so a bad --order is reported even when the
    // operands are also wrong.
    if (const std::optional<std::string> order = read.value("--order")) {
        parsed.error = orders_of(*order, options.orders);
        if (!parsed.error.empty()) return;
    }
    options.known_table = read.value("--table").value_or("");
    options.listing_out = read.value("--listing").value_or("");
    options.take_best = read.given("--best");
    const std::vector<std::string>& operands = read.operands;
    // With fewer than two operands, the message says whether the image or the word is missing.
    if (operands.size() < 2) {
        parsed.error = operands.empty() ? "find needs an image and a word" : "find needs a word after the image";
        return;
    }
    options.image = operands[0];
    // Without --order, every built-in order is searched.
    if (options.orders.empty()) options.orders = builtin_kana_orders();
    for (std::size_t k = 1; k < operands.size(); ++k) {
        ParsedWord word = parse_kana_word(operands[k]);
        if (!word.error.empty()) {
            parsed.error = word.error;
            return;
        }
        // A word given twice is one word.
        if (std::none_of(options.words.begin(), options.words.end(),
                         [&](const KanaWord& before) { return before.text == word.word.text; })) {
            options.words.push_back(std::move(word.word));
        }
    }
}

void parse_pairs(const std::vector<std::string>& args, TableCommandLine& parsed)
{
    static constexpr OptionSpec OPTIONS[] = {{"--codes", OptionValue::TEXT}, {"--table", OptionValue::FILE_NAME}};
    ReadCommandLine read;
    if (!read_after_command(args, OPTIONS, read, parsed)) return;
    TableOptions& options = parsed.options;
    options.action = TableOptions::PAIRS;
    if (const std::optional<std::string> codes = read.value("--codes")) {
        // Only up to three decimal digits are accepted before stoul runs. For example, "32" gives
        // 32, while "0", "300", "-5" and "1000" all end in the error.
        const bool digits = codes->size() <= 3 && std::all_of(codes->begin(), codes->end(), [](char c) { return c >= '0' && c <= '9'; });
        const std::size_t count = digits ? std::stoul(*codes) : 0;
        if (count == 0 || count > 256) {
            parsed.error = "--codes: '" + *codes + "' is no count of codes from 1 to 256";
            return;
        }
        options.pair_codes = count;
    }
    // --table replaces the default table name that options.table already holds.
    options.table = read.value("--table").value_or(options.table);
    const std::vector<std::string>& operands = read.operands;
    // Exactly two operands are needed, and each wrong count gets its own message.
    if (operands.size() != 2) {
        parsed.error = operands.empty() ? "pairs needs an image and a translation"
                     : operands.size() == 1 ? "pairs needs a translation after the image"
                                            : "pairs takes an image and a translation, no more";
        return;
    }
    options.image = operands[0];
    options.translation = operands[1];
}

// build's and list's files: they have no options of their own.
void parse_files(const std::vector<std::string>& args, TableCommandLine& parsed)
{
    // The caller sets BUILD or LIST before this runs, which is how the branch below tells the two
    // apart; the reader may still turn the action into HELP or VERSION.
    ReadCommandLine read;
    if (!read_after_command(args, {}, read, parsed)) return;
    TableOptions& options = parsed.options;
    const std::vector<std::string>& operands = read.operands;
    if (options.action == TableOptions::BUILD) {
        // build takes one or two operands; with one, the table keeps its default name.
        if (operands.empty() || operands.size() > 2) {
            parsed.error = operands.empty() ? "build needs a listing" : "build takes a listing and a table, no more";
            return;
        }
        options.listing = operands[0];
        if (operands.size() == 2) options.table = operands[1];
    } else if (operands.size() > 1) {
        parsed.error = "list takes one table, no more";
    } else if (operands.size() == 1) {
        options.table = operands[0];
    }
}

} // namespace

TableCommandLine parse_table_command_line(const std::vector<std::string>& args)
{
    TableCommandLine parsed;
    TableOptions& options = parsed.options;
    const std::size_t count = args.size();
    // With no arguments the command is empty and falls through to "no command given".
    const std::string command = count > 0 ? args[0] : "";
    if (command == "find") {
        parse_find(args, parsed);
    } else if (command == "pairs") {
        parse_pairs(args, parsed);
    } else if (command == "--help" || command == "--version") {
        options.action = command == "--help" ? TableOptions::HELP : TableOptions::VERSION;
        if (count > 1) parsed.error = command + " takes nothing after it";
    } else if (command == "build" || command == "list") {
        options.action = command == "build" ? TableOptions::BUILD : TableOptions::LIST;
        parse_files(args, parsed);
    } else {
        parsed.error = count == 0 ? "no command given" : "unknown command '" + command + "'";
    }
    return parsed;
}
