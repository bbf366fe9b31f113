#pragma once

#include "params/import_plan.h"
#include "params/option_display_text.h"
#include "params/parameter_history.h"

#include <optional>

class TDatabaseSet;
class TOptionCatalog;

// What the history window shows of a snapshot: its values laid over the device node as it is now,
// so a compare shows captions and display values in the current language, and the plan that puts
// a snapshot's values back into the database.

// The snapshot as a parameter set with the captions of node (a set read with captions) and
// display values from options; nothing when the snapshot is missing or its chain is broken.
std::optional<TParameterSet> SnapshotParameterSet(TDatabaseSet& db, int snapshotId,
                                                  const TParameterSet& node,
                                                  TOptionCatalog& options,
                                                  const TTextLookup& lookupText);

// The import plan of the snapshot's values onto node, identity rows kept as an import keeps
// them: what a restore into the database stores. Nothing when the snapshot cannot be read.
std::optional<TImportPlan> PlanSnapshotRestore(TDatabaseSet& db, int snapshotId,
                                               const TParameterSet& node, TOptionCatalog& options);

// The rows of the device whose value in the database differs from what the device holds as far
// as the program knows (edited, not yet written): row id -> the value known on the device.
// Nothing when no state of the device is known (it was never read).
std::optional<std::map<int, std::string>> RowsChangedSinceLastRead(TDatabaseSet& db, int deviceId);

// The source a restored snapshot is recorded with in the history ("snapshot 12 of <time>").
std::string RestoreSourceLabel(const TSnapshotInfo& info);
