/*
 * Parses tolmsg-table's command line by hand: the first argument picks the command, find walks its
 * own arguments for options and operands, and build and list take their files by position. Errors
 * go into TableCommandLine::error, and parsing stops at the first one. Here --listing is a flag
 * that sets print_listing, and --order may be given more than once, with each value adding orders.
 * A word is refused unless some order being searched holds all its kana.
 */
#include "table_options.h"

#include <algorithm>

namespace {

// Adds the orders that `value` names or writes out; the error, if any.
std::string add_orders(const std::string& value, std::vector<KanaOrder>& orders, std::size_t& written)
{
    // A name may stand for several orders, and all of them are appended to what earlier --order
    // values added.
    std::vector<KanaOrder> named = kana_orders_named(value);
    if (!named.empty()) {
        for (KanaOrder& order : named) orders.push_back(std::move(order));
        return "";
    }
    if (std::all_of(value.begin(), value.end(), [](char c) { return c >= 'a' && c <= 'z'; })) {
        return "--order: unknown order '" + value + "': give gojuon, unicode or the kana of an order";
    }
    // Only written-out orders are numbered, so each parse error says which one failed. For
    // example, the second written-out order is "order 2", however many names came before it.
    ParsedOrder parsed = parse_kana_order(value, "order " + std::to_string(++written));
    if (!parsed.error.empty()) return "--order: " + parsed.error;
    orders.push_back(std::move(parsed.order));
    return "";
}

bool holds_all(const KanaOrder& order, const KanaWord& word)
{
    // A word fits an order when the plain form of each of its kana has a position in it; npos
    // means that kana is absent.
    return std::all_of(word.kana.begin(), word.kana.end(), [&](const WordKana& kana) {
        return position_in_order(order, kana.plain) != std::u32string::npos;
    });
}

void parse_find(const std::vector<std::string>& args, TableCommandLine& parsed)
{
    TableOptions& options = parsed.options;
    options.action = TableOptions::FIND;
    std::vector<std::string> operands;
    std::size_t written = 0;
    bool options_ended = false;
    for (std::size_t k = 1; k < args.size(); ++k) {
        const std::string& arg = args[k];
        // "-" and the empty string are operands, and after "--" every argument is one.
        if (options_ended || arg == "-" || arg.empty() || arg[0] != '-') {
            operands.push_back(arg);
        } else if (arg == "--") {
            options_ended = true;
        } else if (arg == "--listing") {
            options.print_listing = true;
        } else if (arg == "--order" || arg.rfind("--order=", 0) == 0) {
            std::string value;
            if (arg != "--order") {
                value = arg.substr(8);
            } else if (k + 1 < args.size()) {
                // The value is the next argument, and k moves past it so it is not read again as
                // an operand.
                value = args[++k];
            } else {
                parsed.error = "--order needs a value";
                return;
            }
            parsed.error = add_orders(value, options.orders, written);
            if (!parsed.error.empty()) return;
        } else {
            // The option is named without its "=value" part.
            parsed.error = "unknown option '" + arg.substr(0, arg.find('=')) + "'";
            return;
        }
    }
    if (operands.size() < 2) {
        parsed.error = operands.empty() ? "find needs an image and a word" : "find needs a word after the image";
        return;
    }
    options.image = operands[0];
    // The built-in orders are used only when no --order added any, and only after every option has
    // been read.
    if (options.orders.empty()) options.orders = builtin_kana_orders();
    for (std::size_t k = 1; k < operands.size(); ++k) {
        ParsedWord word = parse_kana_word(operands[k]);
        if (!word.error.empty()) {
            parsed.error = word.error;
            return;
        }
        // Checked against all the orders being searched, so a word that fits any one of them is
        // kept.
        if (std::none_of(options.orders.begin(), options.orders.end(),
                         [&](const KanaOrder& order) { return holds_all(order, word.word); })) {
            parsed.error = "word '" + word.word.text + "': no order searched holds all its kana";
            return;
        }
        options.words.push_back(std::move(word.word));
    }
}

} // namespace

TableCommandLine parse_table_command_line(const std::vector<std::string>& args)
{
    TableCommandLine parsed;
    TableOptions& options = parsed.options;
    const std::size_t count = args.size();
    const std::string command = count > 0 ? args[0] : "";
    if (command == "find") {
        parse_find(args, parsed);
    } else if (command == "--help" || command == "--version") {
        options.action = command == "--help" ? TableOptions::HELP : TableOptions::VERSION;
        if (count > 1) parsed.error = command + " takes nothing after it";
    } else if (command == "build") {
        options.action = TableOptions::BUILD;
        // count includes the command, so build accepts two or three arguments.
        if (count < 2 || count > 3) {
            parsed.error = count < 2 ? "build needs a listing" : "build takes a listing and a table, no more";
        } else {
            options.listing = args[1];
            if (count == 3) options.table = args[2];
        }
    } else if (command == "list") {
        options.action = TableOptions::LIST;
        // list accepts one or two arguments, the second naming the table.
        if (count > 2) {
            parsed.error = "list takes one table, no more";
        } else if (count == 2) {
            options.table = args[1];
        }
    } else {
        parsed.error = count == 0 ? "no command given" : "unknown command '" + command + "'";
    }
    return parsed;
}
