// The JSON reader: tolmsg-script's JSON, {"messages": [...]} (the other
// members are not needed), or the list of messages alone, each an object with
// number, offset, and translation or text. Parsed by nlohmann/json; lines are
// found by a scan of the brackets only.

#include <nlohmann/json.hpp>

#include <algorithm>
#include <string>
#include <vector>

#include "shared/translation.h"

namespace {

// Ordered: the members that are not the script's are written again in
// their order.
using Json = nlohmann::ordered_json;

// "\"name\": value", a member as tolmsg-script writes it again.
std::string member_text(const std::string& name, const Json& value)
{
    return Json(name).dump() + ": " + value.dump();
}

std::size_t line_at(std::string_view text, std::size_t offset)
{
    std::size_t line = 1;
    for (std::size_t at = 0; at < offset && at < text.size(); ++at) line += text[at] == '\n';
    return line;
}

// The line of each object in the list of messages: objects in the top array,
// or in the array that the top object's "messages" member holds.
std::vector<std::size_t> message_lines(std::string_view text)
{
    std::vector<std::size_t> lines;
    std::string open;         // the brackets open at this point
    std::string key, last_string;
    std::size_t line = 1;
    bool in_messages = false; // inside the top object's "messages" array
    for (std::size_t at = 0; at < text.size(); ++at) {
        const char c = text[at];
        if (c == '\n') {
            ++line;
        } else if (c == '"') {
            last_string.clear();
            for (++at; at < text.size() && text[at] != '"'; ++at) {
                if (text[at] == '\\') ++at;
                else last_string += text[at];
            }
        } else if (c == ':' && open == "{") {
            key = last_string;
        } else if (c == '{' || c == '[') {
            if (c == '[' && open == "{") in_messages = key == "messages";
            if (c == '{' && (open == "[" || (open == "{[" && in_messages))) lines.push_back(line);
            open += c;
        } else if ((c == '}' || c == ']') && !open.empty()) {
            open.pop_back();
        }
    }
    return lines;
}

// A number or offset given as a JSON number, or as a string ("0xFB5C54").
template <typename T>
std::optional<T> place_field(const Json& value, std::optional<T> (*from_text)(std::string_view))
{
    if (value.is_number_unsigned()) {
        const auto number = value.get<std::uint64_t>();
        return from_text(std::to_string(number));
    }
    if (value.is_string()) return from_text(value.get_ref<const std::string&>());
    return std::nullopt;
}

} // namespace

Translation read_json_translation(std::string_view file)
{
    Translation translation;
    const auto error = [&](std::size_t line, std::string message) { translation.errors.push_back({line, std::move(message)}); };
    Json document;
    try {
        document = Json::parse(file.begin(), file.end());
    } catch (const Json::parse_error& failure) {
        std::string what = failure.what();
        // "[json.exception.parse_error.101] parse error at line 1, column 2: ..."
        if (const std::size_t colon = what.find(": "); colon != std::string::npos) what = what.substr(colon + 2);
        error(line_at(file, failure.byte > 0 ? failure.byte - 1 : 0), "not JSON: " + what);
        return translation;
    } catch (const Json::exception& failure) { // a number too large for any type, and the like
        std::string what = failure.what();
        if (const std::size_t space = what.find("] "); space != std::string::npos) what = what.substr(space + 2);
        error(0, "not JSON that can be read: " + what);
        return translation;
    }
    const Json* messages = &document;
    if (document.is_object()) {
        const auto found = document.find("messages");
        if (found == document.end() || !found->is_array()) {
            error(1, "no \"messages\" list: tolmsg-script's JSON holds the messages there");
            return translation;
        }
        messages = &*found;
        for (const auto& [name, value] : document.items()) {
            if (name != "image" && name != "region" && name != "complete" && name != "messages") {
                translation.kept.push_back(member_text(name, value));
            }
        }
    } else if (!document.is_array()) {
        error(1, "neither an object with \"messages\" nor a list of messages");
        return translation;
    }
    const std::vector<std::size_t> lines = message_lines(file);
    TranslationEntries entries(translation);
    for (std::size_t k = 0; k < messages->size(); ++k) {
        const Json& message = (*messages)[k];
        const std::size_t line = k < lines.size() ? lines[k] : 1;
        if (!message.is_object()) {
            error(line, "message " + std::to_string(k + 1) + " of the list is not an object");
            continue;
        }
        const auto number = message.contains("number") ? place_field<std::size_t>(message["number"], message_number_of)
                                                       : std::nullopt;
        const auto offset = message.contains("offset") ? place_field<std::uint32_t>(message["offset"], message_offset_of)
                                                       : std::nullopt;
        if (!number || !offset) {
            error(line, "a message without a \"number\" and an \"offset\" that name it");
            continue;
        }
        TranslationEntry entry;
        entry.number = *number;
        entry.offset = *offset;
        entry.line = entry.text_line = line;
        const char* new_text_key = message.contains("translation") ? "translation" : "text";
        bool wrong = false;
        for (const char* key : {"text", "translation"}) {
            if (!message.contains(key) || message[key].is_null()) continue;
            if (!message[key].is_string()) {
                error(line, std::string("its \"") + key + "\" is not a string");
                wrong = true;
                continue;
            }
            const std::string& value = message[key].get_ref<const std::string&>();
            if (key == std::string_view(new_text_key)) {
                if (!value.empty()) entry.text = value;
            } else {
                entry.original = value;
            }
        }
        for (const auto& [name, value] : message.items()) {
            static constexpr std::string_view OWNED[] = {"number", "offset", "length", "room", "complete", "text",
                                                         "translation", "bytes"};
            if (std::find(std::begin(OWNED), std::end(OWNED), name) == std::end(OWNED)) {
                if (!entry.fields) entry.fields = std::make_shared<TranslatorFields>();
                entry.fields->kept.push_back(member_text(name, value));
            }
        }
        if (!wrong && !entries.repeated(entry.number, entry.offset, line)) translation.entries.push_back(std::move(entry));
    }
    return translation;
}
