/*
 * Puts a translation into a whole image while letting messages move. The image is viewed in
 * big-endian order, the message region is walked, and the pointer listing is checked against it.
 * The region is then laid out again, and the new region and each pointer whose bytes change are
 * written back in the file's own order. The header's checksum words are recomputed and the result
 * is read back and checked. Each write widens the stretch of file bytes that may differ, and any
 * problem ends the run with an empty image, so nothing gets written.
 */
#include "insert/image_relocate.h"

#include <algorithm>
#include <span>

#include "insert/checksum_update.h"
#include "insert/relocation_check.h"
#include "message_decoder.h"
#include "shared/image_bytes.h"
#include "shared/pointer_value.h"

namespace {

// START and END are inclusive bounds, so the region holds END - START + 1 bytes.
constexpr std::uint32_t START = MESSAGE_REGION_START, END = MESSAGE_REGION_END;

std::span<const unsigned char> as_bytes(std::string_view text)
{
    // Views the same characters as unsigned bytes without copying; the span is valid only while
    // the text's storage lives.
    return {reinterpret_cast<const unsigned char*>(text.data()), text.size()};
}

// The whole image in big-endian order: the file's own bytes when it is
// big-endian, else a copy.
class BigEndianImage {
public:
    // copy_ is declared before bytes_, so it is built first and bytes_ may view it. For a
    // big-endian image copy_ stays empty and bytes_ views the caller's image, which must then
    // outlive this object.
    BigEndianImage(std::string_view image, RomByteOrder order)
        : copy_(order == ROM_BIG_ENDIAN ? std::string() : big_endian_bytes(image, order, 0, image.size())),
          bytes_(order == ROM_BIG_ENDIAN ? image : std::string_view(copy_))
    {
    }
    std::span<const unsigned char> bytes() const { return as_bytes(bytes_); }
    std::string_view view() const { return bytes_; }

private:
    std::string copy_;
    std::string_view bytes_;
};

// The big-endian bytes a pointer lies in, read from and put back into the
// file through a window around it.
struct PointerWindow {
    std::uint32_t from;
    std::string bytes;
    Pointer local; // the pointer with offsets in the window
};

PointerWindow window_of(std::string_view image, RomByteOrder order, const Pointer& pointer)
{
    // The window starts at the lower of the two offsets rounded down to a multiple of 4 and ends 4
    // bytes past the higher, so both words fit. For example, offsets 0x1006 and 0x100E give from
    // 0x1004 and to 0x1012, a 14-byte window with local offsets 2 and 10.
    const std::uint32_t from = std::min(pointer.offset, pointer.low_offset) / 4 * 4;
    const std::uint32_t to = std::max(pointer.offset, pointer.low_offset) + 4;
    PointerWindow window{from, big_endian_bytes(image, order, from, to - from), pointer};
    window.local.offset -= from;
    window.local.low_offset -= from;
    return window;
}

// Which messages may move: those the listing points at, or all.
std::vector<bool> movable_messages(const PointerListing& listing, std::size_t count, bool all)
{
    // Indexed by message number minus one; a pointer numbered above count marks nothing.
    std::vector<bool> movable(count, all);
    for (const Pointer& pointer : listing.pointers) {
        if (pointer.number <= count) movable[pointer.number - 1] = true;
    }
    return movable;
}

// Pointers that the listing's reader lets through but that cannot be moved
// by: one over the header's checksum words.
std::vector<InsertProblem> pointer_problems(const PointerListing& listing)
{
    std::vector<InsertProblem> problems;
    for (const Pointer& pointer : listing.pointers) {
        for (const std::uint32_t at : {pointer.offset, pointer.low_offset}) {
            // True when the 4-byte word at `at` overlaps the 8 checksum bytes. Those bytes are
            // rewritten after the pointers, so a pointer there would be overwritten. The break
            // reports each pointer once even when both of its words overlap.
            if (at < CHECKSUM_WORDS_AT + 8 && at + 4 > CHECKSUM_WORDS_AT) {
                // The last flag marks the problem as the listing's, so the run reports it against
                // the listing file and this line.
                problems.push_back({pointer.line, "it lies over the header's checksum words (0x10-0x17)", false, true});
                break;
            }
        }
    }
    return problems;
}

// The file bytes from `from` to `to` joined to the stretch that may differ.
void widen(ImageInsert& inserted, RomByteOrder order, std::uint64_t from, std::uint64_t to)
{
    const FileStretch stretch = file_stretch_of(order, from, to);
    // Equal bounds mean nothing has been marked yet, so the first stretch replaces them. Later
    // stretches are joined by min and max, which also takes in any gap between them.
    if (inserted.changed_from == inserted.changed_to) {
        inserted.changed_from = stretch.from;
        inserted.changed_to = stretch.to;
        return;
    }
    inserted.changed_from = std::min(inserted.changed_from, stretch.from);
    inserted.changed_to = std::max(inserted.changed_to, stretch.to);
}

// Each pointer to a message that moved given its new value; returns how
// many changed bytes.
std::size_t rewrite_pointers(ImageInsert& inserted, RomByteOrder order, const PointerListing& listing,
                             const RegionInsert& region)
{
    std::size_t rewritten = 0;
    for (const Pointer& pointer : listing.pointers) {
        const RecordPlace& before = region.before[pointer.number - 1];
        const RecordPlace& after = region.after[pointer.number - 1];
        // Pointers to messages whose place did not change are left alone.
        if (before == after) continue;
        PointerWindow window = window_of(inserted.image, order, pointer);
        const std::string old_bytes = window.bytes;
        // A pointer aims at either the moved record's header or its body, as the listing says.
        const std::uint32_t target = pointer.target == PointerTarget::HEADER ? after.header : after.body;
        std::span<unsigned char> bytes(reinterpret_cast<unsigned char*>(window.bytes.data()), window.bytes.size());
        put_pointer_value(bytes, window.local, value_pointing_at(pointer, target));
        // A new value that encodes to the same bytes is neither counted nor written.
        if (window.bytes == old_bytes) continue;
        ++rewritten;
        // The edited window goes back into the image in the file's own byte order.
        put_big_endian_bytes(inserted.image, order, window.from, window.bytes);
        widen(inserted, order, window.from, window.from + window.bytes.size());
    }
    return rewritten;
}

void fail(ImageInsert& inserted, const std::string& message)
{
    inserted.problems.push_back({0, "fault of tolmsg-insert, nothing written: " + message, true});
    inserted.image.clear();
}

} // namespace

ImageInsert relocate_into_image(std::string_view image, const CharTable& table,
                                const std::vector<TranslationEntry>& entries, const PointerListing& listing,
                                const RelocationOptions& options, const std::vector<RepeatedEntry>& repeats)
{
    ImageInsert inserted;
    if (std::string refusal = image_refusal(image); !refusal.empty()) {
        inserted.problems.push_back({0, std::move(refusal)});
        return inserted;
    }
    const RomByteOrder order = image_byte_order(image);
    const BigEndianImage big_endian(image, order);
    const std::string_view region = big_endian.view().substr(START, std::size_t{END} - START + 2);
    const WalkedRegion walked = walk_region(as_bytes(region), START, END);
    // The listing errors and the checksum-overlap problems are gathered together before returning,
    // so they are all reported in one run.
    for (const PointerListingError& error : check_pointer_listing(listing, big_endian.bytes(), walked)) {
        inserted.problems.push_back({error.line, error.message, false, true});
    }
    for (InsertProblem& problem : pointer_problems(listing)) inserted.problems.push_back(std::move(problem));
    if (!inserted.problems.empty()) return inserted;
    // The checksummed bytes of the unchanged image, clamped for an image shorter than
    // CHECKSUMMED_END. The chip evidence is taken from these before any edit.
    const std::span<const unsigned char> covered_before = big_endian.bytes().first(
        std::min<std::size_t>(big_endian.bytes().size(), CHECKSUMMED_END));
    const ChipEvidence evidence = chip_evidence(covered_before);
    if (options.cic) {
        // A contradiction is returned as a command-line error, which the run turns into status 2.
        inserted.command_line_error = cic_contradiction(evidence, *options.cic);
        if (!inserted.command_line_error.empty()) return inserted;
    }

    const TextEncoder encoder(table);
    const RegionInsertOptions region_options{options.checks,
                                             movable_messages(listing, walked.messages.size(), options.all_movable)};
    // A reference into region_options, which lives to the end of the function; it is used later to
    // build `pinned`.
    const std::vector<bool>& movable = region_options.movable;
    RegionInsert region_insert = insert_into_region(region, START, END, encoder, entries, region_options, repeats);
    take_region_results(inserted, region_insert);
    inserted.moved = region_insert.moved;
    for (const LayoutStretch& stretch : region_insert.stretches) {
        if (stretch.changed) inserted.stretches.push_back(stretch);
    }
    // Problems from repeated entries stop the run as well, before any image is built.
    if (!inserted.problems.empty() || !inserted.repeat_problems.empty()) return inserted;

    // The new image starts as a copy of the input in the file's order. It is only written when
    // some message changed, and then only the region's own bytes, not the extra one the walk saw.
    inserted.image = std::string(image);
    const std::size_t region_size = std::size_t{END} - START + 1;
    if (!inserted.changes.empty()) {
        put_big_endian_bytes(inserted.image, order, START, std::string_view(region_insert.region).substr(0, region_size));
        widen(inserted, order, START, std::uint64_t{END} + 1);
    }
    // Runs after the region is written, so pointer windows are read from the new image.
    inserted.rewritten = rewrite_pointers(inserted, order, listing, region_insert);

    // Read after the region and pointer writes, so the checksum covers them.
    const std::string covered_after = big_endian_bytes(inserted.image, order, 0, CHECKSUMMED_END);
    const ChecksumUpdate update = update_checksum(evidence, options.cic, covered_before, as_bytes(covered_after));
    if (!update.error.empty()) {
        inserted.problems.push_back({0, update.error});
        inserted.image.clear();
        return inserted;
    }
    if (!update.note.empty()) inserted.notes.push_back((update.warning ? "warning: " : "") + update.note);
    if (update.words) {
        std::string words;
        // crc1 and then crc2 are each written most significant byte first; for example, 0x12345678
        // gives 12 34 56 78. This fills the 8 bytes at CHECKSUM_WORDS_AT, which
        // put_big_endian_bytes then turns into the file's order.
        for (const std::uint32_t word : {update.words->crc1, update.words->crc2}) {
            for (int shift = 24; shift >= 0; shift -= 8) words.push_back(static_cast<char>(word >> shift));
        }
        put_big_endian_bytes(inserted.image, order, CHECKSUM_WORDS_AT, words);
        widen(inserted, order, CHECKSUM_WORDS_AT, CHECKSUM_WORDS_AT + 8);
    }

    // `pinned` is the complement of `movable`: a message that may not move must stay where it was.
    std::vector<bool> pinned(movable.size());
    for (std::size_t k = 0; k < pinned.size(); ++k) pinned[k] = !movable[k];
    // RelocatedImage holds addresses of locals here, so the read-back check must finish within
    // this function.
    const RelocatedImage relocated{image, inserted.image, order, region_insert.region, &region_insert.before,
                                   &region_insert.after, &pinned, &listing.pointers, update.words, update.chip};
    // Each fault is reported, and each one clears the image.
    for (const std::string& fault : read_back_faults(relocated)) fail(inserted, fault);
    return inserted;
}
