// Writes the benchmark workload into a folder: an image whose message region
// is filled to its end, the 512-byte table it is written for, and a PO
// translation of its first few messages, as a team would hand back; and for
// moving messages, a listing of 3,000 pointers to them that the image holds
// (tables of words, lui pairs, single words, in the checksummed megabyte and
// past it, with a valid boot checksum) and a PO that also grows a message
// past its room.
//
//   make_workload DIR [SIZE_MIB]  ->  DIR/workload.z64, DIR/tol.tbl, DIR/translation.po,
//                                     DIR/pointers.txt, DIR/translation-grown.po
//
// The image is 16 MiB (the game's size) unless SIZE_MIB says otherwise.

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "message_decoder.h"
#include "shared/crc32.h"
#include "shared/record_walk.h"
#include "shared/script_text.h"
#include "support/pointer_image.h"
#include "support/rom_image.h"
#include "workload.h"

namespace {

constexpr std::size_t TRANSLATED = 8;
constexpr std::size_t POINTERS = 3000;

std::string po_string(const std::string& text)
{
    std::string quoted = "\"";
    for (const char c : text) {
        if (c == '"' || c == '\\') quoted += '\\';
        if (c == '\n') quoted += "\\n\"\n\"";
        else quoted += c;
    }
    return quoted + "\"\n";
}

// The first messages, each translated as its first half: what the team's
// tools write, msgid the image's own text; with `grown`, the next message
// long enough is translated as its text twice, past its room.
std::string translation_po(const std::string& region, const CharTable& table, bool grown = false)
{
    const auto* data = reinterpret_cast<const unsigned char*>(region.data());
    const WalkedRegion walked = walk_region({data, region.size()}, MESSAGE_REGION_START, MESSAGE_REGION_END);
    const CodeTexts texts = code_texts(table);
    std::string po = "msgid \"\"\nmsgstr \"\"\n\"Content-Type: text/plain; charset=UTF-8\\n\"\n";
    for (std::size_t k = 0; k < TRANSLATED && k < walked.messages.size(); ++k) {
        const Message& message = walked.messages[k];
        std::string half;
        for (std::size_t at = 0; at < message.codes.size() / 2;) {
            const MessageCode code = next_code(message, at);
            half += texts[code.code + 256 * form_with(code.mark)].view();
        }
        char context[48];
        std::snprintf(context, sizeof context, "%zu @0x%06X", message.number, static_cast<unsigned>(message.offset));
        po += "\nmsgctxt \"" + std::string(context) + "\"\nmsgid " + po_string(message_text(message, texts)) +
              "msgstr " + po_string(half + "{05}");
    }
    for (std::size_t k = TRANSLATED; grown && k < walked.messages.size(); ++k) {
        const Message& message = walked.messages[k];
        if (message.length < 40 || 2 * message.length > 500) continue;
        char context[48];
        std::snprintf(context, sizeof context, "%zu @0x%06X", message.number, static_cast<unsigned>(message.offset));
        const std::string text = message_text(message, texts);
        po += "\nmsgctxt \"" + std::string(context) + "\"\nmsgid " + po_string(text) + "msgstr " + po_string(text + text);
        break;
    }
    return po;
}

// POINTERS pointers to the region's messages planted into the image: a
// table of the headers' RAM addresses and lui pairs loading them in the
// checksummed megabyte, a table of the bodies' 16-bit offsets and one of
// their 32-bit offsets past it, then single words, as many as it takes.
std::vector<Pointer> plant_workload_pointers(SparseImage& image, const std::string& region)
{
    const MessageTargets targets = message_targets(region);
    constexpr std::uint32_t RAM_DELTA = 0x80200000 - 0xFB0000;
    constexpr std::uint32_t REGION_DELTA = (0x10000 - (MESSAGE_REGION_START & 0xFFFF)) & 0xFFFF;
    std::vector<Pointer> planted;
    // Every message, or as many as are still wanted.
    const auto numbers = [&] { return message_numbers(1, std::min(targets.count(), POINTERS - planted.size())); };
    const auto add = [&](const std::vector<Pointer>& more) { planted.insert(planted.end(), more.begin(), more.end()); };
    add(plant_table(image, targets, {.at = 0x80000, .delta = RAM_DELTA, .entries = numbers()}));
    for (std::size_t number = 1; number <= targets.count() && planted.size() < POINTERS; ++number) {
        add({plant_code_pair(image, targets, 0x10000 + 16 * static_cast<std::uint32_t>(number), 1, MIPS_ADDIU, number,
                             PointerTarget::HEADER, RAM_DELTA)});
    }
    add(plant_table(image, targets, {.at = 0x200000, .kind = PointerKind::WORD16, .target = PointerTarget::BODY,
                                     .delta = REGION_DELTA, .entries = numbers()}));
    add(plant_table(image, targets, {.at = 0x300000, .target = PointerTarget::BODY, .entries = numbers()}));
    for (std::uint32_t k = 0; planted.size() < POINTERS; ++k) {
        add({plant_single_word(image, targets, 0x400000 + 4 * k, 1 + k % targets.count(), PointerTarget::HEADER, RAM_DELTA)});
    }
    return planted;
}

} // namespace

int main(int argc, char* argv[])
{
    if (argc != 2 && argc != 3) {
        std::fputs("usage: make_workload DIR [SIZE_MIB]\n", stderr);
        return 2;
    }
    const std::filesystem::path dir = argv[1];
    const std::uint64_t size = argc == 3 ? std::strtoull(argv[2], nullptr, 10) << 20 : FULL_IMAGE_SIZE;
    std::filesystem::create_directories(dir);
    const std::string region = make_message_region(MESSAGE_REGION_END - MESSAGE_REGION_START + 1);
    const CharTable table = make_workload_table();
    SparseImage image = image_with_region(region, size);
    const std::vector<Pointer> pointers = plant_workload_pointers(image, region);
    put_boot_checksum(image);
    write_sparse_image(dir / "workload.z64", image);
    write_char_table_file(dir / "tol.tbl", table);
    std::ofstream(dir / "translation.po", std::ios::binary) << translation_po(region, table);
    std::ofstream(dir / "translation-grown.po", std::ios::binary) << translation_po(region, table, true);
    const std::string whole = image_bytes(image);
    std::string listing = "# pointers to the workload's messages\n" + image_identity_line({whole.size(), crc32(whole)}) + "\n";
    for (const Pointer& pointer : pointers) listing += pointer_line(pointer) + "\n";
    std::ofstream(dir / "pointers.txt", std::ios::binary) << listing;
    return 0;
}
