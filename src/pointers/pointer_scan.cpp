/*
 * Finds, under the deltas already fixed by tables, MIPS lui pairs and single 32-bit words whose
 * value minus a delta is a message's header or body offset. scan_under_deltas walks every aligned
 * word of the big-endian image, address_load_at finds a lui's partner, points_at maps a value to a
 * message, and Taken refuses words inside the message region or under a found table. Singles that
 * are one of a pair's words are dropped last, so the two lists share no word.
 */
#include "pointers/pointer_scan.h"

#include <algorithm>

#include "message_decoder.h"
#include "shared/pointer_value.h"

namespace {

constexpr std::uint32_t LUI = 0x0F;
constexpr std::uint32_t MOST_INSTRUCTIONS_AFTER = 8;

// Big-endian word at `at`; callers keep at + 4 within the image.
std::uint32_t word_at(std::span<const unsigned char> image, std::uint32_t at)
{
    const unsigned char* bytes = image.data() + at;
    return std::uint32_t{bytes[0]} << 24 | std::uint32_t{bytes[1]} << 16 | std::uint32_t{bytes[2]} << 8 | bytes[3];
}

// Jumps and branches: j, jal, the branches (and their likely forms), the
// REGIMM branches, jr and jalr, and the coprocessors' branches.
bool jumps_or_branches(std::uint32_t instruction)
{
    const std::uint32_t opcode = instruction >> 26;
    if (opcode == 0x00) return (instruction & 0x3F) == 0x08 || (instruction & 0x3F) == 0x09;
    if (opcode >= 0x10 && opcode <= 0x12) return (instruction >> 21 & 31) == 0x08; // BC0, BC1, BC2
    return opcode == 0x01 || (opcode >= 0x02 && opcode <= 0x07) || (opcode >= 0x14 && opcode <= 0x17);
}

// Instructions whose 16-bit immediate can complete the address a lui's upper half began; each
// names its base register in bits 21-25, which address_load_at compares with the lui's register.
bool adds_low_part(std::uint32_t opcode)
{
    switch (opcode) {
    case 0x09: case 0x0D:                                  // addiu ori
    case 0x20: case 0x21: case 0x23: case 0x24: case 0x25: // lb lh lw lbu lhu
    case 0x28: case 0x29: case 0x2B:                       // sb sh sw
        return true;
    default:
        return false;
    }
}

// Whether the bytes [from, to) are free of the tables' entries and the region.
class Taken {
public:
    explicit Taken(const std::vector<PointerTable>& tables)
    {
        for (const PointerTable& table : tables) {
            const std::uint32_t width = width_of(kind_of_layout(table.layout));
            for (const Pointer& p : table.pointers) bytes_.push_back({p.offset, p.offset + width});
        }
        std::sort(bytes_.begin(), bytes_.end());
    }
    // The region is checked first. lower_bound finds the first entry starting at or after `from`,
    // which must start at or past `to`, and the entry before it must end by `from`. With [8,12)
    // and [20,24), free(12,16) holds but free(10,14) fails.
    bool free(std::uint32_t from, std::uint32_t to) const
    {
        if (!outside_region(from, to - from)) return false;
        const auto next = std::lower_bound(bytes_.begin(), bytes_.end(), std::pair{from, 0u});
        if (next != bytes_.end() && next->first < to) return false;
        return next == bytes_.begin() || std::prev(next)->second <= from;
    }

private:
    std::vector<std::pair<std::uint32_t, std::uint32_t>> bytes_;
};

// The target and message a value points at under one of the deltas.
bool points_at(const MessageTargetOffsets& targets, std::uint32_t value, std::uint32_t delta, Pointer& pointer)
{
    // Unsigned subtraction wraps offsets below the region's start to large values, so one
    // comparison rejects both sides: with a region from 0x1000 to 0x2000, offset 0x0FFF gives
    // 0xFFFFFFFF and is refused.
    const std::uint32_t offset = value - delta;
    if (offset - MESSAGE_REGION_START > MESSAGE_REGION_END - MESSAGE_REGION_START) return false;
    // Headers are tried before bodies, so a value matching both counts as a header pointer.
    for (const PointerTarget target : {PointerTarget::HEADER, PointerTarget::BODY}) {
        const long index = message_at(targets, target, offset);
        if (index >= 0) {
            pointer.target = target;
            pointer.number = static_cast<std::size_t>(index) + 1;
            pointer.delta = delta;
            return true;
        }
    }
    return false;
}

} // namespace

AddressLoad address_load_at(std::span<const unsigned char> image, std::uint32_t at)
{
    const std::uint32_t lui = word_at(image, at);
    // The lui's rt field is the register it loads; register 0 holds nothing, so it starts no pair.
    const std::uint32_t reg = lui >> 16 & 31;
    if (lui >> 26 != LUI || reg == 0) return {};
    // With the lui at 0x100 and an addiu from its register at 0x108, k is 2 and low_at 0x108;
    // low_at is never 0 on success, since k starts at 1, which lets 0 mean none.
    for (std::uint32_t k = 1; k <= MOST_INSTRUCTIONS_AFTER; ++k) {
        const std::uint64_t low_at = std::uint64_t{at} + 4 * k;
        if (low_at + 4 > image.size()) return {};
        const std::uint32_t instruction = word_at(image, static_cast<std::uint32_t>(low_at));
        // A jump or branch between the halves, or a second lui into the same register, leaves the
        // upper half unknown, so either ends the search.
        if (jumps_or_branches(instruction)) return {};
        const std::uint32_t opcode = instruction >> 26;
        if (opcode == LUI && (instruction >> 16 & 31) == reg) return {};
        if (adds_low_part(opcode) && (instruction >> 21 & 31) == reg) {
            // pointer_value makes the address from the two words read as a CODE pointer; target
            // and number here only fill the struct.
            const Pointer pair{at, static_cast<std::uint32_t>(low_at), PointerKind::CODE, PointerTarget::HEADER, 1, 0};
            return {static_cast<std::uint32_t>(low_at), *pointer_value(image, pair)};
        }
    }
    return {};
}

ScanFinds scan_under_deltas(std::span<const unsigned char> image, const MessageTargetOffsets& targets,
                            const std::vector<std::uint32_t>& deltas, const std::vector<PointerTable>& tables)
{
    ScanFinds finds;
    if (deltas.empty()) return finds;
    const Taken taken(tables);
    const std::uint32_t span_of_region = MESSAGE_REGION_END - MESSAGE_REGION_START;
    std::vector<Pointer> singles;
    const std::uint64_t words = image.size() / 4;
    for (std::uint64_t w = 0; w < words; ++w) {
        const auto at = static_cast<std::uint32_t>(4 * w);
        const std::uint32_t value = word_at(image, at);
        // The first delta under which the lui's address names a message wins, and both words must
        // be free; the lui word is still tried as a single below.
        if (value >> 26 == LUI) {
            const AddressLoad load = address_load_at(image, at);
            Pointer pair{at, load.low_at, PointerKind::CODE, PointerTarget::HEADER, 0, 0};
            for (const std::uint32_t delta : deltas) {
                if (load.low_at != 0 && points_at(targets, load.address, delta, pair) && taken.free(at, at + 4) &&
                    taken.free(load.low_at, load.low_at + 4)) {
                    finds.code_pairs.push_back(pair);
                    break;
                }
            }
        }
        for (const std::uint32_t delta : deltas) {
            if (value - delta - MESSAGE_REGION_START > span_of_region) continue;
            Pointer single{at, at, PointerKind::WORD32, PointerTarget::HEADER, 0, 0};
            if (points_at(targets, value, delta, single) && taken.free(at, at + 4)) {
                singles.push_back(single);
                break;
            }
        }
    }
    // A word of a code pair is no single.
    std::vector<std::uint32_t> code_words;
    // Pairs are found in scan order; their words are sorted for binary_search, and the singles
    // kept stay in offset order.
    for (const Pointer& pair : finds.code_pairs) code_words.insert(code_words.end(), {pair.offset, pair.low_offset});
    std::sort(code_words.begin(), code_words.end());
    for (const Pointer& single : singles) {
        if (!std::binary_search(code_words.begin(), code_words.end(), single.offset)) finds.singles.push_back(single);
    }
    return finds;
}
