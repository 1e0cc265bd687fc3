#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "shared/record_walk.h"
#include "shared/script_text.h"
#include "shared/translation.h"

// A translation's entries matched with the messages of an image, one at a
// time in the file's order: the message each names (its number, and the
// offset it must be at), named once only, and whose text, where the file
// gives it, must be the message's as the image and the table show it. What
// tolmsg-insert puts back, tolmsg-script writes beside the script, and the
// browser page takes as edits all pass through here.

struct EntryMatch {
    std::size_t index = 0;   // of the message in the walk, when there is no problem
    std::string problem;     // why the entry names no message of this image; empty when it does
    bool unchanged = false;  // no new text, or the message's own
};

class TranslationMatcher {
public:
    TranslationMatcher(const WalkedRegion& walked, const CodeTexts& texts) : walked_(walked), texts_(texts) {}

    EntryMatch match(const TranslationEntry& entry);
    // Why a repeated line names no message (it never does): what match()
    // says of a line naming its message again, once the entries before it
    // are matched. Every repeat of one message at one offset has the same.
    std::string repeat_problem(const RepeatedEntry& repeat) const;

    std::size_t named() const { return named_on_.size(); } // messages named without a problem

    // Once every entry is matched, what the original texts that are not the
    // image's tell, at the first of them: that the translation was made from
    // another image (or with another table), when most differ; else which
    // messages' originals were edited in the file. No message (and line 0)
    // when none differ.
    TranslationError originals_verdict() const;

private:
    // Why `number` at `offset` names no message of this image, or named
    // again; empty when it names one for the first time.
    std::string place_problem(std::size_t number, std::uint32_t offset) const;
    struct Edited {
        std::size_t number, line;
    };
    const WalkedRegion& walked_;
    const CodeTexts& texts_;
    std::map<std::size_t, std::size_t> named_on_; // message number -> the line that named it
    std::size_t originals_ = 0;                   // entries whose original text was compared
    std::vector<Edited> edited_;                  // those whose original is not the image's, in the file's order
};

// "0xFB5C54": six upper-case hex digits or more.
std::string hex_offset(std::uint32_t offset);
// "#12 @0xFB5C54".
std::string message_place(std::size_t number, std::uint32_t offset);
