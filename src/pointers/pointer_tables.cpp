/*
 * Grows each run of pointer values into a whole table, scores it against chance and picks the
 * tables to keep. tables_of_runs hands each run not yet covered to TableWalk, which extends it
 * backward and forward across a few holes, and table_of turns the entries into a PointerTable with
 * its distinct differences and chance. found_tables then drops what chance explains and keeps,
 * best first by `better`, only tables whose entries share no byte with one already kept.
 */
#include "pointers/pointer_tables.h"

#include <algorithm>
#include <set>
#include <tuple>

namespace {

// A table being walked from a run: the offsets and message indexes of its
// entries.
class TableWalk {
public:
    TableWalk(std::span<const unsigned char> image, const MessageTargetOffsets& targets, const PointerRun& run)
        : image_(image), targets_(targets), run_(run), kind_(kind_of_layout(run.layout)),
          stride_(stride_of_layout(run.layout))
    {
    }

    // The entries from the run's first backward and from its last forward.
    std::vector<std::pair<std::uint32_t, std::uint32_t>> entries() const
    {
        std::vector<std::pair<std::uint32_t, std::uint32_t>> before, after;
        // Assumes run_.count is at least one; each pair is an entry's offset and its message
        // index.
        for (std::uint32_t k = 0; k < run_.count; ++k) after.emplace_back(run_.at + k * stride_, run_.first + k);
        std::pair<std::uint32_t, std::uint32_t> entry = after.front();
        while (step(entry, -1)) before.push_back(entry);
        entry = after.back();
        while (step(entry, 1)) after.push_back(entry);
        // Reversed so the whole list runs in increasing offset and message order.
        std::reverse(before.begin(), before.end());
        before.insert(before.end(), after.begin(), after.end());
        return before;
    }

private:
    // Signed arguments let a backward step fall below 0 and be refused; an entry must lie in the
    // image, outside the message region, and hold the message's offset plus D cut to the kind's
    // width.
    bool points(std::int64_t at, std::int64_t index) const
    {
        const std::uint32_t width = width_of(kind_);
        if (at < 0 || index < 0 || static_cast<std::uint64_t>(at) + width > image_.size() ||
            static_cast<std::size_t>(index) >= targets_.count() || !outside_region(static_cast<std::uint32_t>(at), width)) {
            return false;
        }
        const std::uint32_t offset = targets_.of(run_.target)[static_cast<std::size_t>(index)];
        return value_at(image_, kind_, static_cast<std::uint32_t>(at)) == ((offset + run_.delta) & width_mask(kind_));
    }

    // The next entry in `direction` (1 or -1) within a few holes: `gap`
    // entries on, a message at most `gap` messages on.
    bool step(std::pair<std::uint32_t, std::uint32_t>& entry, int direction) const
    {
        // Tries gaps of 1 to MOST_HOLES_IN_A_ROW + 1 slots, and at each gap a message step from 1
        // to gap, nearest first. From (0x100, 5) with stride 4 going forward, gap 1 tries (0x104,
        // 6), gap 2 tries (0x108, 6) then (0x108, 7).
        for (std::int64_t gap = 1; gap <= MOST_HOLES_IN_A_ROW + 1; ++gap) {
            const std::int64_t at = entry.first + direction * gap * stride_;
            for (std::int64_t messages = 1; messages <= gap; ++messages) {
                const std::int64_t index = entry.second + direction * messages;
                if (points(at, index)) {
                    entry = {static_cast<std::uint32_t>(at), static_cast<std::uint32_t>(index)};
                    return true;
                }
            }
        }
        return false;
    }

    std::span<const unsigned char> image_;
    const MessageTargetOffsets& targets_;
    // Held by reference: a TableWalk must not outlive the targets and run it was made from.
    const PointerRun& run_;
    PointerKind kind_;
    std::uint32_t stride_;
};

PointerTable table_of(const PointerRun& run, const std::vector<std::pair<std::uint32_t, std::uint32_t>>& entries,
                      const MessageTargetOffsets& targets, const DifferenceCounts& counts, double ln_tried)
{
    const PointerKind kind = kind_of_layout(run.layout);
    const std::uint32_t stride = stride_of_layout(run.layout);
    // Slots count from the first entry to the last, holes included: entries at 0x100 and 0x10C
    // with stride 4 make 4 slots, 2 pointers and so 2 holes.
    PointerTable table{run.layout, run.target, run.delta, {}, (entries.back().first - entries.front().first) / stride + 1,
                       0, 0};
    std::set<std::uint32_t> distinct;
    const std::vector<std::uint32_t>& offsets = targets.of(run.target);
    for (std::size_t k = 0; k < entries.size(); ++k) {
        const auto [at, index] = entries[k];
        table.pointers.push_back({at, at, kind, run.target, index + 1, run.delta});
        // A difference counts only between entries in adjacent slots for adjacent messages; index
        // is then at least 1, so offsets[index - 1] stays in range.
        if (k > 0 && at - entries[k - 1].first == stride && index == entries[k - 1].second + 1) {
            distinct.insert(offsets[index] - offsets[index - 1]);
        }
    }
    table.distinct_differences = distinct.size();
    table.ln_chance = ln_table_chance(counts, run.layout, {distinct.begin(), distinct.end()}, ln_tried);
    return table;
}

// Strict order, best first: word32 over word16, more entries, lower chance, header over body, then
// the earlier first offset.
bool better(const PointerTable& a, const PointerTable& b)
{
    const bool a32 = kind_of_layout(a.layout) == PointerKind::WORD32, b32 = kind_of_layout(b.layout) == PointerKind::WORD32;
    if (a32 != b32) return a32;
    if (a.pointers.size() != b.pointers.size()) return a.pointers.size() > b.pointers.size();
    if (a.ln_chance != b.ln_chance) return a.ln_chance < b.ln_chance;
    if (a.target != b.target) return a.target == PointerTarget::HEADER;
    return a.pointers.front().offset < b.pointers.front().offset;
}

} // namespace

std::vector<PointerTable> tables_of_runs(std::span<const unsigned char> image, const MessageTargetOffsets& targets,
                                         const RunScan& scan)
{
    const double ln_tried = ln_pairs_tried(scan.differences, targets.count());
    // Each entry of a table walked, so that another run of it makes no second table.
    std::set<std::tuple<int, int, std::uint32_t, std::uint32_t>> walked;
    std::vector<PointerTable> tables;
    for (const PointerRun& run : scan.runs) {
        const int target = static_cast<int>(run.target);
        // A run whose first offset already belongs to a table walked with the same layout, target
        // and delta would only walk that table again.
        if (walked.contains({run.layout, target, run.delta, run.at})) continue;
        const auto entries = TableWalk(image, targets, run).entries();
        for (const auto& entry : entries) walked.insert({run.layout, target, run.delta, entry.first});
        tables.push_back(table_of(run, entries, targets, scan.differences, ln_tried));
    }
    return tables;
}

std::vector<PointerTable> found_tables(std::vector<PointerTable> tables)
{
    std::erase_if(tables, [](const PointerTable& table) { return !chance_rules_out(table.ln_chance); });
    std::sort(tables.begin(), tables.end(), better);
    std::vector<PointerTable> found;
    std::set<std::pair<std::uint32_t, std::uint32_t>> taken; // bytes [from, to) of the entries kept
    // The first kept entry starting at or after `from` must not start before `to`, and the one
    // before it must not end past `from`.
    const auto overlaps = [&](std::uint32_t from, std::uint32_t to) {
        auto next = taken.lower_bound({from, 0});
        if (next != taken.end() && next->first < to) return true;
        return next != taken.begin() && std::prev(next)->second > from;
    };
    // Greedy in rank order: a table with any entry overlapping a kept one is skipped whole, never
    // trimmed.
    for (PointerTable& table : tables) {
        const std::uint32_t width = width_of(kind_of_layout(table.layout));
        if (std::any_of(table.pointers.begin(), table.pointers.end(),
                        [&](const Pointer& p) { return overlaps(p.offset, p.offset + width); })) {
            continue;
        }
        for (const Pointer& p : table.pointers) taken.insert({p.offset, p.offset + width});
        found.push_back(std::move(table));
    }
    // Back to offset order for output, by each table's first entry.
    std::sort(found.begin(), found.end(), [](const PointerTable& a, const PointerTable& b) {
        return a.pointers.front().offset < b.pointers.front().offset;
    });
    return found;
}
