#pragma once

#include <optional>
#include <string_view>
#include <vector>

#include "char_table.h"
#include "insert/image_insert.h"
#include "shared/boot_checksum.h"
#include "shared/pointer_listing.h"
#include "shared/translation.h"

// A translation put into a whole image where messages may move: those the
// pointer listing points at (every message, when the user states that the
// game walks the region from its start) are laid out anew (message_layout.h),
// every pointer to a moved message is rewritten, the header's checksum words
// are kept right (checksum_update.h), and the new image is read back and
// checked (relocation_check.h) before anyone writes it.
//
// The listing is checked against the image first, as its reader does: every
// pointer must point at its message today; its errors are problems with the
// listing's lines (`in_listing`). A --cic that contradicts the image's chip
// is a `command_line_error`.

struct RelocationOptions {
    bool all_movable = false;     // every message may move, not only those with pointers
    std::optional<BootChip> cic;  // the boot chip the user names
    TextChecks checks;            // each new text's checks against its original
};

ImageInsert relocate_into_image(std::string_view image, const CharTable& table,
                                const std::vector<TranslationEntry>& entries, const PointerListing& listing,
                                const RelocationOptions& options, const std::vector<RepeatedEntry>& repeats = {});
