#pragma once

#include <string>
#include <vector>

#include "char_table.h"
#include "kana_orders.h"

// tolmsg-table's command line:
//
//   tolmsg-table build LISTING [TABLE]
//   tolmsg-table list [TABLE]
//   tolmsg-table find [--order ORDER]... [--listing] IMAGE WORD...
//   tolmsg-table --help | --version
//
// find's options may stand anywhere after "find"; "--order=ORDER" works too,
// and "--" ends the options. ORDER is gojuon, unicode, or an order written
// out (parse_kana_order); without one, find tries gojuon and unicode. IMAGE
// "-" is standard input.
struct TableOptions {
    enum Action { HELP, VERSION, BUILD, LIST, FIND } action = HELP;
    std::string listing;          // build: the listing, "-" for standard input
    std::string table = CHAR_TABLE_FILE_NAME; // build, list
    std::string image;            // find
    std::vector<KanaWord> words;  // find
    std::vector<KanaOrder> orders; // find: those named, in their order, or the built-in ones
    bool print_listing = false;   // find --listing
};

struct TableCommandLine {
    TableOptions options;
    std::string error; // what is wrong with the command line; empty when nothing is
};

TableCommandLine parse_table_command_line(const std::vector<std::string>& args);
