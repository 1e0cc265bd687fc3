/*
 * Stages every requested output before committing any, so a staging failure leaves each named file
 * as it was. The commits then follow in order, the image first and the patch second, and the first
 * error is returned.
 */
#include "insert/result_files.h"

#include <utility>
#include <vector>

#include "platform/native_files.h"

std::string write_results(const InsertOptions& options, std::string_view image, std::string_view patch)
{
    std::vector<std::pair<std::string, std::string_view>> results;
    if (options.output) results.emplace_back(*options.output, image);
    if (options.patch) results.emplace_back(*options.patch, patch);
    std::vector<StagedFile> staged(results.size());
    // Used only for commit errors: a staging error never names "-", since standard output is
    // staged without one.
    const auto shown = [](const std::string& name) { return name == "-" ? std::string("<stdout>") : name; };
    for (std::size_t k = 0; k < results.size(); ++k) {
        const auto& [name, bytes] = results[k];
        if (name == "-") {
            stage_standard_output(bytes, staged[k]);
        } else if (const std::string error = stage_file(name, bytes, staged[k]); !error.empty()) {
            return name + ": " + error; // the files staged so far are discarded
        }
    }
    for (std::size_t k = 0; k < results.size(); ++k) {
        if (const std::string error = commit_staged_file(staged[k]); !error.empty()) {
            return shown(results[k].first) + ": " + error;
        }
    }
    return "";
}
