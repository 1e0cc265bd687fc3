// tolmsg-script: prints the messages of Tolvane's message region with their
// numbers, places and codes, as text, CSV, JSON or a gettext PO template.
//
//   tolmsg-script [--format FORMAT] [--table FILE] [--translation FILE] IMAGE
//
// Output is UTF-8, the same bytes on every platform. Errors go to standard
// error, one line each, as "tolmsg-script: FILE: message", or as
// "FILE:LINE: message" for a line of a listing. The exit status is 0 when the region was read to its
// end, 1 after an error (the messages up to a cut in the image are printed
// first) and 2 after a wrong command line.

#include <cstdio>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "shared/named_rom.h"
#include "message_decoder.h"
#include "shared/command_line.h"
#include "platform/native_files.h"
#include "shared/record_walk.h"
#include "shared/run_files.h"
#include "script/script_formats.h"
#include "script/script_options.h"
#include "shared/table_file.h"
#include "shared/translation.h"
#include "shared/translation_match.h"

#ifndef TOLMSG_VERSION
#error "TOLMSG_VERSION must give the version"
#endif

namespace {

constexpr const char* PROGRAM = "tolmsg-script";

constexpr const char* USAGE =
    "usage: tolmsg-script [--format FORMAT] [--table FILE] [--translation FILE] IMAGE\n"
    "       tolmsg-script --help | --version\n";

constexpr const char* HELP_BODY =
    "\n"
    "Prints the messages of a Tolvane image with their numbers, places and\n"
    "codes, as UTF-8.\n"
    "\n"
    "  --format FORMAT  text (the default), csv, json or po (a gettext template)\n"
    "  --table FILE     the char table, or a listing of it (default tol.tbl)\n"
    "  --translation FILE\n"
    "                   a translation (PO, CSV or JSON, told by its name) written\n"
    "                   beside the script: PO's msgstr, a CSV column and a JSON\n"
    "                   member \"translation\" (csv, json and po only)\n"
    "  IMAGE            the image in any byte order; '-' reads standard input\n"
    "\n"
    "Codes that print no character show as tags: {05} for a control code, {11}\n"
    "for a placeholder, {2A} for a text code with no character in the table,\n"
    "{00} and {0B} before their line breaks; a { or } of the text is doubled.\n";

// "FILE:LINE: message" where a message points at a line of a listing,
// "tolmsg-script: FILE: message" where it does not.
void report(std::FILE* err, const FilePlace& place, const std::string& message)
{
    report_at(err, PROGRAM, place, message);
}

void report(std::FILE* err, const std::string& file, const std::string& message)
{
    report(err, FilePlace{file, 0}, message);
}

// The table, or nothing after its errors are reported.
std::optional<CharTable> load_table(const std::string& name, std::FILE* err)
{
    const NamedTable named = read_named_table(name);
    for (const auto& [where, message] : named.notes) report(err, where, message);
    return named.table;
}

// Whether a PO's msgid and msgstr differ in starting or ending with a line
// break, which msgfmt --check refuses.
bool line_breaks_differ(std::string_view original, std::string_view text)
{
    const auto starts = [](std::string_view s) { return !s.empty() && s.front() == '\n'; };
    const auto ends = [](std::string_view s) { return !s.empty() && s.back() == '\n'; };
    return starts(original) != starts(text) || ends(original) != ends(text);
}

// The translation named by --translation, read and matched with the
// messages of the walk into `kept`, which it points into; or nothing, after
// its errors are reported. For a PO, a warning where msgfmt --check will
// refuse an entry.
std::optional<ScriptTranslation> read_script_translation(const std::string& name, const WalkedRegion& walked,
                                                         const CharTable& table, bool po, Translation& kept,
                                                         std::FILE* err)
{
    const std::string shown_name = shown_file_name(name);
    const std::optional<TranslationFormat> format = translation_format_of_name(name);
    if (!format) {
        report(err, shown_name, "a translation is a .po, .csv or .json file");
        return std::nullopt;
    }
    const FileBytes file = read_file_bytes(name);
    if (!file.error.empty()) {
        report(err, shown_name, file.error);
        return std::nullopt;
    }
    kept = read_translation(*format, file.bytes);
    const Translation& translation = kept;
    bool wrong = false;
    for (const TranslationError& error : translation.errors) {
        report(err, FilePlace{shown_name, error.line}, error.message);
        wrong = true;
    }
    ScriptTranslation texts{&translation, *format, std::vector<const TranslationEntry*>(walked.messages.size())};
    const CodeTexts code_texts_of_table = code_texts(table);
    TranslationMatcher matcher(walked, code_texts_of_table);
    const auto on_entry = [&](const TranslationEntry& entry) {
        const EntryMatch match = matcher.match(entry);
        if (!match.problem.empty()) {
            report(err, FilePlace{shown_name, entry.line}, match.problem);
            wrong = true;
        } else {
            texts.entries[match.index] = &entry;
        }
        if (match.problem.empty() && entry.text) {
            const Message& message = walked.messages[match.index];
            if (po && line_breaks_differ(message_text(message, code_texts_of_table), *entry.text)) {
                report(err, FilePlace{shown_name, entry.text_line},
                       "warning: " + message_place(entry.number, entry.offset) +
                           ": the translation starts or ends with a line break where the message does not, "
                           "or the other way round: msgfmt --check refuses such an entry");
            }
        }
    };
    const auto on_repeat = [&](const RepeatedEntry& repeat) {
        report(err, FilePlace{shown_name, repeat.line}, matcher.repeat_problem(repeat));
        wrong = true;
    };
    for_each_in_file_order(translation, on_entry, on_repeat);
    if (const TranslationError verdict = matcher.originals_verdict(); !verdict.message.empty()) {
        report(err, FilePlace{shown_name, verdict.line}, verdict.message);
    }
    if (wrong) return std::nullopt;
    return texts;
}

int dump_script(const ScriptOptions& options, std::FILE* out, std::FILE* err)
{
    const std::string shown_name = shown_file_name(options.image);
    const NamedRomRegion region = read_named_rom_region(options.image);
    if (!region.failure.empty()) {
        report(err, shown_name, region.failure);
        return 1;
    }
    const std::optional<CharTable> table = load_table(options.table, err);
    if (!table) return 1;

    const std::uint32_t start = MESSAGE_REGION_START, end = MESSAGE_REGION_END;
    const WalkedRegion walked = walk_region(region.bytes, start, end);
    Translation file;
    std::optional<ScriptTranslation> translation;
    if (options.translation) {
        translation =
            read_script_translation(*options.translation, walked, *table, options.format == SCRIPT_PO, file, err);
        if (!translation) return 1;
    }
    const TextBuffer script = write_script(options.format, {options.image, start, end, walked, *table},
                                           translation ? &*translation : nullptr);
    use_binary_mode(out);
    std::fwrite(script.view().data(), 1, script.size(), out);

    if (!region.cut.empty()) {
        report(err, shown_name, region.cut);
        return 1;
    }
    return 0;
}

int run(const std::vector<std::string>& args, std::FILE* out, std::FILE* err)
{
    const ScriptCommandLine command = parse_script_command_line(args);
    if (!command.error.empty()) {
        report_command_line_error(err, PROGRAM, command.error);
        return 2;
    }
    switch (command.options.action) {
    case ScriptOptions::HELP:
        return print_help(PROGRAM, USAGE, HELP_BODY, out, err);
    case ScriptOptions::VERSION:
        return print_version(PROGRAM, TOLMSG_VERSION, out, err);
    case ScriptOptions::RUN:
        break;
    }
    const ScriptOptions& options = command.options;
    std::vector<std::string> inputs{options.image, options.table};
    if (options.translation) inputs.push_back(*options.translation);
    if (const std::string clash = outputs_clash(inputs, {"-"}); !clash.empty()) {
        report_command_line_error(err, PROGRAM, clash);
        return 2;
    }
    return finish_output(PROGRAM, dump_script(options, out, err), out, err);
}

} // namespace

#ifdef _WIN32
int wmain(int argc, wchar_t* argv[]) { return run(arguments_of(argc, argv), stdout, stderr); }
#else
int main(int argc, char* argv[]) { return run(arguments_of(argc, argv), stdout, stderr); }
#endif
