/*
 * Finds where two texts first differ, counting UTF-8 characters, and quotes a window of each
 * around that point. text_difference counts the characters both texts share at their start, picks
 * one window start for both texts so their marks line up, and shown writes each window with
 * escapes, the {^} mark and ellipses.
 */
#include "shared/text_difference.h"

#include <cstddef>
#include <optional>
#include <vector>

#include "shared/utf8.h"

namespace {

constexpr std::size_t SHOWN = 60;  // characters of each text
constexpr std::size_t BEFORE = 20; // characters shown before a difference that lies further on

// The text's characters, each as its bytes; bytes that are no UTF-8 one each.
std::vector<std::string_view> characters_of(std::string_view text)
{
    std::vector<std::string_view> characters;
    for (std::size_t at = 0; at < text.size();) {
        const std::size_t from = at;
        // A byte that starts no valid character counts as a character of its own, so the walk
        // always advances and no byte is lost.
        if (!next_utf8_character(text, at)) at = from + 1;
        characters.push_back(text.substr(from, at - from));
    }
    return characters;
}

std::string shown(const std::vector<std::string_view>& characters, std::size_t first, std::size_t difference)
{
    std::string text = "\"";
    if (first > 0) text += "...";
    const std::size_t last = std::min(characters.size(), first + SHOWN);
    // The loop runs up to last inclusive so that a difference at the end of a text (one text a
    // prefix of the other) still gets its mark. The difference always lies in the window: with
    // first at 0 it is at most 40, and otherwise it is exactly 20 past first.
    for (std::size_t k = first; k <= last; ++k) {
        if (k == difference) text += "{^}";
        if (k == last) break;
        const std::string_view character = characters[k];
        if (character == "\n") text += "\\n";
        else if (character == "\"") text += "\\\"";
        else if (character == "\\") text += "\\\\";
        else text += character;
    }
    if (last < characters.size()) text += "...";
    return text + '"';
}

} // namespace

std::string text_difference(std::string_view image_text, std::string_view file_text)
{
    const std::vector<std::string_view> image = characters_of(image_text), file = characters_of(file_text);
    std::size_t difference = 0;
    while (difference < image.size() && difference < file.size() && image[difference] == file[difference]) ++difference;
    // Difference 50: 50 + 20 > 60, so first is 30 and the window covers 30 to 89. Difference 35:
    // 55 is not above 60, so the window starts at 0.
    const std::size_t first = difference + BEFORE > SHOWN ? difference - BEFORE : 0;
    return "image " + shown(image, first, difference) + ", file " + shown(file, first, difference);
}
