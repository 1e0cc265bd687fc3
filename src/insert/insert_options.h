#pragma once

#include <optional>
#include <string>
#include <vector>

#include "shared/translation.h"

// tolmsg-insert's command line:
//
//   tolmsg-insert [--table FILE] [--format po|csv|json] [--output NEW_IMAGE]
//                 [--patch PATCH.bps] [--fold] IMAGE TRANSLATION
//   tolmsg-insert --help | --version
//
// At least one of --output and --patch. Without --format, TRANSLATION's
// extension tells the format (.po, .pot, .csv, .json). The options are read
// as every companion program reads them (shared/option_reader.h).
struct InsertOptions {
    enum Action { RUN, HELP, VERSION } action = RUN;
    std::string table = "tol.tbl";
    TranslationFormat format = TRANSLATION_PO;
    std::optional<std::string> output, patch;
    std::string image, translation;
    bool fold = false; // write the near miss of a character the table lacks (translation_fold.h)
};

struct InsertCommandLine {
    InsertOptions options;
    std::string error; // what is wrong with the command line; empty when nothing is
};

InsertCommandLine parse_insert_command_line(const std::vector<std::string>& args);
