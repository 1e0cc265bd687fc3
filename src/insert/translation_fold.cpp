/*
 * Replaces each entry's text with its folded form where fold_text changed anything. It returns one
 * line for each change, naming the message, the line and column, the character and what it was
 * written as.
 */
#include "insert/translation_fold.h"

#include "shared/text_encoder.h"
#include "shared/translation_match.h"
#include "shared/utf8.h"

std::vector<std::string> fold_translation(std::vector<TranslationEntry>& entries, const CharTable& table)
{
    const TextEncoder encoder(table);
    std::vector<std::string> lines;
    for (TranslationEntry& entry : entries) {
        if (!entry.text) continue;
        FoldedText folded = fold_text(*entry.text, encoder);
        if (folded.changes.empty()) continue;
        for (const EncodeError& change : folded.changes) {
            const std::string_view character = std::string_view(*entry.text).substr(change.offset, change.size);
            std::size_t at = 0;
            // The character's first code point, or 0 when its bytes do not decode, for
            // character_named.
            const char32_t point = next_utf8_character(character, at).value_or(0);
            lines.push_back(message_place(entry.number, entry.offset) + ": line " + std::to_string(change.line) +
                            ", column " + std::to_string(change.column) + ": " + character_named(character, point) +
                            " written as '" + change.near_miss + "'");
        }
        // Replaced only after every change is described, since the changes' offsets point into the
        // old text.
        entry.text = std::move(folded.text);
    }
    return lines;
}
