#pragma once

#include <QStringList>
#include <span>

class TDbConnection;

// One named part of a table's schema (the table, an index, a trigger) and the statement that
// makes it when it is missing.
struct TSchemaPart {
    const char* Name;
    const char* Sql;
};

// Names of the tables, indexes and triggers of the file.
QStringList SchemaNames(TDbConnection& db);
// Whether names holds name; SQLite's names are case-insensitive.
bool HasSchemaName(const QStringList& names, const char* name);
// Makes, in order, each part that the file lacks (each statement traced with trace), so that an
// up-to-date file sees no statement at all. Returns true when the first part was missing.
bool EnsureSchemaParts(TDbConnection& db, std::span<const TSchemaPart> parts, int trace);
