/*
 * Turns the finder's results into the text tolmsg-pointers prints and the pointer listing it
 * writes. finds_text and pointer_listing_text both go through tables, then found pointers, then
 * possible single words, using table_line and the shared pointer_line; nothing_found_line explains
 * an empty result.
 */
#include "pointers/pointers_report.h"

#include <cstdio>

#include "shared/chance_text.h"

namespace {

std::string hex(std::uint32_t value, int digits)
{
    char text[16];
    // "0x", at most eight digits and the terminator fit in 16 bytes; digits is the minimum width,
    // padded with zeros.
    std::snprintf(text, sizeof text, "0x%0*X", digits, static_cast<unsigned>(value));
    return text;
}

std::string delta_text(const Pointer& pointer)
{
    // Word16 deltas show four digits, others eight, as in D=+0x7F250000.
    return "D=+" + hex(pointer.delta, pointer.kind == PointerKind::WORD16 ? 4 : 8);
}

// "code @0x00012340,0x00012348 header #2 D=+0x7F250000", "word32 @0x00058B10 ...".
std::string pointer_text(const Pointer& pointer)
{
    std::string place = hex(pointer.offset, 8);
    if (pointer.kind == PointerKind::CODE) {
        place += ',';
        place += hex(pointer.low_offset, 8);
    }
    return std::string(pointer_kind_name(pointer.kind)) + " @" + place + " " + pointer_target_name(pointer.target) +
           " #" + std::to_string(pointer.number) + " " + delta_text(pointer);
}

// The count with the right noun: 1 entry, 2 entries.
std::string count_of(std::size_t count, const char* one, const char* many)
{
    return std::to_string(count) + " " + (count == 1 ? one : many);
}

} // namespace

std::string table_line(const PointerTable& table)
{
    // Kind and delta come from the first entry, which every entry shares since table_of gives all
    // the run's kind and delta; the table needs at least one entry.
    const Pointer& first = table.pointers.front();
    return "table @" + hex(first.offset, 8) + " " + pointer_kind_name(first.kind) + " stride " +
           std::to_string(stride_of_layout(table.layout)) + " " + pointer_target_name(table.target) + " " +
           delta_text(first) + " messages #" + std::to_string(first.number) + "-#" +
           std::to_string(table.pointers.back().number) + " (" + count_of(table.pointers.size(), "entry", "entries") +
           ", " + count_of(table.holes(), "hole", "holes") + ") chance " + chance_text(table.ln_chance);
}

std::string finds_text(const PointerFinds& finds, bool all)
{
    std::string text;
    for (const PointerTable& table : finds.tables) text += table_line(table) + "\n";
    for (const Pointer& pair : finds.code_pairs) text += pointer_text(pair) + "\n";
    for (const Pointer& single : finds.singles) text += pointer_text(single) + "\n";
    if (all) {
        for (const Pointer& single : finds.possible) text += "possible " + pointer_text(single) + "\n";
    } else if (!finds.possible.empty()) {
        text += count_of(finds.possible.size(), "single word", "single words") +
                " may point at a message by chance: --all lists them\n";
    }
    text += std::to_string(finds.messages_pointed) + " of " + count_of(finds.messages, "message", "messages") +
            " with a pointer found, " + std::to_string(finds.messages - finds.messages_pointed) + " without\n";
    return text;
}

std::string nothing_found_line(const PointerFinds& finds, std::uint64_t image_size)
{
    std::string line = "no pointer table found: word32 at strides 4 to 16 and word16 at strides 2 to 16, against "
                       "the headers and bodies of " + count_of(finds.messages, "message", "messages") + ", over " +
                       std::to_string(image_size) + " bytes; ";
    // A tables_judged of 0 means no run was found at all; otherwise the least likely table's
    // chance is shown.
    if (finds.tables_judged == 0) return line + "no three values in a row move as the messages' offsets do";
    return line + count_of(finds.tables_judged, "table", "tables") + " that chance explains (the least likely " +
           chance_text(finds.best_ln_chance) + ", not below 1e-3)";
}

std::string pointer_listing_text(const PointerFinds& finds, const ImageIdentity& image, bool all)
{
    std::string text = image_identity_line(image) + "\n# the pointers tolmsg-pointers found: OFFSET[,OFFSET2] KIND "
                                                    "TARGET #NUMBER DELTA\n";
    for (const PointerTable& table : finds.tables) text += "# " + table_line(table) + "\n";
    for (const Pointer& pointer : finds.found()) text += pointer_line(pointer) + "\n";
    if (all && !finds.possible.empty()) {
        text += "# possible: single words that may point at a message by chance; remove the '#' to take one in\n";
        for (const Pointer& single : finds.possible) {
            // Each possible line is written commented out, so the listing takes none in until its
            // '#' is removed.
            text += '#';
            text += pointer_line(single);
            text += '\n';
        }
    }
    return text;
}
