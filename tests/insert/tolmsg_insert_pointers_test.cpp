// tolmsg-insert --pointers run on images of the game's shape that hold
// pointers to their messages (tables of 32- and 16-bit values, lui pairs
// with addiu, ori and lw, single words) and a valid boot checksum, all
// planted by the tests' own code: a message grown past its room moves the
// ones after it; the new image's script is the translation; every pointer,
// read back by the tests' own decoding, points at its message's new place;
// the checksum words are the tests' own checksum for each chip; every other
// byte is as it was; the patch gives the new image; and every refusal leaves
// nothing written.

#include <gtest/gtest.h>

#include "message_decoder.h"
#include "shared/crc32.h"
#include "support/boot_chip.h"
#include "support/bps_apply.h"
#include "support/pointer_image.h"
#include "support/run_tool.h"
#include "support/test_support.h"
#include "support/walk_text.h"

namespace {

const CharTable TABLE = table_with({{0x2A, "\x82\xA9"}, {0x31, "A"}});
const std::string KA = "か";

// Records of L - 1 か and a last byte FF, with filler after some; every
// header on a multiple of 4:
//   #1 @0xFB5C54 L=7 +4   #2 @0xFB5C60 L=7   #3 @0xFB5C68 L=11
//   #4 @0xFB5C74 L=7 +8   #5 @0xFB5C84 L=3   #6 @0xFB5C88 L=7 +4
//   #7 @0xFB5C94 L=260 +2 #8 @0xFB5D9C L=7, then filler to the end
const std::pair<std::size_t, std::size_t> RECORDS[] = {{7, 4}, {7, 0}, {11, 0}, {7, 8}, {3, 0}, {7, 4}, {260, 2}, {7, 0}};
constexpr std::uint32_t OFFSETS[] = {0xFB5C54, 0xFB5C60, 0xFB5C68, 0xFB5C74, 0xFB5C84, 0xFB5C88, 0xFB5C94, 0xFB5D9C};

std::string region()
{
    std::string bytes;
    for (const auto& [length, filler] : RECORDS) {
        bytes += record_header(length) + std::string(length - 1, '\x2A') + '\xFF' + std::string(filler, '\0');
    }
    return bytes;
}

std::vector<std::string> original_texts()
{
    std::vector<std::string> texts;
    for (const auto& [length, filler] : RECORDS) {
        std::string text;
        for (std::size_t k = 1; k < length; ++k) text += KA;
        texts.push_back(text);
    }
    return texts;
}

// RAM addresses of the headers, so that #3's is 0x80217FFC: when it moves
// by 4, an addiu's low part turns negative and its lui takes one more.
constexpr std::uint32_t RAM = 0x80217FFC - 0xFB5C68;
constexpr std::uint32_t REGION_DELTA = (0x10000 - (MESSAGE_REGION_START & 0xFFFF)) & 0xFFFF;

struct GameImage {
    SparseImage image;
    std::vector<Pointer> pointers;
};

// The image with pointers to `numbers` (every message by default): a word32
// table of the headers in the checksummed megabyte, a word16 table of the
// bodies past it, lui pairs to #3 (addiu, and lw of its body) and #4 (ori),
// a single word to #4; then the boot code and the checksum words.
GameImage game_image(int boot_code, int words, const std::vector<std::size_t>& numbers = message_numbers(1, 8))
{
    GameImage game{image_with_region(region()), {}};
    const MessageTargets targets = message_targets(region());
    const auto wanted = [&](std::size_t number) { return std::find(numbers.begin(), numbers.end(), number) != numbers.end(); };
    std::vector<std::size_t> entries;
    for (std::size_t number = 1; number <= 8; ++number) entries.push_back(wanted(number) ? number : 0);
    const auto add = [&](const std::vector<Pointer>& more) { game.pointers.insert(game.pointers.end(), more.begin(), more.end()); };
    add(plant_table(game.image, targets, {.at = 0x4A010, .delta = RAM, .entries = entries}));
    add(plant_table(game.image, targets, {.at = 0x200000, .kind = PointerKind::WORD16, .stride = 2,
                                          .target = PointerTarget::BODY, .delta = REGION_DELTA, .entries = entries}));
    if (wanted(3)) {
        add({plant_code_pair(game.image, targets, 0x12340, 2, MIPS_ADDIU, 3, PointerTarget::HEADER, RAM, 5)});
        add({plant_code_pair(game.image, targets, 0x230A0, 3, MIPS_LW, 3, PointerTarget::BODY, RAM, 6)});
    }
    if (wanted(4)) {
        add({plant_code_pair(game.image, targets, 0x12400, 1, MIPS_ORI, 4, PointerTarget::HEADER, RAM, 7)});
        add({plant_single_word(game.image, targets, 0x58B10, 4, PointerTarget::HEADER, RAM)});
    }
    sign_image(game.image, boot_code, words);
    return game;
}

std::string listing_of(const GameImage& game, bool with_identity = true)
{
    std::string listing = "# pointers to the messages\n";
    if (with_identity) {
        const std::string bytes = image_bytes(game.image);
        listing += image_identity_line({bytes.size(), crc32(bytes)}) + "\n";
    }
    for (const Pointer& pointer : game.pointers) listing += pointer_line(pointer) + "\n";
    return listing;
}

std::string edits(const std::vector<std::pair<std::size_t, std::string>>& texts)
{
    std::string json = "[";
    for (const auto& [number, text] : texts) {
        if (json.size() > 1) json += ",\n";
        json += "{\"number\": " + std::to_string(number) + ", \"offset\": " + std::to_string(OFFSETS[number - 1]) +
                ", \"translation\": \"" + text + "\"}";
    }
    return json + "]\n";
}

std::span<const unsigned char> as_bytes(const std::string& text)
{
    return {reinterpret_cast<const unsigned char*>(text.data()), text.size()};
}

std::uint32_t read_big_endian(const std::string& image, std::uint32_t at, std::uint32_t size)
{
    std::uint32_t value = 0;
    for (std::uint32_t k = 0; k < size; ++k) value = value << 8 | static_cast<unsigned char>(image[at + k]);
    return value;
}

// The address a pointer holds, decoded here as the console would: a word,
// or a lui's immediate shifted up plus the low part, sign-extended except
// for ori.
std::uint32_t address_held(const std::string& image, const Pointer& pointer)
{
    if (pointer.kind == PointerKind::WORD32) return read_big_endian(image, pointer.offset, 4);
    if (pointer.kind == PointerKind::WORD16) return read_big_endian(image, pointer.offset, 2);
    const std::uint32_t lui = read_big_endian(image, pointer.offset, 4), low = read_big_endian(image, pointer.low_offset, 4);
    const std::uint32_t immediate = low & 0xFFFF;
    const std::uint32_t added = low >> 26 == MIPS_ORI ? immediate : static_cast<std::uint32_t>(static_cast<std::int16_t>(immediate));
    return (lui << 16) + added;
}

// The bytes a pointer lies in.
std::vector<std::pair<std::uint32_t, std::uint32_t>> bytes_of(const Pointer& pointer)
{
    const std::uint32_t size = pointer.kind == PointerKind::WORD16 ? 2 : 4;
    std::vector<std::pair<std::uint32_t, std::uint32_t>> stretches = {{pointer.offset, size}};
    if (pointer.kind == PointerKind::CODE) stretches.push_back({pointer.low_offset, 4});
    return stretches;
}

class InsertWithPointers : public testing::Test {
protected:
    void SetUp() override { write_file(dir / "tol.tbl", table_file_bytes(TABLE)); }
    RunResult run(const std::vector<std::string>& args) { return run_tolmsg_insert(dir.path(), args); }
    void write_game(const GameImage& game, RomByteOrder order = ROM_BIG_ENDIAN)
    {
        write_sparse_image(dir / "game.z64", game.image, order);
        write_file(dir / "pointers.txt", listing_of(game));
    }
    std::vector<std::string> script_texts(const std::string& image)
    {
        return json_message_texts(run_tolmsg_script(dir.path(), {"--format", "json", image}).out);
    }
    ScratchDir dir;
};

// The offset a value points at, from the listing's rule: the value less
// DELTA, modulo the width.
std::uint32_t pointed_offset_of(const Pointer& pointer, std::uint32_t value)
{
    return (value - pointer.delta) & (pointer.kind == PointerKind::WORD16 ? 0xFFFFu : 0xFFFFFFFFu);
}

// Checks the new image against the old: the region walks to `offsets`,
// every pointer holds its message's new place, the checksum words are
// `chip`'s checksum (or as they were, for 0), every other byte is as it was.
void expect_relocated(const std::string& before, const std::string& after, const std::vector<Pointer>& pointers,
                      const std::vector<std::uint32_t>& offsets, int chip)
{
    ASSERT_EQ(after.size(), before.size());
    const MessageTargets targets = message_targets(after.substr(MESSAGE_REGION_START, MESSAGE_REGION_END - MESSAGE_REGION_START + 2));
    EXPECT_EQ(targets.headers, offsets);
    for (const Pointer& pointer : pointers) {
        const std::uint32_t width = pointer.kind == PointerKind::WORD16 ? 0xFFFF : 0xFFFFFFFF;
        EXPECT_EQ(pointed_offset_of(pointer, address_held(after, pointer)), targets.of(pointer.number, pointer.target) & width)
            << pointer_line(pointer);
    }
    const BootChecksum words{read_big_endian(after, 0x10, 4), read_big_endian(after, 0x14, 4)};
    if (chip != 0) EXPECT_EQ(words, plain_boot_checksum(as_bytes(after), chip)) << chip;
    else EXPECT_EQ(words, (BootChecksum{read_big_endian(before, 0x10, 4), read_big_endian(before, 0x14, 4)}));
    // The old image with the new bytes of the region, the pointers and the
    // words put in is the new one.
    std::string expected = before;
    std::vector<std::pair<std::uint32_t, std::uint32_t>> changeable = {
        {MESSAGE_REGION_START, MESSAGE_REGION_END - MESSAGE_REGION_START + 1}, {0x10, 8}};
    for (const Pointer& pointer : pointers) {
        for (const auto& stretch : bytes_of(pointer)) changeable.push_back(stretch);
    }
    for (const auto& [at, size] : changeable) expected.replace(at, size, after.substr(at, size));
    EXPECT_TRUE(expected == after) << "a byte outside the region, the pointers and the checksum words changed";
}

const std::string GROWN = std::string(10, 'A'); // #2 from L=7 to 11: one word more
const std::vector<std::uint32_t> GROWN_OFFSETS = {0xFB5C54, 0xFB5C60, 0xFB5C6C, 0xFB5C78,
                                                  0xFB5C84, 0xFB5C88, 0xFB5C94, 0xFB5D9C};

std::vector<std::string> texts_with(std::size_t number, const std::string& text)
{
    std::vector<std::string> texts = original_texts();
    texts[number - 1] = text;
    return texts;
}

struct ChipCase {
    const char* what;
    RomByteOrder order;
    int boot_code, words; // as sign_image takes them
    std::vector<std::string> cic; // the option, if given
    int chip;                     // whose checksum the new words are
    std::string note;             // on standard error
};

class GrownMessage : public InsertWithPointers, public testing::WithParamInterface<ChipCase> {};

// #2 grows by a word: #3 and #4 move up into the filler after #4, the rest
// stay; the eight pointers to #3 and #4 are rewritten and the checksum is
// made again for the image's chip.
TEST_P(GrownMessage, MovesTheMessagesAfterItAndRewritesTheirPointers)
{
    const ChipCase& test = GetParam();
    const GameImage game = game_image(test.boot_code, test.words);
    write_game(game, test.order);
    write_file(dir / "en.json", edits({{2, GROWN}}));
    const std::string before = contents_of(dir / "game.z64");
    std::vector<std::string> args = {"--pointers", "pointers.txt", "--output", "new.z64", "--patch", "new.bps"};
    args.insert(args.end(), test.cic.begin(), test.cic.end());
    args.insert(args.end(), {"game.z64", "en.json"});
    const RunResult result = run(args);
    ASSERT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.out, console_text("#2 @0xFB5C60 L=7 -> 11 (room 7)\n"
                                       "1 message changed, 0 kept as they were, 0 untranslated, none over its room, 60317 bytes free in the region\n"
                                       "2 messages moved, 8 pointers rewritten\n"
                                       "#1-#8 (0xFB5C54-0xFC4932): 60317 bytes free\n"));
    EXPECT_EQ(result.err, console_text(test.note));
    const std::string after = contents_of(dir / "new.z64");
    EXPECT_EQ(script_texts("new.z64"), texts_with(2, GROWN));
    expect_relocated(in_byte_order(before, test.order), in_byte_order(after, test.order), game.pointers, GROWN_OFFSETS,
                     test.chip);
    EXPECT_TRUE(apply_bps(contents_of(dir / "new.bps"), before).target == after);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, GrownMessage,
    testing::Values(
        ChipCase{"big_endian_6102", ROM_BIG_ENDIAN, 0, 6102, {}, 6102, ""},
        ChipCase{"byte_swapped_6102", ROM_BYTE_SWAPPED, 0, 6102, {}, 6102, ""},
        ChipCase{"little_endian_6102", ROM_LITTLE_ENDIAN, 0, 6102, {}, 6102, ""},
        ChipCase{"words_of_6103", ROM_BIG_ENDIAN, 0, 6103, {}, 6103, ""},
        ChipCase{"words_of_6105", ROM_BIG_ENDIAN, 0, 6105, {}, 6105, ""},
        ChipCase{"words_of_6106", ROM_BIG_ENDIAN, 0, 6106, {}, 6106, ""},
        ChipCase{"words_of_6102_cic_6101", ROM_BIG_ENDIAN, 0, 6102, {"--cic", "6101"}, 6101, ""},
        ChipCase{"wrong_words_boot_code_6106", ROM_BYTE_SWAPPED, 6106, 0, {}, 6106,
                 "tolmsg-insert: game.z64: the checksum words at 0x10 were wrong (they match no boot chip's "
                 "checksum); written right for 6106\n"},
        ChipCase{"wrong_words_cic_6103", ROM_BIG_ENDIAN, 0, 0, {"--cic", "6103"}, 6103,
                 "tolmsg-insert: game.z64: the checksum words at 0x10 were wrong (they match no boot chip's "
                 "checksum); written right for 6103\n"}),
    [](const auto& info) { return std::string(info.param.what); });

// The script as tolmsg-script writes it, with the listing: the same image,
// byte for byte, and nothing moved.
TEST_F(InsertWithPointers, TheUnchangedScriptGivesTheSameImage)
{
    write_game(game_image(0, 6102), ROM_LITTLE_ENDIAN);
    write_file(dir / "script.json", run_tolmsg_script(dir.path(), {"--format", "json", "game.z64"}).out);
    const RunResult result = run({"--pointers", "pointers.txt", "--output", "new.z64", "game.z64", "script.json"});
    ASSERT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.out, console_text("0 messages changed, 8 kept as they were, 0 untranslated, none over its room, 60321 bytes free in the region\n"
                                       "0 messages moved, 0 pointers rewritten\n"));
    EXPECT_TRUE(contents_of(dir / "new.z64") == contents_of(dir / "game.z64"));
}

// Only #2, #3 and #4 have pointers: #1 and #5 stay, and when #3 grows past
// what the filler absorbs, the three are packed from the end of #1, #2
// moving back.
TEST_F(InsertWithPointers, PinnedMessagesStayAndTheStretchBetweenIsPacked)
{
    const GameImage game = game_image(0, 6102, {2, 3, 4});
    write_game(game);
    const std::string grown(22, 'A'); // L=23: three words more
    write_file(dir / "en.json", edits({{3, grown}}));
    const RunResult result = run({"--pointers", "pointers.txt", "--output", "new.z64", "game.z64", "en.json"});
    ASSERT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.out, console_text("#3 @0xFB5C68 L=11 -> 23 (room 11), moved to 0xFB5C64\n"
                                       "1 message changed, 0 kept as they were, 0 untranslated, none over its room, 60309 bytes free in the region\n"
                                       "3 messages moved, 10 pointers rewritten\n"
                                       "#2-#4 (0xFB5C5C-0xFB5C83): 0 bytes free\n"));
    EXPECT_EQ(script_texts("new.z64"), texts_with(3, grown));
    expect_relocated(image_bytes(game.image), contents_of(dir / "new.z64"), game.pointers,
                     {0xFB5C54, 0xFB5C5C, 0xFB5C64, 0xFB5C7C, 0xFB5C84, 0xFB5C88, 0xFB5C94, 0xFB5D9C}, 6102);
}

// #7 has no pointer and is 260 long; shortened below 256 its header turns
// from two bytes into one, so its body starts a byte earlier while the
// header stays where it was.
TEST_F(InsertWithPointers, APinnedMessageShortenedPastItsLongHeaderStays)
{
    const GameImage game = game_image(0, 6102, {2, 3, 4});
    write_game(game);
    write_file(dir / "en.json", edits({{7, "AAAA"}}));
    const RunResult result = run({"--pointers", "pointers.txt", "--output", "new.z64", "game.z64", "en.json"});
    ASSERT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(script_texts("new.z64"), texts_with(7, "AAAA"));
    expect_relocated(image_bytes(game.image), contents_of(dir / "new.z64"), game.pointers,
                     {0xFB5C54, 0xFB5C60, 0xFB5C68, 0xFB5C74, 0xFB5C84, 0xFB5C88, 0xFB5C94, 0xFB5D9C}, 6102);
}

// --all-movable with no listing: the messages move, no pointer changes, the
// summary says what the result rests on; words that were wrong stay, with a
// warning, as no byte they cover changed.
TEST_F(InsertWithPointers, AllMovableRestsOnTheUsersStatement)
{
    const GameImage game = game_image(0, 0);
    write_game(game);
    write_file(dir / "en.json", edits({{2, GROWN}}));
    const RunResult result = run({"--all-movable", "--output", "new.z64", "game.z64", "en.json"});
    ASSERT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.out, console_text("#2 @0xFB5C60 L=7 -> 11 (room 7)\n"
                                       "1 message changed, 0 kept as they were, 0 untranslated, none over its room, 60317 bytes free in the region\n"
                                       "2 messages moved, 0 pointers rewritten\n"
                                       "#1-#8 (0xFB5C54-0xFC4932): 60317 bytes free\n"
                                       "every message was free to move (--all-movable): the new image is right only "
                                       "if the game finds its messages by walking the region from its start\n"));
    EXPECT_EQ(result.err, console_text("tolmsg-insert: game.z64: warning: the checksum words at 0x10 match no boot "
                                       "chip's checksum; left as they were, since no byte they cover changed\n"));
    EXPECT_EQ(script_texts("new.z64"), texts_with(2, GROWN));
    expect_relocated(image_bytes(game.image), contents_of(dir / "new.z64"), {}, GROWN_OFFSETS, 0);
}

struct Refusal {
    const char* what;
    int boot_code, words;
    std::vector<std::size_t> numbers; // the messages with pointers
    std::string listing; // empty: the listing of the image
    std::string translation;
    std::vector<std::string> args; // before the image and the translation
    int status;
    std::string err;
};

class RefusedWithPointers : public InsertWithPointers, public testing::WithParamInterface<Refusal> {};

TEST_P(RefusedWithPointers, WritesNothing)
{
    const Refusal& test = GetParam();
    const GameImage game = game_image(test.boot_code, test.words, test.numbers);
    write_game(game);
    if (!test.listing.empty()) write_file(dir / "pointers.txt", test.listing);
    write_file(dir / "en.json", test.translation);
    write_file(dir / "out.z64", "old");
    std::vector<std::string> args = test.args;
    args.insert(args.end(), {"--output", "out.z64", "--patch", "new.bps", "game.z64", "en.json"});
    const RunResult result = run(args);
    EXPECT_EQ(result.status, test.status);
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err, console_text(test.err));
    EXPECT_EQ(contents_of(dir / "out.z64"), "old");
    EXPECT_FALSE(std::filesystem::exists(dir / "new.bps"));
}

const std::vector<std::string> POINTERS = {"--pointers", "pointers.txt"};
const std::vector<std::size_t> ALL = message_numbers(1, 8);

INSTANTIATE_TEST_SUITE_P(
    Cases, RefusedWithPointers,
    testing::Values(
        Refusal{"stretch_too_full", 0, 6102, {2, 3, 4}, "", edits({{3, std::string(26, 'A')}}), POINTERS, 1,
                "tolmsg-insert: game.z64: the messages from #2 @0xFB5C60 to #4 @0xFB5C74 may move within the "
                "40 bytes from 0xFB5C5C to 0xFB5C83, but need 4 bytes more than that even packed tight: "
                "shorten their texts\n"},
        Refusal{"chip_unknown", 0, 0, ALL, "", edits({{2, GROWN}}), POINTERS, 1,
                "tolmsg-insert: game.z64: pointers in the checksummed megabyte (0x1000-0x100FFF) change, and "
                "neither the checksum words nor the boot code tell the boot chip to compute them for: give --cic "
                "6101, 6102, 6103, 6105 or 6106\n"},
        Refusal{"cic_against_the_words", 0, 6102, ALL, "", edits({{2, GROWN}}), {"--pointers", "pointers.txt", "--cic", "6105"}, 2,
                "tolmsg-insert: --cic 6105 contradicts the image's checksum words, which are 6102's: leave --cic "
                "out\nTry 'tolmsg-insert --help' for more information.\n"},
        Refusal{"cic_against_the_boot_code", 6103, 0, ALL, "", edits({{2, GROWN}}),
                {"--pointers", "pointers.txt", "--cic", "6102"}, 2,
                "tolmsg-insert: --cic 6102 contradicts the image's boot code, which is 6103's: leave --cic "
                "out\nTry 'tolmsg-insert --help' for more information.\n"},
        Refusal{"listing_of_another_image", 0, 6102, ALL, "# image: 16777216 bytes, CRC-32 0123ABCD\n", edits({{2, GROWN}}),
                POINTERS, 1,
                "tolmsg-insert: pointers.txt: made from another image (16777216 bytes, CRC-32 0123ABCD; this one is "
                "16777216 bytes, CRC-32 603E4390): remove its '# image:' line to use it anyway\n"},
        Refusal{"pointer_elsewhere", 0, 6102, ALL, "0x0004A010 word32 header #2 +0x7F262394\n", edits({{2, GROWN}}),
                POINTERS, 1,
                "tolmsg-insert: pointers.txt:1: 0x0004A010 holds 0x80217FE8, which points at 0x00FB5C54 under "
                "+0x7F262394, not at #2's header (0x00FB5C60)\n"},
        Refusal{"listing_line_wrong", 0, 6102, ALL, "# found by hand\n0x0004A010 word64 header #2 +0x0\n",
                edits({{2, GROWN}}), POINTERS, 1,
                "tolmsg-insert: pointers.txt:2: unknown kind 'word64': word32, word16 or code\n"},
        Refusal{"too_long_in_place", 0, 6102, ALL, "", edits({{2, GROWN}}), {}, 1,
                "tolmsg-insert: en.json:1: #2 @0xFB5C60: the text needs L=11, room 7 (4 over)\n"
                "tolmsg-insert: hint: a message may outgrow its room if it can move: 'tolmsg-pointers game.z64' "
                "may find the pointers to the messages, and --pointers LISTING moves them by those\n"}),
    [](const auto& info) { return std::string(info.param.what); });

// The listing is an input like the others: no output may be written over it.
TEST_F(InsertWithPointers, TheListingIsNeverWrittenOver)
{
    write_game(game_image(0, 6102));
    write_file(dir / "en.json", edits({{2, GROWN}}));
    const std::string listing = contents_of(dir / "pointers.txt");
    const RunResult result = run({"--pointers", "pointers.txt", "--patch", "./pointers.txt", "game.z64", "en.json"});
    EXPECT_EQ(result.status, 2);
    EXPECT_EQ(result.err, console_text("tolmsg-insert: the output './pointers.txt' is the input 'pointers.txt': an input "
                                       "is never written over\nTry 'tolmsg-insert --help' for more information.\n"));
    EXPECT_EQ(contents_of(dir / "pointers.txt"), listing);
}

} // namespace
