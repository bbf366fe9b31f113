/*
 * Stores and reads the link figures of each pass in mb_linkpass. StoreLinkPass makes sure the
 * table exists and inserts one row as literal SQL text inside one transaction, then returns its
 * rowid. LinkPasses and LatestLinkPass read through QueryRows, which uses a query object of its
 * own rather than the shared ones and yields nothing when the table is absent. Times are written
 * as ISO 8601 text with their UTC offset and parsed back with Qt::ISODate.
 */
#include "db/link_passes.h"

#include "db/database_set.h"
#include "db/db_connection.h"
#include "db/db_query.h"
#include "db/schema_parts.h"
#include "db/sql_text.h"

#include <QStringList>
#include <algorithm>

namespace {

constexpr int kTraceSchema = 90;
constexpr int kTraceInsert = 91;
constexpr int kTraceList = 92;

// id is the rowid alias, so passes of one device in id order are the passes in the order they were
// stored.
const char* const kCreateTable = "CREATE TABLE IF NOT EXISTS mb_linkpass ("
                                 "id INTEGER PRIMARY KEY, "
                                 "nodeid int(10) NOT NULL default '0', "
                                 "time varchar(32) NOT NULL default '', "
                                 "kind varchar(8) NOT NULL default '', "
                                 "connection varchar(255) NOT NULL default '', "
                                 "requests int(10) NOT NULL default '0', "
                                 "answers int(10) NOT NULL default '0', "
                                 "timeouts int(10) NOT NULL default '0', "
                                 "checkfield int(10) NOT NULL default '0', "
                                 "exceptions int(10) NOT NULL default '0', "
                                 "othererrors int(10) NOT NULL default '0', "
                                 "min_us int(10) NOT NULL default '0', "
                                 "mean_us int(10) NOT NULL default '0', "
                                 "p95_us int(10) NOT NULL default '0', "
                                 "max_us int(10) NOT NULL default '0')";
// Supports the read of one device's newest passes: nodeid=… ORDER BY id DESC LIMIT n.
const char* const kCreateIndex =
    "CREATE INDEX IF NOT EXISTS mb_linkpass_node ON mb_linkpass (nodeid, id)";
// Node ids are reused once the highest is deleted; a later device must not inherit the figures.
const char* const kCreateTrigger =
    "CREATE TRIGGER IF NOT EXISTS mb_linkpass_delete AFTER DELETE ON mb_node "
    "WHEN OLD.parentID=0 BEGIN DELETE FROM mb_linkpass WHERE nodeid=OLD.id; END";

// RowOf reads every field by name, so each name it asks for must be in this list.
const char* const kColumns = "id, nodeid, time, kind, connection, requests, answers, timeouts, "
                             "checkfield, exceptions, othererrors, min_us, mean_us, p95_us, max_us";

// Time text that Qt cannot parse, an empty text included, gives an invalid QDateTime.
TLinkPassRow RowOf(const TDbQuery& q) {
    TLinkPassRow row;
    row.Id = q.FieldAsInteger(QStringLiteral("id"));
    row.DeviceId = q.FieldAsInteger(QStringLiteral("nodeid"));
    row.Time = QDateTime::fromString(q.FieldAsString(QStringLiteral("time")), Qt::ISODate);
    row.Kind = q.FieldAsString(QStringLiteral("kind"));
    row.Connection = q.FieldAsString(QStringLiteral("connection"));
    row.Requests = q.FieldAsInt64(QStringLiteral("requests"));
    row.Answers = q.FieldAsInt64(QStringLiteral("answers"));
    row.TimeOuts = q.FieldAsInt64(QStringLiteral("timeouts"));
    row.CheckFieldErrors = q.FieldAsInt64(QStringLiteral("checkfield"));
    row.Exceptions = q.FieldAsInt64(QStringLiteral("exceptions"));
    row.OtherErrors = q.FieldAsInt64(QStringLiteral("othererrors"));
    row.MinUs = q.FieldAsInt64(QStringLiteral("min_us"));
    row.MeanUs = q.FieldAsInt64(QStringLiteral("mean_us"));
    row.P95Us = q.FieldAsInt64(QStringLiteral("p95_us"));
    row.MaxUs = q.FieldAsInt64(QStringLiteral("max_us"));
    return row;
}

// `where` goes into the statement verbatim, ORDER BY and LIMIT included; the callers here build it
// from integers only. The table check makes a file without the table yield an empty list instead
// of a query error.
std::vector<TLinkPassRow> QueryRows(TDatabaseSet& db, const QString& where) {
    std::vector<TLinkPassRow> rows;
    if (!HasSchemaName(db.SQLite3Con.TableNames(), kLinkPassTable))
        return rows;
    // A query of its own, named for tracing, that ends with this function.
    TDbQuery q(db.SQLite3Con, QStringLiteral("SQLQueryLinkPass"));
    q.Open(
        QStringLiteral("SELECT %1 FROM mb_linkpass WHERE %2").arg(QLatin1String(kColumns), where),
        kTraceList);
    for (; !q.Eof(); q.Next())
        rows.push_back(RowOf(q));
    q.Close();
    return rows;
}

// ISO 8601 with the offset from UTC, as the parameter history writes it.
QString TimeText(const QDateTime& when) {
    // Converting to the value's own offset makes the ISO text carry an explicit offset such as
    // +02:00 instead of bare local time.
    return when.toOffsetFromUtc(when.offsetFromUtc()).toString(Qt::ISODate);
}

} // namespace

// Exceptions are not errors here. For example, 200 requests with 3 time-outs, 1 check-field error
// and 0 other errors give 4 errors, that is 2.0 %. Zero requests give 0 rather than dividing by
// zero.
double TLinkPassRow::ErrorPercent() const {
    return Requests > 0 ? 100.0 * static_cast<double>(Errors()) / static_cast<double>(Requests)
                        : 0.0;
}

// Order: the table first, then the index and trigger that name it.
bool EnsureLinkPassTable(TDbConnection& user) {
    const TSchemaPart parts[] = {{kLinkPassTable, kCreateTable},
                                 {"mb_linkpass_node", kCreateIndex},
                                 {"mb_linkpass_delete", kCreateTrigger}};
    return EnsureSchemaParts(user, parts, kTraceSchema);
}

int StoreLinkPass(TDatabaseSet& db, const TLinkPassRow& row) {
    TDbConnection& user = db.SQLite3Con;
    // Table creation and the insert share one transaction, committed only after the new id has
    // been read.
    TDbTransaction transaction(user);
    // A backup of an older program restored since the start lacks the table.
    EnsureLinkPassTable(user);
    // Numbers become decimal text, and text fields go through SqlQuote. row.Id is not written;
    // SQLite assigns the id.
    const auto n = [](qint64 value) { return QString::number(value); };
    const QStringList fields{n(row.DeviceId),    SqlQuote(TimeText(row.Time)),
                             SqlQuote(row.Kind), SqlQuote(row.Connection),
                             n(row.Requests),    n(row.Answers),
                             n(row.TimeOuts),    n(row.CheckFieldErrors),
                             n(row.Exceptions),  n(row.OtherErrors),
                             n(row.MinUs),       n(row.MeanUs),
                             n(row.P95Us),       n(row.MaxUs)};
    // The fourteen values must follow the fourteen column names in this list, in the same order.
    user.ExecTraced(QStringLiteral("INSERT INTO mb_linkpass (nodeid,time,kind,connection,requests,"
                                   "answers,timeouts,checkfield,exceptions,othererrors,min_us,"
                                   "mean_us,p95_us,max_us) VALUES (") +
                        fields.join(QLatin1Char(',')) + QLatin1Char(')'),
                    kTraceInsert);
    // Read on the same connection right after the insert and before the commit, then narrowed to
    // int.
    const int id = static_cast<int>(user.LastInsertRowId());
    transaction.Commit();
    return id;
}

std::vector<TLinkPassRow> LinkPasses(TDatabaseSet& db, int deviceId, int limit) {
    // The query returns the newest `limit` rows by descending id, and the reverse puts them oldest
    // first. For example, ids 4 to 9 with limit 3 come back as 9, 8, 7 and are returned as 7, 8,
    // 9. In SQLite a negative LIMIT means no limit.
    std::vector<TLinkPassRow> rows = QueryRows(
        db, QStringLiteral("nodeid=%1 ORDER BY id DESC LIMIT %2").arg(deviceId).arg(limit));
    std::reverse(rows.begin(), rows.end());
    return rows;
}

std::optional<TLinkPassRow> LatestLinkPass(TDatabaseSet& db, int deviceId) {
    // With limit 1, the one row is the one with the highest id, the pass stored last.
    std::vector<TLinkPassRow> rows = LinkPasses(db, deviceId, 1);
    if (rows.empty())
        return std::nullopt;
    return rows.front();
}
