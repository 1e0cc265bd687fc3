#include "shared/kana_voicing.h"

#include <optional>

#include "code_kinds.h"
#include "shared/utf8.h"

namespace {

// Every kana whose canonical decomposition ends in U+3099 or U+309A, with
// the kana before the mark: Unicode's own data for U+3040 to U+30FF.
struct VoicedKana {
    char32_t voiced, base;
    bool semi; // U+309A, not U+3099
};

constexpr VoicedKana VOICED_KANA[] = {
    // hiragana: ga to do, ba to po, vu, the voiced iteration mark
    {0x304C, 0x304B, false}, {0x304E, 0x304D, false}, {0x3050, 0x304F, false}, {0x3052, 0x3051, false},
    {0x3054, 0x3053, false}, {0x3056, 0x3055, false}, {0x3058, 0x3057, false}, {0x305A, 0x3059, false},
    {0x305C, 0x305B, false}, {0x305E, 0x305D, false}, {0x3060, 0x305F, false}, {0x3062, 0x3061, false},
    {0x3065, 0x3064, false}, {0x3067, 0x3066, false}, {0x3069, 0x3068, false}, {0x3070, 0x306F, false},
    {0x3071, 0x306F, true},  {0x3073, 0x3072, false}, {0x3074, 0x3072, true},  {0x3076, 0x3075, false},
    {0x3077, 0x3075, true},  {0x3079, 0x3078, false}, {0x307A, 0x3078, true},  {0x307C, 0x307B, false},
    {0x307D, 0x307B, true},  {0x3094, 0x3046, false}, {0x309E, 0x309D, false},
    // katakana: the same, and va, vi, ve, vo
    {0x30AC, 0x30AB, false}, {0x30AE, 0x30AD, false}, {0x30B0, 0x30AF, false}, {0x30B2, 0x30B1, false},
    {0x30B4, 0x30B3, false}, {0x30B6, 0x30B5, false}, {0x30B8, 0x30B7, false}, {0x30BA, 0x30B9, false},
    {0x30BC, 0x30BB, false}, {0x30BE, 0x30BD, false}, {0x30C0, 0x30BF, false}, {0x30C2, 0x30C1, false},
    {0x30C5, 0x30C4, false}, {0x30C7, 0x30C6, false}, {0x30C9, 0x30C8, false}, {0x30D0, 0x30CF, false},
    {0x30D1, 0x30CF, true},  {0x30D3, 0x30D2, false}, {0x30D4, 0x30D2, true},  {0x30D6, 0x30D5, false},
    {0x30D7, 0x30D5, true},  {0x30D9, 0x30D8, false}, {0x30DA, 0x30D8, true},  {0x30DC, 0x30DB, false},
    {0x30DD, 0x30DB, true},  {0x30F4, 0x30A6, false}, {0x30F7, 0x30EF, false}, {0x30F8, 0x30F0, false},
    {0x30F9, 0x30F1, false}, {0x30FA, 0x30F2, false}, {0x30FE, 0x30FD, false},
};

// The one character of `text`, or nothing.
std::optional<char32_t> only_character(std::string_view text)
{
    std::size_t at = 0;
    const std::optional<char32_t> point = next_utf8_character(text, at);
    if (!point || at != text.size()) return std::nullopt;
    return point;
}

} // namespace

bool is_voiced_kana(std::string_view base, std::string_view raised, unsigned char mark)
{
    const std::optional<char32_t> base_point = only_character(base), raised_point = only_character(raised);
    if (!base_point || !raised_point || !is_voicing_mark(mark)) return false;
    for (const VoicedKana& kana : VOICED_KANA) {
        if (kana.voiced == *raised_point) return kana.base == *base_point && kana.semi == (mark == SEMI_VOICED_MARK);
    }
    return false;
}
