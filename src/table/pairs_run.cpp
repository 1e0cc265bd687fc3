/*
 * Runs the pairs command: it reads the image's message region, the char table and a translation,
 * and stops with status 1 after reporting the first stage that fails. free_codes then takes the
 * table and the walked region, and propose_pairs takes those codes and the texts, so each stage
 * needs the one before it. The result goes to out in one write, as comment lines and listing
 * lines. The warning about texts the table cannot write goes to err only after that write, and it
 * leaves the status at 0.
 */
#include "table/pairs_run.h"

#include <string>
#include <vector>

#include "message_decoder.h"
#include "platform/native_files.h"
#include "shared/command_line.h"
#include "shared/named_rom.h"
#include "shared/record_walk.h"
#include "shared/table_file.h"
#include "shared/table_listing.h"
#include "shared/translation.h"
#include "shared/utf8.h"
#include "table/pair_finder.h"

namespace {

// Every message goes out under the tool's name with its file and line, so the pairs run reports
// the same way the other commands do.
void report(std::FILE* err, const FilePlace& place, const std::string& message)
{
    report_at(err, "tolmsg-table", place, message);
}

// The new texts of a translation; nothing once its errors are reported.
std::optional<std::vector<std::string>> translation_texts(const std::string& name, std::FILE* err)
{
    // The name decides the format, so a file with an unknown suffix is refused before it is read.
    const std::string shown = shown_file_name(name);
    const std::optional<TranslationFormat> format = translation_format_of_name(name);
    if (!format) {
        report(err, {shown, 0}, "a translation is a .po, .pot, .csv or .json file");
        return std::nullopt;
    }
    const FileBytes file = read_file_bytes(name);
    if (!file.error.empty()) {
        report(err, {shown, 0}, file.error);
        return std::nullopt;
    }
    const Translation translation = read_translation(*format, file.bytes);
    // Every error is reported with its own line before giving up, so the user sees all of them at
    // once.
    for (const TranslationError& error : translation.errors) report(err, {shown, error.line}, error.message);
    if (!translation.errors.empty()) return std::nullopt;
    std::vector<std::string> texts;
    // Entries without a text are skipped, so they count neither as texts nor as ones the table
    // cannot write.
    for (const TranslationEntry& entry : translation.entries) {
        if (entry.text) texts.push_back(*entry.text);
    }
    return texts;
}

// The listing's line for one entry, as `list` writes it.
std::string listing_line(unsigned char code, const unsigned char letters[2])
{
    // Builds a whole table file that holds only this entry, so list_table emits exactly that one
    // line. For example, code C0 with 't' and 'h' fills offsets 384 and 385, and the line starts
    // "C0=".
    std::string file(TABLE_FILE_SIZE, '\0');
    file[2 * code] = static_cast<char>(letters[0]);
    file[2 * code + 1] = static_cast<char>(letters[1]);
    return list_table(file);
}

std::string quoted_letters(const unsigned char letters[2])
{
    std::string text = "\"";
    for (int k = 0; k < 2; ++k) {
        // Each one-byte code is shown as its character, so a pair prints as, for example, "th" in
        // the comment above its line.
        char utf8[4];
        text.append(utf8, put_utf8(utf8, one_byte_character(letters[k])));
    }
    return text + '"';
}

std::string bytes_text(std::size_t count) { return std::to_string(count) + (count == 1 ? " byte" : " bytes"); }

} // namespace

int run_pairs(const TableOptions& options, std::FILE* out, std::FILE* err)
{
    // A cut region is refused: free_codes must see every message to know which codes are in use.
    const std::string image_name = shown_file_name(options.image);
    const NamedRomRegion region = read_named_rom_region(options.image);
    if (!region.failure.empty()) {
        report(err, {image_name, 0}, region.failure);
        return 1;
    }
    if (!region.cut.empty()) {
        report(err, {image_name, 0}, region.cut + ": which codes its messages use is not known");
        return 1;
    }
    const NamedTable table = read_named_table(options.table);
    // All the table's notes are shown, warnings included, but only a table that could not be read
    // stops the run.
    for (const auto& [place, message] : table.notes) report(err, place, message);
    if (!table.table) return 1;
    const std::optional<std::vector<std::string>> texts = translation_texts(options.translation, err);
    if (!texts) return 1;

    // Only the fixed message region is walked; its result tells free_codes which codes the
    // messages use.
    const WalkedRegion walked = walk_region(region.bytes, MESSAGE_REGION_START, MESSAGE_REGION_END);
    const std::vector<unsigned char> codes = free_codes(*table.table, walked);
    if (codes.empty()) {
        report(err, {image_name, 0}, "no code is free for a two-letter entry: every text code but 80 and 81 has an "
                                     "entry or is used by a message");
        return 1;
    }
    const PairPlan plan = propose_pairs(*table.table, *texts, codes, options.pair_codes);

    use_binary_mode(out);
    // The file name goes through valid_utf8 because the listing is UTF-8 and the name may not be.
    std::string listing = "# Two-letter entries for " + valid_utf8(shown_file_name(options.translation)) +
                          ", on codes that the table leaves empty and no message of the image uses:\n"
                          "# draw each pair into its code's glyph, and add these lines to the table's listing.\n";
    for (const ProposedPair& pair : plan.pairs) {
        listing += "# " + quoted_letters(pair.letters) + " saves " + bytes_text(pair.saved) + "\n";
        listing += listing_line(pair.code, pair.letters);
    }
    // This is the total shown in the closing line; for example, 10000 bytes before and 9200 after
    // gives 800 bytes saved.
    const std::size_t saved = plan.bytes_before - plan.bytes_after;
    listing += "# " + std::to_string(plan.pairs.size()) + (plan.pairs.size() == 1 ? " entry" : " entries") + " (" +
               std::to_string(codes.size()) + " free codes): the translation's texts take " +
               bytes_text(plan.bytes_before) + " before, " + bytes_text(plan.bytes_after) + " after (" +
               bytes_text(saved) + " saved)\n";
    std::fwrite(listing.data(), 1, listing.size(), out);
    // Texts left out produce only a warning: the listing has already been written and the status
    // stays 0.
    if (plan.unwritable > 0) {
        report(err, {shown_file_name(options.translation), 0},
               "warning: " + std::to_string(plan.unwritable) + (plan.unwritable == 1 ? " text" : " texts") +
                   " that the table cannot write left out (tolmsg-insert names what is wrong)");
    }
    return 0;
}
