/*
 * Answers the browser page's queries about one message at a time as JSON. The constructor copies
 * the region, walks it once and works out every message's space, so fit_json and translation_json
 * only read that state; set_checks changes the warnings that later fit_json calls give. fit_json
 * checks one text against its message's room through fit_message_text and text_warnings.
 * translation_json reads a whole translation file and matches each entry through a
 * TranslationMatcher, gathering the usable entries and every error.
 */
#include "insert/message_editor.h"

#include <nlohmann/json.hpp>

#include "insert/region_insert.h"
#include "shared/message_room.h"
#include "shared/script_text.h"
#include "shared/translation_match.h"

namespace {

using Json = nlohmann::ordered_json;

// Text that is not valid UTF-8 (no text that the page sends) is written
// with its faults replaced rather than failing.
std::string json_text(const Json& value) { return value.dump(-1, ' ', false, Json::error_handler_t::replace); }

} // namespace

// The walk runs over the member copy region_, not over the caller's span, so the byte views held
// by the walked messages point into memory this object owns; region_ is declared first, so it is
// filled before walked_ is built.
MessageEditor::MessageEditor(std::span<const unsigned char> region, std::uint32_t start, std::uint32_t end,
                             const CharTable& table)
    : region_(region.begin(), region.end()), end_(end), walked_(walk_region(region_, start, end)),
      spaces_(message_spaces(walked_, end)), encoder_(table)
{
}

std::string MessageEditor::fit_json(std::size_t number, std::string_view text) const
{
    Json answer;
    answer["number"] = number;
    // Messages are numbered from 1, so 0 or any number past the count names none; for example,
    // #121 on a 120-message image gets only "number" and "errors".
    if (number == 0 || number > walked_.messages.size()) {
        answer["errors"] = Json::array({"this image has " + std::to_string(walked_.messages.size()) + " messages, not #" +
                                        std::to_string(number)});
        return json_text(answer);
    }
    const Message& message = walked_.messages[number - 1];
    const std::size_t room = room_in_bytes(spaces_[number - 1]);
    // A text equal to the message's current text is neither encoded nor fitted: the answer keeps
    // the message's own length and room and has no errors.
    const bool unchanged = text == message_text(message, encoder_.texts());
    MessageFit fit{{}, message.length, room, {}, {}};
    // The changeability check comes before encoding, so such a message gets this one error and its
    // length stays the old one.
    if (!unchanged && !message_changeable(message, end_)) {
        fit.errors.push_back(message_place(message.number, message.offset) +
                             " runs past the region's end or is cut by the image: it cannot be changed");
    } else if (!unchanged) {
        fit = fit_message_text(message, spaces_[number - 1], encoder_, text);
    }
    answer["length"] = fit.length;
    answer["room"] = fit.room;
    answer["fits"] = fit.errors.empty();
    answer["unchanged"] = unchanged;
    answer["errors"] = fit.errors;
    Json warnings = Json::array();
    // Warnings compare codes, and fit.codes is empty both for an unchanged text and for one the
    // table could not write.
    if (!unchanged && !fit.codes.empty()) {
        for (const TextWarning& warning : text_warnings(message.codes, fit.codes, checks_)) {
            warnings.push_back({{"text", warning.message}, {"codes", warning.about_codes}});
        }
    }
    answer["warnings"] = std::move(warnings);
    return json_text(answer);
}

std::string MessageEditor::translation_json(TranslationFormat format, std::string_view file) const
{
    const Translation translation = read_translation(format, file);
    Json entries = Json::array(), errors = Json::array();
    for (const TranslationError& error : translation.errors) errors.push_back({{"line", error.line}, {"message", error.message}});
    // One matcher sees every entry and repeat in the order of the file, so originals_verdict can
    // judge the file as a whole at the end.
    TranslationMatcher matcher(walked_, encoder_.texts());
    const auto on_entry = [&](const TranslationEntry& entry) {
        const EntryMatch match = matcher.match(entry);
        if (!match.problem.empty()) {
            errors.push_back({{"line", entry.line}, {"message", match.problem}});
        } else if (entry.text) {
            entries.push_back({{"number", entry.number}, {"offset", entry.offset}, {"line", entry.text_line},
                               {"text", *entry.text}, {"unchanged", match.unchanged}});
        }
    };
    const auto on_repeat = [&](const RepeatedEntry& repeat) {
        errors.push_back({{"line", repeat.line}, {"message", matcher.repeat_problem(repeat)}});
    };
    for_each_in_file_order(translation, on_entry, on_repeat);
    if (const TranslationError verdict = matcher.originals_verdict(); !verdict.message.empty()) {
        errors.push_back({{"line", verdict.line}, {"message", verdict.message}});
    }
    Json answer;
    answer["entries"] = std::move(entries);
    answer["errors"] = std::move(errors);
    return json_text(answer);
}
