/*
 * Keeps a history of each device's parameter values in two tables: mb_history holds one row per
 * snapshot and mb_historyvalue holds its value rows, keyed by hid and the parameter key.
 * RecordSnapshot rebuilds the device's latest snapshot through SnapshotValues and compares it with
 * the new set. It stores only the differences when they are fewer than half the values and the
 * depth stays under kMaxSnapshotDepth, and otherwise stores every row. SnapshotValues follows Base
 * links back to a whole snapshot and replays the value rows oldest first. SnapshotSet,
 * LastKnownDeviceState and RowsDifferingFrom lay a snapshot over the node as it is now, and all
 * SQL is built as text with text values quoted by QuoteSqlText.
 */
#include "params/parameter_history.h"

#include "db/database_set.h"
#include "db/history_tables.h"
#include "params/import_plan.h"
#include "params/parameter_set_source.h"
#include "params/sql_text.h"

#include <QStringList>

namespace {

// Trace arguments of the statements below: 81 for snapshot lists, 82 for value reads, 83 for the
// snapshot insert, 84 for value inserts.
constexpr int kTraceList = 81;
constexpr int kTraceValues = 82;
constexpr int kTraceInsert = 83;
constexpr int kTraceInsertValues = 84;

// Value rows per insert statement.
constexpr size_t kRowsPerInsert = 200;

// A chain longer than this is broken however its depths read.
constexpr int kMaxChainSteps = 64;

// The columns QueryInfos selects; InfoOf reads each of them by these same names.
const char* const kColumns =
    "id, nodeid, time, kind, connection, failed, base, depth, addr, rfid, tag, firmware";

QString Q(const std::string& text) {
    return QString::fromStdString(text);
}

QString Quoted(const std::string& text) {
    return Q(QuoteSqlText(text));
}

// The inverse of SnapshotKindName; any other stored text is taken as a read.
TSnapshotKind KindOf(const QString& name) {
    if (name == QLatin1String("write"))
        return skWrite;
    if (name == QLatin1String("import"))
        return skImport;
    return skRead;
}

// Reads the current row of q; a time text that does not parse as ISO 8601 gives an invalid
// QDateTime.
TSnapshotInfo InfoOf(const TDbQuery& q) {
    TSnapshotInfo info;
    info.Id = q.FieldAsInteger(QStringLiteral("id"));
    info.DeviceId = q.FieldAsInteger(QStringLiteral("nodeid"));
    info.Time = QDateTime::fromString(q.FieldAsString(QStringLiteral("time")), Qt::ISODate);
    info.Kind = KindOf(q.FieldAsString(QStringLiteral("kind")));
    info.Connection = q.FieldAsString(QStringLiteral("connection")).toStdString();
    info.Failed = q.FieldAsInteger(QStringLiteral("failed"));
    info.Base = q.FieldAsInteger(QStringLiteral("base"));
    info.Depth = q.FieldAsInteger(QStringLiteral("depth"));
    info.Address = q.FieldAsInteger(QStringLiteral("addr"));
    info.Identification = q.FieldAsString(QStringLiteral("rfid")).toStdString();
    info.MeasuringPoint = q.FieldAsString(QStringLiteral("tag")).toStdString();
    info.Firmware = q.FieldAsString(QStringLiteral("firmware")).toStdString();
    return info;
}

// where is pasted after WHERE as it stands, so callers add ORDER BY and LIMIT to it; without the
// history tables the list is empty and nothing is created.
std::vector<TSnapshotInfo> QueryInfos(TDatabaseSet& db, const QString& where) {
    std::vector<TSnapshotInfo> infos;
    if (!HasHistoryTables(db.SQLite3Con))
        return infos;
    TDbQuery q(db.SQLite3Con, QStringLiteral("SQLQueryHistory"));
    q.Open(QStringLiteral("SELECT %1 FROM mb_history WHERE %2").arg(QLatin1String(kColumns), where),
           kTraceList);
    for (; !q.Eof(); q.Next())
        infos.push_back(InfoOf(q));
    q.Close();
    return infos;
}

// One value per key; when two entries share a key, the later one wins.
TSnapshotValues ValuesOf(const TParameterSet& set) {
    TSnapshotValues values;
    for (const TParameterEntry& entry : set.Entries)
        values[entry.Key] = entry.Value();
    return values;
}

// One mb_historyvalue row: Removed marks a key the newer values dropped, and its Value is then
// empty.
struct TValueRow {
    TParameterKey Key;
    std::string Value;
    bool Removed = false;
};

// What turns base into values: changed and new rows, and the rows values lacks.
std::vector<TValueRow> Differences(const TSnapshotValues& base, const TSnapshotValues& values) {
    // Example: base {A:1, B:2, C:3} and values {A:1, B:5, D:4} give B=5 and D=4 from this loop,
    // then C as removed from the next one.
    std::vector<TValueRow> rows;
    for (const auto& [key, value] : values) {
        const auto found = base.find(key);
        if (found == base.end() || found->second != value)
            rows.push_back({key, value, false});
    }
    for (const auto& [key, value] : base) {
        if (!values.count(key))
            rows.push_back({key, std::string(), true});
    }
    return rows;
}

// Writes the rows in batches of kRowsPerInsert, so 450 rows make three statements of 200, 200 and
// 50; with no rows the loop never runs and no empty VALUES list is sent.
void InsertValues(TDbConnection& user, int snapshotId, const std::vector<TValueRow>& rows) {
    for (size_t first = 0; first < rows.size(); first += kRowsPerInsert) {
        QStringList tuples;
        for (size_t i = first; i < std::min(rows.size(), first + kRowsPerInsert); ++i) {
            const TValueRow& r = rows[i];
            // Values are concatenated, not put through arg(): a value may hold "%1".
            tuples << QStringLiteral("(%1,%2,%3,%4,%5,%6,")
                              .arg(snapshotId)
                              .arg(r.Key.Node)
                              .arg(r.Key.Sorting)
                              .arg(r.Key.Register)
                              .arg(r.Key.Offset)
                              .arg(r.Removed ? 1 : 0) +
                          Quoted(r.Value) + QLatin1Char(')');
        }
        user.ExecTraced(QStringLiteral("INSERT INTO mb_historyvalue (hid,node,sorting,modreg,"
                                       "byteofs,removed,value) VALUES ") +
                            tuples.join(QLatin1Char(',')),
                        kTraceInsertValues);
    }
}

// Fixes the time to its own UTC offset so the ISO text carries that offset, and InfoOf's parse
// gives back the same instant.
QString TimeText(const QDateTime& when) {
    return when.toOffsetFromUtc(when.offsetFromUtc()).toString(Qt::ISODate);
}

} // namespace

// skRead and any value outside the enum both give "read", matching what KindOf reads back.
const char* SnapshotKindName(TSnapshotKind kind) {
    switch (kind) {
    case skWrite:
        return "write";
    case skImport:
        return "import";
    default:
        return "read";
    }
}

int RecordSnapshot(TDatabaseSet& db, int deviceId, const TParameterSet& set,
                   const TSnapshotRecord& record) {
    TDbConnection& user = db.SQLite3Con;
    // The transaction starts before the tables are made, so table creation and both inserts commit
    // together or not at all.
    TDbTransaction transaction(user);
    EnsureHistoryTables(user);
    const TSnapshotValues values = ValuesOf(set);
    std::vector<TValueRow> rows;
    int base = 0, depth = 0;
    // Only the device's newest snapshot is tried as a base.
    const std::vector<TSnapshotInfo> last =
        QueryInfos(db, QStringLiteral("nodeid=%1 ORDER BY id DESC LIMIT 1").arg(deviceId));
    // A base already at depth kMaxSnapshotDepth is not extended; the new snapshot is then stored
    // whole and the chain starts again.
    if (!last.empty() && last[0].Depth < kMaxSnapshotDepth) {
        if (const std::optional<TSnapshotValues> previous = SnapshotValues(db, last[0].Id)) {
            rows = Differences(*previous, values);
            // A difference row costs what a whole row costs: differences must save room.
            if (rows.size() * 2 < values.size()) {
                base = last[0].Id;
                depth = last[0].Depth + 1;
            }
        }
    }
    // base stays 0 when there is no usable previous snapshot or there were too many differences;
    // rows may still hold those differences, so it is cleared.
    if (base == 0) {
        rows.clear();
        for (const auto& [key, value] : values)
            rows.push_back({key, value, false});
    }
    const TParameterSetHeader& h = set.Header;
    // Text fields pass through Quoted; the ISO time and the kind name are wrapped in quotes
    // directly.
    const QStringList fields = {QString::number(deviceId),
                                QLatin1Char('\'') + TimeText(record.Time) + QLatin1Char('\''),
                                QStringLiteral("'%1'").arg(SnapshotKindName(record.Kind)),
                                Quoted(record.Connection),
                                QString::number(record.Failed),
                                QString::number(base),
                                QString::number(depth),
                                QString::number(h.Address),
                                Quoted(h.Identification),
                                Quoted(h.MeasuringPoint),
                                Quoted(h.Firmware)};
    user.ExecTraced(QStringLiteral("INSERT INTO mb_history (nodeid,time,kind,connection,failed,"
                                   "base,depth,addr,rfid,tag,firmware) VALUES (") +
                        fields.join(QLatin1Char(',')) + QLatin1Char(')'),
                    kTraceInsert);
    // Read right after the mb_history insert, before the value inserts, because the value rows
    // need this id as their hid.
    const int id = static_cast<int>(user.LastInsertRowId());
    InsertValues(user, id, rows);
    transaction.Commit();
    return id;
}

// Returns 0 without opening a transaction or making tables when ReadNodeValueSet finds no node.
int RecordNodeSnapshot(TDatabaseSet& db, int deviceId, const TSnapshotRecord& record) {
    const std::optional<TParameterSet> set = ReadNodeValueSet(db, deviceId);
    return set ? RecordSnapshot(db, deviceId, *set, record) : 0;
}

std::vector<TSnapshotInfo> ListSnapshots(TDatabaseSet& db, int deviceId) {
    return QueryInfos(db, QStringLiteral("nodeid=%1 ORDER BY id DESC").arg(deviceId));
}

std::optional<TSnapshotInfo> FindSnapshot(TDatabaseSet& db, int snapshotId) {
    const std::vector<TSnapshotInfo> found =
        QueryInfos(db, QStringLiteral("id=%1").arg(snapshotId));
    return found.empty() ? std::nullopt : std::optional(found[0]);
}

std::optional<TSnapshotValues> SnapshotValues(TDatabaseSet& db, int snapshotId) {
    // The chain from the snapshot back to its whole one, newest first.
    std::vector<int> chain;
    // Walks Base links newest to oldest. A base must be smaller than its snapshot, so ids strictly
    // fall and a loop cannot form; a missing snapshot or a chain longer than kMaxChainSteps gives
    // nothing.
    for (int id = snapshotId; id != 0;) {
        const std::optional<TSnapshotInfo> info = FindSnapshot(db, id);
        if (!info || static_cast<int>(chain.size()) > kMaxChainSteps ||
            (info->Base != 0 && info->Base >= id))
            return std::nullopt;
        chain.push_back(id);
        id = info->Base;
    }
    TSnapshotValues values;
    // One query object is reused: it is opened and closed once per snapshot in the chain.
    TDbQuery q(db.SQLite3Con, QStringLiteral("SQLQueryHistory"));
    // Replays oldest first, so later differences override. Example: whole {A:1, B:2}, then
    // differences {B:5, A removed}, give {B:5}.
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
        q.Open(QStringLiteral("SELECT node, sorting, modreg, byteofs, value, removed FROM "
                              "mb_historyvalue WHERE hid=%1")
                   .arg(*it),
               kTraceValues);
        for (; !q.Eof(); q.Next()) {
            const TParameterKey key{q.FieldAsInteger(QStringLiteral("node")),
                                    q.FieldAsInteger(QStringLiteral("sorting")),
                                    q.FieldAsInteger(QStringLiteral("modreg")),
                                    q.FieldAsInteger(QStringLiteral("byteofs"))};
            if (q.FieldAsInteger(QStringLiteral("removed")) != 0)
                values.erase(key);
            else
                values[key] = q.FieldAsString(QStringLiteral("value")).toStdString();
        }
        q.Close();
    }
    return values;
}

// Takes the node's header, then overwrites its time and device fields with what the snapshot
// recorded.
TParameterSet SnapshotSet(const TSnapshotInfo& info, const TSnapshotValues& values,
                          const TParameterSet& node) {
    TParameterSet set;
    TParameterSetHeader& h = set.Header;
    h = node.Header;
    h.Time = TimeText(info.Time).toStdString();
    h.Address = info.Address;
    h.Identification = info.Identification;
    h.MeasuringPoint = info.MeasuringPoint;
    h.Firmware = info.Firmware;
    for (const auto& [key, value] : values) {
        TParameterEntry entry;
        // Copying the node's entry keeps its caption, type and conditions; only the value is
        // replaced.
        if (const TParameterEntry* now = node.Find(key))
            entry = *now;
        else
            entry.Key = key;
        entry.Row.value = value;
        entry.Display = value;
        // Entries come out in key order of values, not in the node's order.
        set.Entries.push_back(std::move(entry));
    }
    // Conditions are judged again against the snapshot's values, not the node's.
    MarkApplies(set);
    return set;
}

// Imports and writes with failed rows never count, because neither is known to be what the device
// holds.
std::optional<TSnapshotInfo> LastKnownDeviceState(TDatabaseSet& db, int deviceId) {
    const std::vector<TSnapshotInfo> found =
        QueryInfos(db, QStringLiteral("nodeid=%1 AND (kind='read' OR (kind='write' AND "
                                      "failed=0)) ORDER BY id DESC LIMIT 1")
                           .arg(deviceId));
    return found.empty() ? std::nullopt : std::optional(found[0]);
}

std::map<int, std::string> RowsDifferingFrom(const TParameterSet& node,
                                             const TSnapshotValues& values) {
    std::map<int, std::string> rows;
    for (const TParameterEntry& entry : node.Entries) {
        const int access = entry.Access();
        // Only settings, meaning rows that are readable, writable and not hidden, are compared.
        if (!IsReadableAccess(access) || !IsWritableAccess(access) || IsHiddenAccess(access))
            continue;
        const auto known = values.find(entry.Key);
        // A setting the snapshot lacks is listed with an empty value, meaning unknown.
        if (known == values.end())
            rows[entry.Row.id] = std::string();
        else if (!SameParameterValue(entry.Type(), entry.Value(), known->second))
            rows[entry.Row.id] = known->second;
    }
    return rows;
}

// Needs both a known state with a readable chain and the node; without either, nothing is recorded
// and 0 is returned.
int RecordAddressChange(TDatabaseSet& db, int deviceId, int newAddress,
                        const std::string& connection) {
    const std::optional<TSnapshotInfo> known = LastKnownDeviceState(db, deviceId);
    const std::optional<TSnapshotValues> values =
        known ? SnapshotValues(db, known->Id) : std::nullopt;
    const std::optional<TParameterSet> node = ReadNodeValueSet(db, deviceId);
    if (!values || !node)
        return 0;
    TParameterSet set = SnapshotSet(*known, *values, *node);
    set.Header.Address = newAddress;
    for (TParameterEntry& entry : set.Entries) {
        // Every entry on the address register gets the new address, whatever its node or offset.
        if (entry.Key.Register == kAddressRegister)
            entry.Row.value = std::to_string(newAddress);
    }
    // Failed is 0, so this write itself becomes the last known device state.
    return RecordSnapshot(db, deviceId, set, {skWrite, connection, 0});
}

void ApplyImportWithHistory(TDatabaseSet& db, const TImportPlan& plan, int segmentId, int deviceId,
                            const std::string& source) {
    // The outer transaction takes in RecordSnapshot's own, so the import and its snapshot commit
    // together. When there is no node, the import is still applied without a snapshot.
    TDbTransaction transaction(db.SQLite3Con);
    ApplyImport(db, plan, segmentId);
    TSnapshotRecord record;
    record.Kind = skImport;
    record.Connection = source;
    RecordNodeSnapshot(db, deviceId, record);
    transaction.Commit();
}
