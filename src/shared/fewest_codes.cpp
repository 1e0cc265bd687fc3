#include "shared/fewest_codes.h"

#include <cstdint>

#include "code_kinds.h"

namespace {

constexpr std::size_t NO_WAY = SIZE_MAX;

// The state between two codes: whether the last is a text code that has
// taken no mark (so that 80 or 81 next would be its mark).
using State = unsigned;

bool fits_after(const CodeChoice& choice, State takes_mark) { return !(takes_mark && is_voicing_mark(choice.code)); }
State after(const CodeChoice& choice) { return choice.mark == 0 ? 1 : 0; }
std::size_t size_of(const CodeChoice& choice) { return choice.mark == 0 ? 1 : 2; }

// A byte given as it is: a mark taken, or a code that may take one.
State after_byte(unsigned char byte, State takes_mark)
{
    if (takes_mark && is_voicing_mark(byte)) return 0;
    return kind_of(byte) == CODE_TEXT ? 1 : 0;
}

// The units at which every writing stops: walked forward with the states
// each place can be reached in; where nothing goes on, the unit is skipped
// so that the places after it are judged too.
std::vector<std::size_t> blocked_units(const std::vector<TextUnit>& units, const std::vector<std::vector<CodeChoice>>& choices)
{
    const std::size_t count = units.size();
    std::vector<unsigned> reached(count + 3, 0); // a bit a state
    reached[0] = 1u << 0;
    std::vector<std::size_t> blocked;
    for (std::size_t k = 0; k < count; ++k) {
        if (reached[k] == 0) continue;
        for (State state = 0; state < 2; ++state) {
            if ((reached[k] >> state & 1) == 0) continue;
            if (!units[k].is_character()) {
                reached[k + 1] |= 1u << after_byte(units[k].byte, state);
                continue;
            }
            for (const CodeChoice& choice : choices[k]) {
                if (fits_after(choice, state)) reached[k + choice.units] |= 1u << after(choice);
            }
        }
        if (reached[k + 1] == 0 && (k + 2 > count || reached[k + 2] == 0)) {
            blocked.push_back(k);
            reached[k + 1] = reached[k];
        }
    }
    return blocked;
}

} // namespace

FewestCodes fewest_codes(const std::vector<TextUnit>& units, const std::vector<std::vector<CodeChoice>>& choices)
{
    const std::size_t count = units.size();
    // rest[2k + state]: the fewest bytes that write units k on, from that state.
    std::vector<std::size_t> rest(2 * (count + 1), NO_WAY);
    rest[2 * count] = rest[2 * count + 1] = 0;
    const auto cost = [&](const CodeChoice& choice, std::size_t k, State state) {
        if (!fits_after(choice, state)) return NO_WAY;
        const std::size_t then = rest[2 * (k + choice.units) + after(choice)];
        return then == NO_WAY ? NO_WAY : size_of(choice) + then;
    };
    for (std::size_t k = count; k-- > 0;) {
        for (State state = 0; state < 2; ++state) {
            std::size_t& best = rest[2 * k + state];
            if (!units[k].is_character()) {
                const std::size_t then = rest[2 * (k + 1) + after_byte(units[k].byte, state)];
                best = then == NO_WAY ? NO_WAY : 1 + then;
                continue;
            }
            for (const CodeChoice& choice : choices[k]) {
                const std::size_t total = cost(choice, k, state);
                if (total < best) best = total;
            }
        }
    }
    FewestCodes found;
    if (rest[0] == NO_WAY) {
        found.blocked = blocked_units(units, choices);
        return found;
    }
    // Forward along the shortest writings, the lowest code first at each place.
    found.codes.reserve(rest[0]);
    State state = 0;
    for (std::size_t k = 0; k < count;) {
        if (!units[k].is_character()) {
            found.codes.push_back(static_cast<char>(units[k].byte));
            state = after_byte(units[k].byte, state);
            k += 1;
            continue;
        }
        for (const CodeChoice& choice : choices[k]) {
            if (cost(choice, k, state) != rest[2 * k + state]) continue;
            found.codes.push_back(static_cast<char>(choice.code));
            if (choice.mark != 0) found.codes.push_back(static_cast<char>(choice.mark));
            state = after(choice);
            k += choice.units;
            break;
        }
    }
    return found;
}
