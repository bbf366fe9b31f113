// A program killed (SIGKILL) in the middle of its database work leaves a database that opens,
// passes the integrity check and holds every node as it was before or after its own
// transaction. A forked child runs the real work (creating the database, adding, deleting,
// restoring, a read pass and a write pass against a scripted device) on a VFS that stops it at
// a chosen file operation; the parent kills it there and checks what is on disk. The states a
// kill may leave are those between the work's transactions, found by letting the child end
// after each commit; each piece of work must also be the number of transactions it promises
// (one add, one delete, one node per read).
//
// A sample of the kill points runs by default; PARSETTA_KILL_POINTS=all runs every one
// (scripts/kill-test.sh).
#include "db/backup_restore.h"
#include "db/node_manager.h"
#include "db/user_database.h"
#include "devcomm/device_read_pass.h"
#include "devcomm/device_write_pass.h"
#include "devcomm_fixture.h"
#include "scripted_link.h"
#include "stop_point_vfs.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <SQLiteCpp/SQLiteCpp.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <set>
#include <sstream>
#include <sys/wait.h>

namespace {

enum class TWork { Creation, Add, Delete, Restore, ReadPass, WritePass };

const char* WorkName(TWork work) {
    switch (work) {
    case TWork::Creation:
        return "creation";
    case TWork::Add:
        return "add";
    case TWork::Delete:
        return "delete";
    case TWork::Restore:
        return "restore";
    case TWork::ReadPass:
        return "read pass";
    case TWork::WritePass:
        return "write pass";
    }
    return "?";
}

struct TRun {
    bool Killed = false;
    int Exit = -1;
    long Operations = 0;
    std::vector<long> CommitPoints; // the operation that completed each commit
};

void OpenTemplate(TDatabaseSet& db) {
    db.SQLite3ConTpl.SetDatabaseName(QStringLiteral(PARSETTA_DEVICES_DB));
    db.SQLite3ConTpl.Open(false);
}

// The UT10 at station 1, with values other than the template's.
void PutUt10(TScriptedLink& link) {
    link.PutDevice(1, 0x000D, 0x0106, "UT-0001", 1, "TT-101");
    auto& r = link.Devices[1];
    r[1001] = 1234;
    r[1010] = 0x4080;
    r[1302] = 0x4180;
    r[1311] = 77;
}

// Every row of every table, sorted (a table without row ids has no insertion order), for
// comparing states; the times of the read and write records and of the history's snapshots
// depend on the clock and count only as set or not.
QString Dump(SQLite::Database& db) {
    QStringList tables;
    SQLite::Statement names(db, "SELECT name FROM sqlite_master WHERE type='table' ORDER BY name");
    while (names.executeStep())
        tables << QString::fromUtf8(names.getColumn(0).getText());
    QString text;
    for (const QString& table : tables) {
        text += QStringLiteral("== ") + table + QLatin1Char('\n');
        SQLite::Statement rows(db, ("SELECT * FROM " + table).toStdString());
        QStringList lines;
        while (rows.executeStep()) {
            QString line;
            for (int i = 0; i < rows.getColumnCount(); ++i) {
                QString value = QString::fromUtf8(rows.getColumn(i).getText());
                const QString column = QString::fromUtf8(rows.getColumnName(i));
                const bool clock = (table == u"mb_nodetime" && column != u"id") ||
                                   (table == u"mb_history" && column == u"time");
                if (clock && !value.isEmpty())
                    value = QStringLiteral("<time>");
                line += value + QLatin1Char('|');
            }
            lines << line;
        }
        lines.sort();
        text += lines.join(QLatin1Char('\n')) + QLatin1Char('\n');
    }
    return text;
}

class TKillBench {
public:
    explicit TKillBench(TWork work) : Work_(work) {
        const QString root = QFileInfo(Dir_.path()).canonicalFilePath();
        UserPath_ = root + QStringLiteral("/user/KOLVANE/kolvanebus.db");
        Initial_ = root + QStringLiteral("/initial.db");
        Backup_ = root + QStringLiteral("/backup.dbb");
        if (Work_ != TWork::Creation)
            PrepareInitial();
    }

    // Puts the database back to the state before the work.
    void Reset() {
        QDir(QFileInfo(UserPath_).absolutePath()).removeRecursively();
        if (Work_ == TWork::Creation)
            return;
        QDir().mkpath(QFileInfo(UserPath_).absolutePath());
        QFile::copy(Initial_, UserPath_);
    }

    TRun Run(long stopBefore, long exitAfterCommit) {
        Reset();
        int report[2];
        if (pipe(report) != 0)
            return {};
        const pid_t pid = fork();
        if (pid == 0) {
            close(report[0]);
            stop_point_vfs::Install({UserPath_.toStdString(), stopBefore, exitAfterCommit});
            const int code = DoWork();
            std::string text = std::to_string(stop_point_vfs::State().Operations);
            for (long point : stop_point_vfs::State().Commits)
                text += ' ' + std::to_string(point);
            (void)!write(report[1], text.data(), text.size());
            _exit(code);
        }
        close(report[1]);
        TRun run;
        int status = 0;
        waitpid(pid, &status, WUNTRACED);
        if (WIFSTOPPED(status)) {
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
            run.Killed = WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
        } else if (WIFEXITED(status)) {
            run.Exit = WEXITSTATUS(status);
        }
        std::string text;
        char chunk[256];
        for (ssize_t n; (n = read(report[0], chunk, sizeof chunk)) > 0;)
            text.append(chunk, static_cast<size_t>(n));
        close(report[0]);
        std::istringstream in(text);
        in >> run.Operations;
        for (long point; in >> point;)
            run.CommitPoints.push_back(point);
        return run;
    }

    // The database as the next start finds it: opened (a hot journal rolled back), checked,
    // every row. Empty for no database.
    QString State() {
        if (!QFileInfo::exists(UserPath_))
            return QString();
        SQLite::Database db(UserPath_.toStdString(), SQLite::OPEN_READWRITE);
        const std::string check = db.execAndGet("PRAGMA integrity_check").getString();
        EXPECT_EQ(check, "ok") << WorkName(Work_);
        return Dump(db);
    }

    // The next start opens the database: it upgrades a complete one, creates one that is not
    // there, and never has to repair anything.
    void ExpectNextStartFindsItWhole(const QString& state, const QString& context) {
        TDbHooks hooks;
        TDatabaseSet db(&hooks);
        OpenTemplate(db);
        const TUserDbOpening opening = OpenUserDatabase(db, UserPath_);
        EXPECT_EQ(opening, state.contains(QStringLiteral("== mb_segment")) ? udUpgraded : udCreated)
            << context.toStdString();
        db.CloseAll();
    }

    // The read pass stores one transaction per node that has readable rows.
    int ReadNodes() {
        SQLite::Database db(UserPath_.toStdString(), SQLite::OPEN_READONLY);
        return db
            .execAndGet("SELECT count(DISTINCT pid) FROM mb_parameter WHERE (access & 1)=1"
                        " AND pid<>0")
            .getInt();
    }

private:
    void PrepareInitial() {
        TDbHooks hooks;
        TDatabaseSet db(&hooks);
        OpenTemplate(db);
        CreateUserDatabase(db, Initial_);
        TNodeManager nodes(db);
        if (Work_ == TWork::Restore) {
            nodes.AddNodeFromTemplate(34);
            nodes.AddNodeFromTemplate(8);
            db.SQLite3Con.Execute(QStringLiteral("UPDATE mb_segment SET caption='Halle 2'"), 0);
            if (!BackupUserDatabase(db, Backup_).Ok())
                ADD_FAILURE() << "no backup";
            db.SQLite3Con.Execute(QStringLiteral("DELETE FROM mb_node"), 0);
            db.SQLite3Con.Execute(QStringLiteral("DELETE FROM mb_parameter WHERE pid<>0"), 0);
        }
        if (Work_ == TWork::Add || Work_ == TWork::Delete || Work_ == TWork::WritePass)
            DeviceId_ = nodes.AddNodeFromTemplate(39);
        if (Work_ == TWork::Delete || Work_ == TWork::Restore)
            nodes.AddNodeFromTemplate(13);
        db.SQLite3Con.Execute(
            QStringLiteral("UPDATE mb_node SET addr=1, rfid='UT-0001' WHERE id=%1").arg(DeviceId_),
            0);
        db.CloseAll();
    }

    // The work itself, in the child; its exit status: 0 done, 3 failed.
    int DoWork() {
        try {
            TDbHooks hooks;
            TDatabaseSet db(&hooks);
            OpenTemplate(db);
            if (Work_ == TWork::Creation) {
                OpenUserDatabase(db, UserPath_);
                return Finish(db);
            }
            db.SQLite3Con.SetDatabaseName(UserPath_);
            db.SQLite3Con.Open(false);
            TNodeManager nodes(db);
            TScriptedLink link;
            PutUt10(link);
            TRecordedMessages messages;
            TDeviceContext context{link, messages, {}, false};
            TDeviceInfo info;
            switch (Work_) {
            case TWork::Add:
                nodes.AddNodeFromTemplate(39);
                break;
            case TWork::Delete:
                nodes.DeleteDevice(DeviceId_);
                break;
            case TWork::Restore:
                if (!RestoreUserDatabase(db, Backup_).Ok())
                    return 3;
                break;
            case TWork::ReadPass: {
                TDeviceReadPass pass(db, nodes, context, info);
                if (pass.Run().Outcome != roDone)
                    return 3;
                break;
            }
            case TWork::WritePass: {
                TDeviceWritePass pass(db, context, info);
                if (pass.Run(DeviceId_) != woDone)
                    return 3;
                break;
            }
            case TWork::Creation:
                break;
            }
            return Finish(db);
        } catch (const std::exception&) {
            return 3;
        }
    }

    int Finish(TDatabaseSet& db) {
        stop_point_vfs::End();
        db.CloseAll();
        return 0;
    }

    TWork Work_;
    QTemporaryDir Dir_;
    QString UserPath_;
    QString Initial_;
    QString Backup_;
    int DeviceId_ = 0;
};

// The kill points to try out of 1 .. operations + 1 (the last: the work done, the database still
// open): every one with PARSETTA_KILL_POINTS=all, else an even spread and the operations around
// each commit.
std::vector<long> KillPoints(long operations, const std::vector<long>& commits) {
    std::set<long> points;
    const QByteArray setting = qgetenv("PARSETTA_KILL_POINTS");
    const long last = operations + 1;
    if (setting == "all") {
        for (long p = 1; p <= last; ++p)
            points.insert(p);
    } else {
        const long spread = setting.isEmpty() ? 10 : std::max(2, setting.toInt());
        for (long i = 0; i < spread; ++i)
            points.insert(1 + i * (last - 1) / (spread - 1));
        for (long commit : commits)
            for (long p = commit - 1; p <= commit + 1; ++p)
                points.insert(p);
    }
    std::vector<long> inside;
    std::copy_if(points.begin(), points.end(), std::back_inserter(inside),
                 [&](long p) { return p >= 1 && p <= last; });
    return inside;
}

class DatabaseKillTest : public ::testing::TestWithParam<TWork> {};

TEST_P(DatabaseKillTest, KillAnywhereLeavesTheStateBeforeOrAfterATransaction) {
    const TWork work = GetParam();
    TKillBench bench(work);

    // The whole work once, then the states after each of its commits.
    bench.Reset();
    std::vector<QString> states{bench.State()};
    const TRun full = bench.Run(0, 0);
    ASSERT_EQ(full.Exit, 0) << WorkName(work);
    const QString last = bench.State();
    const long commits = static_cast<long>(full.CommitPoints.size());
    const int readNodes = work == TWork::ReadPass ? bench.ReadNodes() : 0;
    for (long k = 1; k < commits; ++k) {
        const TRun partial = bench.Run(0, k);
        ASSERT_EQ(partial.Exit, 0);
        states.push_back(bench.State());
    }
    states.push_back(last);
    // Each piece of work is the transactions it promises: the add, the delete, the creation,
    // the restore one each; the write pass only its time record; the read pass the device it
    // adds, one per node with readable rows, and its time record.
    const long expected = work == TWork::ReadPass ? 2 + readNodes : 1;
    EXPECT_EQ(commits, expected) << WorkName(work);

    std::set<int> seen;
    const std::vector<long> points = KillPoints(full.Operations, full.CommitPoints);
    for (long point : points) {
        const QString context = QStringLiteral("%1, killed before operation %2 of %3")
                                    .arg(QLatin1String(WorkName(work)))
                                    .arg(point)
                                    .arg(full.Operations);
        const TRun run = bench.Run(point, 0);
        ASSERT_TRUE(run.Killed) << context.toStdString();
        const QString state = bench.State();
        const auto found = std::find(states.begin(), states.end(), state);
        EXPECT_NE(found, states.end()) << context.toStdString() << "\n" << state.toStdString();
        if (found != states.end())
            seen.insert(static_cast<int>(found - states.begin()));
        bench.ExpectNextStartFindsItWhole(state, context);
    }
    // The points reach both sides of the work.
    EXPECT_TRUE(seen.count(0)) << WorkName(work);
    EXPECT_TRUE(seen.count(static_cast<int>(states.size()) - 1)) << WorkName(work);
    std::printf("%s: %ld file operations, %ld commits, %zu kill points\n", WorkName(work),
                full.Operations, commits, points.size());
}

INSTANTIATE_TEST_SUITE_P(Work, DatabaseKillTest,
                         ::testing::Values(TWork::Creation, TWork::Add, TWork::Delete,
                                           TWork::Restore, TWork::ReadPass, TWork::WritePass),
                         [](const auto& info) {
                             std::string name = WorkName(info.param);
                             std::replace(name.begin(), name.end(), ' ', '_');
                             return name;
                         });

} // namespace
