/*
 * Builds test images in memory as big-endian pieces at offsets, and plants message pointers and
 * decoys into them. Pieces go in through SparseImage::put. image_bytes reads them back flattened,
 * with later pieces overwriting earlier ones, and write_sparse_image writes them to disk after
 * widening each piece to whole words before reordering its bytes. Message offsets come from
 * message_targets walking the region, and the planters turn them into values with
 * value_pointing_at or put_pointer_value and return the Pointer records they describe.
 * put_boot_checksum reads the flattened image, so it must run after every other piece inside the
 * summed range, as plant_sample_pointers does.
 */
#include "support/pointer_image.h"

#include <algorithm>
#include <fstream>
#include <random>
#include <span>
#include <stdexcept>

#include "message_decoder.h"
#include "shared/boot_checksum.h"
#include "shared/pointer_value.h"
#include "shared/record_walk.h"

namespace {

// Writes the low `size` bytes of `value`, most significant first: 0x12345678 with size 2 gives the
// bytes 0x56 0x78, so a 16-bit field keeps only the low half.
std::string big_endian(std::uint32_t value, std::size_t size)
{
    std::string bytes(size, '\0');
    for (std::size_t k = 0; k < size; ++k) bytes[k] = static_cast<char>(value >> 8 * (size - 1 - k));
    return bytes;
}

// Packs a MIPS I-type instruction: the opcode in the top six bits, rs from bit 21, rt from bit 16
// and the immediate cut to its low 16 bits, so a lui of register 4 with immediate 0 is 0x3C040000.
std::uint32_t instruction(std::uint32_t opcode, unsigned rs, unsigned rt, std::uint32_t immediate)
{
    return opcode << 26 | rs << 21 | rt << 16 | (immediate & 0xFFFF);
}

} // namespace

void SparseImage::put(std::uint64_t offset, std::string bytes)
{
    // A piece that would run past `size` is refused, so every piece fits both image_bytes and the
    // file written later; overlap with earlier pieces is allowed and is settled by put order.
    if (offset + bytes.size() > size) throw std::out_of_range("a piece past the image's end");
    pieces.emplace_back(offset, std::move(bytes));
}

void SparseImage::put_word32(std::uint64_t offset, std::uint32_t value) { put(offset, big_endian(value, 4)); }

void SparseImage::put_word16(std::uint64_t offset, std::uint32_t value) { put(offset, big_endian(value, 2)); }

SparseImage image_with_region(const std::string& region, std::uint64_t size)
{
    SparseImage image;
    image.size = size;
    image.put(0, BIG_ENDIAN_MAGIC);
    // The region is cut to the bytes that fit below `size`, so a small image holds only the
    // region's start.
    image.put(MESSAGE_REGION_START, region.substr(0, size > MESSAGE_REGION_START ? size - MESSAGE_REGION_START : 0));
    return image;
}

std::string image_bytes(const SparseImage& image, std::uint64_t from, std::uint64_t count)
{
    // Both bounds are clamped to the image, so the default count of UINT64_MAX yields the bytes
    // from `from` to the end.
    from = std::min(from, image.size);
    count = std::min(count, image.size - from);
    std::string bytes(count, '\0');
    for (const auto& [at, piece] : image.pieces) {
        // Only the part of each piece inside the window is copied, in put order, so a later piece
        // overwrites an earlier one: a piece "abcd" at 10, read from 12 for 4 bytes, copies "cd"
        // to the window's first two bytes and leaves the rest zero.
        const std::uint64_t start = std::max(at, from), end = std::min(at + piece.size(), from + count);
        if (start < end) std::copy_n(piece.begin() + static_cast<std::ptrdiff_t>(start - at), end - start,
                                     bytes.begin() + static_cast<std::ptrdiff_t>(start - from));
    }
    return bytes;
}

void write_sparse_image(const std::filesystem::path& path, const SparseImage& image, RomByteOrder order)
{
    {
        std::ofstream file(path, std::ios::binary | std::ios::trunc);
        for (const auto& [at, piece] : image.pieces) {
            // Whole words, so that every order holds the same bytes.
            const std::uint64_t from = at / 4 * 4, to = std::min((at + piece.size() + 3) / 4 * 4, image.size);
            file.seekp(static_cast<std::streamoff>(from));
            const std::string stretch = in_byte_order(image_bytes(image, from, to - from), order);
            file.write(stretch.data(), static_cast<std::streamsize>(stretch.size()));
        }
        if (!file) throw std::runtime_error("cannot write " + path.string());
    }
    // The stream is closed at the end of the block before the file is resized to `image.size`,
    // which extends it past the last piece with bytes that read as zeros.
    std::filesystem::resize_file(path, image.size);
}

std::string varied_region(std::size_t count, unsigned seed)
{
    // A fixed mt19937 seed makes the draws, and so the region, repeat for the same seed.
    std::mt19937 random(seed);
    std::string region;
    for (std::size_t k = 0; k < count; ++k) {
        // One draw in twenty picks a long record of 260 to 300 bytes, whose header takes two
        // bytes; the rest are 3 to 60 bytes.
        const std::size_t length = random() % 20 == 0 ? 260 + random() % 41 : 3 + random() % 58;
        // Each record is its header, then length - 1 bytes of 0x2A, then a last byte 0xFF, so the
        // length counts the final byte.
        region += record_header(length) + std::string(length - 1, '\x2A') + '\xFF';
        // One record in four, by draw, is followed by one or two zero bytes.
        region += std::string(random() % 4 == 0 ? 1 + random() % 2 : 0, '\0');
    }
    return region;
}

std::uint32_t MessageTargets::of(std::size_t number, PointerTarget target) const
{
    // Numbers are 1-based; vector::at throws std::out_of_range for 0, which wraps to a huge index,
    // and for numbers past the count.
    return (target == PointerTarget::HEADER ? headers : bodies).at(number - 1);
}

MessageTargets message_targets(const std::string& region)
{
    const auto* data = reinterpret_cast<const unsigned char*>(region.data());
    // The walk's offsets are taken as they come: one header offset and one body offset per
    // message, in the order the walk lists them.
    const WalkedRegion walked = walk_region({data, region.size()}, MESSAGE_REGION_START, MESSAGE_REGION_END);
    MessageTargets targets;
    for (const Message& message : walked.messages) {
        targets.headers.push_back(message.offset);
        targets.bodies.push_back(message.codes_offset);
    }
    return targets;
}

std::vector<Pointer> plant_table(SparseImage& image, const MessageTargets& targets, const TablePlan& plan)
{
    // Entry width follows the kind: two bytes for WORD16, four otherwise.
    const std::size_t size = plan.kind == PointerKind::WORD16 ? 2 : 4;
    std::vector<Pointer> planted;
    for (std::size_t k = 0; k < plan.entries.size(); ++k) {
        // Entry k lies k * stride bytes after `at`, so a stride of 4 with 16-bit entries leaves
        // two bytes free after each.
        const std::uint32_t at = plan.at + static_cast<std::uint32_t>(k) * plan.stride;
        const std::size_t number = plan.entries[k];
        Pointer pointer{at, at, plan.kind, plan.target, number, plan.delta};
        // A 16-bit field carries only the low half of the delta, so the returned pointer records
        // the delta masked to what the value encodes.
        if (plan.kind == PointerKind::WORD16) pointer.delta &= 0xFFFF;
        // Entry 0 is a hole: it writes `hole_value` and is left out of the returned list, which
        // keeps the list to entries that point at messages.
        const std::uint32_t value = number == 0 ? plan.hole_value
                                                : value_pointing_at(pointer, targets.of(number, plan.target));
        image.put(at, big_endian(value, size));
        if (number != 0) planted.push_back(pointer);
    }
    return planted;
}

std::vector<std::size_t> message_numbers(std::size_t first, std::size_t last)
{
    std::vector<std::size_t> numbers;
    // Inclusive on both ends; a first greater than last gives an empty list.
    for (std::size_t number = first; number <= last; ++number) numbers.push_back(number);
    return numbers;
}

void plant_address_load(SparseImage& image, std::uint32_t at, std::uint32_t distance, std::uint32_t low_opcode,
                        std::uint32_t address, unsigned reg)
{
    // The pair laid out in a buffer of its own, its immediates split by the
    // same code that moves pointers.
    std::vector<unsigned char> pair(4 * (distance + 1));
    // Both instructions start with immediate 0, and put_pointer_value fills them in. For sw, rt is
    // register 8 while rs stays `reg`.
    const std::string lui = big_endian(instruction(0x0F, 0, reg, 0), 4);
    const std::string low = big_endian(instruction(low_opcode, reg, low_opcode == MIPS_SW ? 8 : reg, 0), 4);
    std::copy(lui.begin(), lui.end(), pair.begin());
    std::copy(low.begin(), low.end(), pair.end() - 4);
    // The pointer's two offsets are the buffer's first and last words, so the split address lands
    // in the immediates as it would in the image; with distance 2 the buffer is 12 bytes, with the
    // lui at 0 and the low instruction at 8.
    const Pointer in_buffer{0, 4 * distance, PointerKind::CODE, PointerTarget::HEADER, 1, 0};
    put_pointer_value(pair, in_buffer, address);
    // Only the two instruction words go into the image; the words between keep whatever pieces or
    // zeros lie there.
    image.put(at, std::string(pair.begin(), pair.begin() + 4));
    image.put(at + 4 * distance, std::string(pair.end() - 4, pair.end()));
}

Pointer plant_code_pair(SparseImage& image, const MessageTargets& targets, std::uint32_t at, std::uint32_t distance,
                        std::uint32_t low_opcode, std::size_t number, PointerTarget target, std::uint32_t delta,
                        unsigned reg)
{
    // The pointer's second offset is the low instruction's, 4 * distance bytes after the lui.
    const Pointer pointer{at, at + 4 * distance, PointerKind::CODE, target, number, delta};
    plant_address_load(image, at, distance, low_opcode, value_pointing_at(pointer, targets.of(number, target)), reg);
    return pointer;
}

Pointer plant_single_word(SparseImage& image, const MessageTargets& targets, std::uint32_t at, std::size_t number,
                          PointerTarget target, std::uint32_t delta)
{
    const Pointer pointer{at, at, PointerKind::WORD32, target, number, delta};
    // The word holds value_pointing_at's result for the target offset, written big-endian.
    image.put_word32(at, value_pointing_at(pointer, targets.of(number, target)));
    return pointer;
}

void plant_evenly_spaced(SparseImage& image, std::uint32_t at, PointerKind kind, std::uint32_t stride,
                         std::uint32_t first, std::uint32_t step, std::size_t count)
{
    const std::size_t size = kind == PointerKind::WORD16 ? 2 : 4;
    for (std::size_t k = 0; k < count; ++k) {
        // Values wrap in 32 bits, and a 16-bit kind keeps only each value's low half.
        image.put(at + k * stride, big_endian(first + static_cast<std::uint32_t>(k) * step, size));
    }
}

void plant_random_bytes(SparseImage& image, std::uint32_t at, std::size_t count, unsigned seed)
{
    std::mt19937 random(seed);
    std::string bytes(count, '\0');
    // Each byte is the low eight bits of one mt19937 draw, so the same seed gives the same bytes.
    for (char& byte : bytes) byte = static_cast<char>(random() & 0xFF);
    image.put(at, std::move(bytes));
}

void put_boot_checksum(SparseImage& image)
{
    std::string filler;
    while (filler.size() < CHECKSUMMED_START - BOOT_CODE_START) filler += "tolmsg sample image: no boot code here. ";
    // The text repeats until it covers the gap, then is cut to the exact length, so the piece ends
    // where the summed stretch starts.
    image.put(BOOT_CODE_START, filler.substr(0, CHECKSUMMED_START - BOOT_CODE_START));
    // The checksum is taken over the flattened image from 0 to CHECKSUMMED_END, so any piece put
    // there afterwards would leave the stored words wrong.
    const std::string start = image_bytes(image, 0, CHECKSUMMED_END);
    const auto* data = reinterpret_cast<const unsigned char*>(start.data());
    const BootChecksum checksum = boot_checksum({data, start.size()}, BootChip::CIC_6102);
    // The two results go in as consecutive big-endian words.
    image.put_word32(CHECKSUM_WORDS_AT, checksum.crc1);
    image.put_word32(CHECKSUM_WORDS_AT + 4, checksum.crc2);
}

std::vector<Pointer> plant_sample_pointers(SparseImage& image, const std::string& region)
{
    const MessageTargets targets = message_targets(region);
    // Messages 1 to 6 are planted below, so fewer messages would make MessageTargets::of throw;
    // this check stops earlier with its own message.
    if (targets.count() < 6) throw std::invalid_argument("the sample needs six messages");
    // The game copies a segment from 0xFB0000, which holds the region, to RAM
    // at 0x80200000; its code (from 0x1000) runs at 0x80000400.
    constexpr std::uint32_t RAM_DELTA = 0x80200000 - 0xFB0000, CODE_RAM = 0x80000400 - 0x1000;
    // RAM_DELTA works out to 0x7F250000 and CODE_RAM to 0x7FFFF400, so the code loads the headers
    // table at 0x4A010 as 0x80049410.
    constexpr std::uint32_t HEADERS_TABLE = 0x0004A010;
    // The region's offsets from its start, in 16 bits.
    constexpr std::uint32_t REGION_DELTA = (0x10000 - (MESSAGE_REGION_START & 0xFFFF)) & 0xFFFF;

    std::vector<Pointer> planted;
    // add appends each planter's result; single pointers are wrapped in braces to make one-element
    // vectors.
    const auto add = [&](const std::vector<Pointer>& pointers) { planted.insert(planted.end(), pointers.begin(), pointers.end()); };
    // lui a0 and addiu a0: the table's own address, in the code.
    plant_address_load(image, 0x00012300, 1, MIPS_ADDIU, HEADERS_TABLE + CODE_RAM);
    // The table-address load above returns nothing, as it points at no message. These pairs load
    // message 2's header with addiu two instructions on, in register 5, and message 5's header
    // with lw three instructions on, in register 6.
    add({plant_code_pair(image, targets, 0x00012340, 2, MIPS_ADDIU, 2, PointerTarget::HEADER, RAM_DELTA, 5)});
    add({plant_code_pair(image, targets, 0x000230A0, 3, MIPS_LW, 5, PointerTarget::HEADER, RAM_DELTA, 6)});
    // Six 32-bit entries from 0x4A010 to 0x4A024, holding messages 1 to 6's headers under
    // RAM_DELTA.
    add(plant_table(image, targets, {.at = HEADERS_TABLE, .delta = RAM_DELTA, .entries = message_numbers(1, 6)}));
    // A word that points at #2, which a lui pair confirms, and one that
    // points at #6 beside other words, which nothing confirms.
    add({plant_single_word(image, targets, 0x00058B10, 2, PointerTarget::HEADER, RAM_DELTA)});
    // Its neighbours at 0x58A00 and 0x58A08 hold values that are not message addresses.
    add({plant_single_word(image, targets, 0x00058A04, 6, PointerTarget::HEADER, RAM_DELTA)});
    image.put_word32(0x00058A00, 0x00000001);
    image.put_word32(0x00058A08, 0x3F800000);
    // Sixteen numbers 0x10 apart, as an array of sizes would have.
    plant_evenly_spaced(image, 0x00060000, PointerKind::WORD32, 4, 0x100, 0x10, 16);

    // Each body's offset from the region's start beside a 16-bit field.
    add(plant_table(image, targets, {.at = 0x00200000, .kind = PointerKind::WORD16, .target = PointerTarget::BODY,
                                     .delta = REGION_DELTA, .entries = message_numbers(1, 6)}));
    // The 16-bit table adds REGION_DELTA, which subtracts the region start's low half: with a low
    // half of 0x1234 it is 0xEDCC, and a body at 0x1254 gives 0x0020. Each entry's other half
    // holds 0x0100 with low bits 0, 3, 2, 1, 0, 3 for k = 0 to 5.
    for (std::uint32_t k = 0; k < 6; ++k) image.put_word16(0x00200002 + 4 * k, 0x0100 | (k * 3 % 4));

    // This is the last planting, so the checksum covers all the others.
    put_boot_checksum(image);
    // Plantings are out of offset order (0x58B10 goes in before 0x58A04), so sorting gives the
    // order the header promises.
    std::sort(planted.begin(), planted.end(), [](const Pointer& a, const Pointer& b) { return a.offset < b.offset; });
    return planted;
}
