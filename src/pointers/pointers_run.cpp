/*
 * Carries out one tolmsg-pointers run: reads the image from a file or standard input, puts it in
 * big-endian order, checks that it covers the message region, walks that region into messages and
 * hands image and messages to find_pointers. The results go to `out`, or to `err` when the listing
 * itself takes standard output, and write_listing then writes the listing, whose identity line
 * uses the size and CRC-32 of the reordered bytes.
 */
#include "pointers/pointers_run.h"

#include <cstring>
#include <span>
#include <string>

#include "message_decoder.h"
#include "platform/native_files.h"
#include "pointers/pointer_finder.h"
#include "pointers/pointers_report.h"
#include "shared/command_line.h"
#include "shared/crc32.h"
#include "shared/image_bytes.h"
#include "shared/run_files.h"

namespace {

// The image's bytes put in big-endian order where they lie, an incomplete
// last half-word or word dropped.
void to_big_endian(std::string& image, RomByteOrder order)
{
    // The size is cut first so both loops see only whole half-words or words; big-endian images
    // are left as read.
    image.resize(big_endian_size(image, order));
    if (order == ROM_BYTE_SWAPPED) {
        for (std::size_t k = 0; k + 1 < image.size(); k += 2) std::swap(image[k], image[k + 1]);
    } else if (order == ROM_LITTLE_ENDIAN) {
        for (std::size_t k = 0; k + 3 < image.size(); k += 4) {
            std::swap(image[k], image[k + 3]);
            std::swap(image[k + 1], image[k + 2]);
        }
    }
}

std::string hex_offset(std::uint64_t offset)
{
    char text[24];
    std::snprintf(text, sizeof text, "0x%06llX", static_cast<unsigned long long>(offset));
    return text;
}

// Why the image has no whole message region, or nothing.
std::string region_fault(std::uint64_t size)
{
    const std::string bounds = "the message region (" + hex_offset(MESSAGE_REGION_START) + "-" +
                               hex_offset(MESSAGE_REGION_END) + ")";
    // An image must reach past MESSAGE_REGION_END to hold the whole region; an empty string means
    // it does.
    if (size <= MESSAGE_REGION_START) return "the image ends before " + bounds;
    if (size <= MESSAGE_REGION_END) return "the image ends at " + hex_offset(size) + ", inside " + bounds;
    return "";
}

void report(std::FILE* err, const std::string& file, const std::string& message)
{
    report_at(err, "tolmsg-pointers", FilePlace{file, 0}, message);
}

int write_listing(const PointersOptions& options, const PointerFinds& finds, const std::string& image, std::FILE* out,
                  std::FILE* err)
{
    // `image` holds the bytes after reordering, so the identity matches the image the offsets
    // refer to.
    const ImageIdentity identity{image.size(), crc32(image)};
    const std::string listing = pointer_listing_text(finds, identity, options.all);
    if (is_standard_output(options.listing)) {
        std::fwrite(listing.data(), 1, listing.size(), out);
        return 0;
    }
    // On failure the error is reported under the listing's name and the status is 1.
    const std::string error = write_file_atomically(options.listing, listing);
    if (error.empty()) return 0;
    report(err, options.listing, error);
    return 1;
}

} // namespace

int run_pointers(const PointersOptions& options, std::FILE* out, std::FILE* err)
{
    const std::string shown_name = shown_file_name(options.image);
    // Binary mode first, so standard input's bytes reach the image untranslated.
    if (options.image == "-") use_binary_mode(stdin);
    FileBytes file = options.image == "-" ? read_stream_bytes(stdin) : read_file_bytes(options.image);
    if (!file.error.empty()) {
        report(err, shown_name, file.error);
        return 1;
    }
    const RomByteOrder order = image_byte_order(file.bytes);
    if (order == ROM_UNRECOGNISED) {
        report(err, shown_name, "not an N64 image: it starts neither 80 37 12 40 nor with those bytes in another order");
        return 1;
    }
    to_big_endian(file.bytes, order);
    if (const std::string fault = region_fault(file.bytes.size()); !fault.empty()) {
        report(err, shown_name, fault);
        return 1;
    }
    const std::span<const unsigned char> image(reinterpret_cast<const unsigned char*>(file.bytes.data()),
                                               file.bytes.size());
    // Walked from the region's start, with message offsets given in whole-image terms.
    const WalkedRegion walked = walk_region(image.subspan(MESSAGE_REGION_START), MESSAGE_REGION_START, MESSAGE_REGION_END);
    const PointerFinds finds = find_pointers(image, walked);

    // The same bytes on every platform: LF line ends, also on Windows.
    use_binary_mode(out);
    // Nothing is printed on `out` when no table was found; the status is then 1.
    if (finds.tables.empty()) {
        report(err, shown_name, nothing_found_line(finds, image.size()));
        return 1;
    }
    // When the listing goes to standard output the printed lines move to `err`, so the two do not
    // mix.
    const bool listing_to_out = !options.listing.empty() && is_standard_output(options.listing);
    const std::string lines = finds_text(finds, options.all);
    std::fwrite(lines.data(), 1, lines.size(), listing_to_out ? err : out);
    return options.listing.empty() ? 0 : write_listing(options, finds, file.bytes, out, err);
}
