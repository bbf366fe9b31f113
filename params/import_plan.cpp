/*
 * Plans an import row by row before anything is stored, then applies that plan. The planner walks
 * the file's entries in file order and looks each key up on the node. For each row it picks one
 * action: no such row, differing type, equal value (not listed), hidden, read-only, identity row,
 * or a value that passes the check. Applying runs, inside one transaction, a value statement for
 * each row to store and, when the row names a copy target, a logged copy statement.
 */
#include "params/import_plan.h"

#include "db/database_set.h"
#include "params/copy_to_statement.h"
#include "params/sql_text.h"
#include "params/text_util.h"
#include "params/value_statement.h"

#include <algorithm>

namespace {

// Trace numbers of the import's statements.
constexpr int kTraceValue = 65;
// These trace numbers are passed to ExecTraced with each value statement and each copy statement.
constexpr int kTraceCopy = 66;

// Captions come from the node's entry when it exists, otherwise from the file's. The new value
// always comes from the file. The old value and the node row are filled only for rows the node
// has.
TImportItem ItemOf(const TParameterEntry& fileEntry, const TParameterEntry* nodeEntry) {
    TImportItem item;
    item.Key = fileEntry.Key;
    item.NodeCaption = nodeEntry ? nodeEntry->NodeCaption : fileEntry.NodeCaption;
    item.Caption = nodeEntry ? nodeEntry->Caption : fileEntry.Caption;
    item.NewValue = fileEntry.Value();
    if (nodeEntry) {
        item.OldValue = nodeEntry->Value();
        item.NodeRow = nodeEntry->Row;
    }
    return item;
}

// What happens to one row of the file; nothing for rows that need not be listed.
std::optional<TImportItem> PlanRow(const TParameterEntry& fileEntry,
                                   const TParameterEntry* nodeEntry, TOptionCatalog& options,
                                   const TImportOptions& importOptions) {
    TImportItem item = ItemOf(fileEntry, nodeEntry);
    // This test comes first because every later check needs the node's row.
    if (!nodeEntry) {
        item.Action = iaNoSuchRow;
        return item;
    }
    const TParameterRow& row = nodeEntry->Row;
    // Types are compared after trimming, so "INT16" and " INT16 " match. A differing type is
    // refused before any value is compared.
    if (TrimText(fileEntry.Type()) != TrimText(row.type)) {
        item.Action = iaRefused;
        item.TypeDiffers = true;
        return item;
    }
    // Equality is tested first, so an equal value is dropped even for hidden, read-only or
    // identity rows. After that the first matching test wins: hidden, then read-only, then
    // identity. The action otherwise stays at its default, iaStore.
    const bool same = SameParameterValue(row.type, row.value, fileEntry.Value());
    if (same)
        item.Action = iaUnchanged;
    else if (IsHiddenAccess(row.access))
        item.Action = iaHidden;
    else if (!IsWritableAccess(row.access))
        item.Action = iaReadOnly;
    else if (IsIdentityRow(row) && !importOptions.WithIdentity)
        item.Action = iaKeepIdentity;
    // Equal rows give nothing, rows given another action are listed as they are, and only rows
    // still at iaStore reach the value check.
    if (same || item.Action != iaStore)
        return same ? std::nullopt : std::optional(item);
    const TValueVerdict verdict = CheckParameterValue(row, fileEntry.Value(), options);
    if (!verdict.Ok()) {
        item.Action = iaRefused;
        item.Problem = verdict.Problem;
        item.Limit = verdict.Limit;
        return item;
    }
    // The checked value replaces the file's value, so a value corrected by the check is what gets
    // stored.
    item.NewValue = verdict.Value;
    return item;
}

} // namespace

bool SameTemplate(const TParameterSetHeader& file, const TParameterSetHeader& node) {
    return file.TypeCode == node.TypeCode && file.TemplateId == node.TemplateId;
}

int TImportPlan::Count(TImportAction action) const {
    return static_cast<int>(std::count_if(Items.begin(), Items.end(),
                                          [action](const auto& i) { return i.Action == action; }));
}

TImportPlan PlanImport(const TParameterSet& file, const TParameterSet& node,
                       TOptionCatalog& options, const TImportOptions& importOptions) {
    TImportPlan plan;
    for (const TParameterEntry& entry : file.Entries) {
        // A key the node lacks yields a null entry, which PlanRow turns into iaNoSuchRow. Node
        // rows that are absent from the file are never listed.
        if (auto item = PlanRow(entry, node.Find(entry.Key), options, importOptions))
            plan.Items.push_back(std::move(*item));
    }
    return plan;
}

void ApplyImport(TDatabaseSet& db, const TImportPlan& plan, int segmentId) {
    TDbConnection& user = db.SQLite3Con;
    // One scope: all rows and their copies, or (on any failure) none of them. A caller may wrap
    // it in a scope of its own, to store more with it.
    TDbTransaction transaction(user);
    for (const TImportItem& item : plan.Items) {
        if (item.Action != iaStore)
            continue;
        const TParameterRow& row = item.NodeRow;
        user.ExecTraced(QString::fromStdString(ParameterValueStatement(row.id, item.NewValue)),
                        kTraceValue);
        // The copy target is trimmed, and an empty target means the row has no copy.
        const std::string copyto = TrimText(row.copyto);
        if (copyto.empty())
            continue;
        // The value is quoted as SQL text for the copy. When CopyToStatement yields nothing,
        // neither a log line nor a copy statement is produced.
        if (auto copy = CopyToStatement(copyto, QuoteSqlText(item.NewValue), row.pid, segmentId)) {
            db.Hooks().Log(QString::fromStdString(CopyToLogLine(copyto)));
            user.ExecTraced(QString::fromStdString(*copy), kTraceCopy);
        }
    }
    // Commit runs only after every statement, so an exception from any ExecTraced leaves the scope
    // uncommitted.
    transaction.Commit();
}
