#pragma once

#include <span>
#include <string>
#include <vector>

// The game's codes that a translation must keep: every code that the script
// shows as a tag and that is no text code, that is the control codes
// ({01}-{09}, {0C}, {0D}, {FF}), the placeholders the game fills in
// ({11}-{19}), {00} and the page break {0B}. A bare line break (0A) is the
// translator's to place, and is not one of them. A text that drops, adds or
// reorders them has most likely lost a speaker, a name or a wait.

// The codes a message holds (its codes without header or last byte, a text
// code's voicing mark taken with it), those to keep, in order.
std::vector<unsigned char> codes_to_keep(std::span<const unsigned char> codes);

// How the new codes' kept codes differ from the original's, as phrases:
// "{11} dropped", "{05}{05} added", and, for those both have but in
// another order, "{12}{05} in another order than the original's {05}{12}".
// The codes each takes are those a longest common run of both leaves out;
// none when the two keep the same codes in the same order.
std::vector<std::string> code_differences(std::span<const unsigned char> original, std::span<const unsigned char> codes);
