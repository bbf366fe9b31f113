#pragma once

#include <QLockFile>
#include <QString>

// One program at a time on a user database: the window and the command-line program take this
// lock before they open the database and keep it while they run. It is a file beside the
// database ("kolvanebus.db.lock") that names its holder (process id, host, program) and carries
// an exclusive system lock while the holder runs; the lock of a process that ended without
// removing it (killed, crashed) is taken over by the next start.
class TUserDbLock {
public:
    enum TResult {
        lrLocked,      // this process holds the lock now
        lrHeldByOther, // another running process holds it (Holder() names it)
        lrNotPossible  // no lock file can be made there (ErrorText() says why)
    };

    explicit TUserDbLock(const QString& databasePath);
    TUserDbLock(const TUserDbLock&) = delete;
    TUserDbLock& operator=(const TUserDbLock&) = delete;

    static QString LockFilePath(const QString& databasePath);

    // Tries once, or until waitMs have passed; creates the database's folder when it is missing.
    TResult TryLock(int waitMs = 0);
    bool Locked() const { return File_.isLocked(); }
    void Unlock() { File_.unlock(); }

    struct THolder {
        qint64 Pid = 0;
        QString Host;
        QString Program;
    };
    // The holder named in the lock file (after lrHeldByOther).
    THolder Holder() const;
    QString ErrorText() const { return Error_; }

private:
    QString DatabasePath_;
    QLockFile File_;
    QString Error_;
};
