/*
 * Builds, from a character table, a map from each character or character pair to the text codes
 * that write it, and turns a script text back into codes with it. The constructor visits every
 * code in each of its three forms once, filing each usable entry under its characters, or under
 * raised_only_ when a code and mark read as a character without voicing the code's kana. encode
 * cuts the text into units, gathers each character unit's choices (two-letter entries starting
 * there included), lets fewest_codes pick the codes, and turns each unit it could not write into
 * an error, with a near miss where the table writes one. fold_text puts those near misses into the
 * text.
 */
#include "shared/text_encoder.h"

#include <algorithm>
#include <cstdio>

#include "code_kinds.h"
#include "shared/fewest_codes.h"
#include "shared/kana_voicing.h"
#include "shared/near_miss.h"
#include "shared/text_units.h"
#include "shared/utf8.h"

namespace {

// A code whose script text is a tag such as "{2A}" stands for no character, so it is never chosen
// to write one; "{{" is a doubled brace, not a tag.
bool is_tag(std::string_view text) { return text.size() >= 4 && text[0] == '{' && text[1] != '{'; }

// A code's script text as the characters it stands for: its braces once.
std::string unescaped(std::string_view text)
{
    std::string characters;
    for (std::size_t at = 0; at < text.size(); ++at) {
        characters += text[at];
        // A doubled brace in the script text stands for one brace, so the second is skipped:
        // "a{{b" gives "a{b".
        if ((text[at] == '{' || text[at] == '}') && at + 1 < text.size() && text[at + 1] == text[at]) ++at;
    }
    return characters;
}

std::size_t character_count(std::string_view text)
{
    const std::optional<std::u32string> characters = utf8_characters(text);
    // Text that is not valid UTF-8 counts as 0 characters, which the constructor's count check
    // then rejects.
    return characters ? characters->size() : 0;
}

} // namespace

std::string character_named(std::string_view character, char32_t point)
{
    char name[16];
    std::snprintf(name, sizeof name, "U+%04X", static_cast<unsigned>(point));
    // Control characters (below 0x20, 0x7F, and 0x80 to 0x9F) get only their code point, as in
    // "U+0009", since the character itself would not show.
    if (point < 0x20 || point == 0x7F || (point >= 0x80 && point < 0xA0)) return name;
    return std::string(name) + " '" + std::string(character) + "'";
}

TextEncoder::TextEncoder(const CharTable& table) : texts_(code_texts(table))
{
    const auto add = [&](unsigned code, CodeForm form) {
        // Only text codes stand for characters; other kinds are written as tags.
        if (kind_of(static_cast<unsigned char>(code)) != CODE_TEXT) return;
        const std::string_view text = texts_[code + 256 * form].view();
        if (text.empty() || is_tag(text)) return;
        const std::string characters = unescaped(text);
        const std::size_t count = character_count(characters);
        const unsigned char mark = form == FORM_VOICED ? VOICED_MARK : form == FORM_SEMI_VOICED ? SEMI_VOICED_MARK : 0;
        const CodeChoice choice{static_cast<unsigned char>(code), mark, static_cast<unsigned char>(count)};
        // An entry is kept only if it is one character, or two characters in the plain form (a
        // two-letter entry); a marked form giving two characters is dropped.
        if (count != 1 && (count != 2 || mark != 0)) return;
        // A form with a mark only where the mark voices the code's own kana.
        if (mark == 0 || is_voiced_kana(unescaped(texts_[code].view()), characters, mark)) {
            choices_[characters].push_back(choice);
        } else {
            // emplace keeps an existing entry, and codes are visited lowest first, so raised_only_
            // keeps the lowest code for each character.
            raised_only_.emplace(characters, choice);
        }
    };
    // The lowest code first, each code's plain form before its forms with a mark.
    for (unsigned code = 0; code < 256; ++code) {
        // This order is what keeps each list in choices_ sorted by code and then by mark.
        for (const CodeForm form : {FORM_PLAIN, FORM_VOICED, FORM_SEMI_VOICED}) add(code, form);
    }
}

EncodedText TextEncoder::encode(std::string_view text) const
{
    const TextUnits cut = text_units(text);
    const std::vector<TextUnit>& units = cut.units;
    // NONE is static so the reference choices_of returns for a missing character stays valid.
    static const std::vector<CodeChoice> NONE;
    const auto choices_of = [&](const std::string& characters) -> const std::vector<CodeChoice>& {
        const auto found = choices_.find(characters);
        return found == choices_.end() ? NONE : found->second;
    };
    std::vector<std::vector<CodeChoice>> choices(units.size());
    for (std::size_t k = 0; k < units.size(); ++k) {
        if (!units[k].is_character()) continue;
        // Copied, not referenced, because pair choices may be appended below.
        choices[k] = choices_of(units[k].character);
        if (k + 1 < units.size() && units[k + 1].is_character()) {
            const std::vector<CodeChoice>& pairs = choices_of(units[k].character + units[k + 1].character);
            choices[k].insert(choices[k].end(), pairs.begin(), pairs.end());
            // Merging the pair entries that start here with this character's own choices breaks
            // the lowest-code-first order, so the list is sorted again by code and then by mark.
            std::sort(choices[k].begin(), choices[k].end(), [](const CodeChoice& a, const CodeChoice& b) {
                return a.code != b.code ? a.code < b.code : a.mark < b.mark;
            });
        }
    }
    // written.blocked lists indexes into units that fewest_codes could not write; they become
    // errors below.
    FewestCodes written = fewest_codes(units, choices);

    EncodedText encoded;
    encoded.codes = std::move(written.codes);
    // Errors from cutting the text have no near miss and no place in bytes, so fold_text never
    // replaces them.
    for (const TextUnitError& error : cut.errors) encoded.errors.push_back({error.line, error.column, error.message, {}, 0, 0});
    for (const std::size_t k : written.blocked) {
        const TextUnit& unit = units[k];
        const std::vector<CodeChoice>& alone = choices_of(unit.character);
        // A character whose only codes are voicing-mark codes has codes, but none that can be used
        // in its place; it gets its own message rather than the no-code one.
        const bool only_marks = !alone.empty() && std::all_of(alone.begin(), alone.end(), [](const CodeChoice& choice) {
            return is_voicing_mark(choice.code);
        });
        EncodeError error{unit.line, unit.column, character_named(unit.character, unit.point), {}, unit.offset, unit.size};
        if (only_marks) {
            error.message += ": the table has it only on a code that, right after a text code, is read as that "
                             "code's voicing mark";
        } else {
            error.message += ": the table has no code for it" + raised_hint(unit.character);
            // The first near miss the table writes becomes the error's near_miss; later ones are
            // not tried.
            for (const std::string& other : near_misses(unit.point)) {
                if (!writes(other)) continue;
                error.near_miss = other;
                error.message += ", but has '" + other + "' (--fold writes that)";
                break;
            }
        }
        encoded.errors.push_back(std::move(error));
    }
    // Cutting errors and blocked-unit errors come from separate passes; the sort merges them by
    // position, and being stable it keeps cutting errors first where both fall at one place.
    std::stable_sort(encoded.errors.begin(), encoded.errors.end(), [](const EncodeError& a, const EncodeError& b) {
        return a.line != b.line ? a.line < b.line : a.column < b.column;
    });
    // Any error leaves codes empty, so no caller writes a partly encoded message.
    if (!encoded.errors.empty()) encoded.codes.clear();
    return encoded;
}

bool TextEncoder::writes(std::string_view characters) const
{
    // An empty text is not written, even though no character of it lacks a code.
    if (characters.empty()) return false;
    for (std::size_t at = 0; at < characters.size();) {
        const std::size_t from = at;
        if (!next_utf8_character(characters, at)) return false;
        // Each character is looked up alone, so a character written only as half of a two-letter
        // entry does not count.
        if (!choices_.contains(std::string(characters.substr(from, at - from)))) return false;
    }
    return true;
}

FoldedText fold_text(std::string_view text, const TextEncoder& encoder)
{
    FoldedText folded;
    std::size_t copied = 0;
    // Errors come sorted by position, so offsets rise and each unchanged stretch is copied once.
    // With "aXb", X at offset 1 of 3 bytes: "a" is copied, then the near miss, then the text from
    // offset 4.
    for (const EncodeError& error : encoder.encode(text).errors) {
        if (error.near_miss.empty()) continue;
        folded.text.append(text.substr(copied, error.offset - copied));
        folded.text += error.near_miss;
        copied = error.offset + error.size;
        folded.changes.push_back(error);
    }
    folded.text.append(text.substr(copied));
    return folded;
}

std::string TextEncoder::raised_hint(const std::string& character) const
{
    const auto raised = raised_only_.find(character);
    // An empty hint leaves the no-code message as it is.
    if (raised == raised_only_.end()) return "";
    const CodeChoice choice = raised->second;
    return "; " + tag_text(choice.code) + tag_text(choice.mark) + " reads as it, but that is " +
           std::string(texts_[choice.code].view()) + " with a voicing mark: write those tags for that";
}

bool spells_codes_as_tags(std::string_view text, const CodeTexts& texts)
{
    for (std::size_t at = 0; at < text.size(); ++at) {
        if (text[at] != '{') continue;
        // The second brace of "{{" is skipped, so it is not taken as the start of a tag.
        if (at + 1 < text.size() && text[at + 1] == '{') {
            ++at;
            continue;
        }
        const int code = tag_at(text, at);
        // A '{' that starts no valid tag is left to text_units to report.
        if (code < 0) continue;
        const auto byte = static_cast<unsigned char>(code);
        // A text code's tag is a spelling the script may show as its character instead.
        if (kind_of(byte) == CODE_TEXT) return true;
        if (!text.substr(at).starts_with(texts[byte].view())) return true; // {00} without its line break
    }
    return false;
}
