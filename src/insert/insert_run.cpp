#include "insert/insert_run.h"

#include <optional>
#include <string_view>
#include <string>
#include <vector>

#include "insert/bps_patch.h"
#include "insert/image_insert.h"
#include "insert/insert_totals.h"
#include "insert/result_files.h"
#include "platform/native_files.h"
#include "message_decoder.h"
#include "shared/command_line.h"
#include "shared/image_bytes.h"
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
    explicit ErrorReport(std::FILE* err, const char* kind = "") : err_(err), kind_(kind) {}
    void add(const std::string& where, const std::string& message)
    {
        ++count_;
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
    return name == "-" ? read_stream_bytes(stdin) : read_file_bytes(name);
}

// What the run reads: the image, the table and the translation.
struct InsertInputs {
    FileBytes image;
    std::optional<CharTable> table;
    Translation translation;
};

// The inputs, or nothing once their errors are reported.
std::optional<InsertInputs> read_inputs(const InsertOptions& options, ErrorReport& errors)
{
    const std::string image_name = shown_file_name(options.image);
    const std::string translation_name = shown_file_name(options.translation);
    InsertInputs inputs;
    inputs.image = read_named(options.image);
    if (!inputs.image.error.empty()) errors.add(image_name, inputs.image.error);
    const NamedTable table = read_named_table(options.table);
    for (const auto& [place, message] : table.notes) errors.add(at_line(place.file, place.line), message);
    const FileBytes translation_file = read_named(options.translation);
    if (!translation_file.error.empty()) errors.add(translation_name, translation_file.error);
    if (!inputs.image.error.empty() || !table.table || !translation_file.error.empty()) return std::nullopt;
    inputs.table = table.table;
    inputs.translation = read_translation(options.format, translation_file.bytes);
    for (const TranslationError& error : inputs.translation.errors) {
        errors.add(at_line(translation_name, error.line), error.message);
    }
    if (!inputs.translation.errors.empty()) return std::nullopt;
    return inputs;
}

// Each message changed (or, with --check, that would be), and the totals.
void print_summary(const ImageInsert& inserted, std::FILE* out)
{
    for (const MessageChange& change : inserted.changes) std::fprintf(out, "%s\n", change_line(change).c_str());
    const InsertTotals totals = insert_totals(inserted.changes, inserted.kept, inserted.untranslated, inserted.free_bytes);
    std::fprintf(out, "%s\n", totals_line(totals).c_str());
}

// --check's report: each message that would change, every warning, the
// totals; the errors have gone to standard error.
void print_check(const ImageInsert& inserted, const std::string& translation_name, std::FILE* out)
{
    for (const MessageChange& change : inserted.changes) std::fprintf(out, "%s\n", change_line(change).c_str());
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
    const std::optional<InsertInputs> inputs = read_inputs(options, errors);
    if (!inputs) {
        errors.close();
        return 1;
    }

    const ImageInsert inserted =
        insert_into_image(inputs->image.bytes, *inputs->table, inputs->translation.entries, options.checks);
    const std::string translation_name = shown_file_name(options.translation);
    for (const InsertProblem& problem : inserted.problems) {
        if (options.check && problem.over_room) continue; // its change says so
        errors.add(problem.line == 0 ? shown_file_name(options.image) : at_line(translation_name, problem.line),
                   problem.message);
    }
    const bool failed = errors.close() || !inserted.problems.empty();
    if (options.check) {
        print_check(inserted, translation_name, out);
        return failed ? 1 : 0;
    }
    if (failed) return 1;
    ErrorReport warnings(err, "warning: ");
    for (const InsertWarning& warning : inserted.warnings) warnings.add(at_line(translation_name, warning.line), warning.message);
    warnings.close();

    const std::string patch = options.patch ? patch_of(options, inputs->image.bytes, inserted) : std::string();
    if (const std::string error = write_results(options, inserted.image, patch); !error.empty()) {
        std::fprintf(err, "tolmsg-insert: %s\n", error.c_str());
        return 1;
    }
    print_summary(inserted, out);
    return 0;
}
