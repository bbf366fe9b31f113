/*
 * Tests opening and creating the user database after the fixture has opened the template database.
 * A first start makes the folders, the tables, one segment and the common parameter rows (pid 0)
 * copied from the template. A later start runs an update check that adds missing columns and
 * indexes and keeps the data. The fixture collects the program log, the memo and numbered
 * statement traces, which the tests compare with exact lists. Each file is read back with RowsOf
 * only after the program's connection to it is closed.
 */
#include "db/segment_tree.h"
#include "db/user_database.h"

#include "db_fixture.h"

#include <QDir>
#include <QFileInfo>
#include <gtest/gtest.h>

namespace {

// Takes the number of each trace in order, so a test can fix the order of the statements the
// program ran.
std::vector<int> TraceNumbers(const TDbFixture& f) {
    std::vector<int> numbers;
    for (const auto& trace : f.Traces)
        numbers.push_back(trace.first);
    return numbers;
}

} // namespace

TEST(UserDatabase, FirstStartCreatesFolderChainTablesSegmentAndCommonRows) {
    TDbFixture f;
    f.OpenTemplate();
    // None of these folders exist yet, so the first open has to create all of them.
    const QString path = f.Path(QStringLiteral("data/KOLVANE/RERUDADadivod/kolvanebus.db"));

    EXPECT_EQ(OpenUserDatabase(f.Db, path), udCreated);
    f.Db.CloseAll();

    EXPECT_EQ(f.Log.first(), QStringLiteral("Neue Datenbank kolvanebus.db wird angelegt!"));
    EXPECT_EQ(RowsOf(path, "SELECT name FROM sqlite_master WHERE type='table' ORDER BY name"),
              QStringList({"mb_history", "mb_historyvalue", "mb_linkpass", "mb_node",
                           "mb_parameter", "mb_segment"}));
    // One segment, with id 1, pid 0, sorting 0, caption Modbus-Segment and an empty tag.
    EXPECT_EQ(RowsOf(path, "SELECT * FROM mb_segment"), QStringList({"1|0|0|Modbus-Segment|"}));
    EXPECT_EQ(
        RowsOf(path, "SELECT pid, modreg, value, copyto FROM mb_parameter ORDER BY sorting"),
        QStringList({"0|45201|Halle 1|mb_segment.caption", "0|45213|O'Brien|mb_segment.tag"}));
    // The node table gets all 21 fields of the node field array.
    EXPECT_EQ(RowsOf(path, "SELECT count(*) FROM pragma_table_info('mb_node')"),
              QStringList({"21"}));
    // The indexes come after the tables; the history's table, index, value table and trigger
    // come next, the link passes' table, index and trigger last.
    EXPECT_EQ(TraceNumbers(f), (std::vector<int>{15, 16, 17, 18, 19, 20, 21, 72, 72, 72, 11, 13, 80,
                                                 80, 80, 80, 90, 90, 90}));
}

TEST(UserDatabase, CreationStatementsGoToTheProgramLog) {
    TDbFixture f;
    f.OpenTemplate();
    CreateUserDatabase(f.Db, f.Path(QStringLiteral("u.db")));
    // The three CREATE TABLE statements are logged in the order segment, node, parameter. The copy
    // of the common rows goes to the memo instead, as one SQL line.
    ASSERT_EQ(f.Log.size(), 3);
    EXPECT_TRUE(f.Log[0].startsWith(QStringLiteral("CREATE TABLE `mb_segment` (\r\n `id`")));
    EXPECT_TRUE(f.Log[1].startsWith(QStringLiteral("CREATE TABLE `mb_node` (")));
    EXPECT_TRUE(f.Log[2].startsWith(QStringLiteral("CREATE TABLE `mb_parameter` (")));
    ASSERT_EQ(f.Memo.size(), 1);
    EXPECT_TRUE(f.Memo[0].startsWith(QStringLiteral("SQL: INSERT INTO mb_parameter")));
}

TEST(UserDatabase, SecondStartRunsTheUpdateCheckAndKeepsData) {
    TDbFixture f;
    f.OpenTemplate();
    const QString path = f.Path(QStringLiteral("u/modbus.db"));
    OpenUserDatabase(f.Db, path);
    f.Db.SQLite3Con.Execute(QStringLiteral("INSERT INTO mb_node (pid,name) VALUES(1,'UT10')"), 11);
    // Only the user connection is closed, so the template stays open for the second open.
    f.Db.SQLite3Con.Close();
    f.Log.clear();

    // A file that already has its tables is not made anew: only the update check is logged, and
    // the node row survives.
    EXPECT_EQ(OpenUserDatabase(f.Db, path), udUpgraded);
    EXPECT_EQ(f.Log, QStringList({"UpdateCheck Datenbank modbus.db"}));
    f.Db.CloseAll();
    EXPECT_EQ(RowsOf(path, "SELECT name FROM mb_node"), QStringList({"UT10"}));
}

TEST(UserDatabase, MissingColumnsAreAddedInArrayOrderWithDefaults) {
    TDbFixture f;
    f.OpenTemplate();
    const QString path = f.Path(QStringLiteral("old.db"));
    CreateUserDatabase(f.Db, path);
    f.Db.CloseAll();
    // An older file: mb_node without load and collapse, one device row in it.
    ExecOnFile(path, "DROP TABLE mb_node; CREATE TABLE mb_node (id INTEGER PRIMARY KEY,"
                     " pid int(10) NOT NULL default '0', parentID int(10) NOT NULL default '0',"
                     " name varchar(32) NOT NULL default '', addr int(3) NOT NULL default '0');"
                     "INSERT INTO mb_node VALUES(7,1,0,'DI4',3);");
    // The schema as it was before the open, to show afterwards that the segment and parameter
    // tables were left as they were.
    const QStringList schemaBefore = RowsOf(path, "SELECT sql FROM sqlite_master");
    f.Log.clear();
    f.Traces.clear();

    EXPECT_EQ(OpenUserDatabase(f.Db, path), udUpgraded);
    f.Db.CloseAll();

    const QStringList added = f.Log.filter(QStringLiteral("Add Field: "));
    // The old mb_node has 5 of the 21 node fields, so the other 16 are added. Each is logged once,
    // in the order of the node field array, and no field of another table is added.
    ASSERT_GE(added.size(), 2);
    EXPECT_LT(added.indexOf("Add Field: mb_node.load"),
              added.indexOf("Add Field: mb_node.collapse"));
    EXPECT_EQ(added.filter("mb_segment").size() + added.filter("mb_parameter").size(), 0);
    EXPECT_EQ(added.size(), 21 - 5);
    // Every statement is a column of mb_node, or one of its indexes or the history's and the
    // link passes' triggers that went with the old table (the other indexes exist: their
    // statements change nothing); the one query counts the common rows.
    for (const auto& trace : f.Traces) {
        // Queries are traced with the SQLQuery1 prefix, and 72 is the number the three index
        // statements carried in the first-start trace. The two trigger texts are allowed as well,
        // so every other statement must be an added column, traced as 23.
        if (!trace.second.startsWith(QStringLiteral("SQLQuery1: ")) && trace.first != 72 &&
            !trace.second.contains(QStringLiteral("TRIGGER IF NOT EXISTS mb_history_delete")) &&
            !trace.second.contains(QStringLiteral("TRIGGER IF NOT EXISTS mb_linkpass_delete"))) {
            EXPECT_EQ(trace.first, 23);
        }
    }
    // Existing values stay. The added load and collapse are empty text, and the added icon takes
    // its default -1.
    EXPECT_EQ(RowsOf(path, "SELECT id, name, addr, load, collapse, icon FROM mb_node"),
              QStringList({"7|DI4|3|||-1"}));
    const QStringList after = RowsOf(path, "SELECT sql FROM sqlite_master");
    EXPECT_EQ(after.filter("mb_parameter"), schemaBefore.filter("mb_parameter"));
    EXPECT_EQ(after.filter("mb_segment"), schemaBefore.filter("mb_segment"));
}

TEST(UserDatabase, ColumnNamesAreComparedWithoutLetterCase) {
    TDbFixture f;
    f.OpenTemplate();
    const QString path = f.Path(QStringLiteral("case.db"));
    CreateUserDatabase(f.Db, path);
    f.Db.CloseAll();
    // Only the letter case of one name changes. Had names been compared with case, caption would
    // be logged as a field to add.
    ExecOnFile(path, "ALTER TABLE mb_segment RENAME COLUMN caption TO CAPTION");
    f.Log.clear();
    OpenUserDatabase(f.Db, path);
    EXPECT_TRUE(f.Log.filter(QStringLiteral("Add Field")).isEmpty());
}

TEST(UserDatabase, FileLackingOneTableIsCreatedAnew) {
    TDbFixture f;
    f.OpenTemplate();
    const QString path = f.Path(QStringLiteral("broken.db"));
    CreateUserDatabase(f.Db, path);
    f.Db.SQLite3Con.Execute(QStringLiteral("INSERT INTO mb_node (pid,name) VALUES(1,'AI4')"), 11);
    f.Db.SQLite3Con.Execute(QStringLiteral("DROP TABLE mb_parameter"), 0);
    f.Db.SQLite3Con.Close();
    f.Log.clear();

    // With mb_parameter gone the whole file is made anew. The AI4 node row is lost, while the two
    // common rows and the segment come back.
    EXPECT_EQ(OpenUserDatabase(f.Db, path), udCreated);
    f.Db.CloseAll();
    EXPECT_EQ(f.Log.first(), QStringLiteral("Neue Datenbank broken.db wird angelegt!"));
    EXPECT_TRUE(RowsOf(path, "SELECT * FROM mb_node").isEmpty());
    EXPECT_EQ(RowsOf(path, "SELECT count(*) FROM mb_parameter"), QStringList({"2"}));
    EXPECT_EQ(RowsOf(path, "SELECT caption FROM mb_segment"), QStringList({"Modbus-Segment"}));
}

TEST(UserDatabase, FirstSegmentAndSegmentRow) {
    TDbFixture f;
    f.OpenTemplate();
    const QString path = f.Path(QStringLiteral("seg.db"));
    CreateUserDatabase(f.Db, path);
    f.Db.SQLite3Con.Execute(QStringLiteral("DELETE FROM mb_segment"), 0);
    // With no segment rows the result is still 1 and ReadSegment finds no row. Once the only row
    // has id 4, the result follows that row.
    EXPECT_EQ(FirstSegmentId(f.Db, 1), 1);
    EXPECT_FALSE(ReadSegment(f.Db, 1).has_value());
    f.Db.SQLite3Con.Execute(QStringLiteral("INSERT INTO mb_segment VALUES(4,0,0,'Linie 4','L4')"),
                            0);
    EXPECT_EQ(FirstSegmentId(f.Db, 1), 4);
    const auto row = ReadSegment(f.Db, 4);
    ASSERT_TRUE(row.has_value());
    EXPECT_EQ(row->Caption, QStringLiteral("Linie 4"));
    EXPECT_EQ(row->Tag, QStringLiteral("L4"));
    // The read is traced as number 12, with the query text followed by a newline.
    EXPECT_EQ(f.Traces.back().first, 12);
    EXPECT_TRUE(f.Traces.back().second.startsWith(
        QStringLiteral("SQLQuery1: SELECT * FROM mb_segment WHERE id=4 LIMIT 0,1\n")));
}

TEST(UserDatabase, MissingTemplateParameterTableIsAnErrorNotAnEmptyFile) {
    TDbFixture f;
    f.Db.SQLite3ConTpl.SetDatabaseName(f.Path(QStringLiteral("nothing.db")));
    // A template path that leads nowhere must fail to open rather than leave a new empty file
    // there.
    EXPECT_ANY_THROW(f.Db.SQLite3ConTpl.Open(false));
    EXPECT_FALSE(QFileInfo::exists(f.Path(QStringLiteral("nothing.db"))));
}

TEST(UserDatabase, CreationThatFailsCopyingTheCommonRowsLeavesNoTables) {
    TDbFixture f;
    f.OpenTemplate();
    // The template's mb_parameter loses label, a column the insert of the common rows names, so
    // copying those rows fails.
    ExecOnFile(f.Path("devices.db"), "ALTER TABLE mb_parameter DROP COLUMN label");
    const QString path = f.Path(QStringLiteral("u/new.db"));

    // The throw must undo everything the creation did, so the file ends with no schema entries at
    // all.
    EXPECT_ANY_THROW(OpenUserDatabase(f.Db, path));
    // The user's next change cannot commit the tables the failed creation made.
    EXPECT_ANY_THROW(
        f.Db.SQLite3Con.Execute(QStringLiteral("INSERT INTO mb_node (pid) VALUES(1)"), 11));
    f.Db.CloseAll();
    EXPECT_TRUE(RowsOf(path, "SELECT name FROM sqlite_master").isEmpty());
}

TEST(UserDatabase, DatabaseWithoutCommonRowsIsRepairedOnceAndSaysSo) {
    TDbFixture f;
    f.OpenTemplate();
    const QString path = f.Path(QStringLiteral("u.db"));
    CreateUserDatabase(f.Db, path);
    f.Db.SQLite3Con.Execute(QStringLiteral("INSERT INTO mb_node (pid,name) VALUES(1,'AI4')"), 11);
    // The tables stay whole and only the pid 0 rows go, so the open repairs the file instead of
    // making it anew.
    f.Db.SQLite3Con.Execute(QStringLiteral("DELETE FROM mb_parameter WHERE pid=0"), 0);
    f.Db.SQLite3Con.Close();
    f.Log.clear();

    EXPECT_EQ(OpenUserDatabase(f.Db, path), udRepaired);
    EXPECT_EQ(f.Log, QStringList({"UpdateCheck Datenbank u.db", "Common rows restored: 2"}));
    f.Db.SQLite3Con.Close();
    EXPECT_EQ(RowsOf(path, "SELECT pid, modreg, value FROM mb_parameter ORDER BY sorting"),
              QStringList({"0|45201|Halle 1", "0|45213|O'Brien"}));
    EXPECT_EQ(RowsOf(path, "SELECT name FROM mb_node"), QStringList({"AI4"}));
    // Once the common rows are back, a further open finds nothing to repair and reports only an
    // upgrade.
    EXPECT_EQ(OpenUserDatabase(f.Db, path), udUpgraded);
}

namespace {

// The tables of a user database as an older version made them: no index at all.
void MakeOlderUserDatabase(const QString& path) {
    // A few columns and no indexes, one segment and one common row, so the open has indexes and
    // columns to add.
    ExecOnFile(path,
               QStringLiteral("CREATE TABLE mb_segment (id INTEGER PRIMARY KEY, pid int);"
                              "INSERT INTO mb_segment (id, pid) VALUES (1, 0);"
                              "CREATE TABLE mb_node (id INTEGER PRIMARY KEY, pid int, parentID int,"
                              " sorting int);"
                              "CREATE TABLE mb_parameter (id INTEGER PRIMARY KEY, pid int,"
                              " sorting int);"
                              "INSERT INTO mb_parameter (pid) VALUES (0);"));
}

QString PlanOf(const QString& path, const QString& sql) {
    // Joins the rows of SQLite's plan for the query with spaces. SCAN in the plan marks a full
    // table scan, and USING marks a lookup through an index.
    return RowsOf(path, QStringLiteral("EXPLAIN QUERY PLAN ") + sql).join(QLatin1Char(' '));
}

} // namespace

TEST(UserDatabase, OlderFileGainsTheIndexesTheLookUpsUse) {
    TDbFixture f;
    f.OpenTemplate();
    const QString path = f.Path(QStringLiteral("old.db"));
    MakeOlderUserDatabase(path);
    const QString subNodes = QStringLiteral("SELECT * FROM mb_node WHERE pid=1 AND parentID=7"
                                            " ORDER BY sorting");
    const QString rows = QStringLiteral("SELECT * FROM mb_parameter WHERE pid=7 ORDER BY sorting");
    // Shows that the lookup scans before the open, so a plan without SCAN afterwards can only come
    // from the indexes the open made.
    ASSERT_TRUE(PlanOf(path, subNodes).contains(QStringLiteral("SCAN")));

    EXPECT_EQ(OpenUserDatabase(f.Db, path), udUpgraded);
    f.Db.CloseAll();
    // The history and link pass indexes are left out of the list, because the open makes those as
    // well.
    EXPECT_EQ(RowsOf(path, "SELECT name FROM sqlite_master WHERE type='index' AND name NOT LIKE"
                           " 'mb_history%' AND name NOT LIKE 'mb_linkpass%' ORDER BY name"),
              QStringList({"mb_node_parent", "mb_node_segment", "mb_parameter_node"}));
    for (const QString& sql :
         {subNodes, rows, QStringLiteral("SELECT id FROM mb_node WHERE parentID=7")}) {
        const QString plan = PlanOf(path, sql);
        EXPECT_TRUE(plan.contains(QStringLiteral("USING")) &&
                    !plan.contains(QStringLiteral("SCAN")))
            << sql.toStdString() << ": " << plan.toStdString();
    }
}

TEST(UserDatabase, FileWhereAnIndexCannotBeMadeStillOpens) {
    TDbFixture f;
    f.OpenTemplate();
    const QString path = f.Path(QStringLiteral("odd.db"));
    MakeOlderUserDatabase(path);
    // A table of another tool holds the name of one of the indexes.
    ExecOnFile(path, QStringLiteral("CREATE TABLE mb_node_parent (x int);"));

    // The open still succeeds. The one index statement that fails is logged with its text, and the
    // other two indexes are made.
    EXPECT_EQ(OpenUserDatabase(f.Db, path), udUpgraded);
    // The user connection still takes writes after the failed index statement.
    f.Db.SQLite3Con.Execute(QStringLiteral("INSERT INTO mb_node (pid,name) VALUES(1,'DI4')"), 11);
    f.Db.CloseAll();
    const QStringList failures = f.Log.filter(QStringLiteral("Index not created: "));
    ASSERT_EQ(failures.size(), 1);
    EXPECT_TRUE(failures[0].startsWith(QStringLiteral("Index not created: CREATE INDEX IF NOT"
                                                      " EXISTS mb_node_parent")));
    EXPECT_EQ(RowsOf(path, "SELECT name FROM sqlite_master WHERE type='index' AND name NOT LIKE"
                           " 'mb_history%' AND name NOT LIKE 'mb_linkpass%' ORDER BY name"),
              QStringList({"mb_node_segment", "mb_parameter_node"}));
    EXPECT_EQ(RowsOf(path, "SELECT name FROM mb_node"), QStringList({"DI4"}));
}
