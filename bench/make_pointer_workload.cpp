// Writes tolmsg-pointers' benchmark image: the workload's message region in
// an image of SIZE_MIB (16 by default, the game's size) whose every other byte is random, as
// compressed data looks, with a table of 32-bit RAM addresses of every
// header, a table of 16-bit offsets of the bodies beside other data, and a
// few lui pairs loading messages' addresses, as a game keeps them.
//
//   make_pointer_workload DIR [SIZE_MIB]  ->  DIR/pointers.z64

#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "message_decoder.h"
#include "support/pointer_image.h"
#include "workload.h"

int main(int argc, char* argv[])
{
    if (argc != 2 && argc != 3) {
        std::fputs("usage: make_pointer_workload DIR [SIZE_MIB]\n", stderr);
        return 2;
    }
    const std::filesystem::path dir = argv[1];
    const std::uint64_t size = (argc == 3 ? std::strtoull(argv[2], nullptr, 10) : 16) << 20;
    std::filesystem::create_directories(dir);
    const std::string region = make_message_region(MESSAGE_REGION_END - MESSAGE_REGION_START + 1);
    SparseImage image = image_with_region(region, size);
    constexpr std::uint32_t TABLE = 0x00100000, REGION_START = 0xFB0000, AFTER_REGION = 0xFC8000;
    plant_random_bytes(image, 0x1000, REGION_START - 0x1000, 1);
    if (size > AFTER_REGION) plant_random_bytes(image, AFTER_REGION, size - AFTER_REGION, 2);
    const MessageTargets targets = message_targets(region);
    constexpr std::uint32_t RAM_DELTA = 0x80200000 - REGION_START;
    plant_table(image, targets, {.at = TABLE, .delta = RAM_DELTA, .entries = message_numbers(1, targets.count())});
    plant_table(image, targets, {.at = 0x00800000, .kind = PointerKind::WORD16, .stride = 4,
                                 .target = PointerTarget::BODY, .delta = 0x43AC,
                                 .entries = message_numbers(1, targets.count())});
    for (std::uint32_t k = 0; k < 16; ++k) {
        plant_code_pair(image, targets, 0x00012000 + 0x40 * k, 1 + k % 8, MIPS_ADDIU, 1 + 37 * k,
                        PointerTarget::HEADER, RAM_DELTA, 4 + k % 8);
    }
    write_sparse_image(dir / "pointers.z64", image);
    return 0;
}
