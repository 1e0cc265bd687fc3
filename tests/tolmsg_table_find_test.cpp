// Runs the built tolmsg-table find on images made here, with tables in
// known orders of kana, and checks its exact output, errors and status; and
// that its listing, built by tolmsg-table, lets tolmsg print every kana of
// the messages that the order holds.

#include <map>
#include <optional>
#include <random>

#include <gtest/gtest.h>

#include "code_kinds.h"
#include "cp932.h"
#include "message_decoder.h"
#include "run_tool.h"
#include "test_support.h"
#include "tool_text.h"
#include "utf8.h"

namespace {

const std::string USAGE = "usage: tolmsg-table build LISTING [TABLE]\n"
                          "       tolmsg-table list [TABLE]\n"
                          "       tolmsg-table find [--order ORDER]... [--listing] IMAGE WORD...\n"
                          "       tolmsg-table --help | --version\n";

const std::u32string GOJUON = U"あいうえおかきくけこさしすせそたちつてとなにぬねのはひふへほまみむめもやゆよらりるれろわをん";
const std::u32string UNICODE_HIRAGANA =
    U"ぁあぃいぅうぇえぉおかきくけこさしすせそたちっつてとなにぬねのはひふへほまみむめもゃやゅゆょよらりるれろゎわゐゑをん";
const std::u32string UNICODE_KATAKANA =
    U"ァアィイゥウェエォオカキクケコサシスセソタチッツテトナニヌネノハヒフヘホマミムメモャヤュユョヨラリルレロヮワヰヱヲンヵヶ";
// The iroha poem's order, with a code between と and ち that holds something else.
const std::u32string IROHA = U"いろはにほへと_ちりぬるをわかよたれそつねならむうゐのおくやまけふこえてあさきゆめみしゑひもせすん";

// Messages as a game might hold them: hiragana and katakana, small, voiced
// and semi-voiced kana, kanji, punctuation, line breaks, and ？？ for the
// hero's name, which the game writes as a placeholder.
const std::vector<std::u32string> MESSAGES = {
    U"ようこそ、？？さま！\nここはひかりのむらです。",
    U"おうさまが、あなたをまっています。\nしろへいそいでください。",
    U"いらっしゃい！\nパンとポーションがあるよ。",
    U"魔法の森",
    U"ガイコツのまほうつかいが、\nダンジョンのおくでまっている。",
    U"ピラミッドのたからは、だれのものか！",
    U"ゆうしゃは、ひとりでたびにでた。",
};

const std::u32string VOICED = U"がぎぐげござじずぜぞだぢづでどばびぶべぼガギグゲゴザジズゼゾダヂヅデドバビブベボ";
const std::u32string SEMI_VOICED = U"ぱぴぷぺぽパピプペポ";

// The character a table holds for `c`, and the mark the game writes after it.
std::pair<char32_t, int> plain_and_mark(char32_t c)
{
    if (VOICED.find(c) != std::u32string::npos) return {c - 1, VOICED_MARK};
    if (SEMI_VOICED.find(c) != std::u32string::npos) return {c - 2, SEMI_VOICED_MARK};
    return {c, 0};
}

std::string utf8_text(const std::u32string& text)
{
    std::string utf8;
    for (const char32_t c : text) utf8 += utf8_of(c);
    return utf8;
}

std::string sjis(char32_t c)
{
    const std::optional<std::string> bytes = cp932_from_utf8(utf8_of(c));
    if (!bytes) throw std::logic_error("no CP932 form");
    return *bytes;
}

bool is_character_code(int code) { return kind_of(code) == CODE_TEXT && !is_voicing_mark(code); }

// A table holding `order` on the character codes from `first_code` on, one
// after another, and every other character of the messages on free codes.
std::map<char32_t, int> codes_in_order(const std::u32string& order, int first_code)
{
    std::map<char32_t, int> code_of;
    std::vector<bool> taken(256, false);
    int code = first_code;
    for (const char32_t kana : order) {
        while (!is_character_code(code)) ++code;
        if (kana != U'_') code_of[kana] = code;
        taken[code++] = true;
    }
    int free_code = 0;
    for (const std::u32string& message : MESSAGES) {
        for (const char32_t c : message) {
            const char32_t plain = plain_and_mark(c).first;
            if (c == U'\n' || c == U'？' || code_of.count(plain)) continue;
            while (!is_character_code(free_code) || taken[free_code]) ++free_code;
            taken[free_code] = true;
            code_of[plain] = free_code;
        }
    }
    return code_of;
}

CharTable table_of(const std::map<char32_t, int>& code_of)
{
    CharTable table{};
    for (const auto& [c, code] : code_of) {
        const std::string bytes = sjis(c);
        table[code] = {static_cast<unsigned char>(bytes[0]), static_cast<unsigned char>(bytes.size() > 1 ? bytes[1] : 0), 0};
    }
    return table;
}

// The region: each message as a record (a control code, then its codes, then
// the last byte), with filler between.
std::string region_of(const std::map<char32_t, int>& code_of)
{
    std::string region;
    std::mt19937 random(19);
    for (const std::u32string& message : MESSAGES) {
        std::string body(1, '\x05');
        for (std::size_t k = 0; k < message.size(); ++k) {
            const char32_t c = message[k];
            if (c == U'\n') {
                body += '\x0A';
            } else if (c == U'？' && k + 1 < message.size() && message[k + 1] == U'？') {
                body += '\x11';
                ++k;
            } else {
                const auto [plain, mark] = plain_and_mark(c);
                body += static_cast<char>(code_of.at(plain));
                if (mark != 0) body += static_cast<char>(mark);
            }
        }
        body += '\xFF';
        region += std::string(random() % 4, '\0') + record_header(body.size()) + body;
    }
    return region;
}

// What tolmsg prints for the messages when its table holds only the kana of
// `order`: those kana, plain or raised by their marks, line breaks and ？？.
// An empty entry prints nothing, but raised by a mark it prints 00 01 or 00 02.
std::string printed_with_only(const std::u32string& order)
{
    std::string text = BANNER + "\n";
    for (const std::u32string& message : MESSAGES) {
        text += "\n";
        for (const char32_t c : message) {
            const auto [plain, mark] = plain_and_mark(c);
            if (c == U'\n' || c == U'？' || order.find(plain) != std::u32string::npos) {
                text += sjis(c);
            } else if (mark != 0) {
                text += std::string{'\0', static_cast<char>(mark == VOICED_MARK ? 1 : 2)};
            }
        }
        text += "\n";
    }
    return text;
}

class TolmsgTableFind : public testing::Test {
protected:
    RunResult run(const std::vector<std::string>& args, const std::optional<std::string>& input = std::nullopt)
    {
        return run_tolmsg_table(dir.path(), args, input);
    }
    ScratchDir dir;
};

struct TableInOrder {
    const char* what;
    std::u32string order; // as the table holds it
    int first_code;
    std::vector<std::string> order_args; // for find
    std::vector<std::string> words;
    std::string fit;
};

class FoundTable : public TolmsgTableFind, public testing::WithParamInterface<TableInOrder> {};

// find --listing, then build, then tolmsg: every kana of the messages that
// lies in the order prints as itself, and nothing else has an entry.
TEST_P(FoundTable, LetsTolmsgPrintEveryKanaOfTheOrder)
{
    const TableInOrder& layout = GetParam();
    write_rom_image(dir / "image.z64", region_of(codes_in_order(layout.order, layout.first_code)));

    std::vector<std::string> args{"find", "--listing"};
    args.insert(args.end(), layout.order_args.begin(), layout.order_args.end());
    args.push_back("image.z64");
    args.insert(args.end(), layout.words.begin(), layout.words.end());
    const RunResult found = run(args);
    ASSERT_EQ(found.status, 0) << found.err;
    EXPECT_EQ(found.err, "");
    std::string words;
    for (const std::string& word : layout.words) words += " " + word;
    EXPECT_EQ(found.out.substr(0, found.out.find('\n') + 1), "# " + layout.fit + ", as tolmsg-table find fits:" + words + "\n");
    write_file(dir / "found.txt", found.out);

    const RunResult built = run({"build", "found.txt"});
    ASSERT_EQ(built.status, 0) << built.err;
    std::map<char32_t, int> order_codes = codes_in_order(layout.order, layout.first_code);
    std::erase_if(order_codes, [&](const auto& entry) { return layout.order.find(entry.first) == std::u32string::npos; });
    EXPECT_EQ(contents_of(dir / "tol.tbl"), table_file_bytes(table_of(order_codes)));

    const RunResult printed = run_tolmsg(dir.path(), {"image.z64"});
    EXPECT_EQ(printed.status, 0);
    EXPECT_EQ(printed.out, console_text(printed_with_only(layout.order)));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FoundTable,
    testing::Values(
        TableInOrder{"gojuon_hiragana", GOJUON, 0x37, {"--order", "gojuon"}, {"ようこそ", "まほうつかい", "しろへ"},
                     "gojuon hiragana, あ=37"},
        TableInOrder{"unicode_hiragana_over_the_placeholders", UNICODE_HIRAGANA, 0x0E, {},
                     {"いらっしゃい", "だれのものか", "ひかりのむら"}, "unicode hiragana, ぁ=0E"},
        TableInOrder{"unicode_katakana_over_the_marks", UNICODE_KATAKANA, 0x5A, {}, {"ガイコツ", "ダンジョン", "ピラミッド"},
                     "unicode katakana, ァ=5A"},
        TableInOrder{"unicode_katakana_on_the_last_codes", UNICODE_KATAKANA, 0xC3, {"--order=unicode"},
                     {"ダンジョン", "ピラミッド"}, "unicode katakana, ァ=C3"},
        TableInOrder{"order_written_out", IROHA, 0x44, {"--order", utf8_text(IROHA)}, {"まほうつかい", "ようこそ", "おうさま"},
                     "order 1, い=44"}),
    [](const auto& info) { return std::string(info.param.what); });

// A small image: one message, ようこそ, coded as a table with the unicode
// hiragana from 20 on codes it: 4E 25 2E 33. こそ (2E 33) is five codes apart
// in the gojuon order too.
const std::string SMALL_REGION = bytes({0x00, 0x00, 0x06, 0x05, 0x4E, 0x25, 0x2E, 0x33, 0xFF});
const std::string SMALL_REPORT = "unicode hiragana, ぁ=20: 2 of 2 words, 2 places\n"
                                 "  ようこそ: 0xFB5C58 (message 1)\n"
                                 "  こそ: 0xFB5C5A (message 1)\n"
                                 "gojuon hiragana, あ=25: 1 of 2 words, 1 place\n"
                                 "  こそ: 0xFB5C5A (message 1)\n";

// The image as a byte-swapped or little-endian dump holds it: each group of
// `group` bytes reversed.
std::string in_byte_order(std::string bytes, std::size_t group)
{
    bytes.resize((bytes.size() + group - 1) / group * group, '\0');
    for (std::size_t at = 0; at < bytes.size(); at += group) std::reverse(bytes.begin() + at, bytes.begin() + at + group);
    return bytes;
}

struct ImageSource {
    const char* what;
    std::size_t group; // 1 big-endian, 2 byte-swapped, 4 little-endian
    bool on_standard_input;
};

class ReadsTheImage : public TolmsgTableFind, public testing::WithParamInterface<ImageSource> {};

TEST_P(ReadsTheImage, AndReportsEachFitWithItsWordsAndPlaces)
{
    const std::size_t group = GetParam().group;
    write_rom_image(dir / "image.z64", in_byte_order(SMALL_REGION, group), FULL_IMAGE_SIZE,
                    in_byte_order(BIG_ENDIAN_MAGIC, group));
    std::optional<std::string> input;
    if (GetParam().on_standard_input) input = contents_of(dir / "image.z64");
    const RunResult result = run({"find", GetParam().on_standard_input ? "-" : "image.z64", "ようこそ", "こそ"}, input);
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.out, SMALL_REPORT);
    EXPECT_EQ(result.err, "");
}

INSTANTIATE_TEST_SUITE_P(Cases, ReadsTheImage,
                         testing::Values(ImageSource{"big_endian", 1, false}, ImageSource{"byte_swapped", 2, false},
                                         ImageSource{"little_endian", 4, false},
                                         ImageSource{"from_standard_input", 1, true}),
                         [](const auto& info) { return std::string(info.param.what); });

// Two fits find as many words in as many places: the first is listed, and
// the other named.
TEST_F(TolmsgTableFind, ListingOfTheFirstOfEqualFitsNamesTheOther)
{
    write_rom_image(dir / "image.z64", SMALL_REGION);
    const RunResult result = run({"find", "image.z64", "こそ", "--listing"});
    EXPECT_EQ(result.status, 0);
    std::string listing = "# gojuon hiragana, あ=25, as tolmsg-table find fits: こそ\n";
    for (std::size_t k = 0; k < GOJUON.size(); ++k) {
        char code[4];
        std::snprintf(code, sizeof code, "%02X", static_cast<unsigned>(0x25 + k));
        listing += code + ("=" + utf8_of(GOJUON[k])) + "\n";
    }
    EXPECT_EQ(result.out, listing);
    EXPECT_EQ(result.err, console_text("image.z64: warning: unicode hiragana, ぁ=20 fits as many words in as many "
                                       "places; listed gojuon hiragana, あ=25\n"));
}

// A two-kana word is found all over a region full of kana, under many fits:
// the report still shows ten fits and five places a word at most.
TEST_F(TolmsgTableFind, ShortWordsKeepTheReportShort)
{
    std::mt19937 random(2);
    std::string region;
    while (region.size() < 20000) {
        std::string body;
        for (int k = 0; k < 100; ++k) body += static_cast<char>(0x1A + random() % 0x66);
        region += record_header(body.size() + 1) + body + "\xFF";
    }
    write_rom_image(dir / "image.z64", region);
    const RunResult result = run({"find", "image.z64", "かか", "あい"});
    EXPECT_EQ(result.status, 0);
    std::size_t lines = 0, places = 0, most_places = 0;
    for (std::size_t at = 0; at < result.out.size(); at = result.out.find('\n', at) + 1) {
        const std::string line = result.out.substr(at, result.out.find('\n', at) - at);
        ++lines;
        for (std::size_t p = line.find("0x"); p != std::string::npos; p = line.find("0x", p + 1)) ++places;
        most_places = std::max(most_places, places);
        places = 0;
    }
    EXPECT_LE(lines, 10u * 3 + 1);
    EXPECT_EQ(most_places, 5u);
    EXPECT_EQ(result.out.substr(result.out.rfind('\n', result.out.size() - 2) + 1, 4), "and ");
}

struct Failure {
    const char* what;
    std::vector<std::string> args;
    std::string out;
    std::string err;
};

class FailedFind : public TolmsgTableFind, public testing::WithParamInterface<Failure> {};

TEST_P(FailedFind, ReportsWithStatus1)
{
    write_rom_image(dir / "image.z64", SMALL_REGION);
    write_rom_image(dir / "cut.z64", SMALL_REGION, MESSAGE_REGION_START + SMALL_REGION.size());
    write_file(dir / "text.txt", "not an image");
    const RunResult result = run(GetParam().args);
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.out, GetParam().out);
    EXPECT_EQ(result.err, console_text(GetParam().err));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FailedFind,
    testing::Values(
        Failure{"missing_image", {"find", "(absent).z64", "ようこそ"}, "",
                "(absent).z64: cannot open: No such file or directory\n"},
        Failure{"not_an_image",
                {"find", "text.txt", "ようこそ"},
                "",
                "text.txt: not an N64 image: it starts neither 80 37 12 40 nor with those bytes in another order\n"},
        Failure{"no_word_found", {"find", "image.z64", "ぬぬぬ"}, "", "image.z64: no word found under any order\n"},
        Failure{"image_cut_short",
                {"find", "cut.z64", "ようこそ", "こそ"},
                SMALL_REPORT,
                "cut.z64: the image ends at 0xFB5C5D, inside the message region (0xFB5C54-0xFC4932)\n"}),
    [](const auto& info) { return std::string(info.param.what); });

#ifndef _WIN32
// A folder opens, but does not read.
TEST_F(TolmsgTableFind, FolderForAnImageFails)
{
    std::filesystem::create_directory(dir / "folder.z64");
    const RunResult result = run({"find", "folder.z64", "ようこそ"});
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err, "folder.z64: cannot read: Is a directory\n");
}
#endif

struct CommandLine {
    const char* what;
    std::vector<std::string> args;
    std::string error;
};

class WrongFindCommandLine : public TolmsgTableFind, public testing::WithParamInterface<CommandLine> {};

TEST_P(WrongFindCommandLine, SaysWhatIsWrongWithStatus2)
{
    write_rom_image(dir / "image.z64", SMALL_REGION);
    const RunResult result = run(GetParam().args);
    EXPECT_EQ(result.status, 2);
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err, console_text("tolmsg-table: " + GetParam().error + "\n" + USAGE));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, WrongFindCommandLine,
    testing::Values(
        CommandLine{"nothing", {"find"}, "find needs an image and a word"},
        CommandLine{"no_word", {"find", "--listing", "image.z64"}, "find needs a word after the image"},
        CommandLine{"kanji", {"find", "image.z64", "ようこそ", "勇しゃ"}, "word '勇しゃ': '勇' (U+52C7) is not a kana"},
        CommandLine{"latin_letters", {"find", "image.z64", "HP"}, "word 'HP': 'H' (U+0048) is not a kana"},
        CommandLine{"long_vowel_mark",
                    {"find", "image.z64", "ポーション"},
                    "word 'ポーション': 'ー' (U+30FC) is none of the kana a table holds or a mark makes"},
        CommandLine{"one_kana", {"find", "image.z64", "ぴ"}, "word 'ぴ': one kana is found everywhere; give two or more"},
        CommandLine{"hiragana_and_katakana", {"find", "image.z64", "ひらカタ"},
                    "word 'ひらカタ': no order searched holds all its kana"},
        CommandLine{"small_kana_and_gojuon", {"find", "--order", "gojuon", "image.z64", "まって"},
                    "word 'まって': no order searched holds all its kana"},
        CommandLine{"voiced_kana_in_an_order", {"find", "--order=かが", "image.z64", "かか"},
                    "--order: 'が' (U+304C) is voiced: the game writes it as か and a mark, so the table holds か"},
        CommandLine{"order_without_value", {"find", "image.z64", "かか", "--order"}, "--order needs a value"},
        CommandLine{"unknown_order_name", {"find", "--order", "aiueo", "image.z64", "かか"},
                    "--order: unknown order 'aiueo': give gojuon, unicode or the kana of an order"},
        CommandLine{"unknown_option", {"find", "--table=tol.tbl", "image.z64", "かか"}, "unknown option '--table'"},
        CommandLine{"unknown_short_option", {"find", "image.z64", "かか", "--all"}, "unknown option '--all'"}),
    [](const auto& info) { return std::string(info.param.what); });

} // namespace
