// Fuzzes putting translations into a region: a random table, region and new
// texts, put in by tolmsg-insert's own path (insert_into_region, which walks
// the new region and checks it before anything is written).
//
// Input: byte 0 sets the table file's length (0 to 765 bytes) and the
// table's bytes follow; then two bytes give the region's length, and the
// region follows; the rest are the new texts, split at 0xFF bytes, one for
// each message in turn: each pair of bytes (code, form) adds that code's
// script text in that form (form % 3), so that texts are mostly ones the
// table can write, with tags, line breaks and braces among them; a form
// byte of 3 adds the code itself as a raw byte instead. Random tables hold
// many two-letter entries (two one-byte characters on a code), which the
// encoder may use for two characters of a text.
//
// Checked besides "no crash": the insertion either refuses with errors that
// are not the program's own faults, or gives a region that walks to the same
// messages at the same offsets, each new message reading back as its text
// (in the script's own spelling where the text spells a code as a tag), and
// every byte outside the changed records' spaces as it was, and the rest of
// each changed space filler; and no new message takes more codes than the
// codes its text was made from, where those read back as the text too (the
// encoder writes the fewest).

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "fuzz_check.h"

#include "insert/region_insert.h"
#include "shared/kana_voicing.h"
#include "shared/message_room.h"

namespace {

constexpr std::uint32_t START = 0x100;

std::span<const unsigned char> as_bytes(const std::string& text)
{
    return {reinterpret_cast<const unsigned char*>(text.data()), text.size()};
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    std::size_t at = 0;
    const auto next = [&]() -> unsigned { return at < size ? data[at++] : 0; };
    CharTable table{};
    const std::size_t table_size = 3 * std::size_t{next()};
    for (std::size_t k = 0; k < table_size && k < 512; ++k) table[k / 2][k % 2] = static_cast<unsigned char>(next());
    for (std::size_t k = 512; k < table_size; ++k) next();
    const std::size_t region_size = next() << 8 | next();
    std::string region;
    while (region.size() < region_size && at < size) region += static_cast<char>(next());
    if (region.empty()) return 0;
    const std::uint32_t end = START + static_cast<std::uint32_t>(region.size()) - 1;

    const TextEncoder encoder(table);
    const WalkedRegion walked = walk_region(as_bytes(region), START, end);
    std::vector<TranslationEntry> entries;
    std::vector<std::string> made_from; // the codes each text was made from; empty where it holds a raw byte
    for (std::size_t k = 0; k < walked.messages.size() && at < size; ++k) {
        std::string text, codes;
        bool raw = false;
        while (at < size && data[at] != 0xFF) {
            const unsigned code = next(), form = next();
            // Only text codes have forms with a mark.
            const unsigned shape = kind_of(static_cast<unsigned char>(code)) == CODE_TEXT ? form % 4 : form % 4 == 3 ? 3 : 0;
            raw |= shape == 3;
            if (shape == 3) text += static_cast<char>(code);
            else text += encoder.texts()[code + 256 * shape].view();
            codes += static_cast<char>(code);
            if (shape == 1 || shape == 2) {
                const unsigned char mark = shape == 1 ? VOICED_MARK : SEMI_VOICED_MARK;
                codes += static_cast<char>(mark);
                // A mark that voices no kana is no writing the encoder may use.
                raw |= !is_voiced_kana(encoder.texts()[code].view(), encoder.texts()[code + 256 * shape].view(), mark);
            }
        }
        made_from.push_back(raw ? "" : codes);
        next(); // the 0xFF
        TranslationEntry entry;
        entry.number = walked.messages[k].number;
        entry.offset = walked.messages[k].offset;
        if (!text.empty()) entry.text = text;
        entry.line = entry.text_line = k + 1;
        entries.push_back(entry);
    }

    const RegionInsert inserted = insert_into_region(region, START, end, encoder, entries);
    for (const InsertProblem& problem : inserted.problems) {
        if (problem.fault) std::fprintf(stderr, "%s\n", problem.message.c_str());
        check(!problem.fault, "no fault of the program's own");
    }
    if (!inserted.problems.empty()) return 0;

    check(inserted.region.size() == region.size(), "the region keeps its size");
    const WalkedRegion after = walk_region(as_bytes(inserted.region), START, end);
    check(after.messages.size() == walked.messages.size(), "the same messages");
    std::vector<bool> in_changed_space(region.size(), false);
    const std::vector<std::size_t> spaces = message_spaces(walked, end);
    for (const MessageChange& change : inserted.changes) {
        const std::size_t k = change.number - 1;
        const Message& now = after.messages[k];
        check(now.offset == walked.messages[k].offset, "a changed message stays where it was");
        check(now.length == change.new_length && now.complete, "a changed message has its new length");
        const std::string& text = *entries[k].text;
        check(spells_codes_as_tags(text, encoder.texts()) || message_text(now, encoder.texts()) == text,
              "a changed message reads back as its text");
        const std::string& codes = made_from[k];
        Message source{};
        source.codes = as_bytes(codes);
        if (!codes.empty() && !spells_codes_as_tags(text, encoder.texts()) && message_text(source, encoder.texts()) == text) {
            check(change.new_length <= codes.size() + 1, "no more codes than the text was made from");
        }
        const std::size_t from = now.offset - START, record_end = from + now.record.size();
        for (std::size_t b = from; b < from + spaces[k] && b < region.size(); ++b) {
            in_changed_space[b] = true;
            if (b >= record_end) check(inserted.region[b] == '\0', "the rest of a changed space is filler");
        }
    }
    for (std::size_t b = 0; b < region.size(); ++b) {
        check(in_changed_space[b] || inserted.region[b] == region[b], "bytes outside the changed spaces stay");
    }
    return 0;
}
