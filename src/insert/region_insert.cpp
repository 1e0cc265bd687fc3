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
    return {reinterpret_cast<const unsigned char*>(text.data()), text.size()};
}

// (std::ranges::equal is missing from the browser build's C++ library.)
bool same_bytes(std::span<const unsigned char> a, std::span<const unsigned char> b)
{
    return std::equal(a.begin(), a.end(), b.begin(), b.end());
}

struct PlannedChange {
    std::size_t index; // of the message
    std::string record, codes, text;
};

// The new region walked again: the same messages at the same offsets, each
// changed one holding exactly the codes encoded and reading back as its
// translation (in the script's spelling, where the text spelled a code as
// a tag), every other record as it was.
void check_region(const RegionInsert& inserted, const WalkedRegion& old_walk, std::uint32_t start,
                  std::uint32_t end, const std::vector<PlannedChange>& changes, const TextEncoder& encoder,
                  std::vector<InsertProblem>& problems)
{
    const auto fault = [&](const std::string& message) {
        problems.push_back({0, "fault of tolmsg-insert, nothing written: " + message, true});
    };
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
        if (now.offset != before.offset || now.number != before.number) {
            fault(place + " moved to " + message_place(now.number, now.offset));
            return;
        }
        const PlannedChange* change = change_of[k];
        if (change == nullptr) {
            if (!same_bytes(now.record, before.record)) fault(place + " changed, but no new text was given for it");
            continue;
        }
        const bool codes_kept = now.complete && same_bytes(now.codes, as_bytes(change->codes)) &&
                                same_bytes(now.record, as_bytes(change->record));
        if (!codes_kept) {
            fault(place + " does not hold the codes written for it");
            continue;
        }
        if (!spells_codes_as_tags(change->text, encoder.texts()) && message_text(now, encoder.texts()) != change->text) {
            fault(place + " does not read back as its translation");
        }
    }
}

} // namespace

MessageFit fit_message_text(const Message& message, std::size_t space, const TextEncoder& encoder, std::string_view text)
{
    MessageFit fit{{}, 0, room_in_bytes(space), {}};
    const EncodedText encoded = encoder.encode(text);
    for (const EncodeError& error : encoded.errors) {
        fit.errors.push_back("line " + std::to_string(error.line) + ", column " + std::to_string(error.column) + ": " +
                             error.message);
    }
    if (!encoded.errors.empty()) return fit;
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
    return message.complete && message.offset + record_header_size(message.length) + message.length - 1 <= end;
}

RegionInsert insert_into_region(std::string_view region, std::uint32_t start, std::uint32_t end,
                                const TextEncoder& encoder, const std::vector<TranslationEntry>& entries)
{
    RegionInsert inserted;
    inserted.region = std::string(region);
    const auto problem = [&](std::size_t line, std::string message) { inserted.problems.push_back({line, std::move(message)}); };
    const WalkedRegion walked = walk_region(as_bytes(region), start, end);
    const std::vector<std::size_t> spaces = message_spaces(walked, end);

    TranslationMatcher matcher(walked, encoder.texts());
    std::vector<PlannedChange> changes;
    for (const TranslationEntry& entry : entries) {
        const EntryMatch match = matcher.match(entry);
        if (!match.problem.empty()) {
            problem(entry.line, match.problem);
            continue;
        }
        if (match.unchanged) {
            ++inserted.kept;
            continue;
        }
        const Message& message = walked.messages[match.index];
        const std::string place = message_place(entry.number, entry.offset);
        if (!message_changeable(message, end)) {
            problem(entry.text_line, place + " runs past the region's end or is cut by the image: it cannot be changed");
            continue;
        }
        const std::size_t space = spaces[entry.number - 1];
        MessageFit fit = fit_message_text(message, space, encoder, *entry.text);
        for (const std::string& error : fit.errors) problem(entry.text_line, place + ": " + error);
        if (!fit.errors.empty()) continue;
        const std::size_t header = record_header_size(fit.length);
        changes.push_back({entry.number - 1, fit.record, fit.record.substr(header, fit.length - 1), *entry.text});
        inserted.changes.push_back({entry.number, entry.offset, message.length, fit.length, fit.room});
    }
    inserted.named = matcher.named();
    if (const TranslationError verdict = matcher.originals_verdict(); !verdict.message.empty()) {
        problem(verdict.line, verdict.message);
    }
    std::stable_sort(inserted.problems.begin(), inserted.problems.end(),
                     [](const InsertProblem& a, const InsertProblem& b) { return a.line < b.line; });
    if (!inserted.problems.empty()) return inserted;

    // Each record in place; the bytes it no longer uses become filler.
    for (const PlannedChange& change : changes) {
        const Message& message = walked.messages[change.index];
        const std::size_t at = message.offset - start;
        const std::size_t old_size = message.record.size();
        inserted.region.replace(at, change.record.size(), change.record);
        if (old_size > change.record.size()) {
            std::fill_n(inserted.region.begin() + static_cast<std::ptrdiff_t>(at + change.record.size()),
                        old_size - change.record.size(), '\0');
        }
    }
    std::sort(inserted.changes.begin(), inserted.changes.end(),
              [](const MessageChange& a, const MessageChange& b) { return a.number < b.number; });
    check_region(inserted, walked, start, end, changes, encoder, inserted.problems);
    return inserted;
}
