#pragma once

#include "params/parameter_set.h"

#include <string>
#include <vector>

// The rows in which two parameter sets of a device differ (two files, a file and a node, a node
// and the device read into memory).

enum TDiffKind { dkChanged, dkOnlyFirst, dkOnlySecond };

struct TDiffRow {
    TDiffKind Kind = dkChanged;
    TParameterKey Key;
    std::string NodeCaption;
    std::string Caption;
    std::string Type;
    std::string FirstValue, FirstDisplay;
    std::string SecondValue, SecondDisplay;
};

// A field of the device data that differs: its file key and both texts.
struct THeaderDiff {
    std::string Field;
    std::string First, Second;
};

struct TParameterDiff {
    std::vector<THeaderDiff> Header;
    std::vector<TDiffRow> Rows;
};

struct TDiffOptions {
    // By default only settings are compared: rows that are read and written (measurements,
    // counters and identification texts differ between any two reads) and that apply under
    // their node's labels in at least one of the sets. All compares every row.
    bool All = false;
};

TParameterDiff DiffParameterSets(const TParameterSet& first, const TParameterSet& second,
                                 const TDiffOptions& options = {});
