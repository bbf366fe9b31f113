#pragma once

#include "params/parameter_set.h"

#include <QDateTime>
#include <map>
#include <optional>
#include <string>
#include <vector>

class TDatabaseSet;
struct TImportPlan;

// The parameter history of a device: after every read pass, write pass and import the values the
// device node holds are stored as a snapshot (tables of db/history_tables.h). A snapshot is
// stored as the differences from the device's previous snapshot when they are fewer than half
// its rows and the chain back to a whole snapshot stays short; otherwise whole. Snapshots are
// read back by the keys of their rows, never by row ids, and laid over the node as it is now.

enum TSnapshotKind { skRead, skWrite, skImport };

// "read", "write", "import": the kind as the table stores it.
const char* SnapshotKindName(TSnapshotKind kind);

// A snapshot refers to at most this many snapshots before a whole one.
inline constexpr int kMaxSnapshotDepth = 15;

struct TSnapshotInfo {
    int Id = 0;
    int DeviceId = 0;
    QDateTime Time;
    TSnapshotKind Kind = skRead;
    // The connection of a read or write, the file or source of an import.
    std::string Connection;
    // Rows that failed: read as "Error", or not written.
    int Failed = 0;
    int Base = 0; // 0: stored whole; else the snapshot its differences refer to
    int Depth = 0;
    int Address = 0;
    std::string Identification;
    std::string MeasuringPoint;
    std::string Firmware;
};

struct TSnapshotRecord {
    TSnapshotKind Kind = skRead;
    std::string Connection;
    int Failed = 0;
    QDateTime Time = QDateTime::currentDateTime();
};

// Stores set as the next snapshot of device deviceId (whole or as differences, see above), in
// one transaction that a caller's scope may take in; makes the tables when a file lacks them.
// Returns the snapshot's id.
int RecordSnapshot(TDatabaseSet& db, int deviceId, const TParameterSet& set,
                   const TSnapshotRecord& record);
// The same with the values the device node holds in the database now; 0 when there is no such
// device node.
int RecordNodeSnapshot(TDatabaseSet& db, int deviceId, const TSnapshotRecord& record);

// The device's snapshots, the newest first.
std::vector<TSnapshotInfo> ListSnapshots(TDatabaseSet& db, int deviceId);
std::optional<TSnapshotInfo> FindSnapshot(TDatabaseSet& db, int snapshotId);

using TSnapshotValues = std::map<TParameterKey, std::string>;

// The values of a snapshot by key; nothing when a snapshot it refers to is missing (the
// history was edited by hand), so a broken snapshot is never shown as a device's values.
std::optional<TSnapshotValues> SnapshotValues(TDatabaseSet& db, int snapshotId);

// The snapshot as a parameter set: the node's entries (captions, types, conditions) with the
// snapshot's values, rows the node lacks as bare entries, rows the snapshot lacks left out; the
// header as the snapshot recorded it. Display values are left to the caller (RefreshDisplays).
TParameterSet SnapshotSet(const TSnapshotInfo& info, const TSnapshotValues& values,
                          const TParameterSet& node);

// The snapshot that says what the device holds as far as the program knows: the latest read,
// or a later write that wrote every row it was to write. Nothing before the first read.
std::optional<TSnapshotInfo> LastKnownDeviceState(TDatabaseSet& db, int deviceId);

// The rows of node that the device does not hold as known from values: the settings (rows read
// and written, not hidden) whose value differs, or that values lack. Row id -> the value known
// on the device (empty when unknown).
std::map<int, std::string> RowsDifferingFrom(const TParameterSet& node,
                                             const TSnapshotValues& values);

// Records that the device took a new station address (an address change): a write snapshot of
// the last known state with the new address in the address row. Nothing (0) when no state is
// known.
int RecordAddressChange(TDatabaseSet& db, int deviceId, int newAddress,
                        const std::string& connection);

// Applies an import plan and records the node afterwards as an import snapshot, together in
// one transaction: both or neither.
void ApplyImportWithHistory(TDatabaseSet& db, const TImportPlan& plan, int segmentId, int deviceId,
                            const std::string& source);
