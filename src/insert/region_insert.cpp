/*
 * Puts a translation's texts into a copy of the message region. insert_into_region walks the
 * region and matches each entry with a TranslationMatcher. It fits each changed text with
 * fit_message_text into the space fitting_space allows and gathers problems, warnings and change
 * records. Only when there are no problems does it lay out the new records, build the region with
 * region_of and walk that region again in check_region, whose faults join the problems.
 * fit_message_text and message_changeable also serve MessageEditor's single-message checks.
 */
#include "insert/region_insert.h"

#include <algorithm>
#include <cstdio>
#include <span>

#include "insert/record_fit.h"
#include "shared/message_room.h"
#include "shared/translation_match.h"

namespace {

std::span<const unsigned char> as_bytes(std::string_view text)
{
    // Views the string's bytes as unsigned without copying, so the view is good only while the
    // string lives.
    return {reinterpret_cast<const unsigned char*>(text.data()), text.size()};
}

// (std::ranges::equal is missing from the browser build's C++ library.)
bool same_bytes(std::span<const unsigned char> a, std::span<const unsigned char> b)
{
    // The four-iterator form also compares lengths, so a record that grew or shrank never equals
    // its old bytes.
    return std::equal(a.begin(), a.end(), b.begin(), b.end());
}

struct PlannedChange {
    std::size_t index; // of the message
    // The record is the whole new record, the codes are that record without its header and last
    // byte, and the text is the translation as given.
    std::string record, codes, text;
    std::size_t length; // the record's L
};

// Whether message k may move: the caller lets it, and its record ends
// inside the region.
std::vector<bool> movable_messages(const WalkedRegion& walked, std::uint32_t end, const std::vector<bool>& movable)
{
    // Any message past the end of `movable` stays pinned.
    std::vector<bool> may(walked.messages.size(), false);
    for (std::size_t k = 0; k < may.size() && k < movable.size(); ++k) {
        may[k] = movable[k] && message_changeable(walked.messages[k], end);
    }
    return may;
}

// The space a new text may be fitted into before the layout: the message's
// own, unless it or the message after it may move, when only the layout can
// tell (and a record is at most LONGEST_RECORD long).
std::size_t fitting_space(const std::vector<std::size_t>& spaces, const std::vector<bool>& may_move, std::size_t k)
{
    const bool next_moves = k + 1 < may_move.size() && may_move[k + 1];
    // For example, a pinned message with a space of 20 and a movable message after it may take up
    // to 2 + LONGEST_RECORD bytes here, the longest record with its two-byte header, because the
    // layout can push the next message on; lay_out then reports any real overrun.
    return may_move[k] || next_moves ? std::max(spaces[k], 2 + LONGEST_RECORD) : spaces[k];
}

// The new region walked again: the same messages at their planned offsets
// (the pinned ones where they were), each changed one holding exactly the
// codes encoded and reading back as its translation (in the script's
// spelling, where the text spelled a code as a tag), every other record as
// it was.
void check_region(const RegionInsert& inserted, const WalkedRegion& old_walk, std::uint32_t start,
                  std::uint32_t end, const std::vector<PlannedChange>& changes, const std::vector<bool>& may_move,
                  const TextEncoder& encoder, std::vector<InsertProblem>& problems)
{
    const auto fault = [&](const std::string& message) {
        problems.push_back({0, "fault of tolmsg-insert, nothing written: " + message, true});
    };
    // The built region is walked with the same start and end, and it must give the same message
    // count and completeness as the original.
    const WalkedRegion walked = walk_region(as_bytes(inserted.region), start, end);
    if (walked.messages.size() != old_walk.messages.size() || walked.complete != old_walk.complete) {
        fault("the new region holds " + std::to_string(walked.messages.size()) + " messages, not " +
              std::to_string(old_walk.messages.size()));
        return;
    }
    std::vector<const PlannedChange*> change_of(walked.messages.size(), nullptr);
    for (const PlannedChange& change : changes) change_of[change.index] = &change;
    for (std::size_t k = 0; k < walked.messages.size(); ++k) {
        const Message& now = walked.messages[k];
        const Message& before = old_walk.messages[k];
        const std::string place = message_place(before.number, before.offset);
        // A movable message must sit where the layout put it (after[k].header), and a pinned one
        // where it was.
        const bool pinned_moved = !may_move[k] && now.offset != before.offset;
        if (now.offset != inserted.after[k].header || now.number != before.number || pinned_moved) {
            fault(place + " moved to " + message_place(now.number, now.offset) +
                  (pinned_moved ? ", but it has no pointer to move it by" : ", not where it was laid out"));
            return;
        }
        const PlannedChange* change = change_of[k];
        if (change == nullptr) {
            // A message no entry changed must keep every byte of its record.
            if (!same_bytes(now.record, before.record)) fault(place + " changed, but no new text was given for it");
            continue;
        }
        const bool codes_kept = now.complete && same_bytes(now.codes, as_bytes(change->codes)) &&
                                same_bytes(now.record, as_bytes(change->record));
        if (!codes_kept) {
            fault(place + " does not hold the codes written for it");
            continue;
        }
        // A text that spells a code as a tag reads back in the script's own spelling, which can
        // differ, so only the codes check above applies to it.
        if (!spells_codes_as_tags(change->text, encoder.texts()) && message_text(now, encoder.texts()) != change->text) {
            fault(place + " does not read back as its translation");
        }
    }
}

// The layout of the new records, or its errors among the problems.
MessageLayout lay_out(const WalkedRegion& walked, const std::vector<PlannedChange>& changes,
                      const std::vector<bool>& may_move, std::uint32_t start, std::uint32_t end,
                      std::vector<InsertProblem>& problems)
{
    std::vector<LayoutMessage> messages;
    for (std::size_t k = 0; k < walked.messages.size(); ++k) {
        const Message& message = walked.messages[k];
        // Every message starts at its old size; the planned changes then set the sizes of the
        // records they rewrite, while old_size keeps the walk's size.
        messages.push_back({message.offset, message.record.size(), message.record.size(), may_move[k]});
    }
    for (const PlannedChange& change : changes) messages[change.index].size = change.record.size();
    MessageLayout layout = lay_out_messages(messages, start, end);
    for (const LayoutStretch& stretch : layout.stretches) {
        if (stretch.over > 0) problems.push_back({0, stretch_error(stretch, messages)});
    }
    return layout;
}

// The new region: filler, and each record, new or as it was, at its offset;
// the byte after the region as it was.
std::string region_of(std::string_view old_region, const WalkedRegion& walked, const std::vector<PlannedChange>& changes,
                      const std::vector<std::uint32_t>& offsets, std::uint32_t start, std::uint32_t end)
{
    // The string may hold the byte after the region; region_size leaves that byte out, and only
    // bytes from there on are copied from the old region.
    const std::size_t region_size = std::min<std::size_t>(old_region.size(), std::size_t{end} - start + 1);
    // Every region byte that no record covers is left as 00 filler.
    std::string region(old_region.size(), '\0');
    std::copy(old_region.begin() + static_cast<std::ptrdiff_t>(region_size), old_region.end(),
              region.begin() + static_cast<std::ptrdiff_t>(region_size));
    std::vector<const PlannedChange*> change_of(walked.messages.size(), nullptr);
    for (const PlannedChange& change : changes) change_of[change.index] = &change;
    for (std::size_t k = 0; k < walked.messages.size(); ++k) {
        const std::span<const unsigned char> old_record = walked.messages[k].record;
        const std::string_view record = change_of[k] != nullptr
                                             ? std::string_view(change_of[k]->record)
                                             : std::string_view(reinterpret_cast<const char*>(old_record.data()), old_record.size());
        const std::size_t at = offsets[k] - start;
        // A record that runs past the region (which never moves) keeps the byte after it.
        const std::size_t kept = std::min(record.size(), region.size() - std::min(at, region.size()));
        std::copy_n(record.begin(), kept, region.begin() + static_cast<std::ptrdiff_t>(at));
    }
    return region;
}

// The region's bytes that no record takes, records taking `used` bytes
// each (those past the region's end not counted).
std::int64_t free_bytes(const WalkedRegion& walked, std::uint32_t start, std::uint32_t end,
                        const std::vector<std::size_t>& used)
{
    // Works in signed 64 bits so the subtractions cannot wrap. For example, with the region at
    // 0x100..0x1FF and a 6-byte record at 0x1FC, inside is 4 and only 4 bytes are taken off.
    auto free = static_cast<std::int64_t>(std::int64_t{end} + 1 - start);
    for (std::size_t k = 0; k < walked.messages.size(); ++k) {
        const auto inside = static_cast<std::int64_t>(std::int64_t{end} + 1 - walked.messages[k].offset);
        free -= std::min(static_cast<std::int64_t>(used[k]), inside);
    }
    return free;
}

} // namespace

MessageFit fit_message_text(const Message& message, std::size_t space, const TextEncoder& encoder, std::string_view text)
{
    // The length stays 0 until the text encodes, so a text the table cannot write reports length 0
    // with its encode errors.
    MessageFit fit{{}, 0, room_in_bytes(space), {}, {}};
    const EncodedText encoded = encoder.encode(text);
    for (const EncodeError& error : encoded.errors) {
        fit.errors.push_back("line " + std::to_string(error.line) + ", column " + std::to_string(error.column) + ": " +
                             error.message);
    }
    if (!encoded.errors.empty()) return fit;
    fit.codes = encoded.codes;
    FittedRecord fitted = fit_record(message, space, encoded.codes);
    fit.length = fitted.length;
    if (!fitted.error.empty()) {
        fit.errors.push_back(fitted.error);
        return fit;
    }
    fit.record = std::move(fitted.bytes);
    return fit;
}

bool message_changeable(const Message& message, std::uint32_t end)
{
    // The record's last byte, offset + header + L - 1, must lie within end: at offset 0x1F0 with L
    // = 15 and a one-byte header, it is 0x1FF, which is changeable when end is 0x1FF.
    return message.complete && message.offset + record_header_size(message.length) + message.length - 1 <= end;
}

RegionInsert insert_into_region(std::string_view region, std::uint32_t start, std::uint32_t end,
                                const TextEncoder& encoder, const std::vector<TranslationEntry>& entries,
                                const RegionInsertOptions& options, const std::vector<RepeatedEntry>& repeats)
{
    RegionInsert inserted;
    inserted.region = std::string(region);
    // The problem lambda tags each problem with entry_index, so it is reset to NO_ENTRY after the
    // loop, and later problems belong to no entry.
    std::size_t entry_index = InsertProblem::NO_ENTRY; // of the entry whose problems are being found
    const auto problem = [&](std::size_t line, std::string message) {
        inserted.problems.push_back({line, std::move(message), false, false, false, false, entry_index});
    };
    const WalkedRegion walked = walk_region(as_bytes(region), start, end);
    const std::vector<std::size_t> spaces = message_spaces(walked, end);
    const std::vector<bool> may_move = movable_messages(walked, end, options.movable);

    std::vector<std::size_t> used; // the bytes each record takes once the texts are in
    // Each record starts at its present size and takes its new size once a text encodes, for
    // free_bytes.
    for (const Message& message : walked.messages) used.push_back(record_header_size(message.length) + message.length);

    TranslationMatcher matcher(walked, encoder.texts());
    std::vector<PlannedChange> changes;
    for (entry_index = 0; entry_index < entries.size(); ++entry_index) {
        const TranslationEntry& entry = entries[entry_index];
        const EntryMatch match = matcher.match(entry);
        if (!match.problem.empty()) {
            problem(entry.line, match.problem);
            continue;
        }
        // An unchanged entry, with or without a text, is only counted.
        if (match.unchanged) {
            ++inserted.kept;
            if (!entry.text) ++inserted.untranslated;
            continue;
        }
        const Message& message = walked.messages[match.index];
        const std::string place = message_place(entry.number, entry.offset);
        if (!message_changeable(message, end)) {
            problem(entry.text_line, place + " runs past the region's end or is cut by the image: it cannot be changed");
            continue;
        }
        const std::size_t space = fitting_space(spaces, may_move, entry.number - 1);
        MessageFit fit = fit_message_text(message, space, encoder, *entry.text);
        // Each error carries two flags: whether the length exceeds the message's own room, and
        // whether it exceeds the room it was fitted into. With a movable neighbour the second room
        // is larger, so the two can differ.
        const bool over_room = !fit.codes.empty() && fit.length > fit.room;
        for (const std::string& error : fit.errors) {
            inserted.problems.push_back({entry.text_line, place + ": " + error, false, false,
                                         !fit.codes.empty() && fit.length > room_in_bytes(spaces[entry.number - 1]), over_room,
                                         entry_index});
        }
        const std::vector<TextWarning> warnings =
            fit.codes.empty() ? std::vector<TextWarning>() : text_warnings(message.codes, fit.codes, options.checks);
        for (const TextWarning& warning : warnings) {
            // Under --strict, a warning about codes becomes a problem and blocks the insert; every
            // other warning stays a warning.
            if (warning.about_codes && options.checks.strict) {
                problem(entry.text_line, place + ": " + warning.message);
            } else {
                inserted.warnings.push_back({entry.text_line, place + ": " + warning.message});
            }
        }
        // A change is recorded whenever the text encoded, even one that does not fit, so the
        // report can show how many bytes it is over.
        if (!fit.codes.empty()) {
            inserted.changes.push_back(
                {entry.number, entry.offset, message.length, fit.length, room_in_bytes(spaces[entry.number - 1]), entry.offset,
                 over_room ? fit.length - fit.room : 0});
            used[entry.number - 1] = record_header_size(fit.length) + fit.length;
        }
        // Only texts that fit are planned for the new region.
        if (!fit.errors.empty()) continue;
        const std::size_t header = record_header_size(fit.length);
        // L counts the codes plus the record's last byte, so the codes are the L - 1 bytes after
        // the header.
        changes.push_back({entry.number - 1, fit.record, fit.record.substr(header, fit.length - 1), *entry.text, fit.length});
    }
    entry_index = InsertProblem::NO_ENTRY;
    // A repeated line's problem is the same once the entries are matched as
    // in its place among them (what it repeats comes before it).
    for (const RepeatedEntry& repeat : repeats) {
        inserted.repeat_problems.try_emplace({repeat.number, repeat.offset}, matcher.repeat_problem(repeat));
    }
    inserted.named = matcher.named();
    inserted.free_bytes = free_bytes(walked, start, end, used);
    if (const TranslationError verdict = matcher.originals_verdict(); !verdict.message.empty()) {
        problem(verdict.line, verdict.message);
    }
    // The stable sort keeps the problems of one line in the order they were found.
    std::stable_sort(inserted.problems.begin(), inserted.problems.end(),
                     [](const InsertProblem& a, const InsertProblem& b) { return a.line < b.line; });
    std::sort(inserted.changes.begin(), inserted.changes.end(),
              [](const MessageChange& a, const MessageChange& b) { return a.number < b.number; });
    // Any problem stops the work before the layout, and the region then stays an unchanged copy.
    if (!inserted.problems.empty() || !inserted.repeat_problems.empty()) return inserted;

    const MessageLayout layout = lay_out(walked, changes, may_move, start, end, inserted.problems);
    if (!inserted.problems.empty()) return inserted;
    inserted.stretches = layout.stretches;
    inserted.region = region_of(region, walked, changes, layout.offsets, start, end);
    for (std::size_t k = 0; k < walked.messages.size(); ++k) {
        const Message& message = walked.messages[k];
        inserted.before.push_back({message.offset, message.codes_offset});
        // The new body offset first keeps the old distance from header to codes; changed records
        // get it again below from their new header size, because a record past 255 takes a second
        // header byte.
        inserted.after.push_back({layout.offsets[k], layout.offsets[k] + (message.codes_offset - message.offset)});
        if (layout.offsets[k] != message.offset) ++inserted.moved;
    }
    for (const PlannedChange& change : changes) {
        inserted.after[change.index].body = inserted.after[change.index].header + static_cast<std::uint32_t>(record_header_size(change.length));
    }
    // Until now new_offset held the entry's old offset; here it gets the offset the layout gave.
    for (MessageChange& change : inserted.changes) change.new_offset = layout.offsets[change.number - 1];
    // The check runs last, and its faults go among the problems for the caller to see before
    // anything is written.
    check_region(inserted, walked, start, end, changes, may_move, encoder, inserted.problems);
    return inserted;
}
