// Writes the benchmark workload into a folder: an image whose message region
// is filled to its end, the 512-byte table it is written for, and a PO
// translation of its first few messages, as a team would hand back.
//
//   make_workload DIR [SIZE_MIB]  ->  DIR/workload.z64, DIR/tol.tbl, DIR/translation.po
//
// The image is 16 MiB (the game's size) unless SIZE_MIB says otherwise.

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "message_decoder.h"
#include "shared/record_walk.h"
#include "shared/script_text.h"
#include "support/rom_image.h"
#include "workload.h"

namespace {

constexpr std::size_t TRANSLATED = 8;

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
// tools write, msgid the image's own text.
std::string translation_po(const std::string& region, const CharTable& table)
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
    return po;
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
    write_rom_image(dir / "workload.z64", region, size);
    write_char_table_file(dir / "tol.tbl", table);
    std::ofstream(dir / "translation.po", std::ios::binary) << translation_po(region, table);
    return 0;
}
