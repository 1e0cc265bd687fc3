#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "char_table.h"
#include "insert/region_insert.h"
#include "shared/translation.h"

// A translation put into a whole image, in the image's own byte order: the
// region taken out as the big-endian image holds it, the translation put in
// (region_insert.h), and the new region put back, every byte outside it as
// it was (checked). The image must hold the whole region.
struct ImageInsert {
    std::string image; // the new image; empty when there are problems
    // The file's bytes that may differ from the input's, for the patch.
    std::uint64_t changed_from = 0, changed_to = 0;
    std::vector<MessageChange> changes;
    std::vector<InsertProblem> problems;
    RepeatProblems repeat_problems; // region_insert.h: nothing is written when there are any either
    std::vector<InsertWarning> warnings;
    std::size_t named = 0, kept = 0, untranslated = 0;
    std::int64_t free_bytes = 0;
    // With a pointer listing (image_relocate.h): messages moved, pointers
    // whose bytes were rewritten, the stretches of movable messages that
    // changed, what the user is told besides (the checksum words), and a
    // contradiction on the command line.
    std::size_t moved = 0, rewritten = 0;
    std::vector<LayoutStretch> stretches;
    std::vector<std::string> notes;
    std::string command_line_error;
};

// The region's changes, problems, warnings and totals moved into the
// image's (the new region, the places and what moved stay in `region`).
void take_region_results(ImageInsert& inserted, RegionInsert& region);

// Why an image cannot take a translation at all (not an N64 image, or one
// that ends inside the message region), or an empty text.
std::string image_refusal(std::string_view image);

ImageInsert insert_into_image(std::string_view image, const CharTable& table, const std::vector<TranslationEntry>& entries,
                              const TextChecks& checks = {}, const std::vector<RepeatedEntry>& repeats = {});
