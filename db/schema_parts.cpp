/*
 * Reads the file's schema names once, then runs, in order, the statement of each part whose name
 * is missing; the names are not read again between statements.
 */
#include "db/schema_parts.h"

#include "db/db_connection.h"

#include <SQLiteCpp/SQLiteCpp.h>

QStringList SchemaNames(TDbConnection& db) {
    QStringList names;
    SQLite::Statement q(db.Handle(), "SELECT name FROM sqlite_master WHERE type IN "
                                     "('table','index','trigger')");
    while (q.executeStep())
        names << QString::fromUtf8(q.getColumn(0).getText());
    return names;
}

bool HasSchemaName(const QStringList& names, const char* name) {
    return names.contains(QLatin1String(name), Qt::CaseInsensitive);
}

bool EnsureSchemaParts(TDbConnection& db, std::span<const TSchemaPart> parts, int trace) {
    const QStringList present = SchemaNames(db);
    for (const TSchemaPart& part : parts)
        if (!HasSchemaName(present, part.Name))
            db.ExecTraced(QLatin1String(part.Sql), trace);
    // This is tested against the list read before any statement ran, and an empty span gives
    // false.
    return !parts.empty() && !HasSchemaName(present, parts.front().Name);
}
