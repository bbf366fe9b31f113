// The connection's transactions: a failed statement takes its transaction with it, and a
// transaction scope stores its statements whole or not at all.
#include "db/database_set.h"
#include "db/db_connection.h"

#include "db_fixture.h"

#include <QFileInfo>
#include <SQLiteCpp/SQLiteCpp.h>
#include <gtest/gtest.h>

namespace {

// F is declared before Path and Con, so it already exists when Path's initializer and Con's hooks
// pointer use it; moving the fields would hand them an unbuilt fixture.
class ConnectionTest : public ::testing::Test {
protected:
    ConnectionTest() : Path(F.Path(QStringLiteral("u.db"))) {
        ExecOnFile(Path, "CREATE TABLE t (id INTEGER PRIMARY KEY, v text)");
        Con.SetDatabaseName(Path);
        Con.Open(false);
    }
    // Reads the file by its path rather than through Con, so the tests can tell which rows have
    // actually been committed.
    QStringList Rows() { return RowsOf(Path, "SELECT v FROM t ORDER BY id"); }

    TDbFixture F;
    QString Path;
    TDbConnection Con{QStringLiteral("SQLite3Con"), drUser, &F.Hooks};
};

// Unquoted, inf is read by SQLite as a column name, so the second insert fails. The test expects
// that failure to roll back the whole transaction, 'half' included, so the later insert of 'next'
// is committed on its own. CommitIfActive makes sure the test starts outside any transaction.
TEST_F(ConnectionTest, FailedStatementRollsBackItsTransactionSoTheNextChangeCannotCommitIt) {
    Con.CommitIfActive();
    Con.StartTransaction();
    Con.ExecTraced(QStringLiteral("INSERT INTO t (v) VALUES('half')"), 1);
    EXPECT_ANY_THROW(Con.ExecTraced(QStringLiteral("INSERT INTO t (v) VALUES(inf)"), 2));
    EXPECT_FALSE(Con.InTransaction());
    Con.Execute(QStringLiteral("INSERT INTO t (v) VALUES('next')"), 3);
    EXPECT_EQ(Rows(), QStringList({"next"}));
}

// The inner scope's Commit writes nothing while the outer scope is still open. Both rows reach the
// file only at the outer Commit, and no transaction is left afterwards.
TEST_F(ConnectionTest, ScopeCommitsOnceAndInnerCommitsWait) {
    {
        TDbTransaction outer(Con);
        Con.Execute(QStringLiteral("INSERT INTO t (v) VALUES('a')"), 1);
        {
            TDbTransaction inner(Con);
            Con.Execute(QStringLiteral("INSERT INTO t (v) VALUES('b')"), 2);
            inner.Commit();
        }
        // Nothing is on disk before the outer commit.
        EXPECT_TRUE(Rows().isEmpty());
        outer.Commit();
    }
    EXPECT_EQ(Rows(), QStringList({"a", "b"}));
    EXPECT_FALSE(Con.InTransaction());
}

// The exception leaves the try block, which destroys outer without a commit; 'a' must be rolled
// back, so 'c' is the only row stored afterwards.
TEST_F(ConnectionTest, ScopeLeftByAnErrorStoresNothing) {
    try {
        TDbTransaction outer(Con);
        Con.Execute(QStringLiteral("INSERT INTO t (v) VALUES('a')"), 1);
        Con.Execute(QStringLiteral("INSERT INTO nowhere (v) VALUES('b')"), 2);
        outer.Commit();
        FAIL() << "the statement should have failed";
    } catch (const SQLite::Exception&) {
    }
    EXPECT_FALSE(Con.InTransaction());
    Con.Execute(QStringLiteral("INSERT INTO t (v) VALUES('c')"), 3);
    EXPECT_EQ(Rows(), QStringList({"c"}));
}

// Once the error has been caught, the scope refuses further statements and its commit, and rolls
// back 'a'. Because 'c' is read back at once while outer is still alive, the refused commit must
// have left the connection outside any transaction.
TEST_F(ConnectionTest, ErrorCaughtInsideAScopeStillFailsTheScope) {
    TDbTransaction outer(Con);
    Con.Execute(QStringLiteral("INSERT INTO t (v) VALUES('a')"), 1);
    EXPECT_ANY_THROW(Con.Execute(QStringLiteral("INSERT INTO nowhere VALUES(1)"), 2));
    // The work after a swallowed error would store half a change: it is refused.
    EXPECT_ANY_THROW(Con.Execute(QStringLiteral("INSERT INTO t (v) VALUES('b')"), 3));
    EXPECT_ANY_THROW(outer.Commit());
    EXPECT_TRUE(Rows().isEmpty());
    Con.Execute(QStringLiteral("INSERT INTO t (v) VALUES('c')"), 4);
    EXPECT_EQ(Rows(), QStringList({"c"}));
}

// Switching an open connection to read-only keeps it connected and refuses writes only; switching
// it back allows the insert.
TEST_F(ConnectionTest, ReadOnlyConnectionRefusesChangesUntilSwitched) {
    Con.SetReadOnly(true);
    EXPECT_TRUE(Con.Connected());
    EXPECT_ANY_THROW(Con.Execute(QStringLiteral("INSERT INTO t (v) VALUES('a')"), 1));
    Con.SetReadOnly(false);
    Con.Execute(QStringLiteral("INSERT INTO t (v) VALUES('b')"), 2);
    EXPECT_EQ(Rows(), QStringList({"b"}));
}

// This connection is built without hooks. In read-only mode, opening a file that does not exist
// must fail without creating the file.
TEST_F(ConnectionTest, ReadOnlyConnectionNeverCreatesAFile) {
    TDbConnection con(QStringLiteral("SQLite3ConTpl"), drTemplate);
    con.SetReadOnly(true);
    con.SetDatabaseName(F.Path(QStringLiteral("absent.db")));
    EXPECT_ANY_THROW(con.Open(true));
    EXPECT_FALSE(QFileInfo::exists(F.Path(QStringLiteral("absent.db"))));
}

// reader is a second handle to the same file; its BEGIN followed by a read holds a shared lock
// until COMMIT. With a busy time-out of 50, Con's insert cannot get its write lock in time and
// fails. Once the reader commits, the lock is gone and 'b' is written.
TEST_F(ConnectionTest, WriterWaitsForAReaderWithinTheBusyTimeOut) {
    SQLite::Database reader(Path.toStdString(), SQLite::OPEN_READONLY);
    reader.exec("BEGIN");
    reader.execAndGet("SELECT count(*) FROM t");
    Con.SetBusyTimeout(50);
    // The reader holds its lock beyond the time-out: the change fails, reports it, and leaves
    // no transaction behind.
    EXPECT_ANY_THROW(Con.Execute(QStringLiteral("INSERT INTO t (v) VALUES('a')"), 1));
    EXPECT_FALSE(Con.InTransaction());
    reader.exec("COMMIT");
    Con.Execute(QStringLiteral("INSERT INTO t (v) VALUES('b')"), 2);
    EXPECT_EQ(Rows(), QStringList({"b"}));
}

} // namespace

namespace {

// After OpenTemplate the template connection is read-only, so the first UPDATE is refused.
// SetReadOnly(false) lets one update through, and reading by path shows it was committed. Setting
// read-only again refuses the delete.
TEST(DatabaseSet, TemplateIsOpenedReadOnlyAndOnlySetReadOnlyFalseMakesItWritable) {
    TDbFixture f;
    f.OpenTemplate();
    TDbConnection& tpl = f.Db.SQLite3ConTpl;
    EXPECT_TRUE(tpl.ReadOnly());
    EXPECT_ANY_THROW(tpl.Execute(QStringLiteral("UPDATE mb_parameter SET value='x'"), 10));
    tpl.SetReadOnly(false);
    tpl.Execute(QStringLiteral("UPDATE mb_parameter SET value='x' WHERE id=1"), 10);
    tpl.SetReadOnly(true);
    EXPECT_EQ(RowsOf(f.Path("devices.db"), "SELECT value FROM mb_parameter WHERE id=1"),
              QStringList({"x"}));
    EXPECT_ANY_THROW(tpl.Execute(QStringLiteral("DELETE FROM mb_parameter"), 10));
}

} // namespace
