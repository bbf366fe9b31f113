/*
 * Creates and detects the history tables in the user database. EnsureHistoryTables passes the
 * snapshot table, its index, the value table and the delete trigger to EnsureSchemaParts as named
 * parts, and HasHistoryTables checks the existing table names. The SQL texts are fixed, and the
 * only variable input is the connection.
 */
#include "db/history_tables.h"

#include "db/db_connection.h"
#include "db/schema_parts.h"

namespace {

constexpr int kTraceSchema = 80;

// id is SQLite's rowid alias without AUTOINCREMENT, so a new snapshot gets one past the highest id
// present.
const char* const kCreateHistory = "CREATE TABLE IF NOT EXISTS mb_history ("
                                   "id INTEGER PRIMARY KEY, "
                                   "nodeid int(10) NOT NULL default '0', "
                                   "time varchar(32) NOT NULL default '', "
                                   "kind varchar(8) NOT NULL default '', "
                                   "connection varchar(255) NOT NULL default '', "
                                   "failed int(10) NOT NULL default '0', "
                                   "base int(10) NOT NULL default '0', "
                                   "depth int(10) NOT NULL default '0', "
                                   "addr int(3) NOT NULL default '0', "
                                   "rfid varchar(16) NOT NULL default '', "
                                   "tag varchar(16) NOT NULL default '', "
                                   "firmware varchar(4) NOT NULL default '')";
// The index on (nodeid, id) serves reads of one device's snapshots in id order.
const char* const kCreateIndex =
    "CREATE INDEX IF NOT EXISTS mb_history_node ON mb_history (nodeid, id)";
// A value row is keyed like a parameter row in a parameter file; removed marks a row that the
// base snapshot had and this one lacks.
const char* const kCreateValues = "CREATE TABLE IF NOT EXISTS mb_historyvalue ("
                                  "hid int(10) NOT NULL, "
                                  "node int(10) NOT NULL default '0', "
                                  "sorting int(10) NOT NULL default '0', "
                                  "modreg int(10) NOT NULL default '0', "
                                  "byteofs int(10) NOT NULL default '0', "
                                  "value varchar(64) NOT NULL default '', "
                                  "removed int(1) NOT NULL default '0', "
                                  "PRIMARY KEY (hid, node, sorting, modreg, byteofs)"
                                  ") WITHOUT ROWID";
// Node ids are reused once the highest is deleted; a later device must not inherit a history.
const char* const kCreateTrigger =
    "CREATE TRIGGER IF NOT EXISTS mb_history_delete AFTER DELETE ON mb_node "
    "WHEN OLD.parentID=0 BEGIN "
    "DELETE FROM mb_historyvalue WHERE hid IN (SELECT id FROM mb_history WHERE nodeid=OLD.id); "
    "DELETE FROM mb_history WHERE nodeid=OLD.id; END";

} // namespace

// A file that has only one of the two tables counts as lacking them.
bool HasHistoryTables(TDbConnection& user) {
    const QStringList tables = user.TableNames();
    return HasSchemaName(tables, kHistoryTable) && HasSchemaName(tables, kHistoryValueTable);
}

bool EnsureHistoryTables(TDbConnection& user) {
    // Parts are listed so that each table comes before the index or trigger that refers to it.
    // Inside the trigger, values are deleted first because their subquery finds the hids through
    // the mb_history rows that the second statement removes.
    const TSchemaPart parts[] = {{kHistoryTable, kCreateHistory},
                                 {"mb_history_node", kCreateIndex},
                                 {kHistoryValueTable, kCreateValues},
                                 {"mb_history_delete", kCreateTrigger}};
    return EnsureSchemaParts(user, parts, kTraceSchema);
}
