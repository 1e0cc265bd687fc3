#include "shared/translation_match.h"

#include <cstdio>

std::string hex_offset(std::uint32_t offset)
{
    char text[16];
    std::snprintf(text, sizeof text, "0x%06X", static_cast<unsigned>(offset));
    return text;
}

// Built piece by piece: GCC 12 at -O3 warns wrongly about "#" + a string.
std::string message_place(std::size_t number, std::uint32_t offset)
{
    std::string place = "#";
    place += std::to_string(number);
    place += " @";
    place += hex_offset(offset);
    return place;
}

EntryMatch TranslationMatcher::match(const TranslationEntry& entry)
{
    EntryMatch found;
    const std::string place = message_place(entry.number, entry.offset);
    const std::size_t count = walked_.messages.size();
    if (entry.number == 0 || entry.number > count) {
        found.problem = place + ": this image has " + std::to_string(count) +
                        " messages: the translation was made from another image";
        return found;
    }
    const Message& message = walked_.messages[entry.number - 1];
    if (message.offset != entry.offset) {
        found.problem = place + ": message #" + std::to_string(entry.number) + " of this image is at " +
                        hex_offset(message.offset) + ": the translation was made from another image";
        return found;
    }
    if (const auto [first, fresh] = named_on_.emplace(entry.number, entry.line); !fresh) {
        found.problem = place + " is named twice (first on line " + std::to_string(first->second) + ")";
        return found;
    }
    const std::string old_text = message_text(message, texts_);
    if (entry.original && *entry.original != old_text) {
        found.problem = place + ": its original text is not this image's: the translation was made from "
                                "another image (or with another table)";
        return found;
    }
    found.index = entry.number - 1;
    found.unchanged = !entry.text || *entry.text == old_text;
    return found;
}
