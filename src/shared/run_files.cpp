/*
 * Checks, before a run reads anything, that no output is one of the inputs and that no two outputs
 * are one file, by file identity rather than by name. It also tells whether an output reaches
 * standard output or a terminal. Each output is turned into a Place once; each input's place is
 * looked up again for every output. An output not there yet is placed by its folder's identity and
 * its name in that folder.
 */
#include "shared/run_files.h"

#include <filesystem>
#include <optional>

#include "platform/native_files.h"
#include "platform/same_file.h"

namespace {

// Where a file named on the command line is: its identity when it exists;
// for an output not there yet, its folder's identity and its name in it.
struct Place {
    std::optional<FileIdentity> identity;
    std::filesystem::path name_in_folder;
};

Place input_place(const std::string& input)
{
    return {input == "-" ? stream_identity(stdin) : file_identity(input), {}};
}

Place output_place(const std::string& output)
{
    if (output == "-") return {stream_identity(stdout), {}};
    if (std::optional<FileIdentity> identity = file_identity(output)) return {identity, {}};
    const std::filesystem::path path = path_from_utf8(output);
    // A path with no file name, such as "dir/", gets an empty Place; with no identity it never
    // matches another.
    if (!path.has_filename()) return {};
    // A bare name such as "out.bin" lies in the current folder.
    const std::filesystem::path folder = path.has_parent_path() ? path.parent_path() : ".";
    return {file_identity(reinterpret_cast<const char*>(folder.u8string().c_str())), path.filename()};
}

bool same_place(const Place& a, const Place& b)
{
    // Both places need an identity, and a character device never matches, so it may be named any
    // number of times.
    return a.identity && b.identity && *a.identity == *b.identity && !a.identity->character_device &&
           a.name_in_folder == b.name_in_folder;
}

std::string shown_input(const std::string& input) { return input == "-" ? "<stdin>" : "'" + input + "'"; }
std::string shown_output(const std::string& output) { return output == "-" ? "<stdout>" : "'" + output + "'"; }

} // namespace

std::string outputs_clash(const std::vector<std::string>& inputs, const std::vector<std::string>& outputs)
{
    std::vector<Place> output_places;
    for (const std::string& output : outputs) output_places.push_back(output_place(output));
    for (std::size_t k = 0; k < outputs.size(); ++k) {
        for (const std::string& input : inputs) {
            if (same_place(output_places[k], input_place(input))) {
                return "the output " + shown_output(outputs[k]) + " is the input " + shown_input(input) +
                       ": an input is never written over";
            }
        }
        // Each output is compared only with earlier ones, so each pair is checked once and the
        // earlier name comes first.
        for (std::size_t before = 0; before < k; ++before) {
            const Place& place = output_places[k];
            const bool device = place.identity && place.identity->character_device;
            // Equal names clash even when no identity was found, such as two new files in a folder
            // that is missing.
            if ((outputs[before] == outputs[k] && !device) || same_place(output_places[before], place)) {
                return "the outputs " + shown_output(outputs[before]) + " and " + shown_output(outputs[k]) +
                       " are one file: each needs its own";
            }
        }
    }
    // An empty string means the command line has no clash.
    return "";
}

bool is_standard_output(const std::string& output)
{
    if (output == "-") return true;
    const std::optional<FileIdentity> named = file_identity(output), out = stream_identity(stdout);
    // A name such as /dev/stdout counts when it has the same identity as the stream.
    return named && out && *named == *out;
}

bool binary_to_terminal(const std::string& output) { return is_standard_output(output) && is_terminal(stdout); }
