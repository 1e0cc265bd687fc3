#include "insert/record_fit.h"

#include <algorithm>

#include "shared/message_room.h"

bool last_code_takes_a_mark(std::string_view codes)
{
    // Read as the walk reads it: only marks are taken, so walk back over the
    // run of marks at the end to the code that starts it.
    std::size_t run = codes.size();
    while (run > 0 && is_voicing_mark(static_cast<unsigned char>(codes[run - 1]))) --run;
    const bool first_taken = run > 0 && kind_of(static_cast<unsigned char>(codes[run - 1])) == CODE_TEXT;
    const std::size_t marks = codes.size() - run;
    if (marks == 0) return first_taken;
    // Marks after a text code go in pairs: taken, then a code of its own
    // (which is a text code); after anything else, a code then taken.
    return first_taken ? marks % 2 == 0 : marks % 2 == 1;
}

FittedRecord fit_record(const Message& message, std::size_t space, std::string_view codes)
{
    FittedRecord fitted{{}, codes.size() + 1, {}};
    const std::size_t room = room_in_bytes(space);
    if (codes.empty()) {
        fitted.error = "an empty text: a message holds at least one code";
        return fitted;
    }
    const std::string over = " (" + std::to_string(fitted.length - std::min(fitted.length, room)) + " over)";
    if (fitted.length > LONGEST_RECORD) {
        fitted.error = "the text needs L=" + std::to_string(fitted.length) + ", longer than any record (511), room " +
                       std::to_string(room) + over;
        return fitted;
    }
    if (record_header_size(fitted.length) + fitted.length > space) {
        fitted.error = "the text needs L=" + std::to_string(fitted.length) + ", room " + std::to_string(room) + over;
        return fitted;
    }
    auto last = static_cast<unsigned char>(message.record.back());
    if (is_voicing_mark(last) && last_code_takes_a_mark(codes)) last = 0x00;
    if (fitted.length <= LONGEST_SHORT_RECORD) {
        fitted.bytes.push_back(static_cast<char>(fitted.length));
    } else {
        fitted.bytes.push_back('\x01');
        fitted.bytes.push_back(static_cast<char>(fitted.length - 256));
    }
    fitted.bytes.append(codes);
    fitted.bytes.push_back(static_cast<char>(last));
    return fitted;
}
