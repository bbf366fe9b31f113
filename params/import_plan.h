#pragma once

#include "params/option_list_table.h"
#include "params/parameter_set.h"
#include "params/value_check.h"

#include <string>
#include <vector>

class TDatabaseSet;

// Importing a parameter file onto a node, in two steps: the plan says for every row of the file
// what would happen (stored, unchanged, kept, skipped, refused) before anything is stored; applying
// it stores the rows to store, with their copies, in one transaction.

// Whether a file may be imported onto a node at all: the same type code and the same template.
bool SameTemplate(const TParameterSetHeader& file, const TParameterSetHeader& node);

enum TImportAction {
    iaStore,        // the value differs and passed every check
    iaUnchanged,    // the node holds this value already
    iaKeepIdentity, // a row that makes the device itself (address, measuring point ...): kept
    iaReadOnly,     // the row is not written to devices, so it is not imported
    iaHidden,       // the row is never shown, so no user can have meant its value
    iaNoSuchRow,    // the node has no row with this key
    iaRefused       // the value failed a check (Problem), or the row's type differs
};

struct TImportItem {
    TImportAction Action = iaStore;
    TValueProblem Problem = vpNone;
    bool TypeDiffers = false;
    std::string Limit;
    TParameterKey Key;
    std::string NodeCaption;
    std::string Caption;
    std::string OldValue;
    std::string NewValue;
    // The node's row (id, node, copy-to) for the rows that exist.
    TParameterRow NodeRow;
};

struct TImportPlan {
    std::vector<TImportItem> Items;
    int Count(TImportAction action) const;
};

struct TImportOptions {
    // Also import the rows that make a device itself.
    bool WithIdentity = false;
};

// The plan for the rows of file on node (a set read from the user database, with row ids).
// Rows equal on both sides are not listed unless they would have been stored.
TImportPlan PlanImport(const TParameterSet& file, const TParameterSet& node,
                       TOptionCatalog& options, const TImportOptions& importOptions = {});

// Stores every row the plan stores, with its copy-to statement, in one transaction: all of them
// or, when any statement fails, none (the error is passed on). segmentId is the segment of the
// node, for copies into the segment.
void ApplyImport(TDatabaseSet& db, const TImportPlan& plan, int segmentId);
