// tolmsg-insert's entry for the browser page, beside main: the page keeps
// one instance in a worker while the user edits, opens the image and the
// table once, and then asks, a message at a time, whether a new text fits,
// and has translation files read, without reading the image again. Given
// a pointer listing, a message that may move has the room the layout leaves
// it (stretch_room.h) in place of its own. Built for Emscripten only; each
// function answers with JSON text, which stays valid until the next call.

#include <emscripten/emscripten.h>

#include <algorithm>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "insert/message_editor.h"
#include "insert/region_insert.h"
#include "insert/stretch_room.h"
#include "message_decoder.h"
#include "platform/native_files.h"
#include "shared/message_room.h"
#include "shared/named_rom.h"
#include "shared/pointer_listing.h"
#include "shared/script_text.h"
#include "shared/table_file.h"
#include "shared/translation.h"

#include <nlohmann/json.hpp>

namespace {

using Json = nlohmann::ordered_json;

std::unique_ptr<MessageEditor> editor;
std::string answer;

// What moving messages takes beside the editor: the region walked, the
// table, the checks, and once a listing is given, each message's record
// as the layout takes it (its kept edit's size) and whether it may move.
struct Moving {
    std::vector<unsigned char> region;
    WalkedRegion walked;
    std::vector<std::size_t> spaces;
    CharTable table;
    std::unique_ptr<TextEncoder> encoder; // made when the first listing is given
    TextChecks checks;
    std::vector<LayoutMessage> layout;
    bool has_pointers = false;
};
std::unique_ptr<Moving> moving;

const char* answer_with(std::string text)
{
    answer = std::move(text);
    return answer.c_str();
}

const char* failure(const nlohmann::ordered_json& errors)
{
    return answer_with(nlohmann::ordered_json{{"errors", errors}}.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace));
}

const char* answer_json(const Json& value)
{
    return answer_with(value.dump(-1, ' ', false, Json::error_handler_t::replace));
}

std::unique_ptr<Moving> moving_of(std::span<const unsigned char> region, const CharTable& table)
{
    auto made = std::unique_ptr<Moving>(new Moving{{region.begin(), region.end()}, {}, {}, table, nullptr, {}, {}, false});
    made->walked = walk_region(made->region, MESSAGE_REGION_START, MESSAGE_REGION_END);
    made->spaces = message_spaces(made->walked, MESSAGE_REGION_END);
    for (const Message& message : made->walked.messages) {
        made->layout.push_back({message.offset, message.record.size(), message.record.size(), false});
    }
    return made;
}

// Whether the stretch holds message k's record or starts right after it:
// the stretches k's size bears on.
bool bears_on(const LayoutStretch& stretch, std::size_t k)
{
    return (stretch.first <= k && k <= stretch.last) || stretch.first == k + 1;
}

// fit_json's answer for a message whose room the layout gives, with
// "own_room" (the room it has in place), "moves" (its header goes
// elsewhere), "moved" (how many messages move, as the layout now stands)
// and "new_offset".
std::string moving_fit_json(const Moving& state, std::size_t k, std::string_view text)
{
    const Message& message = state.walked.messages[k];
    const bool unchanged = text == message_text(message, state.encoder->texts());
    MessageFit fit{{}, message.length, 0, {}, {}};
    if (!unchanged) fit = fit_message_text(message, std::max(state.spaces[k], 2 + LONGEST_RECORD), *state.encoder, text);
    std::vector<LayoutMessage> messages = state.layout;
    if (unchanged) {
        messages[k].size = message.record.size();
    } else if (!fit.codes.empty()) {
        messages[k].size = record_header_size(fit.length) + fit.length;
    }
    const std::size_t room = stretch_room(messages, k, MESSAGE_REGION_START, MESSAGE_REGION_END);
    const MessageLayout laid = lay_out_messages(messages, MESSAGE_REGION_START, MESSAGE_REGION_END);
    if (unchanged || !fit.codes.empty()) {
        for (const LayoutStretch& stretch : laid.stretches) {
            if (stretch.over > 0 && bears_on(stretch, k)) fit.errors.push_back(stretch_error(stretch, messages));
        }
    }
    std::size_t moved = 0;
    for (std::size_t m = 0; m < messages.size(); ++m) moved += laid.offsets[m] != messages[m].offset;
    Json answer;
    answer["number"] = k + 1;
    answer["length"] = fit.length;
    answer["room"] = room;
    answer["fits"] = fit.errors.empty();
    answer["unchanged"] = unchanged;
    answer["errors"] = fit.errors;
    Json warnings = Json::array();
    if (!unchanged && !fit.codes.empty()) {
        for (const TextWarning& warning : text_warnings(message.codes, fit.codes, state.checks)) {
            warnings.push_back({{"text", warning.message}, {"codes", warning.about_codes}});
        }
    }
    answer["warnings"] = std::move(warnings);
    answer["own_room"] = room_in_bytes(state.spaces[k]);
    answer["movable"] = messages[k].movable;
    answer["moves"] = laid.offsets[k] != message.offset;
    answer["moved"] = moved;
    answer["new_offset"] = laid.offsets[k];
    return answer.dump(-1, ' ', false, Json::error_handler_t::replace);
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
    moving.reset();
    nlohmann::ordered_json errors = nlohmann::ordered_json::array();
    const NamedRomRegion region = read_named_rom_region(image_name);
    if (!region.failure.empty()) errors.push_back(std::string(image_name) + ": " + region.failure);
    const NamedTable table = read_named_table(table_name);
    for (const auto& [place, message] : table.notes) {
        errors.push_back(place.file + (place.line ? ":" + std::to_string(place.line) : std::string()) + ": " + message);
    }
    if (!region.failure.empty() || !table.table) return failure(errors);
    editor = std::make_unique<MessageEditor>(region.bytes, MESSAGE_REGION_START, MESSAGE_REGION_END, *table.table);
    moving = moving_of(region.bytes, *table.table);
    nlohmann::ordered_json opened{{"messages", editor->message_count()}};
    if (!region.cut.empty()) opened["cut"] = region.cut;
    opened["errors"] = errors;
    return answer_with(opened.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace));
}

// Whether `text` fits message `number` (MessageEditor::fit_json).
EMSCRIPTEN_KEEPALIVE const char* tolmsg_editor_fit(int number, const char* text)
{
    if (!editor) return failure({"no image is open"});
    const std::size_t k = number > 0 ? static_cast<std::size_t>(number) - 1 : SIZE_MAX;
    if (moving->has_pointers && k < moving->walked.messages.size() && room_from_layout(moving->layout, k) &&
        message_changeable(moving->walked.messages[k], MESSAGE_REGION_END)) {
        return answer_with(moving_fit_json(*moving, k, text));
    }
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
    moving->checks = checks;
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

// The pointer listing in the file named, which the page has had
// tolmsg-insert check against the image: the messages it points at may move
// from now on (those whose records end inside the region), and fits answer
// with the room the layout leaves them. An empty name takes the listing
// away. {"pointers": P, "found": N, "pinned": [numbers]}: N messages with
// a pointer, and the numbers of those with none; or {"errors": [{"line",
// "message"}]}, and no listing is kept.
EMSCRIPTEN_KEEPALIVE const char* tolmsg_editor_set_pointers(const char* name)
{
    if (!editor) return failure({"no image is open"});
    moving->has_pointers = false;
    for (LayoutMessage& message : moving->layout) message.movable = false;
    if (*name == '\0') return answer_json({{"pointers", 0}});
    const FileBytes file = read_file_bytes(name);
    if (!file.error.empty()) return failure({{{"line", 0}, {"message", file.error}}});
    const PointerListing listing = read_pointer_listing(file.bytes);
    if (!listing.errors.empty()) {
        Json errors = Json::array();
        for (const PointerListingError& error : listing.errors) errors.push_back({{"line", error.line}, {"message", error.message}});
        return failure(errors);
    }
    if (!moving->encoder) moving->encoder = std::make_unique<TextEncoder>(moving->table);
    std::set<std::size_t> found;
    for (const Pointer& pointer : listing.pointers) {
        if (pointer.number == 0 || pointer.number > moving->layout.size()) continue;
        found.insert(pointer.number);
        moving->layout[pointer.number - 1].movable =
            message_changeable(moving->walked.messages[pointer.number - 1], MESSAGE_REGION_END);
    }
    Json pinned = Json::array();
    for (std::size_t number = 1; number <= moving->layout.size(); ++number) {
        if (!found.count(number)) pinned.push_back(number);
    }
    moving->has_pointers = true;
    return answer_json({{"pointers", listing.pointers.size()}, {"found", found.size()}, {"pinned", std::move(pinned)}});
}

// The lengths the kept edits give their messages, [[number, L], ...]: the
// layout takes their records at those sizes, every other message's as it
// is. Replaces the lengths given before. {"lengths": N, "free_bytes": F}:
// F the region's bytes that no record takes once they are written, as
// tolmsg-insert's totals count them.
EMSCRIPTEN_KEEPALIVE const char* tolmsg_editor_set_lengths(const char* lengths)
{
    if (!editor) return failure({"no image is open"});
    const Json list = Json::parse(lengths, nullptr, false);
    if (!list.is_array()) return failure({"the lengths are not a JSON array"});
    for (std::size_t k = 0; k < moving->layout.size(); ++k) moving->layout[k].size = moving->layout[k].old_size;
    std::size_t taken = 0;
    for (const Json& pair : list) {
        if (!pair.is_array() || pair.size() != 2 || !pair[0].is_number_unsigned() || !pair[1].is_number_unsigned()) continue;
        const auto number = pair[0].get<std::size_t>(), length = pair[1].get<std::size_t>();
        if (number == 0 || number > moving->layout.size() || length > LONGEST_RECORD) continue;
        moving->layout[number - 1].size = record_header_size(length) + length;
        ++taken;
    }
    auto free = static_cast<std::int64_t>(std::int64_t{MESSAGE_REGION_END} + 1 - MESSAGE_REGION_START);
    for (const LayoutMessage& message : moving->layout) {
        const auto inside = static_cast<std::int64_t>(std::int64_t{MESSAGE_REGION_END} + 1 - message.offset);
        free -= std::min(static_cast<std::int64_t>(message.size), inside);
    }
    return answer_json({{"lengths", taken}, {"free_bytes", free}});
}

} // extern "C"
