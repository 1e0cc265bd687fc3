#pragma once

#include <optional>
#include <string>
#include <vector>

#include "insert/text_checks.h"
#include "rom_check.h"
#include "shared/boot_checksum.h"
#include "shared/translation.h"

// tolmsg-insert's command line:
//
//   tolmsg-insert [--table FILE] [--format po|csv|json] [--output NEW_IMAGE]
//                 [--patch PATCH.bps [--patch-order z64|v64|n64]]
//                 [--check] [--strict] [--fold] [--max-width N] [--max-lines N]
//                 [--pointers LISTING [--all-movable] [--cic CHIP]]
//                 IMAGE TRANSLATION
//   tolmsg-insert --help | --version
//
// At least one of --output and --patch, or --check alone (check_options.h).
// Without --format, TRANSLATION's extension tells the format (.po, .pot,
// .csv, .json). With --pointers (or --all-movable, which may stand without
// it) messages may move; --cic names the boot chip for the checksum and
// needs one of them. At most one of IMAGE, TRANSLATION and LISTING is "-".
// The options are read as every companion program reads them
// (shared/option_reader.h).
struct InsertOptions {
    enum Action { RUN, HELP, VERSION } action = RUN;
    std::string table = "tol.tbl";
    TranslationFormat format = TRANSLATION_PO;
    std::optional<std::string> output, patch;
    std::string image, translation;
    bool check = false;                    // report what an insert would do, and write nothing
    TextChecks checks;                     // --strict, --max-width, --max-lines
    std::optional<RomByteOrder> patch_order; // the patch's image's order; the input's when none
    std::optional<std::string> pointers; // the pointer listing
    bool all_movable = false;            // the game walks the region: every message may move
    std::optional<BootChip> cic;
    // Whether messages may move: the run then goes through image_relocate.h.
    bool moves_messages() const { return pointers || all_movable; }
    bool fold = false; // write the near miss of a character the table lacks (translation_fold.h)
};

struct InsertCommandLine {
    InsertOptions options;
    std::string error; // what is wrong with the command line; empty when nothing is
};

InsertCommandLine parse_insert_command_line(const std::vector<std::string>& args);
