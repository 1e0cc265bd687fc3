#include "insert/bps_patch.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "shared/crc32.h"

namespace {

enum BpsAction : unsigned { SOURCE_READ = 0, TARGET_READ = 1 };

// A run of equal bytes shorter than this between two differences is given
// as target bytes: an action of its own would cost more than it saves.
constexpr std::size_t SHORTEST_KEPT_RUN = 4;

void append_action(std::string& patch, BpsAction action, std::size_t length)
{
    append_bps_number(patch, (std::uint64_t{length} - 1) << 2 | action);
}

void append_little_endian_32(std::string& patch, std::uint32_t value)
{
    for (int shift = 0; shift < 32; shift += 8) patch.push_back(static_cast<char>(value >> shift & 0xFF));
}

// The first place from `at` up to `to` where the two differ, or `to`: equal
// stretches (most of an image) passed sixteen bytes at a time.
std::size_t first_difference(std::string_view source, std::string_view target, std::size_t at, std::size_t to)
{
    constexpr std::size_t STEP = 16;
    while (at + STEP <= to && std::memcmp(source.data() + at, target.data() + at, STEP) == 0) at += STEP;
    while (at < to && source[at] == target[at]) ++at;
    return at;
}

} // namespace

void append_bps_number(std::string& patch, std::uint64_t number)
{
    for (;;) {
        const auto low = static_cast<unsigned char>(number & 0x7F);
        number >>= 7;
        if (number == 0) {
            patch.push_back(static_cast<char>(0x80 | low));
            return;
        }
        patch.push_back(static_cast<char>(low));
        --number;
    }
}

std::string bps_patch(std::string_view source, std::string_view target, std::size_t differ_from, std::size_t differ_to)
{
    std::string patch = "BPS1";
    append_bps_number(patch, source.size());
    append_bps_number(patch, target.size());
    append_bps_number(patch, 0); // no metadata

    // Where the target may differ from the source at the same place: past
    // the source's end it is all new.
    const std::size_t common = std::min(source.size(), target.size());
    const std::size_t from = std::min(differ_from, common);
    const std::size_t to = std::max(from, std::min(differ_to, common));
    std::size_t written = 0; // the target's bytes given so far
    const auto give = [&](BpsAction action, std::size_t until) {
        if (until <= written) return;
        append_action(patch, action, until - written);
        if (action == TARGET_READ) patch.append(target.substr(written, until - written));
        written = until;
    };
    // Each stretch of differences, stretches closer than a short run of
    // equal bytes taken together: target bytes, the equal ones between them
    // source bytes.
    std::size_t at = from;
    while (at < to) {
        at = first_difference(source, target, at, to);
        if (at == to) break;
        std::size_t end = at + 1, equal = 0;
        while (end < to && equal < SHORTEST_KEPT_RUN) {
            equal = source[end] == target[end] ? equal + 1 : 0;
            ++end;
        }
        end -= equal; // up to the stretch's last difference
        give(SOURCE_READ, at);
        give(TARGET_READ, end);
        at = end;
    }
    give(SOURCE_READ, common);
    give(TARGET_READ, target.size());

    append_little_endian_32(patch, crc32(source));
    append_little_endian_32(patch, crc32(target));
    append_little_endian_32(patch, crc32(patch));
    return patch;
}
