/*
 * Turns a bit-set register value into a state for each option and a one-line list of captions, by
 * testing each option's mask against the value; an option whose value is 0 is never on.
 */
#include "params/bit_set_text.h"

std::vector<TBitState> BitStates(const TOptionList& list, int32_t value) {
    std::vector<TBitState> states;
    states.reserve(list.Options.size());
    for (const TOptionEntry& option : list.Options)
        states.push_back({option.textID, (option.value & value) != 0});
    return states;
}

int32_t UnnamedBits(const TOptionList& list, int32_t value) {
    int32_t named = 0;
    for (const TOptionEntry& option : list.Options)
        named |= option.value;
    return value & ~named;
}

std::string SetBitNames(const TOptionList& list, int32_t value, const TTextLookup& lookup,
                        const std::string& noneSet) {
    if (value == 0)
        return noneSet;
    std::string names;
    for (const TBitState& state : BitStates(list, value)) {
        if (!state.On)
            continue;
        // Without a lookup every caption is empty, so names stays empty and the number itself is
        // returned below.
        names += (names.empty() ? "" : ", ") + (lookup ? lookup(state.textID) : std::string());
    }
    if (names.empty())
        return std::to_string(value);
    // Example: options 1 "A" and 4 "C" with value 13 give "A, C (13)", since bit 8 has no option.
    if (UnnamedBits(list, value) != 0)
        names += " (" + std::to_string(value) + ")";
    return names;
}
