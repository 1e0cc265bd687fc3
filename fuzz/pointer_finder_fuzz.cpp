// Fuzzes the pointer finder: a region of random records and a random image
// around it, both made from the input's seed, and a table planted in the
// image as the input chooses (width, stride, target, D, messages, place).
//
// Checked besides "no crash": a planted table of at least eight distinct
// differences is always found, every entry of it listed as a pointer of its
// kind at its place to its message with its value (a table of headers and a
// table of bodies over one-byte headers are the same values); and nothing
// found lies in another found pointer's bytes.

#include <algorithm>
#include <cstdint>
#include <random>
#include <set>
#include <span>
#include <string>
#include <vector>

#include "fuzz_check.h"

#include "message_decoder.h"
#include "pointers/pointer_finder.h"
#include "shared/pointer_value.h"

namespace {

struct Input {
    const std::uint8_t* data;
    std::size_t size, at = 0;
    std::uint32_t next(std::uint32_t bytes)
    {
        std::uint32_t value = 0;
        for (std::uint32_t k = 0; k < bytes; ++k) value = value << 8 | (at < size ? data[at++] : 0);
        return value;
    }
};

std::string random_region(std::mt19937& random, std::size_t count)
{
    std::string region;
    for (std::size_t k = 0; k < count; ++k) {
        const std::size_t length = random() % 16 == 0 ? 256 + random() % 60 : 2 + random() % 80;
        region += length < 256 ? std::string(1, static_cast<char>(length))
                               : std::string{'\x01', static_cast<char>(length - 256)};
        region += std::string(length - 1, '\x2A') + '\xFF';
        region += std::string(random() % 3, '\0');
    }
    return region;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    Input input{data, size};
    std::mt19937 random(input.next(4));
    const std::string region = random_region(random, 10 + input.next(1) % 120);
    const auto* region_bytes = reinterpret_cast<const unsigned char*>(region.data());
    const WalkedRegion walked = walk_region({region_bytes, region.size()}, MESSAGE_REGION_START, MESSAGE_REGION_END);
    const std::size_t messages = walked.messages.size();

    std::vector<unsigned char> image(1024 * (4 + input.next(1) % 60));
    for (unsigned char& byte : image) byte = static_cast<unsigned char>(random());

    const bool word32 = input.next(1) % 2 == 0;
    const std::uint32_t width = word32 ? 4 : 2;
    const std::uint32_t stride = width * (1 + input.next(1) % (16 / width));
    const PointerTarget target = input.next(1) % 2 == 0 ? PointerTarget::HEADER : PointerTarget::BODY;
    const std::uint32_t delta = input.next(4) & (word32 ? 0xFFFFFFFF : 0xFFFF);
    const std::size_t first = input.next(1) % messages;
    const std::size_t count = std::min<std::size_t>(messages - first, 3 + input.next(1) % 60);
    const std::uint32_t at = input.next(4) % (static_cast<std::uint32_t>(image.size()) - stride * count - 4) / width * width;
    std::vector<Pointer> planted;
    std::set<std::uint32_t> distinct;
    for (std::size_t k = 0; k < count; ++k) {
        const Message& message = walked.messages[first + k];
        const std::uint32_t offset = target == PointerTarget::HEADER ? message.offset : message.codes_offset;
        const std::uint32_t place = at + static_cast<std::uint32_t>(k) * stride;
        Pointer pointer{place, place, word32 ? PointerKind::WORD32 : PointerKind::WORD16, target, first + k + 1, delta};
        put_pointer_value(image, pointer, value_pointing_at(pointer, offset));
        planted.push_back(pointer);
        if (k > 0) {
            const Message& before = walked.messages[first + k - 1];
            distinct.insert(offset - (target == PointerTarget::HEADER ? before.offset : before.codes_offset));
        }
    }

    const PointerFinds finds = find_pointers(image, walked);
    const std::vector<Pointer> found = finds.found();
    for (std::size_t k = 1; k < found.size(); ++k) {
        check(found[k - 1].offset + (found[k - 1].kind == PointerKind::WORD16 ? 2 : 4) <= found[k].offset ||
                  found[k - 1].kind == PointerKind::CODE || found[k].kind == PointerKind::CODE,
              "no two words found share a byte");
    }
    if (distinct.size() < 8) return 0;
    for (const Pointer& pointer : planted) {
        const auto same = std::find_if(found.begin(), found.end(), [&](const Pointer& f) {
            return f.offset == pointer.offset && f.kind == pointer.kind && f.number == pointer.number &&
                   pointer_value(image, f) == pointer_value(image, pointer) &&
                   value_pointing_at(f, f.target == PointerTarget::HEADER ? walked.messages[f.number - 1].offset
                                                                          : walked.messages[f.number - 1].codes_offset) ==
                       *pointer_value(image, pointer);
        });
        check(same != found.end(), "a planted table of eight distinct differences is found");
    }
    return 0;
}
