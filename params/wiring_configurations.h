#pragma once

#include "params/option_list_table.h"
#include "params/wiring_rules.h"

#include <vector>

// The configurations of a device that its wiring rules tell apart, for checking the rules and
// for showing every picture a device can get. A device's settings fall into independent groups:
// the places whose rules read the same registers, with the option rows on those registers and
// the label rows their conditions name. Each group is enumerated on its own: every option value
// of every row that applies under the labels chosen before it.

// One setting of a configuration: the row (index into the rows given) and the value it holds.
// Unset marks a row that holds 0 although 0 is none of its options: a setting that did not
// apply when the device was read keeps 0 there until it is chosen.
struct TWiringSetting {
    size_t Row = 0;
    int32_t Value = 0;
    bool Unset = false;
};

struct TWiringVariant {
    std::vector<TWiringSetting> Settings; // the rows that apply, in row order
    TWiringPictures Pictures;             // the whole view with these settings, others unchanged
};

struct TWiringGroup {
    std::vector<int> Places;              // the places these settings decide, ascending
    std::vector<TWiringVariant> Variants; // every configuration of the group
};

// rows: the device's rows for its load registers as the view reads them; options: the template's
// option lists (bit sets are no choices). Places that no setting decides keep what the rules give
// them with the rows as they are.
std::vector<TWiringGroup> WiringGroups(const std::vector<TPngRule>& rules,
                                       const std::vector<TParameterRow>& rows,
                                       const TOptionListTable& options,
                                       std::string_view deviceImage);

// The variants of a group that differ in what its places show, the first of each kind.
std::vector<TWiringVariant> DistinctVariants(const TWiringGroup& group);

// A view for a contact sheet: tile k shows the k-th distinct variant of every group (the first
// where a group has fewer) over the base view (the rules over the rows as they are), so that
// every picture of every group appears once at least.
struct TWiringTile {
    TWiringPictures Pictures;
    std::vector<std::vector<TWiringSetting>> Settings; // per group, the settings shown
};
std::vector<TWiringTile> WiringTiles(const std::vector<TWiringGroup>& groups,
                                     const TWiringPictures& base);
