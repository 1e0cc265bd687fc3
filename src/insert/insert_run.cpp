/*
 * Runs tolmsg-insert once its command line is read. It reads the inputs, reporting every read
 * error it can before giving up. It puts the translation in through relocate_into_image when
 * messages may move, or insert_into_image otherwise, and reports each problem against the file it
 * belongs to. Only when nothing failed does it write the new image and patch, then the notes,
 * folded lines and summary. With --check it prints its report instead and writes nothing.
 */
#include "insert/insert_run.h"

#include <optional>
#include <string_view>
#include <string>
#include <vector>

#include "insert/bps_patch.h"
#include "insert/image_insert.h"
#include "insert/insert_totals.h"
#include "insert/image_relocate.h"
#include "insert/relocation_report.h"
#include "insert/result_files.h"
#include "insert/translation_fold.h"
#include "platform/native_files.h"
#include "message_decoder.h"
#include "shared/command_line.h"
#include "shared/image_bytes.h"
#include "shared/pointer_listing.h"
#include "shared/table_file.h"
#include "shared/translation.h"

namespace {

// Warnings shown by an insert; --check shows them all, and errors are
// always shown all.
constexpr std::size_t SHOWN_WARNINGS = 20;

// Errors (or warnings) as they are reported: each a line; every error, and
// at most SHOWN_WARNINGS warnings.
class ErrorReport {
public:
    // An empty kind marks errors, which are all shown; a non-empty kind such as "warning: " caps
    // the lines shown at SHOWN_WARNINGS.
    explicit ErrorReport(std::FILE* err, const char* kind = "") : err_(err), kind_(kind) {}
    void add(const std::string& where, const std::string& message)
    {
        ++count_;
        // The count keeps rising past the cap so that close() can tell how many were left out. For
        // example, 25 warnings show 20 lines and then "and 5 more warnings".
        if (*kind_ == '\0' || count_ <= SHOWN_WARNINGS) {
            std::fprintf(err_, "tolmsg-insert: %s: %s%s\n", where.c_str(), kind_, message.c_str());
        }
    }
    // Says how many warnings were left out; true when there were any.
    bool close()
    {
        if (*kind_ != '\0' && count_ > SHOWN_WARNINGS) {
            std::fprintf(err_, "tolmsg-insert: and %zu more warnings (--check shows them all)\n", count_ - SHOWN_WARNINGS);
        }
        // True when any line was added, shown or not.
        return count_ > 0;
    }

private:
    std::FILE* err_;
    const char* kind_; // "warning: " before each warning
    std::size_t count_ = 0;
};

std::string at_line(const std::string& file, std::size_t line)
{
    return line == 0 ? file : file + ":" + std::to_string(line);
}

FileBytes read_named(const std::string& name)
{
    // "-" reads standard input.
    return name == "-" ? read_stream_bytes(stdin) : read_file_bytes(name);
}

// What the run reads: the image, the table, the translation and the
// pointer listing.
struct InsertInputs {
    FileBytes image;
    std::optional<CharTable> table;
    Translation translation;
    PointerListing listing;
};

// The pointer listing, or false once its errors are reported.
bool read_listing(const std::string& name, PointerListing& listing, ErrorReport& errors)
{
    const FileBytes file = read_named(name);
    if (!file.error.empty()) {
        errors.add(shown_file_name(name), file.error);
        return false;
    }
    listing = read_pointer_listing(file.bytes);
    for (const PointerListingError& error : listing.errors) errors.add(at_line(shown_file_name(name), error.line), error.message);
    return listing.errors.empty();
}

// The inputs, or nothing once their errors are reported.
std::optional<InsertInputs> read_inputs(const InsertOptions& options, ErrorReport& errors)
{
    const std::string image_name = shown_file_name(options.image);
    const std::string translation_name = shown_file_name(options.translation);
    InsertInputs inputs;
    // A bad listing stops the run before the image is read. The image, table and translation
    // errors, by contrast, are all gathered before returning.
    if (options.pointers && !read_listing(*options.pointers, inputs.listing, errors)) return std::nullopt;
    inputs.image = read_named(options.image);
    if (!inputs.image.error.empty()) errors.add(image_name, inputs.image.error);
    const NamedTable table = read_named_table(options.table);
    for (const auto& [place, message] : table.notes) errors.add(at_line(place.file, place.line), message);
    const FileBytes translation_file = read_named(options.translation);
    if (!translation_file.error.empty()) errors.add(translation_name, translation_file.error);
    // The translation is parsed only once all three files are read and the table built.
    if (!inputs.image.error.empty() || !table.table || !translation_file.error.empty()) return std::nullopt;
    inputs.table = table.table;
    inputs.translation = read_translation(options.format, translation_file.bytes);
    for (const TranslationError& error : inputs.translation.errors) {
        errors.add(at_line(translation_name, error.line), error.message);
    }
    if (!inputs.translation.errors.empty()) return std::nullopt;
    return inputs;
}

// A message changed, and where it moved to.
std::string moved_change_line(const MessageChange& change)
{
    std::string line = change_line(change);
    // Only a moved message gets the suffix; an offset of 0xFB6000 prints as ", moved to 0xFB6000".
    if (change.new_offset != change.offset) {
        char moved[32];
        std::snprintf(moved, sizeof moved, ", moved to 0x%06X", static_cast<unsigned>(change.new_offset));
        line += moved;
    }
    return line;
}

// Each message changed (or, with --check, that would be), and the totals.
void print_summary(const ImageInsert& inserted, std::FILE* out)
{
    for (const MessageChange& change : inserted.changes) std::fprintf(out, "%s\n", moved_change_line(change).c_str());
    const InsertTotals totals = insert_totals(inserted.changes, inserted.kept, inserted.untranslated, inserted.free_bytes);
    std::fprintf(out, "%s\n", totals_line(totals).c_str());
}

// --check's report: each message that would change, every warning, the
// totals; the errors have gone to standard error.
void print_check(const ImageInsert& inserted, const std::string& translation_name, std::FILE* out)
{
    for (const MessageChange& change : inserted.changes) std::fprintf(out, "%s\n", moved_change_line(change).c_str());
    for (const InsertWarning& warning : inserted.warnings) {
        std::fprintf(out, "%s: warning: %s\n", at_line(translation_name, warning.line).c_str(), warning.message.c_str());
    }
    const InsertTotals totals = insert_totals(inserted.changes, inserted.kept, inserted.untranslated, inserted.free_bytes);
    std::fprintf(out, "%s\n", totals_line(totals).c_str());
}

// The patch, for the image in the order asked for (the input's by default).
std::string patch_of(const InsertOptions& options, std::string_view image, const ImageInsert& inserted)
{
    const RomByteOrder order = image_byte_order(image);
    // A patch in the input's own order covers the stretch the insert marked as changed. For
    // another order, both images are converted and the stretch is the message region's place in
    // that order.
    if (!options.patch_order || *options.patch_order == order) {
        return bps_patch(image, inserted.image, inserted.changed_from, inserted.changed_to);
    }
    const FileStretch stretch = file_stretch_of(*options.patch_order, MESSAGE_REGION_START, std::uint64_t{MESSAGE_REGION_END} + 1);
    return bps_patch(image_in_byte_order(image, order, *options.patch_order),
                     image_in_byte_order(inserted.image, order, *options.patch_order), stretch.from, stretch.to);
}

} // namespace

int run_insert(const InsertOptions& options, std::FILE* out, std::FILE* err)
{
    ErrorReport errors(err);
    std::optional<InsertInputs> inputs = read_inputs(options, errors);
    if (!inputs) {
        errors.close();
        return 1;
    }
    // Folding is worked out before the insert, but its lines are printed only at the end.
    const std::vector<std::string> folded =
        options.fold ? fold_translation(inputs->translation.entries, *inputs->table) : std::vector<std::string>();

    const ImageInsert inserted =
        options.moves_messages()
            ? relocate_into_image(inputs->image.bytes, *inputs->table, inputs->translation.entries, inputs->listing,
                                  {options.all_movable, options.cic, options.checks}, inputs->translation.repeats)
            : insert_into_image(inputs->image.bytes, *inputs->table, inputs->translation.entries, options.checks,
                                inputs->translation.repeats);
    // A --cic that contradicts the image exits with 2 before any problem is reported.
    if (!inserted.command_line_error.empty()) {
        report_command_line_error(err, "tolmsg-insert", inserted.command_line_error);
        return 2;
    }
    const std::string translation_name = shown_file_name(options.translation);
    bool too_long = false;
    const auto report = [&](std::size_t line, const std::string& message, const InsertProblem* problem) {
        too_long = too_long || (problem != nullptr && problem->too_long);
        if (options.check && problem != nullptr && problem->over_room) return; // its change says so
        const bool in_listing = problem != nullptr && problem->in_listing;
        const std::string& file = in_listing ? *options.pointers : line == 0 ? options.image : options.translation;
        errors.add(at_line(shown_file_name(file), line), message);
    };
    for_each_problem(inserted.problems, inserted.repeat_problems, inputs->translation.repeats, report);
    // Problems the lambda skipped still count as a failure.
    const bool failed = errors.close() || !inserted.problems.empty() || !inserted.repeat_problems.empty();
    // The moving hint is given only for a real insert that did not move messages.
    if (failed && too_long && !options.moves_messages() && !options.check) print_moving_hint(options.image, err);
    if (options.check) {
        for (const std::string& line : folded) std::fprintf(out, "%s\n", line.c_str());
        print_check(inserted, translation_name, out);
        // --check prints its report even when the run failed, and only the status tells the
        // failure.
        return failed ? 1 : 0;
    }
    if (failed) return 1;
    // Warnings are shown only once nothing failed.
    ErrorReport warnings(err, "warning: ");
    for (const InsertWarning& warning : inserted.warnings) warnings.add(at_line(translation_name, warning.line), warning.message);
    warnings.close();

    const std::string patch = options.patch ? patch_of(options, inputs->image.bytes, inserted) : std::string();
    if (const std::string error = write_results(options, inserted.image, patch); !error.empty()) {
        std::fprintf(err, "tolmsg-insert: %s\n", error.c_str());
        return 1;
    }
    // Notes come only after the files are written.
    for (const std::string& note : inserted.notes) {
        std::fprintf(err, "tolmsg-insert: %s: %s\n", shown_file_name(options.image).c_str(), note.c_str());
    }
    for (const std::string& line : folded) std::fprintf(out, "%s\n", line.c_str());
    print_summary(inserted, out);
    if (options.moves_messages()) print_relocation_summary(inserted, options, out);
    return 0;
}
