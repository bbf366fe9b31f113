// One program at a time on a user database, across processes: a second program is refused and
// told who holds the database; the lock of a killed program is taken over.
#include "db/user_db_lock.h"

#include "db_fixture.h"

#include <QCoreApplication>
#include <QFile>
#include <csignal>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// A child process that takes the lock of path and keeps it until it is killed or told to end.
class TLockingChild {
public:
    explicit TLockingChild(const QString& path) {
        int ready[2], finish[2];
        if (pipe(ready) != 0 || pipe(finish) != 0)
            return;
        Pid = fork();
        if (Pid == 0) {
            TUserDbLock lock(path);
            const char result = lock.TryLock() == TUserDbLock::lrLocked ? 'L' : 'F';
            (void)!write(ready[1], &result, 1);
            char end;
            (void)!read(finish[0], &end, 1);
            _exit(0);
        }
        close(ready[1]);
        close(finish[0]);
        Finish_ = finish[1];
        char result = 0;
        Locked = read(ready[0], &result, 1) == 1 && result == 'L';
        close(ready[0]);
    }
    ~TLockingChild() {
        if (Pid > 0) {
            kill(Pid, SIGKILL);
            waitpid(Pid, nullptr, 0);
        }
        if (Finish_ >= 0)
            close(Finish_);
    }
    void Kill() {
        kill(Pid, SIGKILL);
        waitpid(Pid, nullptr, 0);
        Pid = -1;
    }

    pid_t Pid = -1;
    bool Locked = false;

private:
    int Finish_ = -1;
};

TEST(UserDbLock, SecondHolderIsRefusedAndToldWhoHoldsTheDatabase) {
    TDbFixture f;
    const QString db = f.Path("KOLVANE/RERUDADadivod/kolvanebus.db");
    TLockingChild other(db);
    ASSERT_TRUE(other.Locked);

    TUserDbLock lock(db);
    EXPECT_EQ(lock.TryLock(), TUserDbLock::lrHeldByOther);
    EXPECT_EQ(lock.Holder().Pid, other.Pid);
    EXPECT_FALSE(lock.Holder().Program.isEmpty());

    // Within one process too: a second window of the same program is refused.
    other.Kill();
    ASSERT_EQ(lock.TryLock(), TUserDbLock::lrLocked);
    TUserDbLock second(db);
    EXPECT_EQ(second.TryLock(), TUserDbLock::lrHeldByOther);
    EXPECT_EQ(second.Holder().Pid, QCoreApplication::applicationPid());
    lock.Unlock();
    EXPECT_EQ(second.TryLock(), TUserDbLock::lrLocked);
    EXPECT_TRUE(QFile::exists(TUserDbLock::LockFilePath(db)));
    second.Unlock();
    EXPECT_FALSE(QFile::exists(TUserDbLock::LockFilePath(db)));
}

TEST(UserDbLock, LockOfAKilledProgramIsTakenOver) {
    TDbFixture f;
    const QString db = f.Path("u.db");
    TLockingChild killed(db);
    ASSERT_TRUE(killed.Locked);
    killed.Kill();
    // The killed holder could not remove its lock file; it names a process that is gone.
    ASSERT_TRUE(QFile::exists(TUserDbLock::LockFilePath(db)));

    TUserDbLock lock(db);
    EXPECT_EQ(lock.TryLock(), TUserDbLock::lrLocked);
}

TEST(UserDbLock, NoPlaceForTheLockIsNotARefusal) {
    TDbFixture f;
    ExecOnFile(f.Path("plain"), "CREATE TABLE t (x)");
    TUserDbLock lock(f.Path("plain/sub/u.db"));
    EXPECT_EQ(lock.TryLock(), TUserDbLock::lrNotPossible);
    EXPECT_FALSE(lock.ErrorText().isEmpty());
}

} // namespace
