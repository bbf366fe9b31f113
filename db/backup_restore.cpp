/*
 * Checks, backs up and restores the user database file through SQLite's online backup. Each public
 * entry point first closes the user connection's queries and readers, opens the connection without
 * creating a file and commits any open transaction. It then hands pages to CopyPages, which waits
 * out another process's lock for up to the connection's busy time-out. A backup writes a separate
 * file beside the target and renames it over the target. A restore first checks the source with
 * CheckUserDatabaseFile and then copies it into the open connection.
 */
#include "db/backup_restore.h"

#include "db/user_database.h"
#include "db/user_schema.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QThread>
#include <SQLiteCpp/Backup.h>
#include <SQLiteCpp/SQLiteCpp.h>
#include <filesystem>
#include <sqlite3.h>

namespace {

// Wraps an error code and its detail text in a result whose Ok() is false.
TBackupResult Failure(TBackupError error, const QString& detail) {
    return TBackupResult{error, detail};
}

// Returns the names from UserTables() that have no table in file. The name comparison ignores
// case, so a table stored as "MB_NODE" counts as present for "mb_node".
QStringList MissingUserTables(SQLite::Database& file) {
    QStringList missing;
    for (const TUserTable& table : UserTables()) {
        SQLite::Statement q(file, "SELECT count(*) FROM sqlite_master WHERE type='table' AND "
                                  "lower(name)=lower(?)");
        q.bind(1, table.Name);
        if (q.executeStep() && q.getColumn(0).getInt() == 0)
            missing << QLatin1String(table.Name);
    }
    return missing;
}

// Every reader of the user database lets go of the file, the grid of the database page
// included, so that the copy is not held up by a read of this program's own.
void CloseUserQueries(TDatabaseSet& db) {
    db.SQLite3Con.CloseQueries();
}

// canonicalFilePath() is empty for a path that does not exist, so a target that has not been
// written yet never counts as the same file.
bool SameFile(const QString& a, const QString& b) {
    const QString canonical = QFileInfo(a).canonicalFilePath();
    return !canonical.isEmpty() && canonical == QFileInfo(b).canonicalFilePath();
}

// Copies every page of source into destination in one step. A lock held by another process
// is waited for up to waitMs; returns false when it is still held then.
bool CopyPages(SQLite::Database& destination, SQLite::Database& source, int waitMs) {
    // executeStep(-1) asks for all remaining pages in one call. A busy or locked result is retried
    // every 20 ms until waitMs has passed. With the default 5000 ms that is roughly 250 tries
    // before giving up. Any other result is thrown as an SQLite error.
    SQLite::Backup backup(destination, source);
    QElapsedTimer waited;
    waited.start();
    for (;;) {
        const int result = backup.executeStep(-1);
        if (result == SQLITE_DONE)
            return true;
        if (result != SQLITE_BUSY && result != SQLITE_LOCKED)
            throw SQLite::Exception(destination.getHandle(), result);
        if (waited.elapsed() >= waitMs)
            return false;
        QThread::msleep(20);
    }
}

// Builds a name in target's own directory, for example "b.db" with process id 1234 gives
// "b.db.part-1234". The process id keeps two running instances from writing the same partial file.
QString TemporaryNameBeside(const QString& target) {
    return target + QStringLiteral(".part-") + QString::number(QCoreApplication::applicationPid());
}

} // namespace

TBackupResult CheckUserDatabaseFile(const QString& path) {
    if (!QFileInfo(path).isFile())
        return Failure(beSourceMissing, path);
    try {
        SQLite::Database file(path.toStdString(), SQLite::OPEN_READONLY);
        // quick_check returns the single row "ok" for a sound file; otherwise its text describes
        // the problem and becomes the detail.
        const std::string check = file.execAndGet("PRAGMA quick_check").getString();
        if (check != "ok")
            return Failure(beNotADatabase, QString::fromStdString(check));
        const QStringList missing = MissingUserTables(file);
        if (!missing.isEmpty())
            return Failure(beMissingTables, missing.join(QStringLiteral(", ")));
    } catch (const SQLite::Exception& e) {
        return Failure(beNotADatabase, QString::fromUtf8(e.what()));
    }
    return TBackupResult{};
}

TBackupResult BackupUserDatabase(TDatabaseSet& db, const QString& target) {
    CloseUserQueries(db);
    TDbConnection& user = db.SQLite3Con;
    const QString source = user.DatabaseName();
    if (!QFileInfo(source).isFile())
        return Failure(beSourceMissing, source);
    // A backup in place of the original is no backup.
    if (SameFile(source, target))
        return Failure(beTargetIsDatabase, target);
    const QString part = TemporaryNameBeside(target);
    try {
        // Opens the connection if it was closed, without creating an empty file.
        user.Open(false);
        user.CommitIfActive();
        {
            // The inner block closes the copy before the rename, so the file that is renamed is
            // complete and no longer held open.
            SQLite::Database copy(part.toStdString(), SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE);
            if (!CopyPages(copy, user.Handle(), user.BusyTimeout()))
                throw SQLite::Exception("database is locked");
            copy.exec("PRAGMA journal_mode=DELETE");
        }
        // Runs only after every page was copied. A failed copy never reaches target, and the
        // partial file is removed in the handler.
        std::filesystem::rename(part.toStdString(), target.toStdString());
    } catch (const std::exception& e) {
        QFile::remove(part);
        return Failure(beCopyFailed, QString::fromUtf8(e.what()));
    }
    db.Hooks().Log(QStringLiteral("BACKUP in ") + target);
    return TBackupResult{};
}

TBackupResult RestoreUserDatabase(TDatabaseSet& db, const QString& source) {
    CloseUserQueries(db);
    // A source that fails the check returns before the open database is touched.
    const TBackupResult check = CheckUserDatabaseFile(source);
    if (!check.Ok())
        return check;
    TDbConnection& user = db.SQLite3Con;
    try {
        user.Open(false);
        user.CommitIfActive();
        // The open file restored onto itself already holds what it would get.
        if (!SameFile(source, user.DatabaseName())) {
            SQLite::Database file(source.toStdString(), SQLite::OPEN_READONLY);
            // Copies into the open connection itself, so the restored content appears under its
            // existing name. A lock that outlasts the busy time-out returns beInUse before any
            // page is replaced.
            if (!CopyPages(user.Handle(), file, user.BusyTimeout()))
                return Failure(beInUse, user.DatabaseName());
        }
    } catch (const std::exception& e) {
        return Failure(beCopyFailed, QString::fromUtf8(e.what()));
    }
    db.Hooks().Log(QStringLiteral("RESTORE from ") + source);
    try {
        // Runs only after a successful copy, to bring a restored older file up to the current
        // schema and common rows.
        UpgradeUserDatabase(db);
        RestoreCommonRows(db);
    } catch (const std::exception& e) {
        return Failure(beReopenFailed, QString::fromUtf8(e.what()));
    }
    return TBackupResult{};
}
