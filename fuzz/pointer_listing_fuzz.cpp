// Fuzzes the pointer listing's reader with arbitrary text, and its check
// against a small image.
//
// Checked besides "no crash": errors come in line order; every pointer read
// is written back to a line that reads as the same pointer.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz_check.h"

#include "shared/pointer_listing.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view input = input_text(data, size);
    const PointerListing listing = read_pointer_listing(input);
    for (std::size_t k = 1; k < listing.errors.size(); ++k) {
        check(listing.errors[k - 1].line <= listing.errors[k].line, "errors come in line order");
    }
    for (const Pointer& pointer : listing.pointers) {
        const PointerListing again = read_pointer_listing(pointer_line(pointer));
        check(again.errors.empty() && again.pointers.size() == 1, "a pointer's line reads back");
        Pointer read = again.pointers[0];
        read.line = pointer.line;
        check(read == pointer, "a pointer's line reads back as the same pointer");
    }
    // The input's own bytes as an image with no messages: every pointer is
    // an error, none a crash.
    const std::vector<unsigned char> image(data, data + size);
    const WalkedRegion walked{{}, false};
    const std::vector<PointerListingError> errors = check_pointer_listing(listing, image, walked);
    check(listing.pointers.empty() || !errors.empty(), "a pointer to no message is an error");
    return 0;
}
