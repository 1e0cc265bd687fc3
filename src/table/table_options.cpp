#include "table/table_options.h"

#include <algorithm>

#include "shared/command_line.h"

namespace {

// The orders that `value` names or writes out; the error, if any.
std::string orders_of(const std::string& value, std::vector<KanaOrder>& orders)
{
    orders = kana_orders_named(value);
    if (!orders.empty()) return "";
    if (std::all_of(value.begin(), value.end(), [](char c) { return c >= 'a' && c <= 'z'; })) {
        return "--order: unknown order '" + value + "': give gojuon, unicode or the kana of an order";
    }
    ParsedOrder parsed = parse_kana_order(value);
    if (!parsed.error.empty()) return "--order: " + parsed.error;
    orders.push_back(std::move(parsed.order));
    return "";
}

void parse_find(const std::vector<std::string>& args, TableCommandLine& parsed)
{
    TableOptions& options = parsed.options;
    // --help anywhere among the options asks for the help, whatever else
    // stands there.
    for (std::size_t k = 1; k < args.size() && args[k] != "--"; ++k) {
        if (args[k] == "--help") return;
    }
    options.action = TableOptions::FIND;
    std::vector<std::string> operands;
    bool options_ended = false, order_given = false;
    for (std::size_t k = 1; k < args.size(); ++k) {
        const std::string& arg = args[k];
        if (is_operand(arg, options_ended)) {
            operands.push_back(arg);
            continue;
        }
        if (arg == "--") {
            options_ended = true;
            continue;
        }
        const std::string name = arg.substr(0, arg.find('='));
        if (name == "--best") {
            if (arg != name) {
                parsed.error = "--best takes no value";
                return;
            }
            if (options.take_best) {
                parsed.error = "--best given twice";
                return;
            }
            options.take_best = true;
            continue;
        }
        // Each other option takes a value.
        if (name != "--order" && name != "--table" && name != "--listing") {
            parsed.error = "unknown option '" + name + "'";
            return;
        }
        const OptionWithValue option = option_with_value(args, k);
        if (!option.error.empty()) {
            parsed.error = option.error;
            return;
        }
        const std::string& value = option.value;
        // No order is empty or starts with '-': that is the next option.
        if (name == "--order" && (value.empty() || value[0] == '-')) {
            parsed.error = "--order needs a value";
            return;
        }
        std::string& file = name == "--table" ? options.known_table : options.listing_out;
        if ((name == "--order" && order_given) || (name != "--order" && !file.empty())) {
            parsed.error = name + " given twice";
            return;
        }
        if (name == "--order") {
            order_given = true;
            parsed.error = orders_of(value, options.orders);
            if (!parsed.error.empty()) return;
        } else if (value.empty()) {
            parsed.error = name + " needs a file name";
            return;
        } else {
            file = value;
        }
    }
    if (operands.size() < 2) {
        parsed.error = operands.empty() ? "find needs an image and a word" : "find needs a word after the image";
        return;
    }
    options.image = operands[0];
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

// build's and list's operands. --help among them asks for the help, as
// after find; "--" ends the options.
std::vector<std::string> operands_of(const std::vector<std::string>& args, TableCommandLine& parsed)
{
    std::vector<std::string> operands;
    bool options_ended = false;
    for (std::size_t k = 1; k < args.size(); ++k) {
        const std::string& arg = args[k];
        if (is_operand(arg, options_ended)) {
            operands.push_back(arg);
        } else if (arg == "--") {
            options_ended = true;
        } else if (arg == "--help") {
            parsed.options.action = TableOptions::HELP;
            return {};
        } else if (parsed.error.empty()) {
            parsed.error = "unknown option '" + arg.substr(0, arg.find('=')) + "'";
        }
    }
    return operands;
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
        const std::vector<std::string> operands = operands_of(args, parsed);
        if (options.action == TableOptions::HELP) {
            parsed.error.clear();
        } else if (parsed.error.empty() && (operands.empty() || operands.size() > 2)) {
            parsed.error = operands.empty() ? "build needs a listing" : "build takes a listing and a table, no more";
        } else if (parsed.error.empty()) {
            options.listing = operands[0];
            if (operands.size() == 2) options.table = operands[1];
        }
    } else if (command == "list") {
        options.action = TableOptions::LIST;
        const std::vector<std::string> operands = operands_of(args, parsed);
        if (options.action == TableOptions::HELP) {
            parsed.error.clear();
        } else if (parsed.error.empty() && operands.size() > 1) {
            parsed.error = "list takes one table, no more";
        } else if (parsed.error.empty() && operands.size() == 1) {
            options.table = operands[0];
        }
    } else {
        parsed.error = count == 0 ? "no command given" : "unknown command '" + command + "'";
    }
    return parsed;
}
