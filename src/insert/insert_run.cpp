#include "insert/insert_run.h"

#include <optional>
#include <string>
#include <vector>

#include "insert/bps_patch.h"
#include "insert/image_insert.h"
#include "insert/image_relocate.h"
#include "insert/relocation_report.h"
#include "insert/result_files.h"
#include "platform/native_files.h"
#include "shared/command_line.h"
#include "shared/pointer_listing.h"
#include "shared/table_file.h"
#include "shared/translation.h"

namespace {

constexpr std::size_t SHOWN_ERRORS = 20;

// Errors as they are reported: each a line, at most SHOWN_ERRORS of them.
class ErrorReport {
public:
    explicit ErrorReport(std::FILE* err) : err_(err) {}
    void add(const std::string& where, const std::string& message)
    {
        if (++count_ <= SHOWN_ERRORS) std::fprintf(err_, "tolmsg-insert: %s: %s\n", where.c_str(), message.c_str());
    }
    // Says how many were left out; true when there were any errors.
    bool close()
    {
        if (count_ > SHOWN_ERRORS) std::fprintf(err_, "tolmsg-insert: and %zu more errors\n", count_ - SHOWN_ERRORS);
        return count_ > 0;
    }

private:
    std::FILE* err_;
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
    if (options.pointers && !read_listing(*options.pointers, inputs.listing, errors)) return std::nullopt;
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

// Each message changed, and the count of those changed and those kept.
void print_summary(const ImageInsert& inserted, std::FILE* out)
{
    for (const MessageChange& change : inserted.changes) {
        std::fprintf(out, "#%zu @0x%06X L=%zu -> %zu (room %zu)", change.number, static_cast<unsigned>(change.offset),
                     change.old_length, change.new_length, change.room);
        if (change.new_offset != change.offset) std::fprintf(out, ", moved to 0x%06X", static_cast<unsigned>(change.new_offset));
        std::fputc('\n', out);
    }
    std::fprintf(out, "%zu message%s changed, %zu named kept as %s\n", inserted.changes.size(),
                 inserted.changes.size() == 1 ? "" : "s", inserted.kept, inserted.kept == 1 ? "it was" : "they were");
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
        options.moves_messages()
            ? relocate_into_image(inputs->image.bytes, *inputs->table, inputs->translation.entries, inputs->listing,
                                  {options.all_movable, options.cic})
            : insert_into_image(inputs->image.bytes, *inputs->table, inputs->translation.entries);
    if (!inserted.command_line_error.empty()) {
        report_command_line_error(err, "tolmsg-insert", inserted.command_line_error);
        return 2;
    }
    bool too_long = false;
    for (const InsertProblem& problem : inserted.problems) {
        const std::string& file = problem.in_listing ? *options.pointers : problem.line == 0 ? options.image : options.translation;
        errors.add(at_line(shown_file_name(file), problem.line), problem.message);
        too_long = too_long || problem.too_long;
    }
    if (errors.close()) {
        if (too_long && !options.moves_messages()) print_moving_hint(options.image, err);
        return 1;
    }

    const std::string patch = options.patch ? bps_patch(inputs->image.bytes, inserted.image, inserted.changed_from,
                                                        inserted.changed_to)
                                            : std::string();
    if (const std::string error = write_results(options, inserted.image, patch); !error.empty()) {
        std::fprintf(err, "tolmsg-insert: %s\n", error.c_str());
        return 1;
    }
    for (const std::string& note : inserted.notes) {
        std::fprintf(err, "tolmsg-insert: %s: %s\n", shown_file_name(options.image).c_str(), note.c_str());
    }
    print_summary(inserted, out);
    if (options.moves_messages()) print_relocation_summary(inserted, options, out);
    return 0;
}
