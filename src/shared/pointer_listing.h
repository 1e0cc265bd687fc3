#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "shared/record_walk.h"

// Where the game keeps pointers to its messages, as tolmsg-pointers finds
// them and tolmsg-insert moves messages by them: a text listing, one pointer
// a line, fields separated by spaces:
//
//   OFFSET[,OFFSET2] KIND TARGET #NUMBER DELTA
//   0x0004A010 word32 header #12 +0x7F0A43AC
//   0x00012340,0x00012348 code body #3 +0x7F0A43AC
//
//   OFFSET   where the pointer lies in the big-endian image, 0x and hex
//            digits; for `code`, the lui, and OFFSET2 the instruction that
//            adds the low part
//   KIND     word32, word16 or code
//   TARGET   header or body (the byte after the record's header)
//   NUMBER   the message, numbered from 1 as tolmsg-script numbers them
//   DELTA    D: the value is the target's offset plus D, modulo 2^32 for
//            word32 and code, 2^16 for word16; +0x and hex digits (-0x
//            counts the same residue down)
//
// Lines starting with '#' are comments; "# image: SIZE bytes, CRC-32 XXXXXXXX"
// names the image the listing was made from. Empty lines are skipped.

enum class PointerKind { WORD32, WORD16, CODE };
enum class PointerTarget { HEADER, BODY };

struct Pointer {
    std::uint32_t offset;     // of the word, or of the lui
    std::uint32_t low_offset; // for CODE: of the instruction with the low part; else offset
    PointerKind kind;
    PointerTarget target;
    std::size_t number; // the message, from 1
    std::uint32_t delta; // modulo the width: below 2^16 for WORD16
    std::size_t line = 0; // in the listing it was read from, from 1; 0 when made by the finder
    bool operator==(const Pointer&) const = default;
};

// The image a listing was made from: its size, and the CRC-32 of its bytes
// in big-endian order.
struct ImageIdentity {
    std::uint64_t size;
    std::uint32_t crc32;
    bool operator==(const ImageIdentity&) const = default;
};

struct PointerListingError {
    std::size_t line; // from 1; 0 for the listing as a whole
    std::string message;
};

struct PointerListing {
    std::vector<Pointer> pointers; // in the order of their lines
    std::optional<ImageIdentity> image; // from the "# image:" comment, where there is one
    std::vector<PointerListingError> errors;
};

// The listing's lines read, each checked for its form only (a line of
// another form, a KIND or TARGET unknown, a number 0, a DELTA too wide for
// its kind, an OFFSET that is no multiple of the width, a pointer given
// twice or sharing a byte with another, a second or malformed "# image:"
// comment): errors with their lines, in line order. A line with an error
// gives no pointer, but a pointer given twice is kept in `pointers`.
PointerListing read_pointer_listing(std::string_view text);

// "word32", "word16", "code"; "header", "body": as the listing names them.
const char* pointer_kind_name(PointerKind kind);
const char* pointer_target_name(PointerTarget target);

// A pointer's line, as read_pointer_listing reads it, without a line end.
std::string pointer_line(const Pointer& pointer);
// "# image: SIZE bytes, CRC-32 XXXXXXXX"
std::string image_identity_line(const ImageIdentity& image);

// `image` is the whole image in big-endian order. The listing made from
// another image (by its comment) is one error; else each pointer that does
// not point at its message today under its DELTA (or that lies outside the
// image, in the message region, or whose `code` pair is no lui and low part
// with the same register) is an error naming its line.
std::vector<PointerListingError> check_pointer_listing(const PointerListing& listing,
                                                       std::span<const unsigned char> image,
                                                       const WalkedRegion& walked);
