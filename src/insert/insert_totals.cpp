/*
 * Builds the lines tolmsg-insert prints for each change and for the totals, choosing singular or
 * plural wording by each count.
 */
#include "insert/insert_totals.h"

#include <cstdio>

#include "shared/translation_match.h"

namespace {

std::string count_of(std::uint64_t count, const char* one, const char* many)
{
    return std::to_string(count) + " " + (count == 1 ? one : many);
}

} // namespace

std::string change_line(const MessageChange& change)
{
    // For example, "#1 @0xFB5C54 L=8 -> 7 (room 10"; an over count is added only when it is
    // positive.
    std::string line = message_place(change.number, change.offset) + " L=" + std::to_string(change.old_length) +
                       " -> " + std::to_string(change.new_length) + " (room " + std::to_string(change.room);
    if (change.over > 0) line += ", " + std::to_string(change.over) + " over";
    return line + ")";
}

InsertTotals insert_totals(const std::vector<MessageChange>& changes, std::size_t kept, std::size_t untranslated,
                           std::int64_t free_bytes)
{
    InsertTotals totals;
    totals.changed = changes.size();
    // The caller's kept includes the untranslated messages, so they are taken out here; kept 3
    // with 1 untranslated gives 2. kept must not be below untranslated.
    totals.kept = kept - untranslated;
    totals.untranslated = untranslated;
    for (const MessageChange& change : changes) {
        // Only texts longer than their room add to over and bytes_over.
        if (change.over == 0) continue;
        ++totals.over;
        totals.bytes_over += change.over;
    }
    totals.free_bytes = free_bytes;
    return totals;
}

std::string totals_line(const InsertTotals& totals)
{
    std::string line = count_of(totals.changed, "message", "messages") + " changed, " + std::to_string(totals.kept) +
                       (totals.kept == 1 ? " kept as it was, " : " kept as they were, ") +
                       std::to_string(totals.untranslated) + " untranslated, ";
    if (totals.over == 0) {
        line += "none over its room, ";
    } else {
        line += std::to_string(totals.over) + (totals.over == 1 ? " over its room by " : " over their room by ") +
                count_of(totals.bytes_over, "byte", "bytes") + (totals.over == 1 ? ", " : " in all, ");
    }
    // A negative free count prints as a shortage: -5 gives "the region 5 bytes short".
    if (totals.free_bytes >= 0) {
        line += count_of(static_cast<std::uint64_t>(totals.free_bytes), "byte", "bytes") + " free in the region";
    } else {
        line += "the region " + count_of(static_cast<std::uint64_t>(-totals.free_bytes), "byte", "bytes") + " short";
    }
    return line;
}
