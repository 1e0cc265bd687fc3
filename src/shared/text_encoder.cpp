#include "shared/text_encoder.h"

#include <cstdio>

#include "code_kinds.h"
#include "shared/kana_voicing.h"
#include "shared/utf8.h"

namespace {

int hex_digit(char c)
{
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// The code of a tag "{XX}" (upper-case hex) at text[at], or -1.
int tag_at(std::string_view text, std::size_t at)
{
    if (text.size() - at < 4 || text[at] != '{' || text[at + 3] != '}') return -1;
    const int high = hex_digit(text[at + 1]), low = hex_digit(text[at + 2]);
    return high < 0 || low < 0 ? -1 : high << 4 | low;
}

std::string tag_text(unsigned char code)
{
    const char* digits = "0123456789ABCDEF";
    return {'{', digits[code >> 4], digits[code & 0xF], '}'};
}

bool is_tag(std::string_view text) { return text.size() >= 4 && text[0] == '{' && text[1] != '{'; }

// "U+304C 'が'", the character itself left out where it would not show.
std::string character_named(std::string_view character, char32_t point)
{
    char name[16];
    std::snprintf(name, sizeof name, "U+%04X", static_cast<unsigned>(point));
    if (point < 0x20 || point == 0x7F || (point >= 0x80 && point < 0xA0)) return name;
    return std::string(name) + " '" + std::string(character) + "'";
}

} // namespace

TextEncoder::TextEncoder(const CharTable& table) : texts_(code_texts(table))
{
    // Plain forms before forms with a mark, the lowest code first in each.
    // A form with a mark only where the mark voices the code's own kana.
    const auto add = [&](unsigned code, CodeForm form) {
        if (kind_of(static_cast<unsigned char>(code)) != CODE_TEXT) return;
        const std::string_view text = texts_[code + 256 * form].view();
        if (text.empty() || is_tag(text)) return;
        const unsigned char mark = form == FORM_VOICED ? VOICED_MARK : form == FORM_SEMI_VOICED ? SEMI_VOICED_MARK : 0;
        const Choice choice{static_cast<unsigned char>(code), mark};
        if (mark == 0 || is_voiced_kana(texts_[code].view(), text, mark)) {
            choices_[std::string(text)].push_back(choice);
        } else {
            raised_only_.emplace(std::string(text), choice);
        }
    };
    for (unsigned code = 0; code < 256; ++code) add(code, FORM_PLAIN);
    for (unsigned code = 0; code < 256; ++code) {
        add(code, FORM_VOICED);
        add(code, FORM_SEMI_VOICED);
    }
}

EncodedText TextEncoder::encode(std::string_view text) const
{
    EncodedText encoded;
    std::size_t line = 1, column = 1;
    bool may_take_mark = false; // the last code is a text code that has taken no mark
    const auto put = [&](unsigned char code, unsigned char mark) {
        encoded.codes.push_back(static_cast<char>(code));
        if (mark != 0) encoded.codes.push_back(static_cast<char>(mark));
        may_take_mark = kind_of(code) == CODE_TEXT && mark == 0;
    };
    const auto error = [&](std::string message) { encoded.errors.push_back({line, column, std::move(message)}); };
    for (std::size_t at = 0; at < text.size();) {
        const char c = text[at];
        if (c == '\n') {
            put(0x0A, 0);
            at += 1;
            ++line;
            column = 1;
            continue;
        }
        const bool doubled = (c == '{' || c == '}') && at + 1 < text.size() && text[at + 1] == c;
        if (c == '{' && !doubled) {
            const int code = tag_at(text, at);
            if (code < 0) {
                error("a '{' that starts no tag {XX} (two upper-case hex digits): write {{ for the brace");
                at += 1;
                column += 1;
                continue;
            }
            put(static_cast<unsigned char>(code), 0);
            at += 4;
            column += 4;
            if ((code == 0x00 || code == 0x0B) && at < text.size() && text[at] == '\n') {
                at += 1;
                ++line;
                column = 1;
            }
            continue;
        }
        if (c == '}' && !doubled) {
            error("a '}' that ends no tag: write }} for the brace");
            at += 1;
            column += 1;
            continue;
        }
        // A character, or a doubled brace that stands for one.
        std::size_t next = at;
        std::optional<char32_t> point;
        if (doubled) {
            point = static_cast<char32_t>(c);
            next = at + 2;
        } else {
            point = next_utf8_character(text, next);
        }
        if (!point) {
            error("a byte that is not UTF-8");
            at += 1;
            column += 1;
            continue;
        }
        const std::string_view character = text.substr(at, next - at);
        const auto found = choices_.find(std::string(character));
        const Choice* chosen = nullptr;
        bool only_a_mark = false;
        if (found != choices_.end()) {
            for (const Choice& choice : found->second) {
                if (may_take_mark && is_voicing_mark(choice.code)) {
                    only_a_mark = true;
                    continue;
                }
                chosen = &choice;
                break;
            }
        }
        const std::string shown = doubled ? std::string(1, c) : std::string(character);
        if (chosen != nullptr) {
            put(chosen->code, chosen->mark);
        } else if (only_a_mark) {
            error(character_named(shown, *point) + ": the table has it only on a code that, right after a text "
                  "code, is read as that code's voicing mark");
        } else {
            error(character_named(shown, *point) + ": the table has no code for it" + raised_hint(std::string(character)));
        }
        at = next;
        column += 1;
    }
    return encoded;
}

std::string TextEncoder::raised_hint(const std::string& character) const
{
    const auto raised = raised_only_.find(character);
    if (raised == raised_only_.end()) return "";
    const Choice choice = raised->second;
    return "; " + tag_text(choice.code) + tag_text(choice.mark) + " reads as it, but that is " +
           std::string(texts_[choice.code].view()) + " with a voicing mark: write those tags for that";
}

bool spells_codes_as_tags(std::string_view text, const CodeTexts& texts)
{
    for (std::size_t at = 0; at < text.size(); ++at) {
        if (text[at] != '{') continue;
        if (at + 1 < text.size() && text[at + 1] == '{') {
            ++at;
            continue;
        }
        const int code = tag_at(text, at);
        if (code < 0) continue;
        const auto byte = static_cast<unsigned char>(code);
        if (kind_of(byte) == CODE_TEXT) return true;
        if (!text.substr(at).starts_with(texts[byte].view())) return true; // {00} without its line break
    }
    return false;
}
