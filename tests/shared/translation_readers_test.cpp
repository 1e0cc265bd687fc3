// The three readers of a translation: entries (number, offset, original,
// new text, line) and errors with their lines, without an image.

#include <gtest/gtest.h>

#include "shared/translation.h"

namespace {

// One entry as a reader should give it; original and text are nullopt where the entry has none,
// and line is the line the entry starts on.
struct Expected {
    std::size_t number;
    std::uint32_t offset;
    std::optional<std::string> original, text;
    std::size_t line;
};

// Reader errors are added as failures first, so a wrong read shows the reader's own message; the
// count is asserted before the loop so entries[k] is never read past its end.
void expect_entries(const Translation& read, const std::vector<Expected>& expected)
{
    for (const TranslationError& error : read.errors) ADD_FAILURE() << error.line << ": " << error.message;
    ASSERT_EQ(read.entries.size(), expected.size());
    for (std::size_t k = 0; k < expected.size(); ++k) {
        const TranslationEntry& entry = read.entries[k];
        EXPECT_EQ(entry.number, expected[k].number) << k;
        EXPECT_EQ(entry.offset, expected[k].offset) << k;
        EXPECT_EQ(entry.original, expected[k].original) << k;
        EXPECT_EQ(entry.text, expected[k].text) << k;
        EXPECT_EQ(entry.line, expected[k].line) << k;
    }
}

// The first error's line and a word of its message.
void expect_error(const Translation& read, std::size_t line, const std::string& words)
{
    // Asserted so errors[0] is never read from an empty list; later errors go unchecked, and words
    // need only appear somewhere in the message.
    ASSERT_FALSE(read.errors.empty()) << words;
    EXPECT_EQ(read.errors[0].line, line) << read.errors[0].message;
    EXPECT_NE(read.errors[0].message.find(words), std::string::npos) << read.errors[0].message;
}

const std::string PO_HEADER = "msgid \"\"\nmsgstr \"\"\n\"Content-Type: text/plain; charset=UTF-8\\n\"\n\n";

// As msginit, msgfilter, msgmerge and Poedit write it: comments of every
// kind, strings over several lines, escapes, fuzzy and obsolete entries,
// previous strings.
TEST(PoReader, ReadsWhatGettextWrites)
{
    const std::string po = "# translator's comment\n" + PO_HEADER +      // lines 1-5
                           "#. @0xFB5C54 L=22 room=24\n"                   // 6
                           "#: somewhere\n"                                // 7
                           "msgctxt \"1 @0xFB5C54\"\n"                     // 8
                           "msgid \"\"\n\"{05}ようこそ\\n\"\n\"村\"\n"      // 9-11
                           "msgstr \"\"\n\"{05}Hello\\n\"\n\"village\"\n"  // 12-14
                           "\n"
                           "#, fuzzy, c-format\n"                          // 16
                           "#| msgid \"old\"\n"
                           "msgctxt \"2 @0xFB5C6D\"\n"                     // 18
                           "msgid \"a\"\n"
                           "msgstr \"b\"\n"
                           "\n"
                           "msgctxt \"3 @0xFB5C91\"\n"                     // 22
                           "msgid \"\\\"\\\\\\t\"\n"
                           "msgstr \"\\a\\b\\f\\v\\r\\101\\x42\\\"\\\\\"\n"
                           "msgctxt \"4 @0xFB5CAB\"\n"                     // 25, no blank line before
                           "msgid \"x\"\n"
                           "msgstr \"\"\n"
                           "\n"
                           "#~ msgctxt \"9 @0xFB5C00\"\n"
                           "#~ msgid \"gone\"\n"
                           "#~ msgstr \"away\"\n";
    // Entry 2 is fuzzy and entry 4 has an empty msgstr, so neither has a text; in entry 3 the
    // escapes \101 and \x42 read as A and B.
    const std::vector<Expected> expected = {{1, 0xFB5C54, "{05}ようこそ\n村", "{05}Hello\nvillage", 8},
                                            {2, 0xFB5C6D, "a", std::nullopt, 18},
                                            {3, 0xFB5C91, "\"\\\t", "\a\b\f\v\rAB\"\\", 22},
                                            {4, 0xFB5CAB, "x", std::nullopt, 25}};
    expect_entries(read_po_translation(po), expected);
    // As an editor on Windows saves it: CR LF, a byte order mark.
    std::string crlf = "\xEF\xBB\xBF";
    // Only real line breaks become CR LF, since the \n inside the strings is a backslash and a
    // letter; the same expected list shows that neither the mark nor the CRs move texts or lines.
    for (const char c : po) crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
    expect_entries(read_po_translation(crlf), expected);
}

TEST(PoReader, ReportsWhatGettextWouldNotTakeOrTheGameHasNot)
{
    const std::pair<std::string, std::pair<std::size_t, std::string>> cases[] = {
        {"msgid \"\"\nmsgstr \"Content-Type: text/plain; charset=EUC-JP\\n\"\n", {1, "charset EUC-JP"}},
        {PO_HEADER + "msgctxt \"1 @0x10\"\nmsgid \"a\"\nmsgid_plural \"as\"\nmsgstr[0] \"b\"\nmsgstr[1] \"bs\"\n",
         {5, "plural"}},
        {PO_HEADER + "msgid \"a\"\nmsgstr \"b\"\n", {5, "without msgctxt"}},
        {PO_HEADER + "msgctxt \"one\"\nmsgid \"a\"\nmsgstr \"b\"\n", {5, "is not \"NUMBER @0xOFFSET\""}},
        {PO_HEADER + "msgctxt \"1 @0x10\"\nmsgid \"a\nmsgstr \"b\"\n", {6, "no closing quote"}},
        {PO_HEADER + "msgctxt \"1 @0x10\"\nmsgid \"a\"\nmsgstr \"\\q\"\n", {7, "unknown escape \\q"}},
        {PO_HEADER + "msgctxt \"1 @0x10\"\nmsgid \"a\"\nmsgstr \"\\377\"\n", {7, "not UTF-8"}},
        {PO_HEADER + "msgctxt \"1 @0x10\"\nmsgid \"a\"\n", {5, "without msgstr"}},
        {PO_HEADER + "msgtext \"a\"\n", {5, "unknown keyword"}},
    };
    for (const auto& [po, error] : cases) expect_error(read_po_translation(po), error.first, error.second);
}

// As tolmsg-script writes it and as Python's csv module and spreadsheets
// write it back: with and without the byte order mark, CR LF or LF, a
// translation column or the text itself, cells over several lines, the
// team's own columns.
TEST(CsvReader, ReadsTheScriptAndItsEditedForms)
{
    const std::pair<std::string, std::vector<Expected>> cases[] = {
        {"\xEF\xBB\xBFnumber,offset,length,complete,text,room\r\n"
         "1,0xFB5C54,22,true,\"{05}ようこそ\nむら\",24\r\n"
         "2,0xFB5C6D,3,true,\"a,\"\"b\"\"\",5\r\n",
         {{1, 0xFB5C54, std::nullopt, "{05}ようこそ\nむら", 2}, {2, 0xFB5C6D, std::nullopt, "a,\"b\"", 4}}},
        {"notes,Number,offset,text,translation\n"
         "check,1,0xFB5C54,\"x\r\ny\",\"Hello\r\nthere\"\n"
         ",2,16473197,b,\n"
         "\n",
         {{1, 0xFB5C54, "x\ny", "Hello\nthere", 2}, {2, 0xFB5C6D, "b", std::nullopt, 5}}},
    };
    for (const auto& [csv, expected] : cases) expect_entries(read_csv_translation(csv), expected);
}

TEST(CsvReader, ReportsAFileItCannotRead)
{
    const std::pair<std::string, std::pair<std::size_t, std::string>> cases[] = {
        {"number,offset,text\n1,0x10,\x82\xA9\n", {2, "save it as \"CSV UTF-8\""}},
        {"number,offset,text\n1,0x10,\"open\n", {2, "never closed"}},
        {"number,text\n1,a\n", {1, "number, offset and translation or text"}},
        {"number,offset,text\nfirst,0x10,a\n", {2, "do not name a message"}},
        {"", {0, "empty"}},
    };
    for (const auto& [csv, error] : cases) expect_error(read_csv_translation(csv), error.first, error.second);
}

// Offsets come as numbers or 0x strings; a text alone is the new text, beside a translation it is
// the original, and an empty translation gives none. Each entry's line is the one its object opens
// on.
TEST(JsonReader, ReadsTheScriptAndAListOfEdits)
{
    expect_entries(read_json_translation(
                       "{\"image\": \"g.z64\", \"region\": {\"start\": 1, \"end\": 2}, \"messages\": [\n"
                       "{\"number\": 1, \"offset\": 16473172, \"text\": \"{05}か\\n\", \"bytes\": \"00\"},\n"
                       "{\"number\": 2, \"offset\": 16473197, \"text\": \"a\", \"translation\": \"b\"},\n"
                       "{\"number\": 3, \"offset\": \"0xFB5C91\", \"text\": \"c\", \"translation\": \"\"}\n]}\n"),
                   {{1, 0xFB5C54, std::nullopt, "{05}か\n", 2},
                    {2, 0xFB5C6D, "a", "b", 3},
                    {3, 0xFB5C91, "c", std::nullopt, 4}});
    // A bare list needs no text; a null translation gives none either.
    expect_entries(read_json_translation("[{\"number\": 5, \"offset\": 16, \"translation\": \"x\"},\n"
                                         " {\"number\": 6, \"offset\": 32, \"translation\": null}]"),
                   {{5, 16, std::nullopt, "x", 1}, {6, 32, std::nullopt, std::nullopt, 2}});
}

TEST(JsonReader, ReportsWhatIsNotTolmsgScriptsJson)
{
    const std::pair<std::string, std::pair<std::size_t, std::string>> cases[] = {
        {"{\"messages\": [\n{\"number\": 1,\n \"offset\": 2,,}]}", {3, "not JSON"}},
        {"{\"messages\": {}}", {1, "no \"messages\" list"}},
        {"{\"messages\": [\n{\"number\": 1, \"text\": \"a\"}]}", {2, "without a \"number\" and an \"offset\""}},
        {"[{\"number\": 1, \"offset\": 2, \"translation\": 3}]", {1, "is not a string"}},
        {"[\"\xFF\"]", {1, "not JSON"}},
        {"7", {1, "neither an object"}},
        {"[{\"number\": 1e999}]", {0, "number overflow"}},
    };
    for (const auto& [json, error] : cases) expect_error(read_json_translation(json), error.first, error.second);
}

// The extension of the last path part decides, whatever its letter case, with .pot read as PO; an
// extension on a directory does not count.
TEST(TranslationFormat, ToldByTheNameOrGiven)
{
    EXPECT_EQ(translation_format_of_name("ja.po"), TRANSLATION_PO);
    EXPECT_EQ(translation_format_of_name("tolvane.POT"), TRANSLATION_PO);
    EXPECT_EQ(translation_format_of_name("dir.csv/x.json"), TRANSLATION_JSON);
    EXPECT_EQ(translation_format_of_name("sheet.csv"), TRANSLATION_CSV);
    EXPECT_EQ(translation_format_of_name("dir.po/notes"), std::nullopt);
    EXPECT_EQ(translation_format_of_name("notes.txt"), std::nullopt);
    EXPECT_EQ(translation_format_named("json"), TRANSLATION_JSON);
    EXPECT_EQ(translation_format_named("xml"), std::nullopt);
}

} // namespace
