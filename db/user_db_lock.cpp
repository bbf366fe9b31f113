/*
 * Wraps a QLockFile whose name is the database's absolute path plus ".lock". TryLock takes the
 * lock and maps failures, and Holder reports who holds it.
 */
#include "db/user_db_lock.h"

#include <QDir>
#include <QFileInfo>

QString TUserDbLock::LockFilePath(const QString& databasePath) {
    return QFileInfo(databasePath).absoluteFilePath() + QStringLiteral(".lock");
}

TUserDbLock::TUserDbLock(const QString& databasePath)
    : DatabasePath_(databasePath), File_(LockFilePath(databasePath)) {
    // A holder may keep the database for days; only a holder that no longer runs loses it.
    File_.setStaleLockTime(0);
}

// The folder is made first because the lock file cannot be created without it; mkpath also
// succeeds when the folder already exists. Error_ is cleared first so that no text from an earlier
// try survives.
TUserDbLock::TResult TUserDbLock::TryLock(int waitMs) {
    Error_.clear();
    const QString folder = QFileInfo(DatabasePath_).absolutePath();
    if (!QDir().mkpath(folder)) {
        Error_ = QStringLiteral("Cannot create folder ") + QDir::toNativeSeparators(folder);
        return lrNotPossible;
    }
    if (File_.tryLock(waitMs))
        return lrLocked;
    switch (File_.error()) {
    case QLockFile::LockFailedError:
        return lrHeldByOther;
    case QLockFile::PermissionError:
        Error_ =
            QStringLiteral("No permission to create ") + QDir::toNativeSeparators(File_.fileName());
        return lrNotPossible;
    default:
        Error_ = QStringLiteral("Cannot create ") + QDir::toNativeSeparators(File_.fileName());
        return lrNotPossible;
    }
}

// Reads the holder from the lock file as it is at the moment of the call, so it names the holder
// right after lrHeldByOther.
TUserDbLock::THolder TUserDbLock::Holder() const {
    THolder holder;
    File_.getLockInfo(&holder.Pid, &holder.Host, &holder.Program);
    return holder;
}
