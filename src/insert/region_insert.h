#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "insert/message_layout.h"
#include "insert/text_checks.h"
#include "shared/text_encoder.h"
#include "shared/translation.h"
#include "shared/record_walk.h"

// A translation put into the message region: the translation's entries
// matched with the image's messages, each new text encoded and fitted into
// its message's room (or, for messages that may move, laid out with the
// others: message_layout.h), the new region made, and then walked again and
// checked before anyone writes it.

struct MessageChange {
    std::size_t number;
    std::uint32_t offset;
    std::size_t old_length, new_length, room; // room: in place, where it was
    std::uint32_t new_offset;                 // of its header in the new region
    std::size_t over = 0;                     // bytes past what it may take: 0 when it fits, or moves to fit
};

// Where a message's header and body (the byte after the header) lie.
struct RecordPlace {
    std::uint32_t header, body;
    bool operator==(const RecordPlace&) const = default;
};

struct InsertProblem {
    std::size_t line = 0; // of the translation, from 1; 0 when no line is concerned
    std::string message;
    bool fault = false;   // the program's own fault, found by the check after writing
    bool in_listing = false; // `line` is the pointer listing's, not the translation's
    bool too_long = false;   // a text longer than its message's room in place
    bool over_room = false;  // a text longer than its room (listed among the changes too); marks this
                             // error, not the entry's others, which --check still prints
    // Of the translation's entries, the one it concerns (its index), so that
    // the repeated lines' errors take their places among the others; none
    // when it concerns no one entry.
    std::size_t entry = NO_ENTRY;
    static constexpr std::size_t NO_ENTRY = static_cast<std::size_t>(-1);
};

// The error of every line that names a message again (Translation::repeats),
// one text for each message and offset repeated: a line's error is made
// only as it is printed.
using RepeatProblems = std::map<std::pair<std::size_t, std::uint32_t>, std::string>;

// Each problem and each repeated line's error, in the order of the
// translation's lines (as the problems are): `report(line, message,
// problem)`, `problem` null for a repeated line. A repeated line whose
// message was never matched (the image refused first) is not reported.
template <typename Report>
void for_each_problem(const std::vector<InsertProblem>& problems, const RepeatProblems& repeat_problems,
                      const std::vector<RepeatedEntry>& repeats, Report report)
{
    auto repeat = repeat_problems.empty() ? repeats.end() : repeats.begin();
    const auto report_repeat = [&] {
        const auto found = repeat_problems.find({repeat->number, repeat->offset});
        if (found != repeat_problems.end()) report(repeat->line, found->second, static_cast<const InsertProblem*>(nullptr));
        ++repeat;
    };
    for (const InsertProblem& problem : problems) {
        // A repeated line comes before a problem of a later line, or of the
        // entry it comes before in the file, or of none.
        while (repeat != repeats.end() && problem.line != 0 &&
               (repeat->line < problem.line || (repeat->line == problem.line && repeat->before <= problem.entry))) {
            report_repeat();
        }
        report(problem.line, problem.message, &problem);
    }
    while (repeat != repeats.end()) report_repeat();
}

// What a text's checks found that may well be a mistake but need not be
// (text_checks.h), with the translation's line.
struct InsertWarning {
    std::size_t line = 0;
    std::string message;
};

// One message's new text made into its record, as far as it goes: what the
// browser page shows as the user types (the length, the room, what the
// table cannot write).
struct MessageFit {
    std::string record;  // the new record; empty after an error
    std::size_t length;  // the L the text needs (0 when it could not be encoded)
    std::size_t room;    // the largest L the message may take
    std::vector<std::string> errors;
    std::string codes;   // the text's codes where the table writes it, even when they do not fit
};
MessageFit fit_message_text(const Message& message, std::size_t space, const TextEncoder& encoder, std::string_view text);

// Whether a new text can be put into the message: it is complete and its
// record ends inside the region (`end`, its last byte).
bool message_changeable(const Message& message, std::uint32_t end);

struct RegionInsert {
    std::string region; // the new region, as given: the big-endian bytes from `start` on
    std::vector<MessageChange> changes;
    std::vector<InsertProblem> problems; // nothing may be written when there are any
    RepeatProblems repeat_problems;      // nothing may be written when there are any either
    std::vector<InsertWarning> warnings; // with --strict, the codes' warnings are problems instead
    std::size_t named = 0, kept = 0;     // messages the translation names, and of those left as they are
    // Every message's place before and after (when there are no problems).
    std::vector<RecordPlace> before, after;
    std::vector<LayoutStretch> stretches; // of the messages that may move
    std::size_t moved = 0;                // messages whose header moved
    std::size_t untranslated = 0;        // of those kept, those named without a new text
    // The region's bytes no record takes once the texts are in, each new
    // text counted at its length even when it does not fit (so it may be
    // negative).
    std::int64_t free_bytes = 0;
};

struct RegionInsertOptions {
    TextChecks checks;         // each changed message's text against its original
    std::vector<bool> movable; // movable[k]: message k + 1 may move; past its end, or false, it keeps its offset
};

// `region` holds the big-endian image's bytes from `start` through `end`
// and the byte after it where the image has one. A text longer than its
// room is a problem, and is listed among `changes` too, with its length. A
// message whose record does not end inside the region never moves, even
// when `options` says it may. `repeats` are the translation's lines that
// name a message again (each an error).
RegionInsert insert_into_region(std::string_view region, std::uint32_t start, std::uint32_t end,
                                const TextEncoder& encoder, const std::vector<TranslationEntry>& entries,
                                const RegionInsertOptions& options = {},
                                const std::vector<RepeatedEntry>& repeats = {});
