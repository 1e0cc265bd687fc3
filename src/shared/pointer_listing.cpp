/*
 * Reads, writes and checks a text listing of pointers into messages, one pointer per line, with an
 * optional "# image:" line naming the image it was made from. read_pointer_listing parses each
 * line into a Pointer or an error. Then find_overlaps adds errors for pointers that share bytes,
 * and all errors are put in line order. pointer_line and image_identity_line write the same
 * formats the reader takes. check_pointer_listing first compares the image's size and CRC-32. Then
 * it checks each pointer's placement, message number and the value stored in the image.
 */
#include "shared/pointer_listing.h"

#include <algorithm>
#include <cstdio>
#include <map>

#include "message_decoder.h"
#include "shared/crc32.h"
#include "shared/pointer_value.h"

namespace {

// Lines with this prefix are tried as the image's identity before the general '#' comment rule.
constexpr std::string_view IMAGE_COMMENT = "# image:";

// A word16's value and delta are 16 bits; those of word32 and code are 32 bits.
std::uint32_t width_mask(PointerKind kind) { return kind == PointerKind::WORD16 ? 0xFFFF : 0xFFFFFFFF; }
std::uint32_t size_of(PointerKind kind) { return kind == PointerKind::WORD16 ? 2 : 4; }

// digits is the minimum width; 16 characters hold "0x" and eight digits.
std::string hex(std::uint32_t value, int digits)
{
    char text[16];
    std::snprintf(text, sizeof text, "0x%0*X", digits, static_cast<unsigned>(value));
    return text;
}

bool is_hex_digit(char c) { return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f'); }

// "0x" and hex digits whose value fits 32 bits.
std::optional<std::uint32_t> read_hex(std::string_view text)
{
    // At least one digit is needed: "0x" alone is rejected.
    if (text.size() < 3 || text[0] != '0' || (text[1] != 'x' && text[1] != 'X')) return std::nullopt;
    std::uint64_t value = 0;
    for (const char c : text.substr(2)) {
        if (!is_hex_digit(c)) return std::nullopt;
        // c | 0x20 lowers A-F to a-f, so 'B' (0x42) becomes 'b' (0x62) and gives 11.
        value = value << 4 | static_cast<std::uint64_t>(c <= '9' ? c - '0' : (c | 0x20) - 'a' + 10);
        // Checked after each digit, so the 64-bit value never wraps; leading zeros are accepted.
        if (value > 0xFFFFFFFF) return std::nullopt;
    }
    return static_cast<std::uint32_t>(value);
}

// Decimal digits, at most what a message number may be.
std::optional<std::size_t> read_number(std::string_view text)
{
    // Nine digits keep the value below 10^9, which fits even a 32-bit size_t.
    if (text.empty() || text.size() > 9) return std::nullopt;
    std::size_t value = 0;
    for (const char c : text) {
        if (c < '0' || c > '9') return std::nullopt;
        value = value * 10 + static_cast<std::size_t>(c - '0');
    }
    return value;
}

std::vector<std::string_view> fields_of(std::string_view line)
{
    std::vector<std::string_view> fields;
    std::size_t at = 0;
    // Runs of blanks are skipped, so fields are never empty.
    while (at < line.size()) {
        if (line[at] == ' ' || line[at] == '\t') {
            ++at;
            continue;
        }
        const std::size_t end = std::min(line.find_first_of(" \t", at), line.size());
        fields.push_back(line.substr(at, end - at));
        at = end;
    }
    return fields;
}

// "# image: SIZE bytes, CRC-32 XXXXXXXX"
std::optional<ImageIdentity> read_image_comment(std::string_view line)
{
    // For example, "# image: 1024 bytes, CRC-32 0000ABCD" gives the four fields "1024", "bytes,",
    // "CRC-32" and "0000ABCD".
    const std::vector<std::string_view> fields = fields_of(line.substr(IMAGE_COMMENT.size()));
    if (fields.size() != 4 || fields[1] != "bytes," || fields[2] != "CRC-32" || fields[3].size() != 8) return std::nullopt;
    std::uint64_t size = 0;
    for (const char c : fields[0]) {
        // Stops before size * 10 + digit could pass UINT64_MAX.
        if (c < '0' || c > '9' || size > UINT64_MAX / 10 - 1) return std::nullopt;
        size = size * 10 + static_cast<std::uint64_t>(c - '0');
    }
    // Exactly eight hex digits always fit 32 bits, so only a non-hex character fails here.
    const std::optional<std::uint32_t> crc = read_hex("0x" + std::string(fields[3]));
    if (fields[0].empty() || !crc) return std::nullopt;
    return ImageIdentity{size, *crc};
}

// A pointer's line, or what is wrong with it.
std::optional<Pointer> read_pointer_line(std::string_view line, std::string& error)
{
    const std::vector<std::string_view> fields = fields_of(line);
    if (fields.size() != 5) {
        error = "not a pointer's line: OFFSET[,OFFSET2] KIND TARGET #NUMBER DELTA";
        return std::nullopt;
    }
    // Placeholder values; each is set below, and line is set by the caller.
    Pointer pointer{0, 0, PointerKind::WORD32, PointerTarget::HEADER, 0, 0};
    // The kind is read first because the number of offsets and the alignment depend on it.
    if (fields[1] == "word32" || fields[1] == "word16" || fields[1] == "code") {
        pointer.kind = fields[1] == "word32" ? PointerKind::WORD32 : fields[1] == "word16" ? PointerKind::WORD16 : PointerKind::CODE;
    } else {
        error = "unknown kind '" + std::string(fields[1]) + "': word32, word16 or code";
        return std::nullopt;
    }
    const std::size_t comma = fields[0].find(',');
    const std::optional<std::uint32_t> offset = read_hex(fields[0].substr(0, comma));
    // Without a comma, low_offset equals offset; bytes_of uses it only for code.
    const std::optional<std::uint32_t> low = comma == std::string_view::npos ? offset : read_hex(fields[0].substr(comma + 1));
    if (!offset || !low) {
        error = "'" + std::string(fields[0]) + "' is not an offset: 0x and hex digits";
        return std::nullopt;
    }
    // A second offset is present exactly when the kind is code.
    if ((comma != std::string_view::npos) != (pointer.kind == PointerKind::CODE)) {
        error = pointer.kind == PointerKind::CODE ? "code needs two offsets, the lui's and the low part's: OFFSET,OFFSET2"
                                                  : "only code has a second offset";
        return std::nullopt;
    }
    pointer.offset = *offset;
    pointer.low_offset = *low;
    const std::uint32_t size = size_of(pointer.kind);
    // word16 needs 2-byte alignment; word32 and both of code's offsets need 4.
    if (pointer.offset % size != 0 || pointer.low_offset % size != 0) {
        error = "'" + std::string(fields[0]) + "' is not a multiple of " + std::to_string(size) + ", as " +
                pointer_kind_name(pointer.kind) + " needs";
        return std::nullopt;
    }
    if (fields[2] != "header" && fields[2] != "body") {
        error = "unknown target '" + std::string(fields[2]) + "': header or body";
        return std::nullopt;
    }
    pointer.target = fields[2] == "header" ? PointerTarget::HEADER : PointerTarget::BODY;
    // "#12" gives 12; "#0" and anything past nine digits are rejected.
    const std::optional<std::size_t> number = fields[3].starts_with('#') ? read_number(fields[3].substr(1)) : std::nullopt;
    if (!number || *number == 0) {
        error = "'" + std::string(fields[3]) + "' is not a message's number: # and a number from 1";
        return std::nullopt;
    }
    pointer.number = *number;
    const std::string_view delta = fields[4];
    const std::optional<std::uint32_t> magnitude =
        delta.starts_with('+') || delta.starts_with('-') ? read_hex(delta.substr(1)) : std::nullopt;
    if (!magnitude) {
        error = "'" + std::string(delta) + "' is not a delta: +0x or -0x and hex digits";
        return std::nullopt;
    }
    // read_hex already limits the magnitude to 32 bits, so only word16 can fail here.
    if (*magnitude > width_mask(pointer.kind)) {
        error = "the delta " + std::string(delta) + " is wider than the 16 bits of word16";
        return std::nullopt;
    }
    // A negative delta is stored as its two's complement in the kind's width. For example, -0x10
    // becomes 0xFFF0 for word16 and 0xFFFFFFF0 for word32, and pointer_line writes it back as
    // +0xFFF0.
    pointer.delta = (delta[0] == '-' ? 0u - *magnitude : *magnitude) & width_mask(pointer.kind);
    return pointer;
}

// The bytes a pointer lies in: one stretch, or two for code.
std::vector<std::pair<std::uint32_t, std::uint32_t>> bytes_of(const Pointer& pointer)
{
    const std::uint32_t size = size_of(pointer.kind);
    // The end is exclusive. It can wrap past 2^32 near the top of the range, which
    // check_pointer_listing catches with to < from.
    std::vector<std::pair<std::uint32_t, std::uint32_t>> stretches{{pointer.offset, pointer.offset + size}};
    if (pointer.kind == PointerKind::CODE) stretches.push_back({pointer.low_offset, pointer.low_offset + size});
    return stretches;
}

// Two pointers that share a byte: an error on the later line.
void find_overlaps(PointerListing& listing)
{
    struct Place {
        std::uint32_t from, to;
        const Pointer* pointer;
    };
    std::vector<Place> places;
    for (const Pointer& pointer : listing.pointers) {
        for (const auto& [from, to] : bytes_of(pointer)) places.push_back({from, to, &pointer});
    }
    // Sorted by start, with ties broken by line, so earlier lines come first among equal starts.
    std::sort(places.begin(), places.end(), [](const Place& a, const Place& b) {
        return a.from != b.from ? a.from < b.from : a.pointer->line < b.pointer->line;
    });
    std::map<std::size_t, std::string> clashes; // by line: one error each
    // The stretch reaching furthest so far. Any later stretch that starts before its end overlaps
    // it.
    const Place* furthest = nullptr;
    for (const Place& place : places) {
        // A code pointer's two stretches are never compared with each other.
        if (furthest != nullptr && place.from < furthest->to && place.pointer != furthest->pointer) {
            const Pointer& later = place.pointer->line > furthest->pointer->line ? *place.pointer : *furthest->pointer;
            const Pointer& earlier = &later == place.pointer ? *furthest->pointer : *place.pointer;
            // The same offset and kind means the same pointer listed twice, not a partial overlap.
            const bool twice = later.offset == earlier.offset && later.kind == earlier.kind;
            // emplace keeps only the first clash found for a line, and the map hands them out in
            // line order.
            clashes.emplace(later.line, "the pointer at " + hex(later.offset, 8) +
                                            (twice ? " is given twice, first" : " overlaps the one") + " on line " +
                                            std::to_string(earlier.line));
        }
        if (furthest == nullptr || place.to > furthest->to) furthest = &place;
    }
    for (const auto& [line, message] : clashes) listing.errors.push_back({line, message});
}

} // namespace

const char* pointer_kind_name(PointerKind kind)
{
    return kind == PointerKind::WORD32 ? "word32" : kind == PointerKind::WORD16 ? "word16" : "code";
}

const char* pointer_target_name(PointerTarget target) { return target == PointerTarget::HEADER ? "header" : "body"; }

PointerListing read_pointer_listing(std::string_view text)
{
    PointerListing listing;
    std::size_t number = 0;
    // Every line is counted, blank or comment, so errors name the file's own line numbers; a '\r'
    // before the newline is dropped.
    for (std::size_t at = 0; at < text.size();) {
        std::size_t end = text.find('\n', at);
        if (end == std::string_view::npos) end = text.size();
        std::string_view line = text.substr(at, end - at);
        at = end + 1;
        ++number;
        if (line.ends_with('\r')) line.remove_suffix(1);
        if (line.find_first_not_of(" \t") == std::string_view::npos) continue;
        if (line.starts_with(IMAGE_COMMENT)) {
            const std::optional<ImageIdentity> image = read_image_comment(line);
            if (!image) listing.errors.push_back({number, "not an image's comment: # image: SIZE bytes, CRC-32 XXXXXXXX"});
            else if (listing.image) listing.errors.push_back({number, "a second image's comment"});
            else listing.image = image;
            continue;
        }
        // Any other line starting with '#' is a comment.
        if (line.starts_with('#')) continue;
        std::string error;
        if (std::optional<Pointer> pointer = read_pointer_line(line, error)) {
            pointer->line = number;
            listing.pointers.push_back(*pointer);
        } else {
            listing.errors.push_back({number, error});
        }
    }
    // Overlaps are found only once all lines are read. The stable sort then merges them with the
    // parse errors by line.
    find_overlaps(listing);
    std::stable_sort(listing.errors.begin(), listing.errors.end(),
                     [](const PointerListingError& a, const PointerListingError& b) { return a.line < b.line; });
    return listing;
}

std::string pointer_line(const Pointer& pointer)
{
    // Example: word16 at 0x1000, body, #3, delta -0x10 is written "0x00001000 word16 body #3
    // +0xFFF0".
    std::string line = hex(pointer.offset, 8);
    if (pointer.kind == PointerKind::CODE) line += "," + hex(pointer.low_offset, 8);
    line += std::string(" ") + pointer_kind_name(pointer.kind) + " " + pointer_target_name(pointer.target) + " #" +
            std::to_string(pointer.number) + " +" + hex(pointer.delta, pointer.kind == PointerKind::WORD16 ? 4 : 8);
    return line;
}

std::string image_identity_line(const ImageIdentity& image)
{
    char crc[16];
    // Eight upper-case digits, the form read_image_comment expects.
    std::snprintf(crc, sizeof crc, "%08X", static_cast<unsigned>(image.crc32));
    return "# image: " + std::to_string(image.size) + " bytes, CRC-32 " + crc;
}

std::vector<PointerListingError> check_pointer_listing(const PointerListing& listing,
                                                       std::span<const unsigned char> image,
                                                       const WalkedRegion& walked)
{
    if (listing.image) {
        const ImageIdentity here{image.size(),
                                 crc32({reinterpret_cast<const char*>(image.data()), image.size()})};
        if (*listing.image != here) {
            return {{0, "made from another image (" + image_identity_line(*listing.image).substr(9) + "; this one is " +
                            image_identity_line(here).substr(9) + "): remove its '# image:' line to use it anyway"}};
        }
    }
    std::vector<PointerListingError> errors;
    for (const Pointer& pointer : listing.pointers) {
        const auto fail = [&](const std::string& message) { errors.push_back({pointer.line, message}); };
        bool placed = true;
        for (const auto& [from, to] : bytes_of(pointer)) {
            // to < from marks a stretch that wrapped past 2^32.
            if (to > image.size() || to < from) {
                fail(hex(from, 8) + " lies past the image's end");
                placed = false;
            } else if (from <= MESSAGE_REGION_END && to > MESSAGE_REGION_START) {
                fail(hex(from, 8) + " lies in the message region");
                placed = false;
            }
        }
        // Every stretch is tested before skipping, so both of a code pointer's bad offsets are
        // reported.
        if (!placed) continue;
        // Numbers start at 1, so #N is messages[N - 1].
        if (pointer.number > walked.messages.size()) {
            fail("no message #" + std::to_string(pointer.number) + ": the image has " +
                 std::to_string(walked.messages.size()));
            continue;
        }
        const std::optional<std::uint32_t> value = pointer_value(image, pointer);
        if (!value) {
            fail(hex(pointer.offset, 8) + "," + hex(pointer.low_offset, 8) +
                 " is no lui and an instruction adding its low part to the same register");
            continue;
        }
        const Message& message = walked.messages[pointer.number - 1];
        // A header target is the record's offset; a body target is its codes_offset.
        const std::uint32_t target = pointer.target == PointerTarget::HEADER ? message.offset : message.codes_offset;
        // The stored value is compared with the value that would point at the target under this
        // pointer's delta. On a mismatch, pointed_offset shows where the value points now.
        if (*value != value_pointing_at(pointer, target)) {
            fail(hex(pointer.offset, 8) + " holds " + hex(*value, pointer.kind == PointerKind::WORD16 ? 4 : 8) +
                 ", which points at " + hex(pointed_offset(pointer, *value), 8) + " under +" +
                 hex(pointer.delta, pointer.kind == PointerKind::WORD16 ? 4 : 8) + ", not at #" +
                 std::to_string(pointer.number) + "'s " + pointer_target_name(pointer.target) + " (" + hex(target, 8) + ")");
        }
    }
    return errors;
}
