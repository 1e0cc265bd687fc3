/*
 * Prints what tolmsg-insert says about moving messages: a summary to `out` after the count, and to
 * `err` a hint naming the pointer-finding tool when a message outgrew its room.
 */
#include "insert/relocation_report.h"

namespace {

// The suffix for a count: empty for 1, "s" for any other, 0 included.
const char* plural(std::size_t count) { return count == 1 ? "" : "s"; }

} // namespace

void print_relocation_summary(const ImageInsert& inserted, const InsertOptions& options, std::FILE* out)
{
    std::fprintf(out, "%zu message%s moved, %zu pointer%s rewritten\n", inserted.moved, plural(inserted.moved),
                 inserted.rewritten, plural(inserted.rewritten));
    for (const LayoutStretch& stretch : inserted.stretches) {
        // Messages are printed from #1, and a stretch's end as its last byte. With first 0, last
        // 2, from 0x1000 and to 0x1100, the line reads #1-#3 (0x001000-0x0010FF).
        std::fprintf(out, "#%zu-#%zu (0x%06X-0x%06X): %zu byte%s free\n", stretch.first + 1, stretch.last + 1,
                     static_cast<unsigned>(stretch.from), static_cast<unsigned>(stretch.to - 1), stretch.free,
                     plural(stretch.free));
    }
    if (options.all_movable) {
        std::fputs("every message was free to move (--all-movable): the new image is right only if the game finds "
                   "its messages by walking the region from its start\n",
                   out);
    }
}

void print_moving_hint(const std::string& image, std::FILE* err)
{
    std::fprintf(err, "tolmsg-insert: hint: a message may outgrow its room if it can move: 'tolmsg-pointers %s' may "
                      "find the pointers to the messages, and --pointers LISTING moves them by those\n",
                 image.c_str());
}
