// Runs the built tolmsg-table find on images made here, with tables that hold
// kana in known orders (or shuffled), and checks its exact output, errors and
// status; and that its listing, built by tolmsg-table, lets tolmsg print
// every kana of the messages that the table found holds.

#include <algorithm>
#include <map>
#include <optional>
#include <random>
#include <regex>
#include <set>

#include <gtest/gtest.h>

#include "code_kinds.h"
#include "platform/cp932.h"
#include "message_decoder.h"
#include "support/run_tool.h"
#include "support/test_support.h"
#include "support/tool_text.h"
#include "shared/utf8.h"

namespace {

const std::u32string GOJUON = U"あいうえおかきくけこさしすせそたちつてとなにぬねのはひふへほまみむめもやゆよらりるれろわをん";
const std::u32string UNICODE_HIRAGANA =
    U"ぁあぃいぅうぇえぉおかきくけこさしすせそたちっつてとなにぬねのはひふへほまみむめもゃやゅゆょよらりるれろゎわゐゑをん";
const std::u32string UNICODE_KATAKANA =
    U"ァアィイゥウェエォオカキクケコサシスセソタチッツテトナニヌネノハヒフヘホマミムメモャヤュユョヨラリルレロヮワヰヱヲンヵヶ";
// The iroha poem's order, with a code between と and ち that holds something else.
const std::u32string IROHA = U"いろはにほへと_ちりぬるをわかよたれそつねならむうゐのおくやまけふこえてあさきゆめみしゑひもせすん";

// Messages as a game might hold them: hiragana and katakana, small, voiced
// and semi-voiced kana, the long vowel mark, kanji, punctuation, line breaks,
// and ？？ for the hero's name, which the game writes as a placeholder.
const std::vector<std::u32string> MESSAGES = {
    U"ようこそ、？？さま！\nここはひかりのむらです。",
    U"おうさまが、あなたをまっています。\nしろへいそいでください。",
    U"いらっしゃい！\nパンとポーションがあるよ。",
    U"魔法の森",
    U"ガイコツのまほうつかいが、\nダンジョンのおくでまっている。",
    U"ピラミッドのたからは、だれのものか！",
    U"ゆうしゃは、ひとりでたびにでた。",
    U"むかしむかし、ふるいしろに。",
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

std::string hex(unsigned value, int digits)
{
    char text[16];
    std::snprintf(text, sizeof text, "%0*X", digits, value);
    return text;
}

// A table's layout: the code of each character of the messages, and the
// kana it holds in an order (those the order puts on a text code).
struct Layout {
    std::map<char32_t, int> code_of;
    std::set<char32_t> in_order;
};

// Each order on the codes from its first code on, entry i on first code + i;
// a kana that falls on a code that is no text code has no code there. Every
// other character of the messages goes on a free code, in `free_codes`'
// order (all text codes but the marks, from 00 up, by default).
Layout layout_in_orders(const std::vector<std::pair<std::u32string, int>>& orders, std::vector<int> free_codes = {})
{
    Layout layout;
    std::vector<bool> taken(256, false);
    for (const auto& [order, first_code] : orders) {
        for (std::size_t k = 0; k < order.size(); ++k) {
            const int code = first_code + static_cast<int>(k);
            if (code > 0xFF) throw std::logic_error("an order past FF");
            if (order[k] == U'_' || kind_of(static_cast<unsigned char>(code)) != CODE_TEXT) continue;
            layout.code_of[order[k]] = code;
            layout.in_order.insert(order[k]);
            taken[code] = true;
        }
    }
    if (free_codes.empty()) {
        for (int code = 0; code < 256; ++code) free_codes.push_back(code);
    }
    std::size_t next_free = 0;
    for (const std::u32string& message : MESSAGES) {
        for (std::size_t k = 0; k < message.size(); ++k) {
            const char32_t plain = plain_and_mark(message[k]).first;
            if (message[k] == U'\n' || message[k] == U'？' || layout.code_of.count(plain)) continue;
            int code = 0;
            do {
                code = free_codes.at(next_free++);
            } while (kind_of(static_cast<unsigned char>(code)) != CODE_TEXT || is_voicing_mark(code) || taken[code]);
            taken[code] = true;
            layout.code_of[plain] = code;
        }
    }
    return layout;
}

Layout layout_in_order(const std::u32string& order, int first_code) { return layout_in_orders({{order, first_code}}); }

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
// the last byte), with filler between; and the image offset of each
// character's code.
struct Image {
    std::string region;
    std::vector<std::vector<std::uint32_t>> offsets; // [message][character]
};

Image image_of(const Layout& layout)
{
    Image image;
    std::mt19937 random(19);
    for (const std::u32string& message : MESSAGES) {
        image.region += std::string(random() % 4, '\0');
        std::string body(1, '\x05');
        std::vector<std::size_t> at;
        for (std::size_t k = 0; k < message.size(); ++k) {
            at.push_back(body.size());
            const char32_t c = message[k];
            if (c == U'\n') {
                body += '\x0A';
            } else if (c == U'？' && k + 1 < message.size() && message[k + 1] == U'？') {
                body += '\x11';
                at.push_back(body.size() - 1);
                ++k;
            } else {
                const auto [plain, mark] = plain_and_mark(c);
                const int code = layout.code_of.at(plain);
                if (is_voicing_mark(code)) throw std::logic_error("a character of the messages on a mark");
                body += static_cast<char>(code);
                if (mark != 0) body += static_cast<char>(mark);
            }
        }
        body += '\xFF';
        const std::string header = record_header(body.size());
        const std::uint32_t body_offset = MESSAGE_REGION_START + static_cast<std::uint32_t>(image.region.size() + header.size());
        image.offsets.emplace_back();
        for (const std::size_t k : at) image.offsets.back().push_back(body_offset + static_cast<std::uint32_t>(k));
        image.region += header + body;
    }
    return image;
}

// "@0xOFFSET #NUMBER FIT WORD: XX=C ...", for the word where it first
// stands in the messages.
std::string match_line(const Image& image, const Layout& layout, const std::string& fit, const std::u32string& word)
{
    for (std::size_t m = 0; m < MESSAGES.size(); ++m) {
        const std::size_t at = MESSAGES[m].find(word);
        if (at == std::u32string::npos) continue;
        std::map<int, char32_t> entries;
        for (const char32_t c : word) entries[layout.code_of.at(plain_and_mark(c).first)] = plain_and_mark(c).first;
        std::string line = "@0x" + hex(image.offsets[m][at], 6) + " #" + std::to_string(m + 1) + " " + fit + " " +
                           utf8_text(word) + ":";
        for (const auto& [code, kana] : entries) line += " " + hex(static_cast<unsigned>(code), 2) + "=" + utf8_of(kana);
        return line;
    }
    throw std::logic_error("a word that the messages do not hold");
}

// "@0xOFFSET #NUMBER", where a match line starts.
std::string place_of(const std::string& line) { return line.substr(0, line.find(' ', 12)); }

// Match lines without the chance at their ends, which the tests of the
// search check to the digit: each line must have one, as find writes it.
std::string without_chances(const std::string& lines)
{
    static const std::regex chance(" \\(chance [1-9]e-[1-9][0-9]*\\)\n");
    const auto chances = std::distance(std::sregex_iterator(lines.begin(), lines.end(), chance), std::sregex_iterator());
    EXPECT_EQ(chances, std::count(lines.begin(), lines.end(), '\n')) << "a match line without its chance: " << lines;
    return std::regex_replace(lines, chance, "\n");
}

// What tolmsg prints for the messages when its table holds only the kana
// `held`: those kana, plain or raised by their marks, line breaks and ？？.
// An empty entry prints nothing, but raised by a mark it prints 00 01 or 00 02.
std::string printed_with_only(const std::set<char32_t>& held)
{
    std::string text = BANNER + "\n";
    for (const std::u32string& message : MESSAGES) {
        text += "\n";
        for (const char32_t c : message) {
            const auto [plain, mark] = plain_and_mark(c);
            if (c == U'\n' || c == U'？' || held.count(plain)) {
                text += sjis(c);
            } else if (mark != 0) {
                text += std::string{'\0', static_cast<char>(mark == VOICED_MARK ? 1 : 2)};
            }
        }
        text += "\n";
    }
    return text;
}

std::vector<std::string> lines_of(const std::string& text)
{
    std::vector<std::string> lines;
    for (std::size_t at = 0; at < text.size();) {
        const std::size_t end = text.find('\n', at);
        lines.push_back(text.substr(at, end - at));
        at = end == std::string::npos ? text.size() : end + 1;
    }
    return lines;
}

class TolmsgTableFind : public testing::Test {
protected:
    RunResult run(const std::vector<std::string>& args, const std::optional<std::string>& input = std::nullopt)
    {
        return run_tolmsg_table(dir.path(), args, input);
    }

    // find --listing found.txt, build, tolmsg: every kana of the messages
    // that the table found holds prints as itself, and nothing else does.
    void expect_found_table_prints(const std::set<char32_t>& held, const std::map<char32_t, int>& code_of)
    {
        const RunResult built = run({"build", "found.txt"});
        ASSERT_EQ(built.status, 0) << built.err;
        std::map<char32_t, int> held_codes = code_of;
        std::erase_if(held_codes, [&](const auto& entry) { return !held.count(entry.first); });
        EXPECT_EQ(contents_of(dir / "tol.tbl"), table_file_bytes(table_of(held_codes)));
        const RunResult printed = run_tolmsg(dir.path(), {"image.z64"});
        EXPECT_EQ(printed.status, 0);
        EXPECT_EQ(printed.out, console_text(printed_with_only(held)));
    }

    ScratchDir dir;
};

struct TableInOrder {
    const char* what;
    std::u32string order; // as the table holds it
    int first_code;       // where its first entry lies
    std::vector<std::string> order_args;
    std::vector<std::u32string> words;
    std::string fit;  // on the match lines
    std::string name; // in the listing's comment
};

class FoundTable : public TolmsgTableFind, public testing::WithParamInterface<TableInOrder> {};

// The words' lines come first, each with its message, offset and entries;
// the listing's comment names the table and the matches behind it.
TEST_P(FoundTable, ReportsTheWordsAndListsEveryKanaOfTheOrder)
{
    const TableInOrder& table = GetParam();
    const Layout layout = layout_in_order(table.order, table.first_code);
    const Image image = image_of(layout);
    write_rom_image(dir / "image.z64", image.region);

    std::vector<std::string> args{"find", "--listing", "found.txt"};
    args.insert(args.end(), table.order_args.begin(), table.order_args.end());
    args.push_back("image.z64");
    std::vector<std::string> expected_lines;
    std::string comment = "# " + table.name + ", found by tolmsg-table find:";
    for (const std::u32string& word : table.words) {
        args.push_back(utf8_text(word));
        expected_lines.push_back(match_line(image, layout, table.fit, word));
        comment += (word == table.words.front() ? " " : "; ") + utf8_text(word) + " " + place_of(expected_lines.back());
    }
    const RunResult found = run(args);
    ASSERT_EQ(found.status, 0) << found.err;
    std::vector<std::string> lines = lines_of(without_chances(found.out));
    ASSERT_GE(lines.size(), expected_lines.size());
    lines.resize(expected_lines.size());
    EXPECT_EQ(lines, expected_lines);
    const std::string counted = std::to_string(table.words.size()) + " of " + std::to_string(table.words.size()) + " words found: ";
    EXPECT_EQ(found.err.substr(0, 25 + counted.size()), "tolmsg-table: image.z64: " + counted) << found.err;
    const std::string listing = contents_of(dir / "found.txt");
    EXPECT_EQ(listing.substr(0, listing.find('\n')), comment);

    // Past ン only comments: no word here holds ヵ or ヶ.
    std::set<char32_t> held = layout.in_order;
    held.erase(U'ヵ');
    held.erase(U'ヶ');
    expect_found_table_prints(held, layout.code_of);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FoundTable,
    testing::Values(
        TableInOrder{"gojuon_hiragana", GOJUON, 0x37, {"--order", "gojuon"}, {U"ようこそ", U"まほうつかい", U"しろへ"}, "gojuon",
                     "gojuon hiragana, あ=37"},
        TableInOrder{"unicode_hiragana", UNICODE_HIRAGANA, 0x1A, {}, {U"いらっしゃい", U"だれのものか", U"ひかりのむら"},
                     "unicode", "unicode hiragana, ぁ=1A"},
        TableInOrder{"unicode_katakana_over_the_marks", UNICODE_KATAKANA, 0x5A, {}, {U"ガイコツ", U"ダンジョン", U"ピラミッド"},
                     "unicode", "unicode katakana, ァ=5A"},
        TableInOrder{"unicode_katakana_on_the_last_codes", UNICODE_KATAKANA, 0xA0, {"--order=unicode"},
                     {U"ダンジョン", U"ピラミッド"}, "unicode", "unicode katakana, ァ=A0"},
        TableInOrder{"order_written_out", IROHA, 0x44, {"--order", utf8_text(IROHA)}, {U"まほうつかい", U"ようこそ", U"おうさま"},
                     "order", "order, い=44"}),
    [](const auto& info) { return std::string(info.param.what); });

// A table with its characters on shuffled codes: no order fits, and a word
// with repeated kana is found by its pattern alone.
TEST_F(TolmsgTableFind, ShuffledTableIsFoundByAWordWithRepeatedKana)
{
    std::vector<int> codes(256);
    for (int code = 0; code < 256; ++code) codes[static_cast<std::size_t>(code)] = code;
    std::shuffle(codes.begin(), codes.end(), std::mt19937(7));
    const Layout layout = layout_in_orders({}, codes);
    const Image image = image_of(layout);
    write_rom_image(dir / "image.z64", image.region);

    const RunResult found = run({"find", "--listing", "found.txt", "image.z64", "むかしむかし"});
    ASSERT_EQ(found.status, 0) << found.err;
    EXPECT_EQ(without_chances(found.out), match_line(image, layout, "pattern", U"むかしむかし") + "\n");
    EXPECT_EQ(found.err, console_text("tolmsg-table: image.z64: 1 of 1 word found: 1 match in 1 table\n"));
    expect_found_table_prints({U'む', U'か', U'し'}, layout.code_of);
}

// The hiragana found from one word; the katakana from another against that
// listing, which the new listing keeps; then the long vowel mark, by the
// pattern of a line all in kana, with ン twice, whose other kana the table
// found so far holds.
TEST_F(TolmsgTableFind, TableGivenIsKeptAndGrown)
{
    const Layout layout = layout_in_orders({{UNICODE_HIRAGANA, 0x1A}, {UNICODE_KATAKANA, 0x5A}});
    const Image image = image_of(layout);
    write_rom_image(dir / "image.z64", image.region);

    ASSERT_EQ(run({"find", "--listing", "hiragana.txt", "image.z64", "ようこそ"}).status, 0);
    const RunResult katakana_found = run({"find", "--table", "hiragana.txt", "--listing", "kana.txt", "image.z64", "ガイコツ"});
    ASSERT_EQ(katakana_found.status, 0) << katakana_found.err;
    EXPECT_EQ(lines_of(without_chances(katakana_found.out)).at(0), match_line(image, layout, "unicode", U"ガイコツ"));
    const std::string listing = contents_of(dir / "kana.txt");
    EXPECT_EQ(listing.substr(0, listing.find('\n') + 1),
              "# unicode katakana, ァ=5A, found by tolmsg-table find: ガイコツ " +
                  place_of(match_line(image, layout, "unicode", U"ガイコツ")) + "\n");
    EXPECT_NE(listing.find("\n1A=ぁ\n"), std::string::npos);

    const RunResult mark_found =
        run({"find", "--table", "kana.txt", "--listing", "found.txt", "image.z64", "パンとポーションがあるよ"});
    ASSERT_EQ(mark_found.status, 0) << mark_found.err;
    EXPECT_EQ(without_chances(mark_found.out), match_line(image, layout, "pattern", U"パンとポーションがあるよ") + "\n");
    std::set<char32_t> held = layout.in_order;
    held.insert(U'ー');
    held.erase(U'ヵ'); // past ン: no word holds them
    held.erase(U'ヶ');
    expect_found_table_prints(held, layout.code_of);
}

// A table that contradicts what a match implies: the match is left out and
// reported, the tables that agree are kept. ここ under gojuon with こ on
// 28 puts あ on 1F, where the unicode order from 1A has う; but one place
// of two kana is chance, and is dropped unsaid.
TEST_F(TolmsgTableFind, MatchesThatDisagreeWithTheTableAreReported)
{
    const Layout layout = layout_in_order(UNICODE_HIRAGANA, 0x1A);
    const Image image = image_of(layout);
    write_rom_image(dir / "image.z64", image.region);
    ASSERT_EQ(run({"find", "--listing", "hiragana.txt", "image.z64", "ようこそ"}).status, 0);
    const std::string before = contents_of(dir / "hiragana.txt");

    const RunResult found = run({"find", "--table", "hiragana.txt", "image.z64", "ここ", "ここは"});
    EXPECT_EQ(found.status, 0);
    const std::string at = place_of(match_line(image, layout, "unicode", U"ここは"));
    EXPECT_EQ(without_chances(found.out), at + " unicode ここ: 28=こ\n" + at + " unicode ここは: 28=こ 39=は\n");
    EXPECT_EQ(found.err, console_text("tolmsg-table: image.z64: 2 of 2 words found: 2 matches in 1 table\n"));
    EXPECT_EQ(contents_of(dir / "hiragana.txt"), before);
}

// A table wrong at two kana (う and こ of ようこそ): the order table that
// the word implies disagrees, is reported and dropped whole, and nothing
// fills the listing in its place.
TEST_F(TolmsgTableFind, TableThatTheWordsContradictGivesNoListing)
{
    const Layout layout = layout_in_order(UNICODE_HIRAGANA, 0x1A);
    const Image image = image_of(layout);
    write_rom_image(dir / "image.z64", image.region);
    const std::string u = hex(static_cast<unsigned>(layout.code_of.at(U'う')), 2);
    const std::string ko = hex(static_cast<unsigned>(layout.code_of.at(U'こ')), 2);
    write_file(dir / "wrong.txt", u + "=お\n" + ko + "=か\n");

    const RunResult found = run({"find", "--table", "wrong.txt", "--listing", "found.txt", "image.z64", "ようこそ"});
    EXPECT_EQ(found.status, 1);
    EXPECT_EQ(found.out, "");
    const std::string at = place_of(match_line(image, layout, "unicode", U"ようこそ"));
    EXPECT_EQ(found.err, console_text("tolmsg-table: wrong.txt: " + at + " unicode ようこそ: " + u + "=う, but the table has " + u + "=お\n" +
                                      "tolmsg-table: image.z64: no word found\n"));
    EXPECT_FALSE(std::filesystem::exists(dir / "found.txt"));
}

// A table holding the katakana in order with what a game may hold after ン
// (ン on C8), and messages in katakana alone. The listing holds every kana up
// to ン, and past it only a kana that a word found holds; the rest of what
// may lie there is a comment for each reading, never an entry.
struct TailCase {
    const char* what;
    std::u32string after_n; // what the table holds after ン
    std::vector<std::u32string> words;
    std::string tail; // the listing's lines after ン's
};

class ListingPastN : public TolmsgTableFind, public testing::WithParamInterface<TailCase> {};

TEST_P(ListingPastN, HoldsOnlyWhatTheWordsProve)
{
    const std::u32string up_to_n = UNICODE_KATAKANA.substr(0, UNICODE_KATAKANA.find(U'ン') + 1);
    const std::u32string order = up_to_n + GetParam().after_n;
    const int first_code = 0xC8 - static_cast<int>(up_to_n.size() - 1);
    std::string region;
    for (const std::u32string message : {U"ガイコツのダンジョン", U"ピラミッド", U"イッヵゲツ、サンヶショ"}) {
        std::string body(1, '\x05');
        for (const char32_t c : message) {
            const auto [plain, mark] = plain_and_mark(c);
            const std::size_t at = order.find(plain);
            body += static_cast<char>(at == std::u32string::npos ? 0x20 : first_code + static_cast<int>(at)); // 0x20: 、
            if (mark != 0) body += static_cast<char>(mark);
        }
        region += record_header(body.size() + 1) + body + "\xFF";
    }
    write_rom_image(dir / "image.z64", region);

    std::vector<std::string> args{"find", "--listing", "-", "--order", "unicode", "image.z64"};
    for (const std::u32string& word : GetParam().words) args.push_back(utf8_text(word));
    const RunResult found = run(args);
    ASSERT_EQ(found.status, 0) << found.err;
    std::string entries;
    for (std::size_t k = 0; k < up_to_n.size(); ++k) entries += hex(static_cast<unsigned>(first_code) + static_cast<unsigned>(k), 2) + "=" + utf8_of(up_to_n[k]) + "\n";
    EXPECT_EQ(found.out.substr(found.out.find('\n') + 1), entries + GetParam().tail);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ListingPastN,
    testing::Values(
        TailCase{"vu_small_ka_small_ke_none_found", U"ヴヵヶ", {U"ガイコツ", U"ダンジョン", U"ピラミッド"},
                 "# C9=ヴ?\n# C9=ヵ?\n# CA=ヵ?\n# CA=ヶ?\n# CB=ヶ?\n"},
        TailCase{"small_ka_small_ke_none_found", U"ヵヶ", {U"ガイコツ", U"ダンジョン", U"ピラミッド"},
                 "# C9=ヴ?\n# C9=ヵ?\n# CA=ヵ?\n# CA=ヶ?\n# CB=ヶ?\n"},
        TailCase{"small_ka_found", U"ヵヶ", {U"ガイコツ", U"ダンジョン", U"イッヵゲツ"}, "C9=ヵ\n# CA=ヶ?\n"},
        TailCase{"both_found", U"ヵヶ", {U"ダンジョン", U"イッヵゲツ", U"サンヶショ"}, "C9=ヵ\nCA=ヶ\n"},
        TailCase{"nothing_after_n", U"", {U"ガイコツ", U"ダンジョン", U"ピラミッド"},
                 "# C9=ヴ?\n# C9=ヵ?\n# CA=ヵ?\n# CA=ヶ?\n# CB=ヶ?\n"}),
    [](const auto& info) { return std::string(info.param.what); });

// A small image: one message, ようこそ, coded as a table with the unicode
// hiragana from 20 on codes it: 4E 25 2E 33. こそ (2E 33) is five codes apart
// in the gojuon order too, but one place of two kana is chance; and its
// place under unicode, inside ようこそ's, adds nothing to the chance.
const std::string SMALL_REGION = bytes({0x00, 0x00, 0x06, 0x05, 0x4E, 0x25, 0x2E, 0x33, 0xFF});
const std::string SMALL_LINES = "@0xFB5C58 #1 unicode ようこそ: 25=う 2E=こ 33=そ 4E=よ (chance 4e-7)\n"
                                "@0xFB5C5A #1 unicode こそ: 2E=こ 33=そ (chance 4e-7)\n";
const std::string SMALL_COUNT = ": 2 of 2 words found: 2 matches in 1 table; left out as chance: 1 fit in 1 table\n";

struct ImageSource {
    const char* what;
    RomByteOrder order;
    bool on_standard_input;
};

class ReadsTheImage : public TolmsgTableFind, public testing::WithParamInterface<ImageSource> {};

TEST_P(ReadsTheImage, AndWritesALineForEachMatch)
{
    write_rom_image_in_order(dir / "image.z64", SMALL_REGION, GetParam().order);
    std::optional<std::string> input;
    if (GetParam().on_standard_input) input = contents_of(dir / "image.z64");
    const std::string image = GetParam().on_standard_input ? "-" : "image.z64";
    const RunResult result = run({"find", image, "ようこそ", "こそ"}, input);
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.out, SMALL_LINES);
    EXPECT_EQ(result.err, console_text("tolmsg-table: " + std::string(GetParam().on_standard_input ? "<stdin>" : "image.z64") +
                                       SMALL_COUNT));
}

INSTANTIATE_TEST_SUITE_P(Cases, ReadsTheImage,
                         testing::Values(ImageSource{"big_endian", ROM_BIG_ENDIAN, false},
                                         ImageSource{"byte_swapped", ROM_BYTE_SWAPPED, false},
                                         ImageSource{"little_endian", ROM_LITTLE_ENDIAN, false},
                                         ImageSource{"from_standard_input", ROM_BIG_ENDIAN, true}),
                         [](const auto& info) { return std::string(info.param.what); });

// かきく, 2A 2B 2C: consecutive in both orders, so the gojuon table with あ
// on 25 and the unicode one with ぁ on 20 are as likely as each other.
const std::string TIED_REGION = bytes({0x00, 0x00, 0x05, 0x05, 0x2A, 0x2B, 0x2C, 0xFF});
const std::string TIED_LINES = "@0xFB5C58 #1 gojuon かきく: 2A=か 2B=き 2C=く (chance 8e-5)\n"
                               "@0xFB5C58 #1 unicode かきく: 2A=か 2B=き 2C=く (chance 8e-5)\n";
const std::string TIED_COUNT = "tolmsg-table: image.z64: 1 of 1 word found: 2 matches in 2 tables\n";
const std::string NOT_CLEARLY_AHEAD = "the best table is not clearly ahead: 1 other table has a chance less than 100 times its own";

// Two tables as likely: find says so; --listing writes nothing and fails,
// unless --best takes the first anyway.
TEST_F(TolmsgTableFind, BestTableNotClearlyAheadIsListedOnlyWithBest)
{
    write_rom_image(dir / "image.z64", TIED_REGION);
    RunResult result = run({"find", "image.z64", "かきく"});
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.out, TIED_LINES);
    EXPECT_EQ(result.err, console_text(TIED_COUNT + "tolmsg-table: image.z64: warning: " + NOT_CLEARLY_AHEAD + "; more words tell them apart\n"));

    result = run({"find", "--listing", "found.txt", "image.z64", "かきく"});
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.out, TIED_LINES);
    EXPECT_EQ(result.err, console_text(TIED_COUNT + "tolmsg-table: image.z64: " + NOT_CLEARLY_AHEAD +
                                       "; no listing written: more words tell them apart, or --best takes the best anyway\n"));
    EXPECT_FALSE(std::filesystem::exists(dir / "found.txt"));

    result = run({"find", "image.z64", "かきく", "--listing", "-", "--best"});
    EXPECT_EQ(result.status, 0);
    std::string listing = "# gojuon hiragana, あ=25, found by tolmsg-table find: かきく @0xFB5C58 #1\n";
    for (std::size_t k = 0; k < GOJUON.size(); ++k) listing += hex(0x25 + static_cast<unsigned>(k), 2) + "=" + utf8_of(GOJUON[k]) + "\n";
    EXPECT_EQ(result.out, listing);
    EXPECT_EQ(result.err, console_text(TIED_COUNT + "tolmsg-table: image.z64: warning: " + NOT_CLEARLY_AHEAD + "; more words tell them apart\n"));
}

#ifndef _WIN32
// A name that leads to standard output is "-": the listing goes there alone,
// without the lines.
TEST_F(TolmsgTableFind, ListingToStandardOutputByName)
{
    write_rom_image(dir / "image.z64", SMALL_REGION);
    const RunResult dash = run({"find", "--listing", "-", "image.z64", "ようこそ"});
    ASSERT_EQ(dash.status, 0);
    ASSERT_EQ(dash.out.substr(0, 2), "# ");
    const RunResult named = run({"find", "--listing", "/dev/stdout", "image.z64", "ようこそ"});
    EXPECT_EQ(named.status, 0);
    EXPECT_EQ(named.out, dash.out);
    EXPECT_EQ(named.err, dash.err);
}
#endif

// The listing replaces a file whole, and is not written where it cannot be.
TEST_F(TolmsgTableFind, ListingReplacesAFileWhole)
{
    write_rom_image(dir / "image.z64", SMALL_REGION);
    write_file(dir / "found.txt", std::string(5000, 'x'));
    ASSERT_EQ(run({"find", "--listing=found.txt", "image.z64", "ようこそ"}).status, 0);
    const std::string listing = contents_of(dir / "found.txt");
    EXPECT_EQ(listing.substr(0, listing.find('\n') + 1), "# unicode hiragana, ぁ=20, found by tolmsg-table find: ようこそ @0xFB5C58 #1\n");
    const std::string last = "59=ん\n";
    EXPECT_EQ(listing.size(), listing.find(last) + last.size());
}

// A word found under many tables: ten tables and five matches of a word in
// each at most. Every run of three codes one after another stands seven
// times: かきく under both orders from every code.
TEST_F(TolmsgTableFind, ManyTablesFoundKeepTheLinesBounded)
{
    std::string region;
    for (int code = 0x1A; code + 2 < 0x80; ++code) {
        std::string body;
        for (int k = 0; k < 7; ++k) body += std::string{static_cast<char>(code), static_cast<char>(code + 1), static_cast<char>(code + 2), '\x05'};
        region += record_header(body.size() + 1) + body + "\xFF";
    }
    write_rom_image(dir / "image.z64", region);
    const RunResult result = run({"find", "image.z64", "かきく"});
    EXPECT_EQ(result.status, 0);
    const std::vector<std::string> lines = lines_of(without_chances(result.out));
    EXPECT_EQ(lines.size(), 10u * 5);
    std::map<std::string, int> per_table;
    for (const std::string& line : lines) ++per_table[line.substr(place_of(line).size() + 1)];
    EXPECT_EQ(per_table.size(), 10u);
    for (const auto& [table, count] : per_table) EXPECT_EQ(count, 5) << table;
    EXPECT_EQ(result.err, console_text("tolmsg-table: image.z64: 1 of 1 word found: 1400 matches in 200 tables; shown: the first 10 tables, "
                                       "5 matches of a word in each\n"
                                       "tolmsg-table: image.z64: warning: the best table is not clearly ahead: 199 other tables have a chance "
                                       "less than 100 times its own; more words tell them apart\n"));
}

// Random records around the messages, every text code as common as any
// other (the chance that find works out is for codes like these): words of
// two kana fit by chance under hundreds of tables, by order and (かか) by
// pattern, but only the table that the game's words imply is found, and
// listed.
TEST_F(TolmsgTableFind, TrueTableIsFoundAmongManyChanceFits)
{
    const Layout layout = layout_in_order(UNICODE_HIRAGANA, 0x1A);
    Image image = image_of(layout);
    std::vector<char> text_codes;
    for (int code = 0; code < 256; ++code) {
        if (kind_of(static_cast<unsigned char>(code)) == CODE_TEXT && !is_voicing_mark(code)) text_codes.push_back(static_cast<char>(code));
    }
    std::mt19937 random(24);
    for (int records = 0; records < 100; ++records) {
        std::string body;
        for (int k = 0; k < 200; ++k) body += text_codes[random() % text_codes.size()];
        image.region += record_header(body.size() + 1) + body + "\xFF";
    }
    write_rom_image(dir / "image.z64", image.region);

    const RunResult found =
        run({"find", "--listing", "found.txt", "image.z64", "あい", "かか", "ようこそ", "ゆうしゃ", "むかしむかし"});
    ASSERT_EQ(found.status, 0) << found.err;
    const std::vector<std::string> lines = lines_of(without_chances(found.out));
    for (const std::u32string word : {U"ようこそ", U"ゆうしゃ", U"むかしむかし"}) {
        EXPECT_NE(std::find(lines.begin(), lines.end(), match_line(image, layout, "unicode", word)), lines.end())
            << utf8_text(word) << "\n" << found.out;
    }
    for (const std::string& line : lines) EXPECT_NE(line.find(" unicode "), std::string::npos) << line;
    // かか has a place under it too, in the random records; あい has none.
    EXPECT_EQ(found.err, console_text("tolmsg-table: image.z64: 4 of 5 words found: 4 matches in 1 table; left out as chance: 363 fits in 242 tables\n"));
    const std::string listing = contents_of(dir / "found.txt");
    EXPECT_EQ(listing.substr(0, listing.find(':')), "# unicode hiragana, ぁ=1A, found by tolmsg-table find");
    std::string entries;
    for (std::size_t k = 0; k < UNICODE_HIRAGANA.size(); ++k) entries += hex(0x1A + static_cast<unsigned>(k), 2) + "=" + utf8_of(UNICODE_HIRAGANA[k]) + "\n";
    EXPECT_EQ(listing.substr(listing.find('\n') + 1), entries);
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
    EXPECT_FALSE(std::filesystem::exists(dir / "found.txt"));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FailedFind,
    testing::Values(
        Failure{"missing_image", {"find", "(absent).z64", "ようこそ"}, "",
                "tolmsg-table: (absent).z64: cannot open: No such file or directory\n"},
        Failure{"not_an_image",
                {"find", "text.txt", "ようこそ"},
                "",
                "tolmsg-table: text.txt: not an N64 image: it starts neither 80 37 12 40 nor with those bytes in another order\n"},
        Failure{"no_word_found", {"find", "--listing", "found.txt", "image.z64", "ぬぬぬ"}, "", "tolmsg-table: image.z64: no word found\n"},
        Failure{"missing_table", {"find", "--table", "(absent).txt", "image.z64", "ようこそ"}, "",
                "tolmsg-table: (absent).txt: cannot open: No such file or directory\n"},
        Failure{"table_neither_table_nor_listing", {"find", "--table", "text.txt", "image.z64", "ようこそ"}, "",
                "text.txt:1: missing '=': an entry is written XX=C\n"
                "tolmsg-table: text.txt: neither a char table (512 bytes, not 12) nor a listing without errors\n"},
        Failure{"image_cut_short",
                {"find", "cut.z64", "ようこそ", "こそ"},
                SMALL_LINES,
                "tolmsg-table: cut.z64" + SMALL_COUNT + "tolmsg-table: cut.z64: the image ends at 0xFB5C5D, inside the message region (0xFB5C54-0xFC4932)\n"}),
    [](const auto& info) { return std::string(info.param.what); });

TEST_F(TolmsgTableFind, ListingThatCannotBeWrittenFails)
{
    write_rom_image(dir / "image.z64", SMALL_REGION);
    const RunResult result = run({"find", "--listing", "absent/found.txt", "image.z64", "ようこそ"});
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.out, "@0xFB5C58 #1 unicode ようこそ: 25=う 2E=こ 33=そ 4E=よ (chance 4e-7)\n");
    EXPECT_EQ(result.err.substr(result.err.find('\n') + 1, 48), "tolmsg-table: absent/found.txt: cannot write: No");
    EXPECT_FALSE(std::filesystem::exists(dir / "absent"));
}

#ifndef _WIN32
// A folder opens, but does not read.
TEST_F(TolmsgTableFind, FolderForAnImageFails)
{
    std::filesystem::create_directory(dir / "folder.z64");
    const RunResult result = run({"find", "folder.z64", "ようこそ"});
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err, "tolmsg-table: folder.z64: cannot read: Is a directory\n");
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
    EXPECT_EQ(result.err, console_text("tolmsg-table: " + GetParam().error +
                                       "\nTry 'tolmsg-table --help' for more information.\n"));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, WrongFindCommandLine,
    testing::Values(
        CommandLine{"nothing", {"find"}, "find needs an image and a word"},
        CommandLine{"no_word", {"find", "--listing", "-", "image.z64"}, "find needs a word after the image"},
        CommandLine{"kanji", {"find", "image.z64", "ようこそ", "勇しゃ"}, "word '勇しゃ': '勇' (U+52C7) is not a kana"},
        CommandLine{"latin_letters", {"find", "image.z64", "HP"}, "word 'HP': 'H' (U+0048) is not a kana"},
        CommandLine{"first_of_two_wrong_words", {"find", "image.z64", "HP", "勇しゃ"}, "word 'HP': 'H' (U+0048) is not a kana"},
        CommandLine{"one_kana", {"find", "image.z64", "ぴ"}, "word 'ぴ': one kana is found everywhere; give two or more"},
        CommandLine{"voiced_kana_in_an_order", {"find", "--order=かが", "image.z64", "かか"},
                    "--order: 'が' (U+304C) is voiced: the game writes it as か and a mark, so the table holds か"},
        CommandLine{"order_twice", {"find", "--order", "gojuon", "--order", "unicode", "image.z64", "かか"},
                    "--order given twice"},
        CommandLine{"table_twice", {"find", "--table", "a.txt", "--table=b.txt", "image.z64", "かか"}, "--table given twice"},
        CommandLine{"listing_twice", {"find", "--listing", "-", "--listing", "-", "image.z64", "かか"},
                    "--listing given twice"},
        CommandLine{"order_without_value", {"find", "image.z64", "かか", "--order"}, "--order needs a value"},
        CommandLine{"order_empty", {"find", "--order=", "image.z64", "かか"}, "--order needs a value"},
        CommandLine{"order_before_another_option", {"find", "--order", "--table", "a.txt", "image.z64", "かか"},
                    "--order needs a value"},
        CommandLine{"best_twice", {"find", "--best", "--best", "--listing", "-", "image.z64", "かか"}, "--best given twice"},
        CommandLine{"best_with_a_value", {"find", "--best=yes", "image.z64", "かか"}, "--best takes no value"},
        CommandLine{"listing_without_value", {"find", "image.z64", "かか", "--listing"}, "--listing needs a value"},
        CommandLine{"table_without_name", {"find", "--table=", "image.z64", "かか"}, "--table needs a file name"},
        CommandLine{"unknown_order_name", {"find", "--order", "aiueo", "image.z64", "かか"},
                    "--order: unknown order 'aiueo': give gojuon, unicode or the kana of an order"},
        CommandLine{"unknown_option", {"find", "--all", "image.z64", "かか"}, "unknown option '--all'"}),
    [](const auto& info) { return std::string(info.param.what); });

const std::string USAGE = "usage: tolmsg-table build LISTING [TABLE]\n"
                          "       tolmsg-table list [TABLE]\n"
                          "       tolmsg-table find [--order NAME|KANA] [--table TABLE] [--listing OUT [--best]] IMAGE WORD...\n"
                          "       tolmsg-table pairs [--codes N] [--table TABLE] IMAGE TRANSLATION\n"
                          "       tolmsg-table --help | --version\n";

// The help, wherever --help stands among find's options, even beside what
// would be wrong.
TEST_F(TolmsgTableFind, HelpAmongFindsOptionsPrintsTheHelp)
{
    for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
             {"find", "--help"}, {"find", "image.z64", "かか", "--help"}, {"find", "--all", "--help"}}) {
        const RunResult result = run(args);
        EXPECT_EQ(result.status, 0);
        EXPECT_EQ(result.out.substr(0, console_text(USAGE).size()), console_text(USAGE));
        EXPECT_NE(result.out.find("find   looks for the kana words"), std::string::npos);
        EXPECT_EQ(result.err, "");
    }
}

// A word given twice is one word, found once.
TEST_F(TolmsgTableFind, WordGivenTwiceIsOneWord)
{
    write_rom_image(dir / "image.z64", SMALL_REGION);
    const RunResult result = run({"find", "image.z64", "ようこそ", "ようこそ"});
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.out, "@0xFB5C58 #1 unicode ようこそ: 25=う 2E=こ 33=そ 4E=よ (chance 4e-7)\n");
    EXPECT_EQ(result.err, console_text("tolmsg-table: image.z64: 1 of 1 word found: 1 match in 1 table\n"));
}

#ifndef _WIN32
// Standard output and error into one file: the count after the lines.
TEST_F(TolmsgTableFind, CountComesAfterTheLinesInALogOfBoth)
{
    write_rom_image(dir / "image.z64", SMALL_REGION);
    const RunResult result = run_tolmsg_table(dir.path(), {"find", "image.z64", "ようこそ", "こそ"}, std::nullopt, Stdout::INTO_STDERR);
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.err, SMALL_LINES + "tolmsg-table: image.z64" + SMALL_COUNT);
}
#endif

} // namespace
