/*
 * Reads the check, strictness, width, line and patch-order options into InsertOptions and returns
 * the message for the first bad one. It must run after the output options are read, because
 * --patch-order and --check are judged against options.patch and options.output.
 */
#include "insert/check_options.h"

#include <charconv>
#include <optional>

namespace {

// The upper end of the range named in the error message.
constexpr std::size_t LARGEST_LIMIT = 9999;

// N of "--max-width N": a whole number from 1.
std::optional<std::size_t> limit_of(const std::string& value)
{
    std::size_t limit = 0;
    const char* end = value.data() + value.size();
    const auto [stop, error] = std::from_chars(value.data(), end, limit);
    // Rejects trailing text such as "12px", a sign, zero, anything above 9999, and numbers too big
    // for size_t, which from_chars reports as an error.
    if (error != std::errc() || stop != end || limit == 0 || limit > LARGEST_LIMIT) return std::nullopt;
    return limit;
}

std::optional<RomByteOrder> byte_order_named(const std::string& name)
{
    if (name == "z64") return ROM_BIG_ENDIAN;
    if (name == "v64") return ROM_BYTE_SWAPPED;
    if (name == "n64") return ROM_LITTLE_ENDIAN;
    return std::nullopt;
}

} // namespace

std::string read_check_options(const ReadCommandLine& read, InsertOptions& options)
{
    options.check = read.given("--check");
    options.checks.strict = read.given("--strict");
    // Both limits are read in one loop and written through the pointer; a limit not given keeps
    // its earlier value.
    for (const auto& [name, limit] : {std::pair{"--max-width", &options.checks.max_width},
                                      std::pair{"--max-lines", &options.checks.max_lines}}) {
        const std::optional<std::string> value = read.value(name);
        if (!value) continue;
        const std::optional<std::size_t> number = limit_of(*value);
        if (!number) return std::string(name) + " takes a whole number from 1 to 9999, not '" + *value + "'";
        *limit = *number;
    }
    if (const std::optional<std::string> order = read.value("--patch-order")) {
        // An unknown name also leaves patch_order empty.
        options.patch_order = byte_order_named(*order);
        if (!options.patch_order) return "unknown byte order '" + *order + "': z64, v64 or n64";
        // Checked only after the name is valid, so a bad name is reported first.
        if (!options.patch) return "--patch-order without --patch: there is no patch to put in that order";
    }
    if (options.check && (options.output || options.patch)) {
        return "--check writes nothing: leave out --output and --patch";
    }
    // An empty text means every option given is acceptable.
    return "";
}
