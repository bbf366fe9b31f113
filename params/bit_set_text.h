#pragma once

#include "params/option_display_text.h"
#include "params/option_list_table.h"

#include <cstdint>
#include <string>
#include <vector>

// Bit sets ("BINARY_" types) against their option list: an option is set when its value (a bit
// mask) shares a bit with the register's value. The diagnostics window lists every option with
// its state, the parameter grid names the set ones in one line.

struct TBitState {
    int32_t textID = 0;
    bool On = false;
};

// Every option of the list in list order, with whether the value sets it.
std::vector<TBitState> BitStates(const TOptionList& list, int32_t value);

// The bits of the value that no option of the list names (0 when every set bit has a name).
int32_t UnnamedBits(const TOptionList& list, int32_t value);

// One line for a bit set: the captions of the set options joined with ", ", and the value in
// brackets when it also sets bits without a name, so that nothing read is hidden. A value with no
// bit set gives noneSet; a value that sets only unnamed bits gives the value itself.
std::string SetBitNames(const TOptionList& list, int32_t value, const TTextLookup& lookup,
                        const std::string& noneSet);
