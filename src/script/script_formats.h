#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "char_table.h"
#include "shared/record_walk.h"
#include "shared/text_buffer.h"
#include "shared/translation.h"

// The script written out in one of four formats, as UTF-8 bytes that are the
// same on every platform and depend only on what is given here:
//
//   text  per message a heading "#NUMBER @0xOFFSET L=LENGTH room=ROOM", " cut"
//         at its end when the message is not complete, then its text and an
//         empty line
//   csv   RFC 4180, after a UTF-8 byte order mark: a header row
//         number,offset,length,complete,text,room and a row a message
//   json  {"image", "region": {"start", "end"}, "complete", "messages": [...]},
//         each message with its number, offset, length, room, completeness,
//         text and the record's bytes in hex
//   po    a gettext template: a header entry, then an entry a message with its
//         number and offset as context and its offset, length and room as a
//         comment
//
// ROOM is the largest length the message may take in place (message_room.h):
// what tolmsg-insert lets a translation use.
enum ScriptFormat { SCRIPT_TEXT, SCRIPT_CSV, SCRIPT_JSON, SCRIPT_PO };

struct ScriptSource {
    std::string image_name; // as given on the command line
    std::uint32_t start, end;
    const WalkedRegion& walked;
    const CharTable& table;
};

// A translation written beside the script: for each message in order, its
// entry in the file, or none. CSV gets a column "translation", JSON a
// "translation" member after "text", PO the msgstr; each empty where the
// message has no new text. (The text format has no place for it.) What
// else the translator gave it in the script's own format stays, as msgmerge
// keeps it, and only what the script owns is written afresh: a PO's header
// entry, each entry's translator comments, flags and msgstr (fuzzy or not);
// a CSV's columns after "translation"; a JSON's members after the script's.
struct ScriptTranslation {
    const Translation* file; // never null
    TranslationFormat format;
    std::vector<const TranslationEntry*> entries;
};

TextBuffer write_script(ScriptFormat format, const ScriptSource& source, const ScriptTranslation* translation = nullptr);
