/*
 * Checks a translation's entries against the messages of a walked image and writes their places
 * for messages. place_problem refuses a number outside the image, an offset that is not that
 * message's, or a message already matched; match also compares an entry's original text with the
 * image's and, when they agree, gives the message's index and whether its text changes. Matches
 * and edited originals collect in named_on_, edited_ and originals_, so originals_verdict is read
 * once every entry has been matched.
 */
#include "shared/translation_match.h"

#include <cstdio>

#include "shared/text_difference.h"

std::string hex_offset(std::uint32_t offset)
{
    char text[16];
    // At least six hex digits after "0x": 0x1F gives "0x00001F".
    std::snprintf(text, sizeof text, "0x%06X", static_cast<unsigned>(offset));
    return text;
}

// Built piece by piece: GCC 12 at -O3 warns wrongly about "#" + a string.
std::string message_place(std::size_t number, std::uint32_t offset)
{
    // Number 12 at 0xFB5C54 gives "#12 @0xFB5C54".
    std::string place = "#";
    place += std::to_string(number);
    place += " @";
    place += hex_offset(offset);
    return place;
}

std::string TranslationMatcher::place_problem(std::size_t number, std::uint32_t offset) const
{
    const std::string place = message_place(number, offset);
    const std::size_t count = walked_.messages.size();
    if (number == 0 || number > count) {
        return place + ": this image has " + std::to_string(count) + " messages: the translation was made from another image";
    }
    // Numbers count from 1, so message n is at index n - 1.
    const Message& message = walked_.messages[number - 1];
    if (message.offset != offset) {
        return place + ": message #" + std::to_string(number) + " of this image is at " + hex_offset(message.offset) +
               ": the translation was made from another image";
    }
    // named_on_ holds only entries that matched, so a place is reported as named twice only after
    // an earlier entry for it passed.
    if (const auto first = named_on_.find(number); first != named_on_.end()) {
        return place + " is named twice (first on line " + std::to_string(first->second) + ")";
    }
    return {};
}

std::string TranslationMatcher::repeat_problem(const RepeatedEntry& repeat) const
{
    // A repeat gets the same checks, which give "named twice" where its first line matched, or the
    // first line's own place error.
    return place_problem(repeat.number, repeat.offset);
}

EntryMatch TranslationMatcher::match(const TranslationEntry& entry)
{
    EntryMatch found;
    found.problem = place_problem(entry.number, entry.offset);
    if (!found.problem.empty()) return found;
    // Recorded only once the place is known good, before the original text is compared, so an
    // entry with an edited original still counts as naming its message.
    named_on_.emplace(entry.number, entry.line);
    const std::string place = message_place(entry.number, entry.offset);
    const Message& message = walked_.messages[entry.number - 1];
    const std::string old_text = message_text(message, texts_);
    if (entry.original) {
        ++originals_;
        // Each entry whose original text differs from the image's is kept in edited_ so
        // originals_verdict can judge the file as a whole.
        if (*entry.original != old_text) {
            found.problem = place + ": its original text is not this image's: " + text_difference(old_text, *entry.original);
            edited_.push_back({entry.number, entry.line});
            return found;
        }
    }
    found.index = entry.number - 1;
    // No new text, or the image's own text, leaves the message unchanged.
    found.unchanged = !entry.text || *entry.text == old_text;
    return found;
}

TranslationError TranslationMatcher::originals_verdict() const
{
    if (edited_.empty()) return {};
    const std::size_t line = edited_.front().line;
    // More than half of the originals differing blames the whole file: 3 of 4 gives 6 > 4; 2 of 4
    // gives 4, not above 4, so those messages are listed.
    if (2 * edited_.size() > originals_) {
        const std::string some = edited_.size() == originals_
                                     ? originals_ == 1 ? "the file's one original text is not this image's"
                                                       : "none of the file's " + std::to_string(originals_) +
                                                             " original texts is this image's"
                                     : std::to_string(edited_.size()) + " of the file's " + std::to_string(originals_) +
                                           " original texts are not this image's";
        return {line, some + ": the translation was made from another image (or with another table)"};
    }
    std::string named;
    for (std::size_t k = 0; k < edited_.size(); ++k) {
        // Three edited messages read "#3, #7 and #9".
        if (k > 0) named += k + 1 == edited_.size() ? " and " : ", ";
        named += '#';
        named += std::to_string(edited_[k].number);
    }
    const bool one = edited_.size() == 1;
    return {line, "the original text" + std::string(one ? " of " : "s of ") + named + (one ? " was" : " were") +
                      " edited in the file (the others are this image's): put back the image's text"};
}
