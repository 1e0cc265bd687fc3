/*
 * Gathers a changed text's warnings: first the codes' differences from the original, marked
 * about_codes so that --strict can make them errors, then the line and box width warnings.
 */
#include "insert/text_checks.h"

#include "insert/code_check.h"
#include "insert/line_width_check.h"

std::vector<TextWarning> text_warnings(std::span<const unsigned char> original, std::string_view codes,
                                       const TextChecks& checks)
{
    std::vector<TextWarning> warnings;
    for (std::string& difference : code_differences(original, code_bytes(codes))) {
        warnings.push_back({std::move(difference), true});
    }
    for (std::string& line : line_width_warnings(code_bytes(codes), checks.max_width, checks.max_lines)) {
        warnings.push_back({std::move(line), false});
    }
    return warnings;
}
