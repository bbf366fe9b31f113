#pragma once

#include "params/option_list_table.h"
#include "params/parameter_row.h"

#include <string>
#include <string_view>

// Whether a value may be stored into a parameter row as it stands: the checks of a grid edit
// (type, limits, text length) and the option lists, but refusing where the grid would correct.
// Imports use it, so a file can never put a value into the database that the grid would not
// have accepted as typed.

enum TValueProblem {
    vpNone,
    vpNotOfType,   // not a value of the row's type (no number, a fraction for an integer ...)
    vpBelowMin,    // Limit holds the lower limit
    vpAboveMax,    // Limit holds the upper limit
    vpNotOption,   // no option of the row's list has this value (or one of its bits)
    vpTooLong,     // Limit holds the number of characters the type holds
    vpBadCharacter // a character the device cannot hold (control characters, outside Latin-1)
};

struct TValueVerdict {
    TValueProblem Problem = vpNone;
    // The value as it is stored: integers in plain decimal, other values as given.
    std::string Value;
    std::string Limit;
    bool Ok() const { return Problem == vpNone; }
};

TValueVerdict CheckParameterValue(const TParameterRow& row, std::string_view value,
                                  TOptionCatalog& options);
