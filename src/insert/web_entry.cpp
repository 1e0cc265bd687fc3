// tolmsg-insert's entry for the browser page, beside main: the page keeps
// one instance in a worker while the user edits, opens the image and the
// table once, and then asks, a message at a time, whether a new text fits,
// and has translation files read, without reading the image again. Built
// for Emscripten only; each function answers with JSON text, which stays
// valid until the next call.

#include <emscripten/emscripten.h>

#include <memory>
#include <string>

#include "insert/message_editor.h"
#include "message_decoder.h"
#include "platform/native_files.h"
#include "shared/named_rom.h"
#include "shared/table_file.h"
#include "shared/translation.h"

#include <nlohmann/json.hpp>

namespace {

std::unique_ptr<MessageEditor> editor;
std::string answer;

const char* answer_with(std::string text)
{
    answer = std::move(text);
    return answer.c_str();
}

const char* failure(const nlohmann::ordered_json& errors)
{
    return answer_with(nlohmann::ordered_json{{"errors", errors}}.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace));
}

} // namespace

extern "C" {

// Reads the message region of the image and the table (the 512-byte file
// or a listing), both named in the instance's files:
// {"messages": N, "cut": "...", "errors": [...]}, "cut" when the image ends
// inside the region, "errors" when either cannot be used.
EMSCRIPTEN_KEEPALIVE const char* tolmsg_editor_open(const char* image_name, const char* table_name)
{
    editor.reset();
    nlohmann::ordered_json errors = nlohmann::ordered_json::array();
    const NamedRomRegion region = read_named_rom_region(image_name);
    if (!region.failure.empty()) errors.push_back(std::string(image_name) + ": " + region.failure);
    const NamedTable table = read_named_table(table_name);
    for (const auto& [place, message] : table.notes) {
        errors.push_back(place.file + (place.line ? ":" + std::to_string(place.line) : std::string()) + ": " + message);
    }
    if (!region.failure.empty() || !table.table) return failure(errors);
    editor = std::make_unique<MessageEditor>(region.bytes, MESSAGE_REGION_START, MESSAGE_REGION_END, *table.table);
    nlohmann::ordered_json opened{{"messages", editor->message_count()}};
    if (!region.cut.empty()) opened["cut"] = region.cut;
    opened["errors"] = errors;
    return answer_with(opened.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace));
}

// Whether `text` fits message `number` (MessageEditor::fit_json).
EMSCRIPTEN_KEEPALIVE const char* tolmsg_editor_fit(int number, const char* text)
{
    if (!editor) return failure({"no image is open"});
    return answer_with(editor->fit_json(number > 0 ? static_cast<std::size_t>(number) : 0, text));
}

// The checks of every text from now on: a line of more than `max_width`
// glyphs and a box of more than `max_lines` lines are warned of in the
// answers of tolmsg_editor_fit (0: no limit). Kept until the next call, or
// until another image is opened. {"max_width": W, "max_lines": L}.
EMSCRIPTEN_KEEPALIVE const char* tolmsg_editor_set_checks(int max_width, int max_lines)
{
    if (!editor) return failure({"no image is open"});
    TextChecks checks;
    checks.max_width = max_width > 0 ? static_cast<std::size_t>(max_width) : 0;
    checks.max_lines = max_lines > 0 ? static_cast<std::size_t>(max_lines) : 0;
    editor->set_checks(checks);
    return answer_with(nlohmann::ordered_json{{"max_width", checks.max_width}, {"max_lines", checks.max_lines}}.dump());
}

// The translation in the file named (its format told by its name's
// extension), read and matched with the messages (MessageEditor::translation_json).
EMSCRIPTEN_KEEPALIVE const char* tolmsg_editor_read_translation(const char* name)
{
    if (!editor) return failure({"no image is open"});
    const auto format = translation_format_of_name(name);
    if (!format) return failure({{{"line", 0}, {"message", "a translation is a .po, .csv or .json file"}}});
    const FileBytes file = read_file_bytes(name);
    if (!file.error.empty()) return failure({{{"line", 0}, {"message", file.error}}});
    return answer_with(editor->translation_json(*format, file.bytes));
}

} // extern "C"
