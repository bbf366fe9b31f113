#pragma once

#include "db/db_hooks.h"
#include "db/sql_log.h"

#include <QString>
#include <QStringList>
#include <QVariantList>
#include <functional>
#include <memory>
#include <vector>

namespace SQLite {
class Database;
}
class TDbQuery;

enum TDbRole { drUser, drTemplate, drOther };

// One SQLite connection with its transaction. Statements follow the program's statement
// convention (commit if active, start, trace, execute, commit); queries (TDbQuery) register here
// so that closing the connection closes them first. A statement that fails rolls back the
// transaction it ran in, so no later commit can store what it left half done. Used on the
// user-interface thread only.
class TDbConnection {
public:
    TDbConnection(QString name, TDbRole role, const TDbHooks* hooks = nullptr);
    ~TDbConnection();
    TDbConnection(const TDbConnection&) = delete;
    TDbConnection& operator=(const TDbConnection&) = delete;

    const QString& Name() const { return Name_; }
    TDbRole Role() const { return Role_; }
    const TDbHooks& Hooks() const;
    void SetHooks(const TDbHooks* hooks) { Hooks_ = hooks; }

    const QString& DatabaseName() const { return DatabaseName_; }
    void SetDatabaseName(const QString& path);

    // The SQL log is off while no log is set.
    void SetSqlLog(std::shared_ptr<const TSqlLog> log) { SqlLog_ = std::move(log); }
    void LogEvent(int kind, const QString& message) const;

    // How long a statement waits for a lock another process holds before it fails.
    static constexpr int kDefaultBusyTimeoutMs = 5000;
    int BusyTimeout() const { return BusyTimeoutMs_; }
    void SetBusyTimeout(int milliseconds);

    // A read-only connection cannot change its file. Switching an open connection closes its
    // queries and opens the file again in the new mode.
    bool ReadOnly() const { return ReadOnly_; }
    void SetReadOnly(bool readOnly);

    // With mayCreate false a missing file is an error instead of a new empty database.
    void Open(bool mayCreate = true);
    void Close();
    bool Connected() const { return Db_ != nullptr; }
    SQLite::Database& Handle();
    // Whether the file itself refuses changes: a read-only connection, or a file the operating
    // system lets the connection only read.
    bool FileReadOnly();

    // Closes every query and every cursor of the connection (before the file is replaced, say).
    void CloseQueries();
    // A cursor that reads on this connection outside TDbQuery (a grid's result, say) is told
    // here when the connection closes or its queries are closed. Returns an id for removal.
    int AddCloseListener(std::function<void()> listener);
    void RemoveCloseListener(int id);

    QStringList TableNames();
    QStringList ColumnNames(const QString& table);

    bool InTransaction() const { return InTransaction_; }
    void StartTransaction();
    void Commit();
    void CommitIfActive();
    void Rollback();

    // Runs sql after the trace with number n, inside whatever transaction is active; when it
    // fails, that transaction is rolled back before the error goes on.
    void ExecTraced(const QString& sql, int n);
    // The statement convention: commit if active, start, trace n, execute, commit.
    void Execute(const QString& sql, int n);
    // Runs sql with values bound to its parameters in order, after the trace n (which shows the
    // text with the values filled in), inside whatever transaction is active; returns the rows it
    // changed. When it fails, the transaction is rolled back before the error goes on.
    int ExecBound(const QString& sql, const QVariantList& values, int n);
    qint64 LastInsertRowId();
    // Rows changed by all statements since the connection opened.
    qint64 TotalChanges();

private:
    friend class TDbQuery;
    friend class TDbTransaction;
    void Register(TDbQuery* query);
    void Unregister(TDbQuery* query);
    void ExecuteDirect(const QString& sql);
    void InstallTraceHook();
    void RollbackQuietly();
    // Ends one TDbTransaction scope; returns the scopes still open.
    int LeaveScope();
    void ThrowIfScopeBroken() const;

    QString Name_;
    TDbRole Role_;
    const TDbHooks* Hooks_;
    QString DatabaseName_;
    std::shared_ptr<const TSqlLog> SqlLog_;
    std::unique_ptr<SQLite::Database> Db_;
    bool InTransaction_ = false;
    bool ReadOnly_ = false;
    bool OpenedMayCreate_ = false;
    int BusyTimeoutMs_ = kDefaultBusyTimeoutMs;
    // Open TDbTransaction scopes: while there is one, the statement convention's commits wait
    // for the scope's own commit.
    int ScopeDepth_ = 0;
    // A scope's work failed and was rolled back: nothing more may run until the scope ends.
    bool ScopeBroken_ = false;
    std::vector<TDbQuery*> Queries_;
    std::vector<std::pair<int, std::function<void()>>> CloseListeners_;
    int NextListenerId_ = 1;
};

// One transaction around several statements, each of which may follow the statement convention:
// their commits wait for Commit() here, so the work is stored whole. A scope left without
// Commit() (an exception) rolls everything back. Scopes nest; only the outermost commits.
class TDbTransaction {
public:
    explicit TDbTransaction(TDbConnection& connection);
    ~TDbTransaction();
    TDbTransaction(const TDbTransaction&) = delete;
    TDbTransaction& operator=(const TDbTransaction&) = delete;

    void Commit();

private:
    TDbConnection& Connection_;
    bool Done_ = false;
};
