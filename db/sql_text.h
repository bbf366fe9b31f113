#pragma once

#include "db/user_schema.h"

#include <QString>
#include <QStringList>

// Every SQL text of the database layer is built here, one function per statement kind. Text
// values go through SqlQuote, which doubles each apostrophe, so no value can end its literal
// early and change the statement.

QString SqlQuote(const QString& text);

QString CreateTableStatement(const QString& table, std::span<const TDbFields> fields);
QString DropTableStatement(const QString& table);
QString AddColumnStatement(const QString& table, const TDbFields& field);
QString FirstSegmentRowStatement();

QString FirstSegmentQuery();
QString SegmentByIdQuery(int segmentId);
QString ParametersOfNodeQuery(int nodeId);
QString CommonRowCountQuery();

// One row of a multi-row parameter insert: the template row's values as text, in the column
// order of ParameterInsertStatement.
struct TParameterInsertRow {
    QString Sorting, Modreg, Regcnt, Access, Type, Value, Min, Max, Factory, TextId, Copyto,
        Refresh, Block, Byteofs, Label, Cond, Vallist;
};
QString ParameterInsertStatement(int targetNodeId, const std::vector<TParameterInsertRow>& rows);

// A number taken from a template as text: a finite decimal number is written bare, anything
// else (empty, a word such as inf or nan, SQL) as quoted text, so it cannot alter the statement.
QString SqlNumber(const QString& text);

// A table or column name as SQL reads it: in double quotes, each double quote doubled.
QString SqlIdentifier(const QString& name);

// Write-back of one grid row into database.table. Every value is a parameter ("?"), bound in the
// order of the column lists: the changed columns, then the key, then the located columns (the
// row's values as read, compared with IS so that NULL matches NULL).
QString GridUpdateStatement(const QString& database, const QString& table, const QString& key,
                            const QStringList& changed, const QStringList& located);
QString GridInsertStatement(const QString& database, const QString& table,
                            const QStringList& columns);
QString GridDeleteStatement(const QString& database, const QString& table, const QString& key,
                            const QStringList& located);
