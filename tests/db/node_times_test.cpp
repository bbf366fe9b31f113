// Last read and write times: kept per device, made on first use, gone with the device, so a
// device that later gets the same id starts without times.
#include "db/node_times.h"
#include "db/user_database.h"
#include "db_fixture.h"

#include <gtest/gtest.h>

TEST(NodeTimesTest, TimesBelongToTheirDeviceAndGoWithIt) {
    TDbFixture f;
    f.OpenTemplate();
    CreateUserDatabase(f.Db, f.Path(QStringLiteral("user.db")));
    TDbConnection& user = f.Db.SQLite3Con;
    user.Execute(QStringLiteral("INSERT INTO mb_node (id, pid, name) VALUES (7, 1, 'UT10')"), 0);
    EXPECT_FALSE(ReadNodeTimes(f.Db, 7).LastRead.isValid()); // no table yet

    const QDateTime read = QDateTime::fromString(QStringLiteral("2026-03-01T10:15:00+01:00"),
                                                 Qt::ISODate);
    RecordNodeTime(f.Db, 7, ntRead, read);
    RecordNodeTime(f.Db, 7, ntWrite, read.addSecs(60));
    const TNodeTimes times = ReadNodeTimes(f.Db, 7);
    EXPECT_EQ(times.LastRead, read);
    EXPECT_EQ(times.LastWrite, read.addSecs(60));
    EXPECT_FALSE(ReadNodeTimes(f.Db, 8).LastRead.isValid());

    user.Execute(QStringLiteral("DELETE FROM mb_node WHERE id=7"), 0);
    user.Execute(QStringLiteral("INSERT INTO mb_node (id, pid, name) VALUES (7, 1, 'AI4')"), 0);
    EXPECT_FALSE(ReadNodeTimes(f.Db, 7).LastRead.isValid());
    EXPECT_FALSE(ReadNodeTimes(f.Db, 7).LastWrite.isValid());
}
