#pragma once

#include <QString>

class TDbConnection;

// The parameter history of the devices, in two tables beside the three of the user database:
// mb_history holds one row per snapshot (device node, time, kind, connection or file, rows that
// failed, and the snapshot it records differences against), mb_historyvalue the values of each
// snapshot by the key of their parameter row. A trigger drops a device's snapshots with the
// device, also when a program that knows nothing of the history deletes it; a program that does
// not know the tables leaves them alone. The layout is described in db/HISTORY.md.

inline constexpr const char* kHistoryTable = "mb_history";
inline constexpr const char* kHistoryValueTable = "mb_historyvalue";

// Creates what is missing of the two tables, their index and the trigger, inside whatever
// transaction is open. Returns true when the history table itself was missing.
bool EnsureHistoryTables(TDbConnection& user);

// Whether the open user database has both history tables.
bool HasHistoryTables(TDbConnection& user);
