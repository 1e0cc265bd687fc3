/*
 * Maps each character code to a dense slot from 0 to 229 and back, passing over placeholders and
 * voicing marks; character_slot gives -1 for any other code, and character_code undoes it for any
 * slot in range.
 */
#include "character_codes.h"

#include "code_kinds.h"

namespace {

// The three runs of character codes, and the slot each starts at.
constexpr int LOW_RUN = 0x0E, MIDDLE_RUN = 0x1A, HIGH_RUN = 0x82;
// MIDDLE_SLOT is 3 (codes 0E-10), and HIGH_SLOT is 3 + (80 - 1A) = 105, so code 82 takes slot 105
// and FE takes slot 229.
constexpr int MIDDLE_SLOT = 0x11 - LOW_RUN, HIGH_SLOT = MIDDLE_SLOT + (VOICED_MARK - MIDDLE_RUN);

} // namespace

int character_slot(unsigned code)
{
    if (code > 0xFF || kind_of(code) != CODE_TEXT || is_voicing_mark(code)) return -1;
    const int value = static_cast<int>(code);
    if (value < MIDDLE_RUN) return value - LOW_RUN;
    if (value < HIGH_RUN) return value - MIDDLE_RUN + MIDDLE_SLOT;
    return value - HIGH_RUN + HIGH_SLOT;
}

unsigned char character_code(int slot)
{
    if (slot < MIDDLE_SLOT) return static_cast<unsigned char>(LOW_RUN + slot);
    if (slot < HIGH_SLOT) return static_cast<unsigned char>(MIDDLE_RUN + slot - MIDDLE_SLOT);
    return static_cast<unsigned char>(HIGH_RUN + slot - HIGH_SLOT);
}
