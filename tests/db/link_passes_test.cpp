// The link figures each pass leaves in the user database: stored and read back per device, the
// table made where an older file lacks it, and what an older program does with the file.
#include "db/link_passes.h"
#include "db/user_database.h"

#include "db_fixture.h"

#include <QTimeZone>
#include <gtest/gtest.h>

namespace {

TLinkPassRow Pass(int deviceId, const char* kind, qint64 requests, qint64 timeOuts, qint64 p95Us) {
    TLinkPassRow row;
    row.DeviceId = deviceId;
    row.Time = QDateTime(QDate(2026, 12, 13), QTime(10, 2, 11), QTimeZone(3600));
    row.Kind = QLatin1String(kind);
    row.Connection = QStringLiteral("Modbus RTU over TCP - gw'1 : 1503 @7");
    row.Requests = requests;
    row.Answers = requests - timeOuts;
    row.TimeOuts = timeOuts;
    row.P95Us = p95Us;
    return row;
}

class LinkPassesTest : public ::testing::Test {
protected:
    void SetUp() override {
        F.OpenTemplate();
        Path = F.Path(QStringLiteral("u/kolvanebus.db"));
        OpenUserDatabase(F.Db, Path);
    }
    TDbFixture F;
    QString Path;
};

TEST_F(LinkPassesTest, PassesAreKeptPerDeviceOldestFirst) {
    StoreLinkPass(F.Db, Pass(4, "read", 212, 0, 18000));
    StoreLinkPass(F.Db, Pass(5, "read", 10, 10, 0));
    StoreLinkPass(F.Db, Pass(4, "write", 40, 2, 21500));
    StoreLinkPass(F.Db, Pass(4, "read", 200, 8, 35000));

    const std::vector<TLinkPassRow> last = LinkPasses(F.Db, 4, 2);
    ASSERT_EQ(last.size(), 2u);
    EXPECT_EQ(last[0].Kind, QStringLiteral("write"));
    EXPECT_EQ(last[0].P95Us, 21500);
    EXPECT_EQ(last[1].Requests, 200);
    EXPECT_DOUBLE_EQ(last[1].ErrorPercent(), 4.0);
    EXPECT_EQ(last[1].Connection, QStringLiteral("Modbus RTU over TCP - gw'1 : 1503 @7"));
    EXPECT_EQ(last[1].Time, Pass(4, "read", 0, 0, 0).Time);
    EXPECT_EQ(LinkPasses(F.Db, 4, 10).size(), 3u);
    ASSERT_TRUE(LatestLinkPass(F.Db, 5).has_value());
    EXPECT_EQ(LatestLinkPass(F.Db, 5)->TimeOuts, 10);
    EXPECT_FALSE(LatestLinkPass(F.Db, 6).has_value());
}

// A file written before the table existed gains it at the start; a program that does not know the
// table keeps adding and deleting devices in the file, and a deleted device takes its passes along.
TEST_F(LinkPassesTest, OlderFileGainsTheTableAndOlderProgramsStillWork) {
    StoreLinkPass(F.Db, Pass(4, "read", 1, 0, 1));
    F.Db.CloseAll();
    ExecOnFile(Path, QStringLiteral("DROP TRIGGER mb_linkpass_delete; DROP TABLE mb_linkpass;"));
    F.Log.clear();

    OpenUserDatabase(F.Db, Path);
    EXPECT_TRUE(F.Log.contains(QStringLiteral("Add Table: mb_linkpass")));
    EXPECT_TRUE(LinkPasses(F.Db, 4, 10).empty());
    StoreLinkPass(F.Db, Pass(4, "read", 3, 0, 900));
    StoreLinkPass(F.Db, Pass(9, "read", 5, 1, 900));
    F.Db.CloseAll();
    F.Log.clear();
    OpenUserDatabase(F.Db, Path);
    EXPECT_FALSE(F.Log.contains(QStringLiteral("Add Table: mb_linkpass")));
    F.Db.CloseAll();

    // What an older program runs on its own tables.
    ExecOnFile(Path,
               QStringLiteral("INSERT INTO mb_node (id, pid, parentID, name) VALUES "
                              "(4, 1, 0, 'UT10'), (5, 1, 4, 'AI'), (9, 1, 0, 'DI4');"
                              "DELETE FROM mb_node WHERE id=5; DELETE FROM mb_node WHERE id=4;"));
    EXPECT_EQ(RowsOf(Path, QStringLiteral("SELECT nodeid, requests FROM mb_linkpass")),
              QStringList({"9|5"}));
}

// A backup restored since the start is an older file that the start's upgrade never saw.
TEST_F(LinkPassesTest, StoringIntoAFileWithoutTheTableMakesIt) {
    F.Db.SQLite3Con.Execute(QStringLiteral("DROP TABLE mb_linkpass"), 1);
    EXPECT_TRUE(LinkPasses(F.Db, 4, 10).empty());
    EXPECT_GT(StoreLinkPass(F.Db, Pass(4, "write", 7, 0, 1200)), 0);
    EXPECT_EQ(LatestLinkPass(F.Db, 4)->Requests, 7);
}

} // namespace
