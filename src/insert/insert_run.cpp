#include "insert/insert_run.h"

#include <optional>
#include <string>
#include <vector>

#include "insert/bps_patch.h"
#include "insert/image_insert.h"
#include "insert/result_files.h"
#include "insert/translation_fold.h"
#include "platform/native_files.h"
#include "shared/command_line.h"
#include "shared/table_file.h"
#include "shared/translation.h"

namespace {

// Errors as they are reported: each a line, every one of them.
class ErrorReport {
public:
    explicit ErrorReport(std::FILE* err) : err_(err) {}
    void add(const std::string& where, const std::string& message)
    {
        ++count_;
        std::fprintf(err_, "tolmsg-insert: %s: %s\n", where.c_str(), message.c_str());
    }
    // True when there were any errors.
    bool close() const { return count_ > 0; }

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

// Each message changed, and the count of those changed and those kept.
void print_summary(const ImageInsert& inserted, std::FILE* out)
{
    for (const MessageChange& change : inserted.changes) {
        std::fprintf(out, "#%zu @0x%06X L=%zu -> %zu (room %zu)\n", change.number, static_cast<unsigned>(change.offset),
                     change.old_length, change.new_length, change.room);
    }
    std::fprintf(out, "%zu message%s changed, %zu named kept as %s\n", inserted.changes.size(),
                 inserted.changes.size() == 1 ? "" : "s", inserted.kept, inserted.kept == 1 ? "it was" : "they were");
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
    const std::vector<std::string> folded =
        options.fold ? fold_translation(inputs->translation.entries, *inputs->table) : std::vector<std::string>();

    const ImageInsert inserted = insert_into_image(inputs->image.bytes, *inputs->table, inputs->translation.entries);
    for (const InsertProblem& problem : inserted.problems) {
        errors.add(problem.line == 0 ? shown_file_name(options.image)
                                     : at_line(shown_file_name(options.translation), problem.line),
                   problem.message);
    }
    if (errors.close()) return 1;

    const std::string patch = options.patch ? bps_patch(inputs->image.bytes, inserted.image, inserted.changed_from,
                                                        inserted.changed_to)
                                            : std::string();
    if (const std::string error = write_results(options, inserted.image, patch); !error.empty()) {
        std::fprintf(err, "tolmsg-insert: %s\n", error.c_str());
        return 1;
    }
    for (const std::string& line : folded) std::fprintf(out, "%s\n", line.c_str());
    print_summary(inserted, out);
    return 0;
}
