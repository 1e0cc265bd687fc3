#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "rom_check.h"
#include "shared/pointer_listing.h"
#include "support/rom_image.h"

// Images that hold pointers to their messages the way a game keeps them:
// tables of 32-bit or 16-bit values, MIPS lui and low-part pairs, single
// words, beside decoys that only look like them. Everything is planted into a
// SparseImage, the big-endian image as pieces of bytes at offsets (zeros
// elsewhere), and written sparsely in any byte order; each planting returns
// the pointers it planted, as the pointer listing names them, so that a test
// can compare what a program finds or moves with what is there.
//
//   SparseImage image = image_with_region(region);
//   const MessageTargets targets = message_targets(region);
//   const std::vector<Pointer> planted = plant_table(image, targets,
//       {.at = 0x4A010, .delta = 0x7F250000, .entries = message_numbers(1, 6)});
//   write_sparse_image(dir / "game.z64", image, ROM_BYTE_SWAPPED);

struct SparseImage {
    std::uint64_t size = FULL_IMAGE_SIZE;
    // Big-endian bytes by offset, in the order they were put: a later piece
    // lies over an earlier one where they overlap.
    std::vector<std::pair<std::uint64_t, std::string>> pieces;

    void put(std::uint64_t offset, std::string bytes);
    void put_word32(std::uint64_t offset, std::uint32_t value);
    void put_word16(std::uint64_t offset, std::uint32_t value);
};

// The image of the game's shape: the big-endian magic at 0 and `region` at
// the message region's offset.
SparseImage image_with_region(const std::string& region, std::uint64_t size = FULL_IMAGE_SIZE);

// The big-endian bytes [from, from + count) of the image, zeros where no
// piece lies; the whole image by default.
std::string image_bytes(const SparseImage& image, std::uint64_t from = 0, std::uint64_t count = UINT64_MAX);

// Writes the image, `image.size` bytes, in `order`: only the pieces (each
// widened to whole words) are written, the rest is left as holes.
void write_sparse_image(const std::filesystem::path& path, const SparseImage& image,
                        RomByteOrder order = ROM_BIG_ENDIAN);

// A message region of `count` records of lengths from 3 to 60 bytes, one in
// twenty a long record (a two-byte header, 260 to 300 bytes), some with a
// byte or two of filler after them: their offsets differ as a real
// script's do. The same seed gives the same region.
std::string varied_region(std::size_t count, unsigned seed = 1);

// Where the messages of a region at the message region's offset lie, as the
// records walk: message N's header at headers[N - 1], its body (the byte
// after the header) at bodies[N - 1].
struct MessageTargets {
    std::vector<std::uint32_t> headers, bodies;
    std::uint32_t of(std::size_t number, PointerTarget target) const;
    std::size_t count() const { return headers.size(); }
};
MessageTargets message_targets(const std::string& region);

// A table of pointers: one entry at `at`, `at + stride`, ... for each of
// `entries`, holding the value that points at that message's target under
// `delta` (32 bits big-endian for WORD32, 16 for WORD16); an entry 0 is a
// hole, holding `hole_value`.
struct TablePlan {
    std::uint32_t at = 0;
    PointerKind kind = PointerKind::WORD32;
    std::uint32_t stride = 4;
    PointerTarget target = PointerTarget::HEADER;
    std::uint32_t delta = 0;
    std::vector<std::size_t> entries;
    std::uint32_t hole_value = 0;
};
// Returns the entries that point at messages, in order.
std::vector<Pointer> plant_table(SparseImage& image, const MessageTargets& targets, const TablePlan& plan);

// first, first + 1, ..., last.
std::vector<std::size_t> message_numbers(std::size_t first, std::size_t last);

// MIPS opcodes of the low part's instruction.
inline constexpr std::uint32_t MIPS_ADDIU = 0x09, MIPS_ORI = 0x0D, MIPS_LW = 0x23, MIPS_LHU = 0x25, MIPS_SW = 0x2B;

// A lui of register `reg` at `at` and, `distance` instructions after it
// (1 to 8), `low_opcode` with base `reg`, together making `address`; the
// instructions between are left as they are (zeros: nops).
void plant_address_load(SparseImage& image, std::uint32_t at, std::uint32_t distance, std::uint32_t low_opcode,
                        std::uint32_t address, unsigned reg = 4);
// The same pair making the address of message `number`'s target under
// `delta`; returns the pointer.
Pointer plant_code_pair(SparseImage& image, const MessageTargets& targets, std::uint32_t at, std::uint32_t distance,
                        std::uint32_t low_opcode, std::size_t number, PointerTarget target, std::uint32_t delta,
                        unsigned reg = 4);
// One 32-bit word at `at` pointing at the message's target under `delta`.
Pointer plant_single_word(SparseImage& image, const MessageTargets& targets, std::uint32_t at, std::size_t number,
                          PointerTarget target, std::uint32_t delta);

// Decoys. `count` values (32- or 16-bit as `kind`) at `at`, `stride` bytes
// apart: first, first + step, first + 2 step, ...
void plant_evenly_spaced(SparseImage& image, std::uint32_t at, PointerKind kind, std::uint32_t stride,
                         std::uint32_t first, std::uint32_t step, std::size_t count);
// `count` bytes of random data from `seed` at `at`.
void plant_random_bytes(SparseImage& image, std::uint32_t at, std::size_t count, unsigned seed);

// The header's checksum words made valid for boot chip 6102 over the image
// as it is, after filling the boot code's place (0x40-0xFFF) with a filler
// of our own: call it after everything else is planted in the first
// 0x101000 bytes.
void put_boot_checksum(SparseImage& image);

// The pointers of the demo's sample image, planted into an image holding
// the sample's region (six messages or more): a table of 32-bit RAM
// addresses of the headers in the first MiB, a table of 16-bit offsets of
// the bodies from the region's start with a stride of 4 (each beside a
// 16-bit field of other data), lui pairs loading the first table's address
// and messages' addresses, and a block of evenly spaced numbers; then the
// boot checksum. Returns the pointers planted, in the order of their
// offsets.
std::vector<Pointer> plant_sample_pointers(SparseImage& image, const std::string& region);
