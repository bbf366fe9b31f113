// The parameter history: snapshots stored whole or as differences and read back whole, a broken
// chain never passing for values, the device's known state and the rows that differ from it,
// the history going with its device, and an import stored together with its snapshot.
#include "params/parameter_history.h"

#include "db/database_set.h"
#include "db/db_query.h"
#include "db/history_tables.h"
#include "db/user_database.h"
#include "params/import_plan.h"
#include "params/parameter_set_source.h"

#include <QTemporaryDir>
#include <SQLiteCpp/SQLiteCpp.h>
#include <gtest/gtest.h>

namespace {

constexpr int kDevice = 1;
constexpr int kSubNode = 2;
constexpr int kOtherDevice = 3;

// A user database with device 1 (ten settings on its sub-node 2, a read-only and a hidden row,
// the address row on the device node) and device 3 with one row.
class HistoryTest : public ::testing::Test {
protected:
    HistoryTest() {
        const QString tpl = Dir.filePath(QStringLiteral("devices.db"));
        SQLite::Database(tpl.toStdString(), SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE)
            .exec("CREATE TABLE mb_parameter (pid int, sorting int, modreg int, regcnt int,"
                  " access int, type text, value text, min text, max text, factory text,"
                  " textID int, copyto text, refresh text, block text, byteofs text,"
                  " label text, cond text, vallist text)");
        Db.SQLite3ConTpl.SetDatabaseName(tpl);
        Db.SQLite3ConTpl.Open(false);
        Path = Dir.filePath(QStringLiteral("user.db"));
        CreateUserDatabase(Db, Path);
        QString sql = QStringLiteral(
            "INSERT INTO mb_node (id,pid,parentID,devid,addr,rfid) VALUES (1,1,0,'000D',4,'SN1'),"
            " (2,1,1,'000D',0,''), (3,1,0,'000D',5,'SN3');"
            "INSERT INTO mb_parameter (id,pid,sorting,modreg,access,type,value,copyto) VALUES"
            " (100,1,1,45010,3,'UINT16','4','mb_node.addr'),"
            " (111,2,11,41011,1,'UINT32','1200',''), (112,2,12,41012,7,'INT32','0',''),"
            " (300,3,1,41001,3,'UINT16','9','');");
        for (int i = 1; i <= 10; ++i)
            sql += QStringLiteral("INSERT INTO mb_parameter (id,pid,sorting,modreg,access,type,"
                                  "value) VALUES (%1,2,%2,%3,3,'UINT16','%2');")
                       .arg(100 + i)
                       .arg(i)
                       .arg(41000 + i);
        Exec(sql);
    }

    void Exec(const QString& sql) { Db.SQLite3Con.Execute(sql, 0); }
    void SetValue(int rowId, const QString& value) {
        Exec(
            QStringLiteral("UPDATE mb_parameter SET value='%1' WHERE id=%2").arg(value).arg(rowId));
    }
    int Record(TSnapshotKind kind, int failed = 0, int device = kDevice) {
        return RecordNodeSnapshot(Db, device, {kind, "Modbus TCP @4", failed});
    }
    int Count(const QString& sql) {
        TDbQuery q(Db.SQLite3Con, QStringLiteral("q"));
        q.Open(sql, 0);
        const int n = q.Eof() ? -1 : q.FieldAsInteger(q.FieldNames().value(0));
        q.Close();
        return n;
    }
    TSnapshotValues NodeValues(int device = kDevice) {
        TSnapshotValues values;
        const std::optional<TParameterSet> set = ReadNodeValueSet(Db, device);
        for (const TParameterEntry& e : set->Entries)
            values[e.Key] = e.Value();
        return values;
    }
    TParameterSet Node() { return *ReadNodeValueSet(Db, kDevice); }

    QTemporaryDir Dir;
    QString Path;
    TDatabaseSet Db;
};

} // namespace

TEST_F(HistoryTest, SnapshotsAreStoredAsDifferencesWhereThatSavesRoomAndReadBackWhole) {
    struct TStep {
        std::map<int, QString> Changes; // row id -> value before the snapshot
        int ValueRows;                  // value rows stored for the snapshot
        bool Whole;
    };
    const std::vector<TStep> steps = {
        {{}, 13, true},                                                           // first one
        {{{103, "30"}}, 1, false},                                                // one change
        {{}, 0, false},                                                           // no change
        {{{101, "x"}, {102, "x"}, {104, "x"}, {105, "x"}, {106, "x"}}, 5, false}, // 5 of 13
        {{{101, "y"}, {102, "y"}, {104, "y"}, {105, "y"}, {106, "y"}, {107, "y"}, {108, "y"}},
         13,
         true}, // 7 of 13: whole
    };
    std::vector<std::pair<int, TSnapshotValues>> recorded;
    for (const TStep& step : steps) {
        for (const auto& [row, value] : step.Changes)
            SetValue(row, value);
        const int id = Record(skRead);
        recorded.emplace_back(id, NodeValues());
        EXPECT_EQ(
            Count(QStringLiteral("SELECT count(*) FROM mb_historyvalue WHERE hid=%1").arg(id)),
            step.ValueRows);
        EXPECT_EQ(FindSnapshot(Db, id)->Base == 0, step.Whole) << id;
    }
    // Every snapshot reads back as the node was when it was taken.
    for (const auto& [id, values] : recorded)
        EXPECT_EQ(SnapshotValues(Db, id), values) << id;

    // However small the changes, a chain ends after a bounded number of differences.
    int depth = FindSnapshot(Db, recorded.back().first)->Depth;
    for (int i = 0; i <= kMaxSnapshotDepth; ++i) {
        SetValue(101, QString::number(i));
        const std::optional<TSnapshotInfo> info = FindSnapshot(Db, Record(skRead));
        EXPECT_EQ(info->Depth, depth == kMaxSnapshotDepth ? 0 : depth + 1);
        depth = info->Depth;
        EXPECT_EQ(SnapshotValues(Db, info->Id), NodeValues());
    }
}

TEST_F(HistoryTest, SnapshotWhoseChainIsBrokenIsNotReadAsValues) {
    const int whole = Record(skRead);
    SetValue(101, "50");
    const int delta = Record(skWrite);
    ASSERT_EQ(FindSnapshot(Db, delta)->Base, whole);
    Exec(QStringLiteral("DELETE FROM mb_history WHERE id=%1").arg(whole));

    EXPECT_FALSE(SnapshotValues(Db, delta).has_value());
    // The next snapshot cannot build on it and is stored whole.
    SetValue(102, "60");
    const int next = Record(skRead);
    EXPECT_EQ(FindSnapshot(Db, next)->Base, 0);
    EXPECT_EQ(SnapshotValues(Db, next), NodeValues());
}

TEST_F(HistoryTest, KnownDeviceStateIsTheLastReadOrAWriteThatWroteEverything) {
    EXPECT_FALSE(LastKnownDeviceState(Db, kDevice).has_value());
    const int read = Record(skRead);
    Record(skRead, 0, kOtherDevice);
    // Edited settings differ; read-only and hidden rows never count as edits.
    SetValue(103, "33");
    SetValue(111, "1300");
    SetValue(112, "7");
    Record(skImport);
    ASSERT_EQ(LastKnownDeviceState(Db, kDevice)->Id, read);
    const auto differing = [&] {
        const std::optional<TSnapshotInfo> known = LastKnownDeviceState(Db, kDevice);
        return RowsDifferingFrom(Node(), *SnapshotValues(Db, known->Id));
    };
    EXPECT_EQ(differing(), (std::map<int, std::string>{{103, "3"}}));

    // A write that failed somewhere leaves the device's state as it was known.
    Record(skWrite, 1);
    EXPECT_EQ(LastKnownDeviceState(Db, kDevice)->Id, read);
    EXPECT_EQ(differing().size(), 1u);
    const int written = Record(skWrite, 0);
    EXPECT_EQ(LastKnownDeviceState(Db, kDevice)->Id, written);
    EXPECT_TRUE(differing().empty());

    // An address change teaches the known state the new address and nothing else.
    SetValue(104, "44");
    SetValue(100, "9");
    const int changed = RecordAddressChange(Db, kDevice, 9, "Modbus TCP @9");
    EXPECT_EQ(LastKnownDeviceState(Db, kDevice)->Id, changed);
    EXPECT_EQ(FindSnapshot(Db, changed)->Address, 9);
    EXPECT_EQ(differing(), (std::map<int, std::string>{{104, "4"}}));
}

TEST_F(HistoryTest, DeletingADeviceDropsItsHistoryWhicheverProgramDeletesIt) {
    Record(skRead);
    Record(skRead, 0, kOtherDevice);
    Db.SQLite3Con.CommitIfActive();
    // The statements a program without any knowledge of the history runs to delete a device.
    SQLite::Database(Path.toStdString(), SQLite::OPEN_READWRITE)
        .exec("DELETE FROM mb_node WHERE id IN(1,2); DELETE FROM mb_parameter WHERE pid IN(1,2)");

    EXPECT_TRUE(ListSnapshots(Db, kDevice).empty());
    EXPECT_EQ(ListSnapshots(Db, kOtherDevice).size(), 1u);
    EXPECT_EQ(Count(QStringLiteral("SELECT count(*) FROM mb_historyvalue")), 1);
}

TEST_F(HistoryTest, ImportIsStoredWithItsSnapshotOrNotAtAll) {
    TImportItem item;
    item.Action = iaStore;
    item.NodeRow.id = 101;
    item.NodeRow.pid = kSubNode;
    item.NewValue = "77";
    item.NodeRow.copyto = "mb_node.nosuchcolumn";
    TImportPlan plan;
    plan.Items = {item};

    EXPECT_ANY_THROW(ApplyImportWithHistory(Db, plan, 1, kDevice, "/tmp/a.json"));
    EXPECT_TRUE(ListSnapshots(Db, kDevice).empty());
    EXPECT_EQ(Count(QStringLiteral("SELECT value FROM mb_parameter WHERE id=101")), 1);

    plan.Items[0].NodeRow.copyto.clear();
    ApplyImportWithHistory(Db, plan, 1, kDevice, "/tmp/a.json");
    const std::vector<TSnapshotInfo> history = ListSnapshots(Db, kDevice);
    ASSERT_EQ(history.size(), 1u);
    EXPECT_EQ(history[0].Kind, skImport);
    EXPECT_EQ(history[0].Connection, "/tmp/a.json");
    EXPECT_EQ(history[0].Identification, "SN1");
    EXPECT_EQ(SnapshotValues(Db, history[0].Id)->at({1, 1, 41001, 0}), "77");
}
