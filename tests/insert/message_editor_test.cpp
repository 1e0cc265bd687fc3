// What the browser page's editor is told, a message at a time: the length a
// new text needs against its room, the table's missing characters with
// their places, the checks' warnings, and a translation file's entries and errors with their
// lines, as the JSON the page reads.

#include <gtest/gtest.h>

#include "insert/message_editor.h"
#include "support/rom_image.h"
#include "support/test_support.h"

namespace {

const CharTable TABLE = table_with({{0x2A, "\x82\xA9"}, {0x30, "\x82\xCD"}, {0x31, "A"}});
constexpr std::uint32_t START = 0x1000;

// #1 at 0: か か か, three bytes of filler: room 7. #2 at 8: A: room 2.
// #3: its header is the region's last byte, so it runs past the region.
const std::string REGION = bytes({0x04, 0x2A, 0x2A, 0x2A, 0xFF, 0x00, 0x00, 0x00, 0x02, 0x31, 0xFF, 0x05, 0x31, 0x31});
const std::uint32_t END = START + static_cast<std::uint32_t>(REGION.size()) - 3;

MessageEditor editor()
{
    const auto* first = reinterpret_cast<const unsigned char*>(REGION.data());
    return MessageEditor({first, REGION.size()}, START, END, TABLE);
}

TEST(MessageEditor, TellsTheLengthAgainstTheRoomAndWhatTheTableCannotWrite)
{
    const MessageEditor edited = editor();
    EXPECT_EQ(edited.message_count(), 3u);
    const struct {
        std::size_t number;
        std::string text, json;
    } cases[] = {
        {1, "かかか", R"({"number":1,"length":4,"room":7,"fits":true,"unchanged":true,"errors":[],"warnings":[]})"},
        {1, "かはA{05}かA",
         R"({"number":1,"length":7,"room":7,"fits":true,"unchanged":false,"errors":[],"warnings":[{"text":"{05} added","codes":true}]})"},
        {1, "かはA{05}かAA",
         R"json({"number":1,"length":8,"room":7,"fits":false,"unchanged":false,"errors":["the text needs L=8, room 7 (1 over)"],"warnings":[{"text":"{05} added","codes":true}]})json"},
        {2, "Aé\nxか",
         R"({"number":2,"length":0,"room":2,"fits":false,"unchanged":false,"errors":["line 1, column 2: U+00E9 'é': the table has no code for it","line 2, column 1: U+0078 'x': the table has no code for it"],"warnings":[]})"},
        {3, "A", R"({"number":3,"length":5,"room":5,"fits":false,"unchanged":false,"errors":["#3 @0x00100B runs past the region's end or is cut by the image: it cannot be changed"],"warnings":[]})"},
        {4, "A", R"({"number":4,"errors":["this image has 3 messages, not #4"]})"},
    };
    for (const auto& [number, text, json] : cases) EXPECT_EQ(edited.fit_json(number, text), json) << text;
}

TEST(MessageEditor, WarnsOfLinesOverTheLimitsSet)
{
    MessageEditor edited = editor();
    edited.set_checks({2, 1, false});
    EXPECT_EQ(edited.fit_json(1, "かか\nかか"),
              R"({"number":1,"length":6,"room":7,"fits":true,"unchanged":false,"errors":[],"warnings":[)"
              R"({"text":"box 1 has 2 lines, more than 1","codes":false}]})");
    EXPECT_EQ(edited.fit_json(1, "かかか\nか"),
              R"({"number":1,"length":6,"room":7,"fits":true,"unchanged":false,"errors":[],"warnings":[)"
              R"({"text":"line 1 is 3 glyphs wide, more than 2","codes":false},{"text":"box 1 has 2 lines, more than 1","codes":false}]})");
}

TEST(MessageEditor, ReadsATranslationAsTolmsgInsertDoesWithEachErrorOnItsLine)
{
    const MessageEditor edited = editor();
    const std::string csv = "number,offset,text,translation\n"
                            "1,0x001000,かかか,はは\n"    // a new text
                            "2,0x001008,A,\n"            // none: left out
                            "2,0x001008,A,A\n"           // named twice
                            "9,0x001000,,か\n"           // not in this image
                            "one,0x1000,か\n";            // no number
    EXPECT_EQ(edited.translation_json(TRANSLATION_CSV, csv),
              R"({"entries":[{"number":1,"offset":4096,"line":2,"text":"はは","unchanged":false}],"errors":[)"
              R"x({"line":6,"message":"the number 'one' and offset '0x1000' do not name a message (12 and 0xFB5C54, say)"},)x"
              R"x({"line":4,"message":"#2 @0x001008 is named twice (first on line 3)"},)x"
              R"({"line":5,"message":"#9 @0x001000: this image has 3 messages: the translation was made from another image"}]})");
    EXPECT_EQ(edited.translation_json(TRANSLATION_JSON, R"([{"number": 2, "offset": 4104, "text": "A", "translation": "A"}])"),
              R"({"entries":[{"number":2,"offset":4104,"line":1,"text":"A","unchanged":true}],"errors":[]})");
}

} // namespace
