#include "support/message_script.h"

#include <algorithm>
#include <stdexcept>

#include "support/rom_image.h"

namespace {

const std::string QQ = "\x81\x48\x81\x48"; // a placeholder's two full-width question marks

struct Piece {
    std::string code; // region bytes
    std::string text; // what they print
};

// Codes of every printed length. The order is the turn order.
const Piece PIECES[] = {
    {"\x12", QQ},                 // placeholder
    {"\x2A\x80", "\x82\xAA"},     // ka and the voiced mark: ga
    {"\x05", ""},                 // control code
    {"\x31", "A"},                // one-byte entry
    {"\x30\x81", "\x82\xCF"},     // ha and the semi-voiced mark: pa
    {"\x0A", "\n"},               // line break
    {"\x30", "\x82\xCD"},         // ha, plain
    {"\x19", QQ},                 // placeholder
};
constexpr std::size_t PIECE_COUNT = sizeof PIECES / sizeof PIECES[0];

} // namespace

CharTable script_table()
{
    CharTable table{};
    table[0x2A] = {0x82, 0xA9, 0};
    table[0x30] = {0x82, 0xCD, 0};
    table[0x31] = {'A', 0, 0};
    return table;
}

// Whether codes in `bytes` region bytes can print exactly `text` bytes: each
// prints 0, 1, 2 or 4, so anything up to four a byte but one short of that.
bool printable(std::size_t text, std::size_t bytes)
{
    return text <= 4 * bytes && text + 1 != 4 * bytes;
}

void append_record(Script& script, std::size_t printed, std::size_t turn, std::size_t filler)
{
    // The header and the last byte print a line break each; the codes between
    // print the rest, in at most 510 bytes.
    if (printed < 2 || !printable(printed - 2, 510)) throw std::invalid_argument("no record prints that much");
    std::string body, text;
    std::size_t left = printed - 2;
    while (left > 0) {
        const Piece& piece = PIECES[turn++ % PIECE_COUNT];
        const std::size_t size = body.size() + piece.code.size();
        if (size > 510 || piece.text.size() > left || !printable(left - piece.text.size(), 510 - size)) continue;
        body += piece.code;
        text += piece.text;
        left -= piece.text.size();
    }
    if (body.empty()) body += "\x05"; // a length of 1 would read as a long header
    body += "\x12";                   // the last byte: a line break, whatever its value
    script.region += std::string(filler, '\0') + record_header(body.size()) + body;
    script.text += "\n" + text + "\n";
}

void append_longest_record(Script& script)
{
    script.region += record_header(511) + std::string(510, '\x12') + "\x31";
    std::string text = "\n";
    for (int i = 0; i < 510; ++i) text += QQ;
    script.text += text + "\n";
}

Script text_heavy_script(std::size_t size)
{
    Script script;
    for (std::size_t printed = 2; printed <= 2040; ++printed) {
        Script pair;
        append_record(pair, printed, printed, printed % 3);
        append_longest_record(pair);
        if (script.region.size() + pair.region.size() > size) break;
        script.region += pair.region;
        script.text += pair.text;
    }
    script.region.resize(size, '\0');
    return script;
}
