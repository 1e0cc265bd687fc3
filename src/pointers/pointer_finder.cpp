/*
 * Finds message pointers in a big-endian image, from the offsets of the walked region's messages.
 * Those offsets feed a scan for runs, which become tables judged by chance and filtered. The D of
 * each word32 table found then guides a second scan for lui pairs and single words. Last, the
 * messages reached by at least one found pointer are counted.
 */
#include "pointers/pointer_finder.h"

#include <algorithm>
#include <map>

#include "pointers/pointer_scan.h"

namespace {

// The D of the word32 tables found, each with how many tables have it.
std::map<std::uint32_t, std::size_t> word32_deltas(const std::vector<PointerTable>& tables)
{
    std::map<std::uint32_t, std::size_t> deltas;
    for (const PointerTable& table : tables) {
        // Only word32 tables give a D for the lui pair and single word scan. The count per D
        // decides later whether a single word is confirmed.
        if (kind_of_layout(table.layout) == PointerKind::WORD32) ++deltas[table.delta];
    }
    return deltas;
}

bool by_offset(const Pointer& a, const Pointer& b) { return a.offset < b.offset; }

} // namespace

std::vector<Pointer> PointerFinds::found() const
{
    std::vector<Pointer> pointers(code_pairs.begin(), code_pairs.end());
    pointers.insert(pointers.end(), singles.begin(), singles.end());
    for (const PointerTable& table : tables) pointers.insert(pointers.end(), table.pointers.begin(), table.pointers.end());
    // The pointers are gathered from three sources, so sorting is what puts them in offset order.
    std::sort(pointers.begin(), pointers.end(), by_offset);
    return pointers;
}

PointerFinds find_pointers(std::span<const unsigned char> image, const WalkedRegion& walked)
{
    PointerFinds finds;
    const MessageTargetOffsets targets = message_target_offsets(walked);
    finds.messages = targets.count();
    const RunScan scan = scan_for_runs(image, targets);
    std::vector<PointerTable> tables = tables_of_runs(image, targets, scan);
    finds.tables_judged = tables.size();
    // The best chance starts at 0 and takes the minimum over every table judged, found or not, so
    // it stays 0 when no table was made.
    for (const PointerTable& table : tables) finds.best_ln_chance = std::min(finds.best_ln_chance, table.ln_chance);
    finds.tables = found_tables(std::move(tables));

    const std::map<std::uint32_t, std::size_t> deltas = word32_deltas(finds.tables);
    std::vector<std::uint32_t> delta_list;
    for (const auto& [delta, count] : deltas) delta_list.push_back(delta);
    ScanFinds scanned = scan_under_deltas(image, targets, delta_list, finds.tables);
    finds.code_pairs = std::move(scanned.code_pairs);
    for (const Pointer& single : scanned.singles) {
        // A single is found when its D is shared by two or more word32 tables, or when a lui pair
        // reaches the same message under the same D. Otherwise it goes to possible.
        const bool confirmed = deltas.at(single.delta) > 1 ||
                               std::any_of(finds.code_pairs.begin(), finds.code_pairs.end(), [&](const Pointer& pair) {
                                   return pair.delta == single.delta && pair.number == single.number;
                               });
        (confirmed ? finds.singles : finds.possible).push_back(single);
    }

    std::vector<bool> pointed(finds.messages, false);
    // Message numbers start at 1, so each marks index number - 1. A message with several pointers
    // still counts once.
    for (const Pointer& pointer : finds.found()) pointed[pointer.number - 1] = true;
    finds.messages_pointed = static_cast<std::size_t>(std::count(pointed.begin(), pointed.end(), true));
    return finds;
}
