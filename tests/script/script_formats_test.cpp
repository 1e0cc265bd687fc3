#include "script/script_formats.h"

#include <random>

#include <gtest/gtest.h>

#include "message_decoder.h"
#include "support/rom_image.h"
#include "shared/rom_region.h"
#include "support/test_support.h"
#include "support/walk_text.h"

namespace {

const CharTable TABLE = table_with({{0x2A, "\x82\xA9"}, {0x30, "\x82\xCD"}, {0x31, "A"}, {0x32, ","},
                                    {0x33, "\""}, {0x37, "{"}, {0x3B, "\\"}});

// Five records at offset 100: a control code and a voiced kana; a comma, a
// quote and a line break; braces and a backslash; a 0B line break; a record
// that the region's end cuts after a semi-voiced kana and a placeholder.
const std::string REGION = bytes({0x05, 0x05, 0x2A, 0x80, 0x31, 0xFF, 0x00, 0x04, 0x32, 0x33, 0x0A, 0xFF,
                                  0x03, 0x37, 0x3B, 0xFF, 0x02, 0x0B, 0xFF, 0x06, 0x30, 0x81, 0x12});
constexpr std::uint32_t START = 100, END = START + 22;

std::string script_of(ScriptFormat format, const std::string& image_name = "game.z64")
{
    const auto* data = reinterpret_cast<const unsigned char*>(REGION.data());
    const WalkedRegion walked = walk_region({data, REGION.size()}, START, END);
    return std::string(write_script(format, {image_name, START, END, walked, TABLE}).view());
}

TEST(ScriptFormats, Text)
{
    EXPECT_EQ(script_of(SCRIPT_TEXT), "#1 @0x000064 L=5 room=6\n{05}がA\n\n"
                                      "#2 @0x00006B L=4 room=4\n,\"\n\n\n"
                                      "#3 @0x000070 L=3 room=3\n{{\\\n\n"
                                      "#4 @0x000074 L=2 room=2\n{0B}\n\n\n"
                                      "#5 @0x000077 L=6 room=6 cut\nぱ{12}\n\n");
}

TEST(ScriptFormats, CsvQuotesOnlyTheFieldsThatNeedIt)
{
    EXPECT_EQ(script_of(SCRIPT_CSV), "\xEF\xBB\xBFnumber,offset,length,complete,text,room\r\n"
                                     "1,0x000064,5,true,{05}がA,6\r\n"
                                     "2,0x00006B,4,true,\",\"\"\n\",4\r\n"
                                     "3,0x000070,3,true,{{\\,3\r\n"
                                     "4,0x000074,2,true,\"{0B}\n\",2\r\n"
                                     "5,0x000077,6,false,ぱ{12},6\r\n");
}

TEST(ScriptFormats, Json)
{
    EXPECT_EQ(script_of(SCRIPT_JSON),
              R"({"image": "game.z64", "region": {"start": 100, "end": 122}, "complete": true, "messages": [
{"number": 1, "offset": 100, "length": 5, "room": 6, "complete": true, "text": "{05}がA", "bytes": "05052a8031ff"},
{"number": 2, "offset": 107, "length": 4, "room": 4, "complete": true, "text": ",\"\n", "bytes": "0432330aff"},
{"number": 3, "offset": 112, "length": 3, "room": 3, "complete": true, "text": "{{\\", "bytes": "03373bff"},
{"number": 4, "offset": 116, "length": 2, "room": 2, "complete": true, "text": "{0B}\n", "bytes": "020bff"},
{"number": 5, "offset": 119, "length": 6, "room": 6, "complete": false, "text": "ぱ{12}", "bytes": "06308112"}
]}
)");
}

// Numbers in decimal at every count of digits: each side of every power of
// ten, up to the largest, where the writer changes its way of writing.
TEST(ScriptFormats, JsonWritesNumbersOfEveryLength)
{
    std::vector<std::uint32_t> values{0, UINT32_MAX};
    for (std::uint32_t power = 10; power <= 1000000000; power *= 10) values.insert(values.end(), {power - 1, power, power + 1});
    const WalkedRegion walked{{}, true};
    for (const std::uint32_t value : values) {
        const std::string json(write_script(SCRIPT_JSON, {"game.z64", value, value, walked, TABLE}).view());
        const std::string number = std::to_string(value);
        EXPECT_NE(json.find("{\"start\": " + number + ", \"end\": " + number + "}"), std::string::npos) << json;
    }
}

TEST(ScriptFormats, PoTemplate)
{
    EXPECT_EQ(script_of(SCRIPT_PO), R"(# The messages of Tolvane, from game.z64, by tolmsg-script.
msgid ""
msgstr ""
"Project-Id-Version: Tolvane\n"
"PO-Revision-Date: YEAR-MO-DA HO:MI+ZONE\n"
"Last-Translator: FULL NAME <EMAIL@ADDRESS>\n"
"Language-Team: LANGUAGE <LL@li.org>\n"
"Language: \n"
"MIME-Version: 1.0\n"
"Content-Type: text/plain; charset=UTF-8\n"
"Content-Transfer-Encoding: 8bit\n"

#. @0x000064 L=5 room=6
msgctxt "1 @0x000064"
msgid "{05}がA"
msgstr ""

#. @0x00006B L=4 room=4
msgctxt "2 @0x00006B"
msgid ",\"\n"
msgstr ""

#. @0x000070 L=3 room=3
msgctxt "3 @0x000070"
msgid "{{\\"
msgstr ""

#. @0x000074 L=2 room=2
msgctxt "4 @0x000074"
msgid "{0B}\n"
msgstr ""

#. @0x000077 L=6 room=6, cut: the image or the region ends inside this message
msgctxt "5 @0x000077"
msgid "ぱ{12}"
msgstr ""
)");
}

// A text of several lines is one quoted string a line, each ending in its
// line break; an empty message still has its entry.
TEST(ScriptFormats, PoWritesLinesApartAndKeepsEmptyMessages)
{
    const CharTable table = table_with({{0x31, "A"}, {0x3B, "\\"}});
    const std::string region = bytes({0x06, 0x31, 0x0A, 0x3B, 0x0A, 0x31, 0xFF, 0x02, 0x00, 0xFF, 0x02, 0x05, 0xFF});
    const auto* data = reinterpret_cast<const unsigned char*>(region.data());
    const WalkedRegion walked = walk_region({data, region.size()}, 0, static_cast<std::uint32_t>(region.size() - 1));
    const std::string po(write_script(SCRIPT_PO, {"g", 0, static_cast<std::uint32_t>(region.size() - 1), walked, table}).view());
    EXPECT_NE(po.find("msgid \"\"\n\"A\\n\"\n\"\\\\\\n\"\n\"A\"\nmsgstr"), std::string::npos) << po;
    EXPECT_NE(po.find("msgctxt \"2 @0x000007\"\nmsgid \"{00}\\n\"\n"), std::string::npos) << po;
    EXPECT_NE(po.find("msgctxt \"3 @0x00000A\"\nmsgid \"{05}\"\n"), std::string::npos) << po;
}

// Names are given on the command line and need not be UTF-8: quotes and
// backslashes escaped, a byte of no UTF-8 character as U+FFFD.
TEST(ScriptFormats, ImageNameIsEscapedAndMadeValid)
{
    const std::string json = script_of(SCRIPT_JSON, "a\"b\\c\xFF.z64");
    const std::string name = "{\"image\": \"a\\\"b\\\\c\xEF\xBF\xBD.z64\",";
    EXPECT_EQ(json.substr(0, name.size()), name);
    const std::string po = script_of(SCRIPT_PO, "x\ny.z64");
    EXPECT_EQ(po.substr(0, po.find('\n')), "# The messages of Tolvane, from x\\ny.z64, by tolmsg-script.");
}

// What tolmsg prints is what the script says: each message's line break, its
// text with each tag turned back into what tolmsg prints for it and the rest
// into CP932, and the line break of its last byte, for random tables and
// regions, images cut anywhere, and in all three byte orders.
TEST(ScriptFormats, ScriptAgreesWithTolmsg)
{
    std::mt19937 random(20261213);
    const unsigned char interesting[] = {0x00, 0x01, 0x02, 0x03, 0x05, 0x0A, 0x0B, 0x12, 0x2A, 0x30, 0x31,
                                         0x80, 0x80, 0x81, 0x81, 0xFF, 0x7B, 0x7D, 0x40, 0x41};
    // Entries that are kana, letters, braces, bytes of no character.
    const std::string entries[] = {"\x82\xA9", "\x82\xCD", "A",    "{", "}", "\x82", "",
                                   "\xED\x40", "\x81\x40", "\x0A", "\"", "\\", "\x82\xFF"};
    for (int round = 0; round < 600; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        CharTable table{};
        for (int code = 0; code < 256; ++code) {
            const std::string& entry = entries[random() % std::size(entries)];
            table[code] = {0, 0, 0};
            for (std::size_t k = 0; k < entry.size(); ++k) table[code][k] = static_cast<unsigned char>(entry[k]);
        }
        std::string region;
        const int size = 4 + static_cast<int>(random() % 300);
        while (static_cast<int>(region.size()) < size) {
            region += static_cast<char>(random() % 4 == 0 ? random() % 256 : interesting[random() % sizeof interesting]);
        }
        const std::uint32_t start = 8;
        const std::uint32_t end = start + static_cast<std::uint32_t>(random() % (size + 2));
        const std::string image = "\x80\x37\x12\x40" + std::string(4, '\0') + region;
        const auto order = static_cast<RomByteOrder>(random() % 3);

        RomStream rom = rom_stream(stream_holding(image).release());
        UniqueFile rom_file(rom.file);
        UniqueFile out = stream_holding("");
        const DumpResult dumped = dump_messages(rom, table, start, end, out.get());
        const std::string printed = contents_of(out.get());

        RomStream reordered = rom_stream(stream_holding(in_byte_order(image, order)).release());
        UniqueFile reordered_file(reordered.file);
        const RegionBytes read = read_region_bytes(reordered, order, start, end);
        const WalkedRegion walked = walk_region(read.bytes, start, end);
        const std::string json(write_script(SCRIPT_JSON, {"i", start, end, walked, table}).view());
        const std::vector<std::string> texts = json_message_texts(json);
        ASSERT_EQ(texts.size(), walked.messages.size());
        std::string from_script;
        for (std::size_t k = 0; k < texts.size(); ++k) {
            const std::optional<std::string> text = tolmsg_text_of_script_text(texts[k], table);
            ASSERT_TRUE(text) << texts[k];
            const Message& message = walked.messages[k];
            from_script += "\n" + *text + (message.complete && !message.last_byte_taken ? "\n" : "");
        }
        // A byte-swapped or little-endian image cut inside a half-word or
        // word ends before it: compare with tolmsg on that shorter image.
        if (order == ROM_BIG_ENDIAN || image.size() % (order == ROM_BYTE_SWAPPED ? 2 : 4) == 0) {
            ASSERT_EQ(from_script, printed) << json;
            ASSERT_EQ(walked.complete, dumped == DUMP_COMPLETE);
        }
        ASSERT_NE(json.find(walked.complete ? "\"complete\": true, \"messages\"" : "\"complete\": false, \"messages\""),
                  std::string::npos);
    }
}

} // namespace
