// Fuzzes tolmsg-table's command line, its words and its orders: the input is
// the arguments, split at zero bytes, and is also read whole as one word and
// as one order written out.
//
// Checked besides "no crash": a command line without an error gives find
// an image, words of two kana or more that read back as their text, orders
// that hold each kana once and fit within the 256 codes, and the names of a
// table and a listing only when given, never empty, each word once, and
// --best only when given; build and list keep the names given among their
// arguments; the help and the version come alone or from after a command,
// before any "--".

#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz_check.h"

#include "table/kana_orders.h"
#include "table/table_options.h"
#include "shared/utf8.h"

namespace {

void check_order(const KanaOrder& order)
{
    std::size_t kana = 0;
    for (std::size_t k = 0; k < order.kana.size(); ++k) {
        if (order.kana[k] == OTHER_CODE) continue;
        ++kana;
        check(order.kana.find(order.kana[k]) == k, "an order holds each kana once");
    }
    check(kana >= 2, "an order holds two kana at least");
    check(order.kana.size() <= 256, "an order fits within the 256 codes");
}

void check_word(const KanaWord& word)
{
    check(word.kana.size() >= 2, "a word has two kana at least");
    check(utf8_characters(word.text) == kana_text(word), "a word's kana read back as its text");
    for (const WordKana& kana : word.kana) check(kana.plain != OTHER_CODE, "a word's kana are kana");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view input = input_text(data, size);

    const ParsedWord word = parse_kana_word(input);
    if (word.error.empty()) check_word(word.word);
    const ParsedOrder order = parse_kana_order(input);
    if (order.error.empty()) check_order(order.order);

    std::vector<std::string> args;
    for (std::size_t from = 0; from <= size && args.size() < 32;) {
        const std::size_t to = std::min(input.find('\0', from), size);
        args.emplace_back(input.substr(from, to - from));
        from = to + 1;
    }
    const TableCommandLine command = parse_table_command_line(args);
    if (!command.error.empty()) return 0;
    const TableOptions& options = command.options;
    const auto given = [&](const std::string& operand) {
        return std::find(args.begin() + 1, args.end(), operand) != args.end();
    };
    switch (options.action) {
    case TableOptions::FIND: {
        check(!options.words.empty() && !options.orders.empty(), "find has words and orders");
        for (const KanaOrder& searched : options.orders) check_order(searched);
        for (const KanaWord& searched : options.words) check_word(searched);
        for (std::size_t w = 0; w < options.words.size(); ++w) {
            for (std::size_t before = 0; before < w; ++before) {
                check(options.words[before].text != options.words[w].text, "a word given twice is one word");
            }
        }
        check(!options.take_best || std::find(args.begin(), args.end(), "--best") != args.end(), "--best is taken when given");
        const auto named = [&](const std::string& option, const std::string& value) {
            bool given = false;
            for (std::size_t k = 1; k < args.size(); ++k) {
                given = given || args[k] == option + "=" + value || (args[k] == option && k + 1 < args.size() && args[k + 1] == value);
            }
            return given;
        };
        check(options.known_table.empty() || named("--table", options.known_table), "find reads the table named");
        check(options.listing_out.empty() || named("--listing", options.listing_out), "find writes the listing named");
        break;
    }
    case TableOptions::BUILD:
        check(given(options.listing), "build reads the listing named");
        check(options.table == CHAR_TABLE_FILE_NAME || given(options.table), "build writes the table named");
        break;
    case TableOptions::LIST:
        check(options.table == CHAR_TABLE_FILE_NAME || given(options.table), "list reads the table named");
        break;
    case TableOptions::PAIRS:
        check(given(options.image) && given(options.translation), "pairs reads the image and the translation named");
        check(options.pair_codes >= 1 && options.pair_codes <= 256, "pairs proposes from 1 to 256 entries");
        break;
    case TableOptions::HELP:
    case TableOptions::VERSION: {
        // Alone, or after a command among its options.
        const std::string asked_for = options.action == TableOptions::HELP ? "--help" : "--version";
        bool asked = args.size() == 1 && args[0] == asked_for;
        // A "--" that is a file name's value ("--listing --") ends nothing.
        const auto ends_options = [&](std::size_t k) {
            return args[k] == "--" && args[k - 1] != "--table" && args[k - 1] != "--listing";
        };
        for (std::size_t k = 1; k < args.size() && !ends_options(k); ++k) asked = asked || args[k] == asked_for;
        check(asked, "help or version is asked for alone or after a command, before any '--'");
        break;
    }
    }
    return 0;
}
