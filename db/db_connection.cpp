/*
 * Wraps one SQLite connection and keeps its transaction state in step with the engine. Open and
 * Close create and drop the SQLite handle. Close first closes the registered TDbQuery objects and
 * tells the close listeners. Statements run through ExecTraced, Execute or ExecBound, and any
 * failure rolls back the current transaction. TDbTransaction scopes share ScopeDepth_ and
 * ScopeBroken_ with the connection: while a scope is open, Commit does nothing. After a failure
 * inside a scope, every further statement throws until the outermost scope ends. An optional SQL
 * log receives events prefixed by role and, through SQLite's trace hook, the SQL text SQLite
 * reports for each statement it runs.
 */
#include "db/db_connection.h"

#include "db/db_query.h"

#include <QDir>
#include <QFileInfo>
#include <QVariant>
#include <SQLiteCpp/SQLiteCpp.h>
#include <algorithm>
#include <sqlite3.h>

namespace {

// Shared empty hooks returned when the connection was given none, so callers never test for null.
const TDbHooks& NoHooks() {
    static const TDbHooks hooks;
    return hooks;
}

// The tab-terminated prefix that marks each SQL log line with the connection's role.
QString RolePrefix(TDbRole role) {
    switch (role) {
    case drUser:
        return QStringLiteral("USR\t");
    case drTemplate:
        return QStringLiteral("TPL\t");
    default:
        return QStringLiteral("***\t");
    }
}

// SQLite reports here every statement as it starts running, including those run by SQLiteCpp
// itself; the SQL log records them as the text actually sent to the engine.
int TraceCallback(unsigned kind, void* context, void*, void* text) {
    if (kind == SQLITE_TRACE_STMT && text != nullptr) {
        // context is the connection pointer passed to sqlite3_trace_v2 in InstallTraceHook.
        const auto* connection = static_cast<const TDbConnection*>(context);
        connection->LogEvent(detActualSQL, QString::fromUtf8(static_cast<const char*>(text)));
    }
    // SQLite ignores the return value of a trace callback; 0 is the conventional result.
    return 0;
}

} // namespace

TDbConnection::TDbConnection(QString name, TDbRole role, const TDbHooks* hooks)
    : Name_(std::move(name)), Role_(role), Hooks_(hooks) {}

// Closes the statements of queries still registered, so none outlives the handle that Db_ destroys
// afterwards.
TDbConnection::~TDbConnection() {
    for (TDbQuery* query : Queries_)
        query->Close();
}

const TDbHooks& TDbConnection::Hooks() const {
    return Hooks_ ? *Hooks_ : NoHooks();
}

void TDbConnection::SetDatabaseName(const QString& path) {
    // A new path only takes effect at the next Open, so a connection still open on the old file is
    // closed first.
    if (Connected())
        Close();
    DatabaseName_ = path;
}

void TDbConnection::LogEvent(int kind, const QString& message) const {
    if (SqlLog_)
        SqlLog_->Write(RolePrefix(Role_), kind, message);
}

void TDbConnection::SetBusyTimeout(int milliseconds) {
    BusyTimeoutMs_ = milliseconds;
    if (Db_)
        Db_->setBusyTimeout(milliseconds);
}

void TDbConnection::SetReadOnly(bool readOnly) {
    if (ReadOnly_ == readOnly)
        return;
    // An open connection is reopened in the new mode with the same create flag it was last opened
    // with.
    const bool reopen = Connected();
    const bool mayCreate = OpenedMayCreate_;
    if (reopen)
        Close();
    ReadOnly_ = readOnly;
    if (reopen)
        Open(mayCreate);
}

void TDbConnection::Open(bool mayCreate) {
    // Opening an open connection does nothing; to switch files or modes, Close first.
    if (Connected())
        return;
    int flags = ReadOnly_ ? SQLite::OPEN_READONLY : SQLite::OPEN_READWRITE;
    // A read-only connection never creates a file, whatever mayCreate says.
    if (mayCreate && !ReadOnly_)
        flags |= SQLite::OPEN_CREATE;
    Db_ = std::make_unique<SQLite::Database>(QDir::toNativeSeparators(DatabaseName_).toStdString(),
                                             flags, BusyTimeoutMs_);
    OpenedMayCreate_ = mayCreate;
    // A fresh SQLite handle has no transaction, so the state left from the previous handle is
    // cleared, including scope depth.
    InTransaction_ = false;
    ScopeDepth_ = 0;
    ScopeBroken_ = false;
    InstallTraceHook();
    LogEvent(detCustom, QStringLiteral("Connect: ") + DatabaseName_);
}

void TDbConnection::InstallTraceHook() {
    // The hook is installed only when a log is set at open time. A log set later takes effect for
    // this path at the next open.
    if (SqlLog_)
        sqlite3_trace_v2(Db_->getHandle(), SQLITE_TRACE_STMT, &TraceCallback, this);
}

void TDbConnection::CloseQueries() {
    for (TDbQuery* query : Queries_)
        query->Close();
    // A listener may remove itself while it is told.
    const auto listeners = CloseListeners_;
    for (const auto& listener : listeners)
        listener.second();
}

int TDbConnection::AddCloseListener(std::function<void()> listener) {
    CloseListeners_.emplace_back(NextListenerId_, std::move(listener));
    // Ids start at 1 and only grow, so an id is never handed out twice by one connection.
    return NextListenerId_++;
}

void TDbConnection::RemoveCloseListener(int id) {
    std::erase_if(CloseListeners_, [id](const auto& listener) { return listener.first == id; });
}

bool TDbConnection::FileReadOnly() {
    // Handle() throws when the connection is closed. sqlite3_db_readonly returns 1 for a read-only
    // "main" database.
    return ReadOnly_ || sqlite3_db_readonly(Handle().getHandle(), "main") == 1;
}

void TDbConnection::Close() {
    // Queries and listeners are told even when the connection is already closed.
    CloseQueries();
    if (!Db_)
        return;
    // An open transaction at this point belongs to a command that ended with an error; its
    // changes are dropped, as SQLite itself would on close.
    RollbackQuietly();
    ScopeBroken_ = false;
    LogEvent(detCustom, QStringLiteral("Disconnect: ") + DatabaseName_);
    Db_.reset();
}

SQLite::Database& TDbConnection::Handle() {
    if (!Db_)
        throw SQLite::Exception("Database not connected: " + Name_.toStdString());
    return *Db_;
}

QStringList TDbConnection::TableNames() {
    QStringList names;
    SQLite::Statement statement(
        Handle(), "SELECT name FROM sqlite_master WHERE type='table' AND name NOT LIKE 'sqlite_%'"
                  " ORDER BY name");
    while (statement.executeStep())
        names << QString::fromUtf8(statement.getColumn(0).getText());
    return names;
}

QStringList TDbConnection::ColumnNames(const QString& table) {
    QStringList names;
    SQLite::Statement statement(Handle(), "SELECT name FROM pragma_table_info(?)");
    statement.bind(1, table.toStdString());
    while (statement.executeStep())
        names << QString::fromUtf8(statement.getColumn(0).getText());
    return names;
}

void TDbConnection::ExecuteDirect(const QString& sql) {
    LogEvent(detExecute, sql);
    Handle().exec(sql.toStdString());
}

void TDbConnection::ThrowIfScopeBroken() const {
    if (ScopeBroken_)
        throw SQLite::Exception("The change was rolled back after an error; nothing was stored");
}

void TDbConnection::StartTransaction() {
    ThrowIfScopeBroken();
    if (InTransaction_)
        return;
    Handle().exec("BEGIN");
    InTransaction_ = true;
}

void TDbConnection::Commit() {
    // Inside a TDbTransaction scope only the scope's own Commit stores the work, so this call does
    // nothing there.
    if (!InTransaction_ || ScopeDepth_ > 0)
        return;
    try {
        Handle().exec("COMMIT");
    } catch (...) {
        // A commit that cannot finish (a lock held elsewhere past the busy time-out) leaves the
        // transaction open; it is dropped so that the next change does not store it unseen.
        RollbackQuietly();
        throw;
    }
    InTransaction_ = false;
    LogEvent(detCommit, QStringLiteral("COMMIT"));
}

void TDbConnection::CommitIfActive() {
    Commit();
}

void TDbConnection::Rollback() {
    if (!InTransaction_)
        return;
    // The flag is cleared before ROLLBACK runs, so a ROLLBACK that throws still leaves the
    // connection outside a transaction.
    InTransaction_ = false;
    // Inside a scope the rollback also discards work of earlier statements in the scope. Marking
    // the scope broken stops later statements from running as if that work were stored.
    if (ScopeDepth_ > 0)
        ScopeBroken_ = true;
    // SQLite ends a transaction by itself after some errors (a full disk, an I/O error).
    if (Db_ && sqlite3_get_autocommit(Db_->getHandle()) == 0)
        Handle().exec("ROLLBACK");
    LogEvent(detRollBack, QStringLiteral("ROLLBACK"));
}

void TDbConnection::RollbackQuietly() {
    try {
        Rollback();
    } catch (const std::exception&) {
        // The error that led here is the one to report; SQLite drops the transaction anyway
        // when the connection closes.
    }
}

void TDbConnection::ExecTraced(const QString& sql, int n) {
    // The trace runs before the broken-scope check, so a refused statement still appears in the
    // trace.
    if (Hooks().TraceExec)
        Hooks().TraceExec(sql, n);
    ThrowIfScopeBroken();
    try {
        ExecuteDirect(sql);
    } catch (...) {
        RollbackQuietly();
        throw;
    }
}

void TDbConnection::Execute(const QString& sql, int n) {
    // Outside a scope this commits pending work, runs sql in its own transaction and commits it.
    // Inside a scope the commit calls do nothing and StartTransaction reuses the scope's
    // transaction.
    CommitIfActive();
    StartTransaction();
    ExecTraced(sql, n);
    Commit();
}

namespace {

void BindValue(SQLite::Statement& statement, int index, const QVariant& value) {
    // Maps Qt types to SQLite bindings: no value binds NULL, integer types bind as 64-bit
    // integers, double as real and byte arrays as blobs. Anything else binds as its text form, so
    // a bool true binds as the string "true".
    switch (value.typeId()) {
    case QMetaType::UnknownType:
        statement.bind(index);
        break;
    case QMetaType::LongLong:
    case QMetaType::Int:
    case QMetaType::UInt:
        statement.bind(index, static_cast<int64_t>(value.toLongLong()));
        break;
    case QMetaType::Double:
        statement.bind(index, value.toDouble());
        break;
    case QMetaType::QByteArray: {
        const QByteArray bytes = value.toByteArray();
        statement.bind(index, bytes.constData(), static_cast<int>(bytes.size()));
        break;
    }
    default:
        statement.bind(index, value.toString().toStdString());
    }
}

} // namespace

int TDbConnection::ExecBound(const QString& sql, const QVariantList& values, int n) {
    ThrowIfScopeBroken();
    bool traced = false;
    try {
        SQLite::Statement statement(Handle(), sql.toStdString());
        for (int i = 0; i < values.size(); ++i) {
            // SQL parameters are numbered from 1, so values[0] binds to parameter 1.
            BindValue(statement, i + 1, values.at(i));
            LogEvent(detParamValue,
                     QString::number(i + 1) + QStringLiteral(": ") + values.at(i).toString());
        }
        // getExpandedSQL gives the text with bound values substituted; this is what the trace and
        // the log show.
        const QString expanded = QString::fromStdString(statement.getExpandedSQL());
        if (Hooks().TraceExec)
            Hooks().TraceExec(expanded, n);
        traced = true;
        LogEvent(detExecute, expanded);
        statement.exec();
        // Rows changed by this statement alone, not by earlier ones.
        return statement.getChanges();
    } catch (...) {
        // A text that did not even prepare is still traced, so the trace shows what failed.
        if (!traced && Hooks().TraceExec)
            Hooks().TraceExec(sql, n);
        RollbackQuietly();
        throw;
    }
}

qint64 TDbConnection::LastInsertRowId() {
    return Handle().getLastInsertRowid();
}

qint64 TDbConnection::TotalChanges() {
    return Handle().getTotalChanges();
}

TDbTransaction::TDbTransaction(TDbConnection& connection) : Connection_(connection) {
    // Only the outermost scope commits pending work and begins the transaction; inner scopes just
    // deepen the count.
    if (Connection_.ScopeDepth_ == 0) {
        Connection_.CommitIfActive();
        Connection_.StartTransaction();
    }
    ++Connection_.ScopeDepth_;
}

TDbTransaction::~TDbTransaction() {
    if (Done_)
        return;
    // Left by an exception: the whole transaction goes, inner scopes' work included.
    Connection_.RollbackQuietly();
    Connection_.LeaveScope();
}

void TDbTransaction::Commit() {
    if (Done_)
        return;
    Done_ = true;
    // The flag is read before LeaveScope, because leaving the last scope with no open transaction
    // clears it.
    const bool broken = Connection_.ScopeBroken_;
    if (Connection_.LeaveScope() > 0)
        return;
    if (broken)
        throw SQLite::Exception("The change was rolled back after an error; nothing was stored");
    Connection_.Commit();
}

int TDbConnection::LeaveScope() {
    // A connection closed and opened again inside a scope has no scope left to leave.
    if (ScopeDepth_ > 0 && --ScopeDepth_ == 0 && !InTransaction_)
        ScopeBroken_ = false;
    return ScopeDepth_;
}

void TDbConnection::Register(TDbQuery* query) {
    Queries_.push_back(query);
}

void TDbConnection::Unregister(TDbQuery* query) {
    Queries_.erase(std::remove(Queries_.begin(), Queries_.end(), query), Queries_.end());
}
