/*
 * Tests backup and restore of the user database through BackupUserDatabase and
 * RestoreUserDatabase. The fixture builds a user database with two devices from templates and
 * clears F.Log, which collects the lines those calls log. Each test then backs up, changes rows,
 * restores, and compares snapshots of five tables. Failing cases must leave the file's bytes or
 * rows as they were, log nothing, and keep the connection usable. Further cases cover WAL mode, an
 * older schema that gets upgraded, and another process or connection holding the file.
 */
#include "db/backup_restore.h"
#include "db/history_tables.h"
#include "db/node_manager.h"
#include "db/node_tree.h"

#include "node_fixture.h"

#include <QDir>
#include <QFile>
#include <SQLiteCpp/SQLiteCpp.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// An unreadable or missing file gives an empty array, so callers can compare bytes without
// checking for open errors.
QByteArray Bytes(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The file is truncated and written, and it is closed when the QFile leaves scope, so the bytes
// are on disk before the caller reads them. A failed open ends only this helper, not the calling
// test.
void WriteText(const QString& path, const QByteArray& text) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(text);
}

class BackupRestoreTest : public ::testing::Test {
protected:
    // F is declared before Manager, so it is built first and its Db exists when Manager takes it.
    // FirstDevice keeps the first device's id so tests can delete it. The log is cleared so each
    // test sees only the lines of its own calls.
    BackupRestoreTest() : Manager(F.Db) {
        Manager.SetReplaceTags(&TestReplaceTags);
        FirstDevice = Manager.AddNodeFromTemplate(39);
        Manager.AddNodeFromTemplate(13);
        F.Log.clear();
    }

    // The rows come in a fixed order per table, so two snapshots are equal only when every row of
    // all five tables matches.
    QStringList Snapshot() {
        return F.UserRows("SELECT * FROM mb_node ORDER BY id") +
               F.UserRows("SELECT * FROM mb_parameter ORDER BY id") +
               F.UserRows("SELECT * FROM mb_segment ORDER BY id") +
               F.UserRows("SELECT * FROM mb_history ORDER BY id") +
               F.UserRows("SELECT * FROM mb_historyvalue ORDER BY hid, modreg");
    }

    // The user database is still open and answers queries.
    void ExpectUsable() {
        // A failed assertion here returns only from this helper; the test goes on and is marked
        // failed.
        ASSERT_TRUE(F.Db.SQLite3Con.Connected());
        EXPECT_FALSE(ReadNodeTree(F.Db, 1, {}).Empty());
    }

    QStringList UserFolderEntries() {
        return QDir(QFileInfo(F.UserPath).absolutePath()).entryList(QDir::Files);
    }

    TNodeFixture F;
    TNodeManager Manager;
    int FirstDevice = -1;
};

} // namespace

TEST_F(BackupRestoreTest, BackupThenRestoreGivesBackTheSameRows) {
    // The parameter history goes along; deleting the device drops its snapshot.
    F.Db.SQLite3Con.Execute(
        QStringLiteral("INSERT INTO mb_history (id,nodeid,kind) VALUES (1,%1,'read');"
                       "INSERT INTO mb_historyvalue (hid,modreg,value) VALUES (1,41001,'3')")
            .arg(FirstDevice),
        0);
    const QStringList before = Snapshot();
    const QString backup = F.Path("backup.dbb");
    // A file already at the target path checks that the backup replaces it instead of failing.
    WriteText(backup, "an older backup that is replaced");

    ASSERT_TRUE(BackupUserDatabase(F.Db, backup).Ok());
    EXPECT_EQ(F.Log, QStringList({"BACKUP in " + backup}));
    Manager.DeleteDevice(FirstDevice);
    Manager.AddNodeFromTemplate(13);
    // This proves the restore has something to undo; without it the later equality would pass
    // trivially.
    ASSERT_NE(Snapshot(), before);
    F.Log.clear();

    const TBackupResult result = RestoreUserDatabase(F.Db, backup);

    ASSERT_TRUE(result.Ok()) << result.Detail.toStdString();
    EXPECT_EQ(Snapshot(), before);
    EXPECT_EQ(F.Log, QStringList({"RESTORE from " + backup}));
    // No journal or temporary file is left beside the database after the restore.
    EXPECT_EQ(UserFolderEntries(), QStringList({"kolvanebus.db"}));
    ExpectUsable();
}

TEST_F(BackupRestoreTest, FailedBackupIsReported) {
    const TBackupResult result = BackupUserDatabase(F.Db, F.Path("no/such/folder/b.dbb"));

    // A target in a folder that does not exist fails the copy with a detail text, and nothing is
    // logged.
    EXPECT_EQ(result.Error, beCopyFailed);
    EXPECT_FALSE(result.Detail.isEmpty());
    EXPECT_TRUE(F.Log.isEmpty());
    ExpectUsable();
}

TEST_F(BackupRestoreTest, BackupOverTheDatabaseItselfIsRefused) {
    // The later update and count show that the refusal left the connection writable and the four
    // mb_node rows of the two template devices in place.
    EXPECT_EQ(BackupUserDatabase(F.Db, F.UserPath).Error, beTargetIsDatabase);
    F.Db.SQLite3Con.Execute("UPDATE mb_segment SET tag='after' WHERE id=1", 0);
    EXPECT_EQ(F.UserRows("SELECT tag FROM mb_segment"), QStringList({"after"}));
    EXPECT_EQ(F.UserRows("SELECT count(*) FROM mb_node"), QStringList({"4"}));
    EXPECT_TRUE(F.Log.isEmpty());
}

TEST_F(BackupRestoreTest, RestoringAFileThatIsNoUserDatabaseChangesNothingAndSaysWhy) {
    const QString text = F.Path("notes.dbb");
    WriteText(text, QByteArray("these are notes, not a database\n").repeated(200));
    const QString partial = F.Path("partial.dbb");
    ExecOnFile(partial, "CREATE TABLE mb_segment (id int); CREATE TABLE mb_node (id int);");
    const QString empty = F.Path("empty.dbb");
    WriteText(empty, "");
    struct Case {
        QString File;
        TBackupError Error;
        QString Detail;
    };
    // Detail is compared only where a case gives one. A zero-byte file counts as a database
    // lacking all three tables, listed in the order mb_segment, mb_node, mb_parameter.
    const Case cases[] = {
        {text, beNotADatabase, {}},
        {partial, beMissingTables, "mb_parameter"},
        {empty, beMissingTables, "mb_segment, mb_node, mb_parameter"},
        {F.Path("missing.dbb"), beSourceMissing, F.Path("missing.dbb")},
    };
    // The bytes are read once before the loop, and each case must leave them identical.
    const QByteArray userFile = Bytes(F.UserPath);
    for (const Case& c : cases) {
        const TBackupResult result = RestoreUserDatabase(F.Db, c.File);

        EXPECT_EQ(result.Error, c.Error) << c.File.toStdString();
        if (!c.Detail.isEmpty()) {
            EXPECT_EQ(result.Detail, c.Detail);
        }
        EXPECT_FALSE(result.Detail.isEmpty());
        EXPECT_EQ(Bytes(F.UserPath), userFile);
        EXPECT_TRUE(F.Log.isEmpty());
        ExpectUsable();
    }
}

TEST_F(BackupRestoreTest, RestoringTheOpenFileItselfKeepsItsRows) {
    const QStringList before = Snapshot();

    // A restore from the very file that is open must succeed and change no row.
    const TBackupResult result = RestoreUserDatabase(F.Db, F.UserPath);

    ASSERT_TRUE(result.Ok()) << result.Detail.toStdString();
    EXPECT_EQ(Snapshot(), before);
    EXPECT_EQ(UserFolderEntries(), QStringList({"kolvanebus.db"}));
    ExpectUsable();
}

TEST_F(BackupRestoreTest, AnOlderBackupGetsTheColumnsItLacks) {
    const QString old = F.Path("old.dbb");
    ExecOnFile(old, "CREATE TABLE mb_segment (id INTEGER PRIMARY KEY, pid int, sorting int,"
                    " caption varchar(64), tag varchar(16));"
                    "INSERT INTO mb_segment VALUES(1,0,0,'Halle 3','');"
                    "CREATE TABLE mb_node (id INTEGER PRIMARY KEY, pid int, parentID int,"
                    " name varchar(32), addr int, tag varchar(16), rfid varchar(16), icon int,"
                    " icon_active int);"
                    "INSERT INTO mb_node VALUES(4,1,0,'DI4',7,'Pumpe','',20,21);"
                    "CREATE TABLE mb_parameter (id INTEGER PRIMARY KEY, pid int);");

    ASSERT_TRUE(RestoreUserDatabase(F.Db, old).Ok());

    // Each column and table the older file lacks is added and logged. The tree then reads the
    // segment and node caption from the old rows, and the node shows expanded.
    EXPECT_TRUE(F.Log.contains("Add Field: mb_node.collapse"));
    EXPECT_TRUE(F.Log.contains("Add Table: mb_history"));
    EXPECT_TRUE(F.Log.contains("Add Table: mb_linkpass"));
    EXPECT_TRUE(HasHistoryTables(F.Db.SQLite3Con));
    const TNodeTree tree = ReadNodeTree(F.Db, 1, {});
    ASSERT_FALSE(tree.Empty());
    EXPECT_EQ(tree.Segment->Caption, QStringLiteral("Halle 3"));
    ASSERT_EQ(tree.Segment->Children.size(), 1u);
    EXPECT_EQ(tree.Segment->Children[0].Caption, QStringLiteral("[ 7 ]  DI4: Pumpe"));
    EXPECT_TRUE(tree.Segment->Children[0].Expanded);
}

TEST_F(BackupRestoreTest, BackupOfADatabaseInWalModeRestoresWithEveryRow) {
    // Another tool switched the database to WAL; the rows written since live in its -wal file.
    F.Db.SQLite3Con.Close();
    ExecOnFile(F.UserPath, "PRAGMA journal_mode=WAL");
    F.Db.SQLite3Con.Open(false);
    Manager.AddNodeFromTemplate(39);
    ASSERT_TRUE(QFile::exists(F.UserPath + "-wal"));
    const QStringList before = Snapshot();
    const QString backup = F.Path("wal.dbb");

    ASSERT_TRUE(BackupUserDatabase(F.Db, backup).Ok());

    // One self-contained file, not in WAL mode, holding every row.
    EXPECT_FALSE(QFile::exists(backup + "-wal"));
    // The backup is in rollback mode and has as many nodes as the live database, including those
    // still in the -wal file.
    EXPECT_EQ(RowsOf(backup, "PRAGMA journal_mode"), QStringList({"delete"}));
    EXPECT_EQ(RowsOf(backup, "SELECT count(*) FROM mb_node"),
              F.UserRows("SELECT count(*) FROM mb_node"));
    Manager.DeleteDevice(FirstDevice);
    ASSERT_TRUE(RestoreUserDatabase(F.Db, backup).Ok());
    EXPECT_EQ(Snapshot(), before);
}

TEST_F(BackupRestoreTest, RestoreWhileAnotherProcessHoldsTheDatabaseIsRefused) {
    const QString backup = F.Path("b.dbb");
    ASSERT_TRUE(BackupUserDatabase(F.Db, backup).Ok());
    Manager.DeleteDevice(FirstDevice);
    const QStringList current = Snapshot();
    // Pipe ready lets the parent wait until the child holds its read transaction, and pipe finish
    // lets the child end it afterwards. The child leaves with _exit so it does not run the
    // parent's destructors or test teardown.
    int ready[2], finish[2];
    ASSERT_EQ(pipe(ready), 0);
    ASSERT_EQ(pipe(finish), 0);
    const pid_t reader = fork();
    if (reader == 0) {
        // Another process in the middle of reading the database.
        SQLite::Database db(F.UserPath.toStdString(), SQLite::OPEN_READONLY);
        // BEGIN followed by a SELECT takes a shared lock that lasts until the child reads from
        // finish.
        db.exec("BEGIN");
        db.execAndGet("SELECT count(*) FROM mb_parameter");
        (void)!write(ready[1], "R", 1);
        char end;
        (void)!read(finish[0], &end, 1);
        _exit(0);
    }
    char signal = 0;
    ASSERT_EQ(read(ready[0], &signal, 1), 1);
    // A 100 ms busy timeout makes the refused restore return quickly instead of waiting on the
    // lock.
    F.Db.SQLite3Con.SetBusyTimeout(100);
    F.Log.clear();

    const TBackupResult refused = RestoreUserDatabase(F.Db, backup);

    (void)!write(finish[1], "E", 1);
    waitpid(reader, nullptr, 0);
    EXPECT_EQ(refused.Error, beInUse);
    EXPECT_EQ(Snapshot(), current);
    EXPECT_TRUE(F.Log.isEmpty());
    ExpectUsable();
    EXPECT_TRUE(RestoreUserDatabase(F.Db, backup).Ok());
}

TEST_F(BackupRestoreTest, ProcessThatKeepsTheDatabaseOpenSeesTheRestoreAndKeepsItsWrites) {
    const QString backup = F.Path("b.dbb");
    ASSERT_TRUE(BackupUserDatabase(F.Db, backup).Ok());
    const QString restoredCount = F.UserRows("SELECT count(*) FROM mb_node").value(0);
    Manager.DeleteDevice(FirstDevice);
    // This connection is opened before the restore, and its busy timeout lets it wait while the
    // restore writes.
    SQLite::Database other(F.UserPath.toStdString(), SQLite::OPEN_READWRITE);
    other.setBusyTimeout(1000);
    ASSERT_NE(QString::fromStdString(other.execAndGet("SELECT count(*) FROM mb_node").getString()),
              restoredCount);

    ASSERT_TRUE(RestoreUserDatabase(F.Db, backup).Ok());

    // The file was not replaced behind the other connection's back: it reads the restored rows,
    // and what it writes lands in the database the program works on.
    EXPECT_EQ(QString::fromStdString(other.execAndGet("SELECT count(*) FROM mb_node").getString()),
              restoredCount);
    // A write from the other connection shows up through F.Db, so both work on the same restored
    // file.
    other.exec("UPDATE mb_segment SET tag='Halle 9'");
    EXPECT_EQ(F.UserRows("SELECT tag FROM mb_segment"), QStringList({"Halle 9"}));
}
