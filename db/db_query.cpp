/*
 * Runs one SQL text at a time on a registered TDbConnection and reads its result rows forward
 * only. Open prepares the statement on the connection's handle and steps to the first row. Next
 * steps on, and the Field accessors read the current row by column name, ignoring case. The query
 * registers with its connection on construction and unregisters on destruction. Closing the
 * connection therefore closes the query's statement before the handle goes. Close drops the
 * statement but keeps the SQL text, so Open() without arguments runs the same text again.
 */
#include "db/db_query.h"

#include "db/db_connection.h"

#include <SQLiteCpp/SQLiteCpp.h>

TDbQuery::TDbQuery(TDbConnection& connection, QString name)
    : Connection_(connection), Name_(std::move(name)) {
    Connection_.Register(this);
}

TDbQuery::~TDbQuery() {
    Close();
    Connection_.Unregister(this);
}

void TDbQuery::SetSQL(const QString& sql) {
    Close();
    // The stored text always ends with a line break, for example "SELECT 1" becomes "SELECT 1\n".
    Sql_ = sql.endsWith(QLatin1Char('\n')) ? sql : sql + QLatin1Char('\n');
}

void TDbQuery::Open(const QString& sql, int n) {
    Close();
    SetSQL(sql);
    const TDbHooks& hooks = Connection_.Hooks();
    if (hooks.TraceQuery)
        hooks.TraceQuery(Name_, Sql_, n);
    Open();
}

void TDbQuery::Open() {
    Close();
    Connection_.LogEvent(detPrepare, Sql_);
    Statement_ = std::make_unique<SQLite::Statement>(Connection_.Handle(), Sql_.toStdString());
    Connection_.LogEvent(detExecute, Sql_);
    RowCount_ = 0;
    Eof_ = true;
    // Fetches the first row at once, so Eof() is already true after opening a query that returns
    // no rows.
    Next();
    if (OpenedHook_)
        OpenedHook_();
}

void TDbQuery::Close() {
    Statement_.reset();
    // Eof_ is true whenever there is no statement, which lets the Field accessors guard against
    // both cases with one test.
    Eof_ = true;
}

void TDbQuery::Next() {
    // isDone stops a second step after the end, so calling Next at Eof logs the row count only
    // once.
    if (!Statement_ || Statement_->isDone())
        return;
    Eof_ = !Statement_->executeStep();
    if (Eof_)
        Connection_.LogEvent(detFetch, QString::number(RowCount_) + QStringLiteral(" rows"));
    else
        ++RowCount_;
}

QStringList TDbQuery::FieldNames() const {
    QStringList names;
    if (Statement_) {
        for (int i = 0; i < Statement_->getColumnCount(); ++i)
            names << QString::fromUtf8(Statement_->getColumnName(i));
    }
    return names;
}

int TDbQuery::ColumnIndex(const QString& name) const {
    if (!Statement_)
        throw SQLite::Exception("Query not open: " + Name_.toStdString());
    for (int i = 0; i < Statement_->getColumnCount(); ++i) {
        if (name.compare(QString::fromUtf8(Statement_->getColumnName(i)), Qt::CaseInsensitive) == 0)
            return i;
    }
    // With several columns of the same name, the first one wins.
    throw SQLite::Exception("Field not found: " + name.toStdString());
}

bool TDbQuery::HasField(const QString& name) const {
    return FieldNames().contains(name, Qt::CaseInsensitive);
}

QString TDbQuery::FieldAsString(const QString& name) const {
    if (Eof_)
        throw SQLite::Exception("No current row in " + Name_.toStdString());
    return QString::fromUtf8(Statement_->getColumn(ColumnIndex(name)).getText());
}

int TDbQuery::FieldAsInteger(const QString& name) const {
    // The 64-bit value is narrowed to int, so values beyond the int range do not keep their value.
    return static_cast<int>(FieldAsInt64(name));
}

qint64 TDbQuery::FieldAsInt64(const QString& name) const {
    if (Eof_)
        throw SQLite::Exception("No current row in " + Name_.toStdString());
    const SQLite::Column column = Statement_->getColumn(ColumnIndex(name));
    if (column.isInteger() || column.isFloat())
        return column.getInt64();
    // Text is trimmed and parsed, so " 42 " gives 42. Text that is not a number gives 0.
    return FieldAsString(name).trimmed().toLongLong();
}
