/*
 * Records and reads when each device was last read and last written, one row per device id in
 * mb_nodetime. RecordNodeTime creates the table and its delete trigger if needed, makes sure the
 * device has a row, and sets one column, all in one transaction. ReadNodeTimes never creates
 * anything and returns invalid times for whatever is absent.
 */
#include "db/node_times.h"

#include "db/db_query.h"

namespace {

constexpr int kTraceTimes = 67;

const char* const kCreateTable = "CREATE TABLE IF NOT EXISTS mb_nodetime ("
                                 "id INTEGER PRIMARY KEY, "
                                 "lastread varchar(32) NOT NULL default '', "
                                 "lastwrite varchar(32) NOT NULL default '')";
const char* const kCreateTrigger = "CREATE TRIGGER IF NOT EXISTS mb_nodetime_delete "
                                   "AFTER DELETE ON mb_node BEGIN "
                                   "DELETE FROM mb_nodetime WHERE id=OLD.id; END";

// Compared case-insensitively, because SQLite table names are case-insensitive.
bool HasTimeTable(TDbConnection& user) {
    return user.TableNames().contains(QStringLiteral("mb_nodetime"), Qt::CaseInsensitive);
}

} // namespace

void RecordNodeTime(TDatabaseSet& db, int deviceId, TNodeTimeKind kind, const QDateTime& when) {
    TDbConnection& user = db.SQLite3Con;
    // Any kind other than ntRead writes lastwrite.
    const QString column =
        kind == ntRead ? QStringLiteral("lastread") : QStringLiteral("lastwrite");
    const QString time = when.toOffsetFromUtc(when.offsetFromUtc()).toString(Qt::ISODate);
    // Table, trigger and time together, or nothing.
    TDbTransaction transaction(user);
    // These run on every call; IF NOT EXISTS turns the repeats into no-ops.
    user.ExecTraced(QLatin1String(kCreateTable), kTraceTimes);
    user.ExecTraced(QLatin1String(kCreateTrigger), kTraceTimes);
    // INSERT OR IGNORE gives the device a row without touching an existing one. The UPDATE then
    // sets only the chosen column, so recording a read keeps the last write.
    user.ExecTraced(
        QStringLiteral("INSERT OR IGNORE INTO mb_nodetime (id) VALUES (%1)").arg(deviceId),
        kTraceTimes);
    user.ExecTraced(QStringLiteral("UPDATE mb_nodetime SET %1='%2' WHERE id=%3")
                        .arg(column, time)
                        .arg(deviceId),
                    kTraceTimes);
    transaction.Commit();
}

// A file without the table, a device without a row and an empty column all give invalid times.
TNodeTimes ReadNodeTimes(TDatabaseSet& db, int deviceId) {
    TNodeTimes times;
    if (!HasTimeTable(db.SQLite3Con))
        return times;
    TDbQuery& q = db.SQLQuery1;
    q.Open(QStringLiteral("SELECT lastread, lastwrite FROM mb_nodetime WHERE id=%1").arg(deviceId),
           kTraceTimes);
    if (!q.Eof()) {
        times.LastRead =
            QDateTime::fromString(q.FieldAsString(QStringLiteral("lastread")), Qt::ISODate);
        times.LastWrite =
            QDateTime::fromString(q.FieldAsString(QStringLiteral("lastwrite")), Qt::ISODate);
    }
    q.Close();
    return times;
}
