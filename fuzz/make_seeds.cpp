// Writes the fuzzers' seed corpus: a few inputs of each kind that reach the
// interesting paths at once, so that fuzzing starts from there.
//
//   make_seeds DIR   ->  DIR/dump_messages/*, DIR/char_table/*, DIR/rom_check/*,
//                       DIR/table_listing/*, DIR/script_agreement/*,
//                       DIR/script_options/*, DIR/kana_search/*,
//                       DIR/table_command_line/*, DIR/translation_readers/*,
//                       DIR/insert_round_trip/*, DIR/insert_options/*,
//                       DIR/relocation_round_trip/*, DIR/pointer_listing/*,
//                       DIR/pointer_finder/*

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

std::string bytes(std::initializer_list<int> values)
{
    std::string result;
    for (int value : values) result.push_back(static_cast<char>(value));
    return result;
}

void write(const std::filesystem::path& path, const std::string& content)
{
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary | std::ios::trunc) << content;
}

// A table file whose codes 0x20-0x7F are kana-like two-byte characters.
std::string table_file(std::size_t size)
{
    std::string file(512, '\0');
    for (int code = 0x20; code < 0x80; ++code) {
        file[2 * code] = '\x82';
        file[2 * code + 1] = static_cast<char>(0x9F + code - 0x20);
    }
    file[2 * 0x7F + 1] = '\xFF'; // raised past 0xFF by a mark
    file.resize(size, 'x');
    return file;
}

// A dump_messages input: distance to `end`, table length / 3, table, region.
std::string walk_input(int distance, std::size_t table_size, const std::string& region)
{
    return std::string(1, static_cast<char>(distance)) + static_cast<char>(table_size / 3) +
           table_file(table_size) + region;
}

} // namespace

int main(int argc, char* argv[])
{
    if (argc != 2) {
        std::fputs("usage: make_seeds DIR\n", stderr);
        return 2;
    }
    const std::filesystem::path dir = argv[1];

    const std::string messages =
        bytes({0x00, 0x00, 0x05, 0x2A, 0x80, 0x0A, 0x30, 0xFF, 0x00, 0x04, 0x30, 0x81, 0x31, 0x00}) +
        bytes({0x06, 0x12, 0x80, 0x05, 0x7F, 0x81, 0x00}) + bytes({0x01, 0x02}) + std::string(257, '\x40') +
        bytes({0x03, 0x2A, 0x80});
    write(dir / "dump_messages" / "complete", walk_input(0, 510, messages));
    write(dir / "dump_messages" / "past_end", walk_input(-3, 510, messages + bytes({0x80, 0x01, 0x02})));
    write(dir / "dump_messages" / "short_image", walk_input(40, 510, messages));
    write(dir / "dump_messages" / "odd_table", walk_input(0, 255, messages));
    write(dir / "dump_messages" / "long_header_at_end", walk_input(0, 510, bytes({0x02, 0x31, 0x00, 0x01})));

    // script_agreement: byte 0 is the byte order (% 3) and the distance to
    // `end` (/ 3, less 42), then as for dump_messages.
    const auto agreement_input = [&](int order, int distance, std::size_t table_size, const std::string& region) {
        return std::string(1, static_cast<char>(order + 3 * (distance + 42))) +
               walk_input(0, table_size, region).substr(1);
    };
    write(dir / "script_agreement" / "big_endian", agreement_input(0, 0, 510, messages));
    write(dir / "script_agreement" / "byte_swapped_cut", agreement_input(1, 30, 510, messages));
    write(dir / "script_agreement" / "little_endian_past_end", agreement_input(2, -5, 510, messages + bytes({0x81})));
    write(dir / "script_agreement" / "odd_table", agreement_input(0, 0, 255, messages));

    const std::string zero(1, '\0');
    write(dir / "script_options" / "formats", "--format=json" + zero + "--table" + zero + "t.txt" + zero + "g.z64");
    write(dir / "script_options" / "options_after", "g.z64" + zero + "--format" + zero + "po");
    write(dir / "script_options" / "ended", "--" + zero + "--help" + zero);
    write(dir / "script_options" / "wrong", "--format" + zero + "xml" + zero + "-x");

    write(dir / "char_table" / "full", table_file(512));
    write(dir / "char_table" / "odd", table_file(511));
    write(dir / "char_table" / "over_long", table_file(600));

    write(dir / "rom_check" / "big_endian", bytes({0x80, 0x37, 0x12, 0x40, 0x0F}));
    write(dir / "rom_check" / "byte_swapped", bytes({0x37, 0x80, 0x40, 0x12}));
    write(dir / "rom_check" / "little_endian", bytes({0x40, 0x12, 0x37, 0x80}));
    write(dir / "rom_check" / "three_bytes", bytes({0x80, 0x37, 0x12}));

    // Listings, each also read as a table file.
    write(dir / "table_listing" / "plain",
          "\xEF\xBB\xBF# sample\r\n\r\n2A=\xE3\x81\x8B\r\nAD=A\r\nB1=\xEF\xBD\xB1\r\nC0=\\x81\\x40\r\n"
          "C1=\\x82\r\nDF=\r\n0A=\\x00\\x41\r\n");
    write(dir / "table_listing" / "romhacking", "*0A\n/FF\n\\FF=<end>\nFF=[end]\n11=<name>\n2a=\xE3\x81\x8B\n");
    write(dir / "table_listing" / "bad_lines",
          "2A=\xE3\x81\x8B\n2a=x\nXY=A\n812A=B\n2C=AB\n2D=\xE2\x82\xAC\n2E\n2F=\x82\xA9\n30=\\x8\n");
    write(dir / "table_listing" / "table_file", table_file(512));
    write(dir / "table_listing" / "shift_jis", "2A=\x82\xA9\n2B=\x82\xAB\n# \x82\xA0\n");
    write(dir / "table_listing" / "no_character", "# nothing\n2A=\n");

    // Kana searches: flags (bit 0 a known table, bits 1-2 the orders: 0
    // built-in, 1 gojuon, 2 unicode, 3 one written out), a count of words,
    // each word's source (an order's index, or past them every kana), length
    // less 2 and kana; 16 known entries of a code and a kana when asked; then
    // the region. ようこそ with the unicode hiragana on 20 is 4E 25 2E 33;
    // ガイコ with the unicode katakana on 5A is 64 80 5D 68; むかしむかし by
    // pattern is 46 2A 30 46 2A 30.
    const std::string words = bytes({0, 1, 2, 2, 46, 5, 14, 19, 3, 1, 70, 3, 14});
    const std::string records = bytes({0x00, 0x00, 0x06, 0x05, 0x4E, 0x25, 0x2E, 0x33, 0xFF, 0x00}) +
                                bytes({0x05, 0x64, 0x80, 0x5D, 0x68, 0xFF, 0x07, 0x4E, 0x25, 0x0A, 0x2E, 0x33, 0x11});
    write(dir / "kana_search" / "two_words", words + records);
    write(dir / "kana_search" / "cut_in_a_long_record", words + records + bytes({0x01, 0x10, 0x4E, 0x25, 0x2E, 0x33, 0x64, 0x80}));
    write(dir / "kana_search" / "order_written_out", bytes({6, 0, 0, 0, 1, 2}) + bytes({0x04, 0x40, 0x41, 0x42, 0xFF}));
    // ガイコツ with the unicode katakana on E0, the order's last kana past
    // FF: EA 80 E3 EE F7; and ようこそ given twice.
    write(dir / "kana_search" / "order_partly_past_ff",
          bytes({4, 0, 1, 2, 70, 3, 14, 23}) + bytes({0x00, 0x00, 0x06, 0xEA, 0x80, 0xE3, 0xEE, 0xF7, 0xFF}));
    write(dir / "kana_search" / "word_given_twice", bytes({4, 1, 0, 2, 48, 5, 14, 19, 0, 2, 48, 5, 14, 19}) + records);
    std::string known(32, '\0');
    for (int k = 0; k < 16; ++k) {
        known[2 * k] = static_cast<char>(0x20 + k);
        known[2 * k + 1] = static_cast<char>(k); // the k-th kana of every kana: ー, then the gojuon hiragana
    }
    write(dir / "kana_search" / "pattern_and_known_table",
          bytes({1, 0, 4, 4, 33, 6, 12, 33, 6, 12}) + known + bytes({0x07, 0x46, 0x2A, 0x30, 0x46, 0x2A, 0x30, 0xFF}));

    // Command lines, their arguments split at zero bytes; each is also read
    // whole as a word and as an order.
    const auto args = [](std::initializer_list<std::string> list) {
        std::string joined;
        for (const std::string& arg : list) joined += (joined.empty() ? "" : std::string(1, '\0')) + arg;
        return joined;
    };
    write(dir / "table_command_line" / "find",
          args({"find", "--order", "gojuon", "--listing", "-", "image.z64", "\u3088\u3046\u3053\u305D", "\u307E\u307B\u3046"}));
    write(dir / "table_command_line" / "find_order_written_out",
          args({"find", "--order=\u3044\u308D\u306F_\u306B\u307B", "-", "\u3044\u308D\u306F", "--", "\u307B\u306B"}));
    write(dir / "table_command_line" / "find_table_and_listing",
          args({"find", "--table", "tol.tbl.txt", "--listing=found.txt", "image.z64", "\u30DD\u30FC\u30B7\u30E7\u30F3"}));
    write(dir / "table_command_line" / "find_best_and_help",
          args({"find", "--best", "--listing", "-", "--order=", "image.z64", "\u3053\u3053", "\u3053\u3053", "--help"}));
    write(dir / "table_command_line" / "build", args({"build", "tol.tbl.txt", "tol.tbl"}));
    write(dir / "table_command_line" / "build_help", args({"build", "--", "-", "--help"}));
    write(dir / "table_command_line" / "word", "\u304C\u3071\u3063\u3064\u30C5\u30F6\u30DD\u30FC");
    // Translations: the reader (0 PO, 1 CSV, 2 JSON), then the file.
    write(dir / "translation_readers" / "po",
          "\x00# comment\nmsgid \"\"\nmsgstr \"Content-Type: text/plain; charset=UTF-8\\n\"\n\n"
          "#, fuzzy\nmsgctxt \"1 @0xFB5C54\"\nmsgid \"\"\n\"{05}\\u304B\\n\"\nmsgstr \"a\\t\\101\\x42\"\n\n"
          "msgctxt \"2 @0xFB5C6D\"\nmsgid \"x\"\nmsgid_plural \"y\"\nmsgstr[0] \"z\"\n#~ msgid \"old\"\n");
    write(dir / "translation_readers" / "csv",
          "\x01\xEF\xBB\xBFnumber,offset,text,translation\r\n1,0xFB5C54,\"a\r\nb\",\"c,\"\"d\"\"\"\r\n2,16473197,x,\r\n");
    write(dir / "translation_readers" / "json",
          "\x02{\"messages\": [\n{\"number\": 1, \"offset\": 16473172, \"text\": \"a\", \"translation\": \"\\u304B\"},\n"
          "{\"number\": 2, \"offset\": \"0xFB5C6D\", \"translation\": null}]}\n");

    // Round trips: table length / 3, the table, the region's length in two
    // bytes, the region, then texts as (code, form) pairs, each ended by FF.
    const std::string round_trip_region = bytes({0x04, 0x2A, 0x2A, 0x2A, 0xFF, 0x00, 0x00, 0x00, 0x03, 0x31, 0x2A, 0x80,
                                                 0x03, 0x05, 0x30, 0x80, 0x00, 0x00, 0x00, 0x00});
    const std::string round_trip_texts = bytes({0x2A, 1, 0x30, 2, 0x0A, 0, 0x20, 0, 0xFF, 0xFF, 0x31, 0, 0x80, 0, 0xFF,
                                                0x05, 0, 0x00, 0, 0x2A, 3, 0x80, 3, 0xFF});
    write(dir / "insert_round_trip" / "three_messages",
          std::string(1, static_cast<char>(510 / 3)) + table_file(510) + bytes({0, static_cast<int>(round_trip_region.size())}) +
              round_trip_region + round_trip_texts);
    write(dir / "insert_round_trip" / "long_record",
          std::string(1, static_cast<char>(510 / 3)) + table_file(510) + bytes({1, 0x10}) + bytes({0x01, 0x00}) +
              std::string(255, '\x21') + '\xFF' + std::string(14, '\0') + std::string(270, '\x22') + '\xFF');

    // Pointer listings: each kind, comments, faults; the finder's choices
    // (seed, messages, image size, width, stride, target, D, first, count, place).
    write(dir / "pointer_listing" / "each_kind",
          "# image: 16777216 bytes, CRC-32 9CE25472\n# a table\n0x0004A010 word32 header #1 +0x7F250000\n"
          "0x00012340,0x00012348 code header #2 +0x7F250000\n0x00200000 word16 body #1 -0x5C54\r\n"
          "#0x00058A04 word32 header #6 +0x7F250000\n");
    write(dir / "pointer_listing" / "faults",
          "0x0004A010 word32 header #1 +0x7F250000\n0x0004A012 word16 header #1 +0x0\n0x3 word32 body #0 +0x1\n"
          "0x10,0x14 word32 body #1 +0x1\n# image: 12 bytes, CRC-32 0000000G\n");
    write(dir / "pointer_finder" / "word32_headers", bytes({0, 0, 0, 7, 100, 20, 0, 4, 0, 0x80, 0x20, 0, 0, 3, 40, 0, 0, 2, 0}));
    write(dir / "pointer_finder" / "word16_bodies", bytes({0, 0, 1, 9, 90, 40, 1, 3, 1, 0, 0, 0x43, 0xAC, 0, 50, 0, 0, 0x10, 2}));

    // Two-letter entries beside the letters they hold: "the the" and "he he"
    // written with the fewest codes.
    std::string letters_table = table_file(510);
    const char* letters[][2] = {{"th", "\x40"}, {"he", "\x41"}, {"e ", "\x42"}, {"t", "\x43"}, {"h", "\x44"},
                                {"e", "\x45"}, {" ", "\x46"}};
    for (const auto& [text, code] : letters) {
        const std::size_t at = 2 * static_cast<unsigned char>(code[0]);
        letters_table[at] = text[0];
        letters_table[at + 1] = text[1];
    }
    const std::string letters_region = bytes({0x08, 0x43, 0x44, 0x45, 0x46, 0x43, 0x44, 0x45, 0xFF, 0x00, 0x00,
                                              0x06, 0x44, 0x45, 0x46, 0x44, 0x45, 0xFF});
    const std::string letters_texts = bytes({0x43, 0, 0x44, 0, 0x45, 0, 0x46, 0, 0x43, 0, 0x44, 0, 0x45, 0, 0xFF,
                                             0x44, 0, 0x45, 0, 0x46, 0, 0x44, 0, 0x45, 0, 0xFF});
    write(dir / "insert_round_trip" / "two_letters",
          std::string(1, static_cast<char>(510 / 3)) + letters_table +
              bytes({0, static_cast<int>(letters_region.size())}) + letters_region + letters_texts);

    write(dir / "insert_options" / "both", args({"--output", "new.z64", "--patch=new.bps", "game.z64", "ja.po"}));
    write(dir / "insert_options" / "format", args({"--format=csv", "--table", "t.txt", "--output", "n", "--", "-g", "sheet"}));
    write(dir / "insert_options" / "wrong", args({"--patch", "a", "--patch", "b", "g", "t.json"}));
    write(dir / "insert_options" / "check", args({"--check", "--strict", "--max-width=28", "--max-lines", "3", "g", "t.po"}));
    write(dir / "insert_options" / "patch_order", args({"--patch", "a.bps", "--patch-order", "v64", "g", "t.po"}));
    write(dir / "insert_options" / "pointers", args({"--pointers", "p.txt", "--all-movable", "--cic=6103", "--patch", "p", "g", "t.po"}));
    // Moving messages: flags, delta, count, then length, filler and pointer
    // kind for each message, then each new text's length.
    write(dir / "relocation_round_trip" / "grown_past_its_room",
          bytes({0x00, 0x7F, 0x26, 0x23, 0x94, 5, 7, 0, 1, 7, 0, 3, 11, 0, 4, 7, 8, 2, 3, 0, 0, 0, 10, 0, 0, 0}));
    write(dir / "relocation_round_trip" / "pinned_and_checksummed",
          bytes({0x02, 0x80, 0x00, 0x00, 0x00, 4, 7, 1, 0, 7, 0, 1, 11, 0, 3, 7, 0, 0, 0, 22, 0, 0}));
    write(dir / "relocation_round_trip" / "all_movable_long_record",
          bytes({0x01, 0x00, 0x00, 0x10, 0x00, 3, 251, 2, 2, 7, 0, 4, 7, 0, 1, 0, 9, 0}));
    write(dir / "table_command_line" / "order", "\u304B\u304D\u304F_\u30AB\u30AD \u30AF\u30FC");
    return 0;
}
