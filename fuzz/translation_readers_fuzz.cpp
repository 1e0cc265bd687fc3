// Fuzzes the three readers of a translation: byte 0 chooses the reader (its
// value % 3: PO, CSV, JSON), the rest is the file.
//
// Checked besides "no crash": every entry names a message (a number from 1),
// carries a new text only when it is not empty and is UTF-8, and every line
// given, of an entry or an error, lies within the file.

#include <cstdint>
#include <string_view>

#include "fuzz_check.h"

#include "shared/translation.h"
#include "shared/utf8.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0) return 0;
    const auto format = static_cast<TranslationFormat>(data[0] % 3);
    const std::string_view file(reinterpret_cast<const char*>(data + 1), size - 1);
    std::size_t lines = 1;
    for (const char c : file) lines += c == '\n';

    const Translation read = read_translation(format, file);
    for (const TranslationEntry& entry : read.entries) {
        check(entry.number >= 1, "an entry names a message from 1 on");
        check(entry.line >= 1 && entry.line <= lines && entry.text_line >= 1 && entry.text_line <= lines,
              "an entry's lines are in the file");
        check(!entry.text || (!entry.text->empty() && utf8_characters(*entry.text)), "a new text is not empty and is UTF-8");
        check(!entry.original || utf8_characters(*entry.original), "an original text is UTF-8");
    }
    for (const TranslationError& error : read.errors) {
        check(error.line <= lines, "an error's line is in the file");
        check(!error.message.empty(), "an error says something");
    }
    return 0;
}
