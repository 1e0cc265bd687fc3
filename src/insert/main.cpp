// tolmsg-insert: puts a translation of Tolvane's messages back into the image,
// every message in place, and writes the new image, a BPS patch that makes
// it from the image, or both.
//
//   tolmsg-insert [--table FILE] [--format po|csv|json] [--output NEW_IMAGE]
//                 [--patch PATCH.bps] IMAGE TRANSLATION
//
// Errors go to standard error, one line each (at most 20, then how many
// more), and then nothing is written. The exit status is 0 when the files
// were written, 1 after an error, 2 after a wrong command line.

#include <cstdio>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "insert/bps_patch.h"
#include "insert/image_insert.h"
#include "insert/insert_options.h"
#include "shared/translation.h"
#include "platform/native_files.h"
#include "platform/same_file.h"
#include "shared/command_line.h"
#include "shared/table_file.h"

#ifndef TOLMSG_VERSION
#error "TOLMSG_VERSION must give the version"
#endif

namespace {

constexpr const char* USAGE =
    "usage: tolmsg-insert [--table FILE] [--format po|csv|json] [--output NEW_IMAGE]\n"
    "                     [--patch PATCH.bps] IMAGE TRANSLATION\n"
    "       tolmsg-insert --help | --version\n";

constexpr const char* HELP_BODY =
    "\n"
    "Puts a translation made from tolmsg-script's PO, CSV or JSON back into the\n"
    "image. Every message stays where it is: a new text may use the message's own\n"
    "bytes and the filler after it (its room, as tolmsg-script shows it).\n"
    "\n"
    "  --table FILE        the char table, or a listing of it (default tol.tbl)\n"
    "  --format FORMAT     po, csv or json (default: told by TRANSLATION's name)\n"
    "  --output NEW_IMAGE  write the new image there (never over IMAGE)\n"
    "  --patch PATCH.bps   write a BPS patch that turns IMAGE into the new image\n"
    "  IMAGE               the image in any byte order; the results keep its order\n"
    "\n"
    "At least one of --output and --patch. On any error nothing is written.\n";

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

// An output that would overwrite the image, or both outputs one file: the
// output named and what is wrong, or nothing.
std::optional<std::pair<std::string, std::string>> clashing_names(const InsertOptions& options)
{
    for (const std::optional<std::string>* output : {&options.output, &options.patch}) {
        if (*output && options.image != "-" && (**output == options.image || same_file(**output, options.image))) {
            return std::pair(**output, "is the image itself: the original is never overwritten");
        }
    }
    if (options.output && options.patch && (*options.output == *options.patch || same_file(*options.output, *options.patch))) {
        return std::pair(*options.patch, "is named by both --output and --patch: one file cannot hold both");
    }
    return std::nullopt;
}

// Writes the new image and the patch, as many as were asked for, all or
// nothing: both are staged (written whole beside their places and handed to
// the disk) before either is put in place, so that a failure while writing
// either leaves both names as they were.
std::string write_results(const InsertOptions& options, const std::string& image, const std::string& patch)
{
    std::vector<std::pair<std::string, std::string_view>> results;
    if (options.output) results.emplace_back(*options.output, image);
    if (options.patch) results.emplace_back(*options.patch, patch);
    std::vector<StagedFile> staged(results.size());
    for (std::size_t k = 0; k < results.size(); ++k) {
        if (const std::string error = stage_file(results[k].first, results[k].second, staged[k]); !error.empty()) {
            return results[k].first + ": " + error; // the files staged so far are discarded
        }
    }
    for (std::size_t k = 0; k < results.size(); ++k) {
        if (const std::string error = commit_staged_file(staged[k]); !error.empty()) {
            return results[k].first + ": " + error;
        }
    }
    return "";
}

int insert(const InsertOptions& options, std::FILE* out, std::FILE* err)
{
    ErrorReport errors(err);
    if (const auto clash = clashing_names(options)) {
        errors.add(clash->first, clash->second);
        errors.close();
        return 1;
    }
    const std::string image_name = shown_file_name(options.image);
    const std::string translation_name = shown_file_name(options.translation);
    if (options.image == "-" && options.translation == "-") {
        errors.add(image_name, "the image and the translation cannot both come from standard input");
        errors.close();
        return 1;
    }
    const FileBytes image = read_named(options.image);
    if (!image.error.empty()) errors.add(image_name, image.error);
    const NamedTable table = read_named_table(options.table);
    for (const auto& [place, message] : table.notes) errors.add(at_line(place.file, place.line), message);
    const FileBytes translation_file = read_named(options.translation);
    if (!translation_file.error.empty()) errors.add(translation_name, translation_file.error);
    if (!image.error.empty() || !table.table || !translation_file.error.empty()) {
        errors.close();
        return 1;
    }

    const Translation translation = read_translation(options.format, translation_file.bytes);
    for (const TranslationError& error : translation.errors) errors.add(at_line(translation_name, error.line), error.message);
    if (errors.close()) return 1;

    const ImageInsert inserted = insert_into_image(image.bytes, *table.table, translation.entries);
    for (const InsertProblem& problem : inserted.problems) {
        errors.add(problem.line == 0 ? image_name : at_line(translation_name, problem.line), problem.message);
    }
    if (errors.close()) return 1;

    const std::string patch = options.patch ? bps_patch(image.bytes, inserted.image, inserted.changed_from,
                                                        inserted.changed_to)
                                            : std::string();
    if (const std::string error = write_results(options, inserted.image, patch); !error.empty()) {
        std::fprintf(err, "tolmsg-insert: %s\n", error.c_str());
        return 1;
    }
    for (const MessageChange& change : inserted.changes) {
        std::fprintf(out, "#%zu @0x%06X L=%zu -> %zu (room %zu)\n", change.number, static_cast<unsigned>(change.offset),
                     change.old_length, change.new_length, change.room);
    }
    std::fprintf(out, "%zu message%s changed, %zu named kept as %s\n", inserted.changes.size(),
                 inserted.changes.size() == 1 ? "" : "s", inserted.kept, inserted.kept == 1 ? "it was" : "they were");
    return 0;
}

int finish(int status, std::FILE* out, std::FILE* err) { return finish_output("tolmsg-insert", status, out, err); }

int run(const std::vector<std::string>& args, std::FILE* out, std::FILE* err)
{
    const InsertCommandLine command = parse_insert_command_line(args);
    if (!command.error.empty()) {
        report_command_line_error(err, "tolmsg-insert", command.error);
        return 2;
    }
    switch (command.options.action) {
    case InsertOptions::HELP:
        std::fputs(USAGE, out);
        std::fputs(HELP_BODY, out);
        return finish(0, out, err);
    case InsertOptions::VERSION:
        std::fputs("tolmsg-insert " TOLMSG_VERSION "\n", out);
        return finish(0, out, err);
    case InsertOptions::RUN:
        break;
    }
    return finish(insert(command.options, out, err), out, err);
}

} // namespace

#ifdef _WIN32
int wmain(int argc, wchar_t* argv[]) { return run(arguments_of(argc, argv), stdout, stderr); }
#else
int main(int argc, char* argv[]) { return run(arguments_of(argc, argv), stdout, stderr); }
#endif
