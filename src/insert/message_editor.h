#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "char_table.h"
#include "insert/text_checks.h"
#include "shared/text_encoder.h"
#include "shared/record_walk.h"
#include "shared/translation.h"

// What the browser page asks of tolmsg-insert while the user edits, a
// message at a time: the message region and the table taken once, then for
// each new text whether it fits its message's room (fit_message_text's
// length, room and errors), and a translation file read and matched with
// the messages as tolmsg-insert matches it. The answers are JSON text for
// the page to read.
class MessageEditor {
public:
    // `region` holds the big-endian image's bytes from `start` on, through
    // `end` and the byte after it where the image has them.
    MessageEditor(std::span<const unsigned char> region, std::uint32_t start, std::uint32_t end, const CharTable& table);
    MessageEditor(const MessageEditor&) = delete;
    MessageEditor& operator=(const MessageEditor&) = delete;

    // {"number": N, "length": L, "room": R, "fits": B, "unchanged": B, "errors": [...],
    //  "warnings": [{"text": "...", "codes": B}]}: L is the length
    // the text needs (0 when the table cannot write it), R the message's
    // room; it fits when there are no errors; unchanged when it is the
    // message's own text. The warnings are text_warnings' for a changed text
    // the table writes, under the checks set (codes: a code dropped, added or
    // reordered). A number that names no message gives
    // {"number": N, "errors": ["..."]}.
    std::string fit_json(std::size_t number, std::string_view text) const;

    // The checks of each text from now on (the lines' limits; none at first).
    void set_checks(const TextChecks& checks) { checks_ = checks; }

    // {"entries": [{"number", "offset", "line", "text", "unchanged"}],
    //  "errors": [{"line", "message"}]}: the file's entries that name a
    // message of this image and give it a text, and what is wrong with the
    // file and with its other entries, each with its line (0 for the whole
    // file).
    std::string translation_json(TranslationFormat format, std::string_view file) const;

    std::size_t message_count() const { return walked_.messages.size(); }

private:
    std::vector<unsigned char> region_; // what the walk's messages lie in
    std::uint32_t end_;
    WalkedRegion walked_;
    std::vector<std::size_t> spaces_;
    TextEncoder encoder_;
    TextChecks checks_;
};
