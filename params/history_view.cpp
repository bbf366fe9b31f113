/*
 * Each lookup here may yield nothing, and each later step runs only when the earlier one gave a
 * result, so any break in the chain gives nothing overall. A snapshot view finds the snapshot,
 * loads its values, lays them over the node and then fills display texts. A restore plan builds
 * that view, gives it the node's type code and template, and plans it as an import. The
 * changed-rows query loads the last known device state and the node's current values, then
 * compares them.
 */
#include "params/history_view.h"

#include "params/parameter_set_source.h"

std::optional<TParameterSet> SnapshotParameterSet(TDatabaseSet& db, int snapshotId,
                                                  const TParameterSet& node,
                                                  TOptionCatalog& options,
                                                  const TTextLookup& lookupText) {
    const std::optional<TSnapshotInfo> info = FindSnapshot(db, snapshotId);
    // The values are loaded only when the snapshot was found.
    const std::optional<TSnapshotValues> values =
        info ? SnapshotValues(db, snapshotId) : std::nullopt;
    if (!values)
        return std::nullopt;
    TParameterSet set = SnapshotSet(*info, *values, node);
    // Display texts are filled only after the set is built, so they come from the current options
    // and lookup.
    RefreshDisplays(set, options, lookupText);
    return set;
}

std::optional<TImportPlan> PlanSnapshotRestore(TDatabaseSet& db, int snapshotId,
                                               const TParameterSet& node, TOptionCatalog& options) {
    // The set is built with a default-constructed text lookup.
    std::optional<TParameterSet> set = SnapshotParameterSet(db, snapshotId, node, options, {});
    if (!set)
        return std::nullopt;
    // A snapshot of this very device: the template is the node's whatever the header says.
    set->Header.TypeCode = node.Header.TypeCode;
    set->Header.TemplateId = node.Header.TemplateId;
    return PlanImport(*set, node, options);
}

std::string RestoreSourceLabel(const TSnapshotInfo& info) {
    return "snapshot " + std::to_string(info.Id) + " of " +
           info.Time.toString(Qt::ISODate).toStdString();
}

std::optional<std::map<int, std::string>> RowsChangedSinceLastRead(TDatabaseSet& db, int deviceId) {
    const std::optional<TSnapshotInfo> known = LastKnownDeviceState(db, deviceId);
    const std::optional<TSnapshotValues> values =
        known ? SnapshotValues(db, known->Id) : std::nullopt;
    // The node is read only when the known state has values.
    const std::optional<TParameterSet> node =
        values ? ReadNodeValueSet(db, deviceId) : std::nullopt;
    if (!node)
        return std::nullopt;
    // The node's current values are compared with the values of the last known state.
    return RowsDifferingFrom(*node, *values);
}
