// Writes the sample image for the demo from the sample table and a readable
// script:
//
//   make_sample_rom TABLE SCRIPT DIR  ->  DIR/sample.z64, DIR/sample.pointers.txt
//
// TABLE is the char table built by tolmsg-table from tol.tbl.txt. SCRIPT
// holds the messages, in UTF-8, one empty line between them. Each message
// becomes a record of the image's message region the way the game stores its
// text: kana with a voicing mark written as the plain kana and the mark, "？？"
// as the placeholder for the hero's name, a line break code for each line end,
// and a control code (which prints nothing) at the start of each message.
// The text is turned into Shift-JIS first and each character looked up by the
// bytes the table gives for it.
//
// Outside the region the image holds what a game keeps there for its
// messages: pointers to them (a table of RAM addresses in the code's
// megabyte, a table of 16-bit offsets, MIPS lui pairs loading addresses, single
// words), a decoy that only looks like them, and a header checksum the
// console accepts (support/pointer_image.h tells where each lies). The
// pointers are also listed, as tolmsg-insert --pointers reads them, with the
// image they were made for.

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>

#include "char_table.h"
#include "platform/cp932.h"
#include "shared/crc32.h"
#include "support/pointer_image.h"
#include "support/rom_image.h"

namespace {

constexpr int LINE_BREAK = 0x0A;
constexpr int NAME_PLACEHOLDER = 0x11;
constexpr int TEXT_SPEED = 0x05; // a control code
constexpr int VOICED_MARK = 0x80, SEMI_VOICED_MARK = 0x81;
constexpr int LAST_BYTE = 0xFF;

std::string read_file(const std::filesystem::path& path)
{
    std::ifstream file(path, std::ios::binary);
    if (!file) throw std::runtime_error("cannot read " + path.string());
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

std::string shift_jis(const std::string& utf8)
{
    const std::optional<std::string> text = cp932_from_utf8(utf8);
    if (!text) throw std::runtime_error("the script has a character outside Shift-JIS");
    return *text;
}

// Each character the table prints, as its Shift-JIS bytes, and its code.
std::map<std::string, int> codes_of_characters(const std::filesystem::path& path)
{
    std::FILE* file = std::fopen(path.string().c_str(), "rb");
    if (file == nullptr) throw std::runtime_error("cannot read " + path.string());
    CharTable table;
    load_char_table(file, table);
    std::fclose(file);
    std::map<std::string, int> code_of;
    for (int code = 0; code < 256; ++code) {
        const std::string character(reinterpret_cast<const char*>(table[code].data()));
        if (!character.empty()) code_of.emplace(character, code);
    }
    return code_of;
}

bool is_lead_byte(unsigned char byte) { return (byte >= 0x81 && byte <= 0x9F) || (byte >= 0xE0 && byte <= 0xFC); }

// The kana that take a voicing mark; in Shift-JIS the marked kana is the
// plain one's code plus one (voiced) or two (semi-voiced).
const std::string VOICED = shift_jis("がぎぐげござじずぜぞだぢづでどばびぶべぼガギグゲゴザジズゼゾダヂヅデドバビブベボ");
const std::string SEMI_VOICED = shift_jis("ぱぴぷぺぽパピプペポ");
const std::string PLACEHOLDER_TEXT = shift_jis("？？");

bool contains_character(const std::string& characters, const std::string& character)
{
    for (std::size_t k = 0; k < characters.size(); k += 2) {
        if (characters.compare(k, 2, character) == 0) return true;
    }
    return false;
}

std::string encode_message(const std::string& message, const std::map<std::string, int>& code_of)
{
    std::string body(1, static_cast<char>(TEXT_SPEED));
    const auto code = [&](const std::string& character) {
        const auto found = code_of.find(character);
        if (found == code_of.end()) throw std::runtime_error("no code for a character of the script");
        return static_cast<char>(found->second);
    };
    for (std::size_t i = 0; i < message.size();) {
        if (message[i] == '\n') {
            body += static_cast<char>(LINE_BREAK);
            ++i;
            continue;
        }
        if (message.compare(i, PLACEHOLDER_TEXT.size(), PLACEHOLDER_TEXT) == 0) {
            body += static_cast<char>(NAME_PLACEHOLDER);
            i += PLACEHOLDER_TEXT.size();
            continue;
        }
        const std::size_t length = is_lead_byte(static_cast<unsigned char>(message[i])) ? 2 : 1;
        std::string character = message.substr(i, length);
        i += length;
        if (contains_character(VOICED, character)) {
            --character[1];
            body += code(character);
            body += static_cast<char>(VOICED_MARK);
        } else if (contains_character(SEMI_VOICED, character)) {
            character[1] = static_cast<char>(character[1] - 2);
            body += code(character);
            body += static_cast<char>(SEMI_VOICED_MARK);
        } else {
            body += code(character);
        }
    }
    body += static_cast<char>(LAST_BYTE);

    if (body.size() > 511) throw std::runtime_error("a message is too long for one record");
    return record_header(body.size()) + body;
}

} // namespace

int main(int argc, char* argv[])
{
    if (argc != 4) {
        std::fputs("usage: make_sample_rom TABLE SCRIPT DIR\n", stderr);
        return 2;
    }
    try {
        const std::map<std::string, int> code_of = codes_of_characters(argv[1]);
        std::string script = shift_jis(read_file(argv[2]));
        while (!script.empty() && script.back() == '\n') script.pop_back();

        // Shift-JIS trail bytes are never 0x0A, so the empty lines between
        // messages can be found in the bytes.
        std::string region;
        std::size_t from = 0;
        while (from <= script.size()) {
            std::size_t to = script.find("\n\n", from);
            if (to == std::string::npos) to = script.size();
            region += encode_message(script.substr(from, to - from), code_of);
            region += std::string(2, '\0'); // filler between records
            from = to + 2;
        }

        const std::filesystem::path dir = argv[3];
        std::filesystem::create_directories(dir);
        SparseImage image = image_with_region(region);
        const std::vector<Pointer> pointers = plant_sample_pointers(image, region);
        write_sparse_image(dir / "sample.z64", image);
        const std::string whole = image_bytes(image);
        std::ofstream listing(dir / "sample.pointers.txt", std::ios::binary);
        listing << "# the sample's pointers to its messages\n" << image_identity_line({whole.size(), crc32(whole)}) << "\n";
        for (const Pointer& pointer : pointers) listing << pointer_line(pointer) << "\n";
        return 0;
    } catch (const std::exception& error) {
        std::fprintf(stderr, "make_sample_rom: %s\n", error.what());
        return 1;
    }
}
