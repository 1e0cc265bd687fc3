/*
 * Names each code kind; CODE_TEXT, and any value the switch misses, reads as "a text code".
 */
#include "code_kinds.h"

const char* code_kind_name(CodeKind kind)
{
    switch (kind) {
    case CODE_LINE_BREAK: return "a line break";
    case CODE_CONTROL: return "a control code";
    case CODE_PLACEHOLDER: return "a placeholder";
    case CODE_TEXT: break;
    }
    return "a text code";
}
