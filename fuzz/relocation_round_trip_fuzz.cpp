// Fuzzes moving messages: a region of random records, a random pointer to
// some of them (a 32-bit word, a 16-bit word, or a lui pair with addiu or
// ori) under a random delta, and random new texts, put into a whole image
// by tolmsg-insert's own path (relocate_into_image, which reads the new
// image back before anything is written).
//
// Input: a byte of flags (1: every message may move; 2: the pointers lie in
// the checksummed megabyte, else past it; 4: the checksum words there are
// wrong), four bytes of delta, the count of messages; three bytes for each
// message (its length, the filler after it, its pointer's kind: none,
// word32 header, word16 body, code with addiu, code with ori); then a byte
// for each message's new text: 0 keeps it, else that many codes, all A for
// an odd count and all か for an even one.
//
// Checked besides "no crash": the insert either refuses with errors that are
// not the program's own faults, or gives an image whose region walks to the
// same number of messages, each reading as its new text or as it was, every
// pointer holding its message's new place, and the checksum words right
// where they were right.

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <span>
#include <string>
#include <vector>

#include "fuzz_check.h"

#include "insert/image_relocate.h"
#include "message_decoder.h"
#include "shared/boot_checksum.h"
#include "shared/pointer_value.h"
#include "shared/record_walk.h"
#include "shared/script_text.h"

namespace {

constexpr std::uint32_t START = MESSAGE_REGION_START, END = MESSAGE_REGION_END;
constexpr std::size_t IMAGE_SIZE = 16 * 1024 * 1024;

std::span<const unsigned char> as_bytes(const std::string& text)
{
    return {reinterpret_cast<const unsigned char*>(text.data()), text.size()};
}

std::span<unsigned char> as_bytes(std::string& text)
{
    return {reinterpret_cast<unsigned char*>(text.data()), text.size()};
}

void put_word(std::string& image, std::uint32_t at, std::uint32_t word)
{
    for (int k = 0; k < 4; ++k) image[at + k] = static_cast<char>(word >> (24 - 8 * k));
}

// The image every input starts from: the magic and a boot code of filler.
// One image serves every input (a fresh 16 MiB each time would cost more
// than the rest of the run): what an input puts in is taken out after it.
std::string& shared_image()
{
    static std::string image = [] {
        std::string made(IMAGE_SIZE, '\0');
        put_word(made, 0, 0x80371240);
        for (std::size_t at = 0x40; at < 0x1000; ++at) made[at] = static_cast<char>('a' + at % 26);
        return made;
    }();
    return image;
}

// Puts back the zeros where an input planted its region, pointers and
// checksum words.
struct ImageRestorer {
    std::string& image;
    std::uint32_t table_at;
    ~ImageRestorer()
    {
        std::fill_n(image.begin() + START, END - START + 2, '\0');
        std::fill_n(image.begin() + table_at, 8 * 24, '\0');
        std::fill_n(image.begin() + 0x10, 8, '\0');
    }
};

CharTable fuzz_table()
{
    CharTable table{};
    table[0x2A] = {0x82, 0xA9}; // か
    table[0x31] = {0x00, 'A'};
    return table;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    std::size_t at = 0;
    const auto next = [&]() -> unsigned { return at < size ? data[at++] : 0; };
    const unsigned flags = next();
    std::uint32_t delta = 0;
    for (int k = 0; k < 4; ++k) delta = delta << 8 | next();
    const std::size_t count = 1 + next() % 24;

    std::string region;
    std::vector<unsigned> kinds;
    for (std::size_t k = 0; k < count; ++k) {
        const unsigned length_byte = next();
        const std::size_t length = length_byte >= 250 ? 256 + length_byte : 3 + length_byte % 60;
        if (length <= 255) region += static_cast<char>(length);
        else region += std::string{'\x01', static_cast<char>(length - 256)};
        region += std::string(length - 1, length % 2 ? '\x31' : '\x2A') + '\xFF' + std::string(next() % 4, '\0');
        kinds.push_back(next() % 5);
    }
    if (region.size() > END - START) return 0;
    const std::uint32_t table_at = flags & 2 ? 0x4A000 : 0x200000;
    std::string& image = shared_image();
    const ImageRestorer restorer{image, table_at};
    std::copy(region.begin(), region.end(), image.begin() + START);
    const WalkedRegion walked = walk_region(as_bytes(image).subspan(START, END - START + 2), START, END);
    check(walked.messages.size() == count, "the region holds its records");

    // Each message's pointer, 8 bytes apart.
    PointerListing listing;
    for (std::size_t k = 0; k < count; ++k) {
        if (kinds[k] == 0) continue;
        const std::uint32_t offset = table_at + 8 * static_cast<std::uint32_t>(k);
        const PointerKind kind = kinds[k] == 1 ? PointerKind::WORD32 : kinds[k] == 2 ? PointerKind::WORD16 : PointerKind::CODE;
        const PointerTarget target = kinds[k] == 1 || kinds[k] == 3 ? PointerTarget::HEADER : PointerTarget::BODY;
        Pointer pointer{offset, kind == PointerKind::CODE ? offset + 4 : offset, kind, target, k + 1,
                        kind == PointerKind::WORD16 ? delta & 0xFFFF : delta, listing.pointers.size() + 1};
        if (kind == PointerKind::CODE) {
            put_word(image, offset, 0x3C040000);                             // lui a0
            put_word(image, offset + 4, kinds[k] == 3 ? 0x24840000 : 0x34840000); // addiu / ori a0, a0
        }
        const Message& message = walked.messages[k];
        put_pointer_value(as_bytes(image), pointer,
                          value_pointing_at(pointer, target == PointerTarget::HEADER ? message.offset : message.codes_offset));
        listing.pointers.push_back(pointer);
    }
    const bool words_right = (flags & 4) == 0;
    const BootChecksum words = words_right ? boot_checksum(as_bytes(image), BootChip::CIC_6102) : BootChecksum{1, 2};
    put_word(image, 0x10, words.crc1);
    put_word(image, 0x14, words.crc2);

    std::vector<TranslationEntry> entries;
    std::vector<std::string> texts(count);
    for (std::size_t k = 0; k < count && at < size; ++k) {
        const unsigned codes = next();
        if (codes == 0) continue;
        for (unsigned c = 0; c < codes; ++c) texts[k] += codes % 2 ? "A" : "\xE3\x81\x8B";
        TranslationEntry entry;
        entry.number = k + 1;
        entry.offset = walked.messages[k].offset;
        entry.text = texts[k];
        entry.line = entry.text_line = k + 1;
        entries.push_back(entry);
    }

    const CharTable table = fuzz_table();
    const ImageInsert inserted = relocate_into_image(image, table, entries, listing, {(flags & 1) != 0, std::nullopt, {}});
    for (const InsertProblem& problem : inserted.problems) {
        if (problem.fault) std::fprintf(stderr, "%s\n", problem.message.c_str());
        check(!problem.fault, "no fault of the program's own");
    }
    check(inserted.command_line_error.empty(), "no --cic, no contradiction");
    if (!inserted.problems.empty()) return 0;

    const std::string& after = inserted.image;
    check(after.size() == image.size(), "the image keeps its size");
    const WalkedRegion now = walk_region(as_bytes(after).subspan(START, END - START + 2), START, END);
    check(now.messages.size() == count, "the same messages");
    const TextEncoder encoder(table);
    for (std::size_t k = 0; k < count; ++k) {
        if (texts[k].empty()) {
            check(std::equal(now.messages[k].record.begin(), now.messages[k].record.end(),
                             walked.messages[k].record.begin(), walked.messages[k].record.end()),
                  "a message without a new text keeps its record");
        } else {
            check(message_text(now.messages[k], encoder.texts()) == texts[k], "a message reads as its new text");
        }
        if (!(flags & 1) && kinds[k] == 0) check(now.messages[k].offset == walked.messages[k].offset, "a pinned message stays");
    }
    for (const Pointer& pointer : listing.pointers) {
        const Message& message = now.messages[pointer.number - 1];
        const std::uint32_t target = pointer.target == PointerTarget::HEADER ? message.offset : message.codes_offset;
        check(pointer_value(as_bytes(after), pointer) == value_pointing_at(pointer, target), "a pointer holds its message's place");
    }
    if (words_right && (flags & 2)) check(header_checksum(as_bytes(after)) == boot_checksum(as_bytes(after), BootChip::CIC_6102), "the checksum is right");
    return 0;
}
