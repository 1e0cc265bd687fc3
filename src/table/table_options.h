#pragma once

#include <string>
#include <vector>

#include "char_table.h"
#include "table/kana_orders.h"

// tolmsg-table's command line:
//
//   tolmsg-table build LISTING [TABLE]
//   tolmsg-table list [TABLE]
//   tolmsg-table find [--order NAME|KANA] [--table TABLE] [--listing OUT [--best]] IMAGE WORD...
//   tolmsg-table pairs [--codes N] [--table TABLE] IMAGE TRANSLATION
//   tolmsg-table --help | --version
//
// build's LISTING "-" is standard input and its TABLE "-" standard output.
// After the command, the options are read as every companion program reads
// them (shared/option_reader.h): "--order=KANA" works too, "--" ends them,
// and "--help" among them asks for the help. NAME is gojuon or unicode, KANA
// an order written out (parse_kana_order); without --order, find tries
// gojuon and unicode. IMAGE "-" is standard input, and so is OUT "-"
// standard output. A word given twice is kept once.
struct TableOptions {
    enum Action { HELP, VERSION, BUILD, LIST, FIND, PAIRS } action = HELP;
    std::string listing;          // build: the listing, "-" for standard input
    std::string table = CHAR_TABLE_FILE_NAME; // build ("-" for standard output), list, pairs
    std::string image;            // find, pairs
    std::string translation;      // pairs: its format told by its name
    std::size_t pair_codes = 32;  // pairs --codes: how many two-letter entries, at most
    std::vector<KanaWord> words;  // find
    std::vector<KanaOrder> orders; // find: the one named or written out, or the built-in ones
    std::string known_table;      // find --table: empty for none
    std::string listing_out;      // find --listing: empty for none, "-" for standard output
    bool take_best = false;       // find --best: list the best table even when it is not clearly ahead
};

struct TableCommandLine {
    TableOptions options;
    std::string error; // what is wrong with the command line; empty when nothing is
};

TableCommandLine parse_table_command_line(const std::vector<std::string>& args);
