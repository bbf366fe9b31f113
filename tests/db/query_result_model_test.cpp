// The grid's model of a query result: what it writes back, what it refuses to, and how it reads
// a large result.
#include "db/query_result_model.h"

#include "db/sql_text.h"
#include "db_fixture.h"

#include <QFile>
#include <SQLiteCpp/SQLiteCpp.h>
#include <gtest/gtest.h>

namespace {

// Trace number handed to the model for the statements it writes; the edit test checks that the
// last trace carries it.
constexpr int kEditTrace = 80;

// Each test gets u.db with mb_text (txt_fr may hold NULL; the other texts default to ''),
// mb_option, a table plain without a key, and a view texts, and the set's user connection opened
// on it. Model is declared after F and Path, so Con() and SQLQuery1 exist when it is built.
class QueryResultModelTest : public ::testing::Test {
protected:
    QueryResultModelTest() : Path(F.Path(QStringLiteral("u.db"))) {
        ExecOnFile(Path, "CREATE TABLE mb_text (id INTEGER PRIMARY KEY, txt_de text NOT NULL"
                         " DEFAULT '', txt_en text NOT NULL DEFAULT '', txt_fr text);"
                         "INSERT INTO mb_text VALUES (1,'Eins','One',NULL),(2,'Zwei','Two','Deux'),"
                         "(3,'Drei','Three','Trois');"
                         "CREATE TABLE mb_option (id INTEGER PRIMARY KEY, pid int, value int,"
                         " textID int);"
                         "INSERT INTO mb_option VALUES (1,1,0,1),(2,1,1,2);"
                         "CREATE TABLE plain (x text, y text);"
                         "INSERT INTO plain VALUES ('a','b');"
                         "CREATE VIEW texts AS SELECT id, txt_en FROM mb_text WHERE id>1;");
        Con().SetDatabaseName(Path);
        Con().Open(false);
    }
    TDbConnection& Con() { return F.Db.SQLite3Con; }
    QStringList File(const char* sql) { return RowsOf(Path, QString::fromUtf8(sql)); }
    // Looks a column up by the name the model reports, so tests need not know column positions; an
    // unknown name records a test failure and returns an invalid index.
    QModelIndex Cell(int row, const char* column) {
        for (int i = 0; i < Model.columnCount(); ++i) {
            if (Model.ColumnName(i) == QLatin1String(column))
                return Model.index(row, i);
        }
        ADD_FAILURE() << "no column " << column;
        return {};
    }
    // Makes the row current before setData, the order in which a grid would call them, and
    // requires setData to accept the text.
    void Type(int row, const char* column, const QString& text) {
        Model.SetCurrentRow(row);
        ASSERT_TRUE(Model.setData(Cell(row, column), text));
    }

    TDbFixture F;
    QString Path;
    TQueryResultModel Model{Con(), F.Db.SQLQuery1, kEditTrace};
};

// The query is ordered DESC, so model row 1 is id 2 ('Two'). The typed text holds an apostrophe, a
// semicolon and a comment marker. It must be stored as the field's value, and mb_option must still
// have both of its rows afterwards.
TEST_F(QueryResultModelTest, AnEditChangesExactlyThatFieldOfThatRowAsTyped) {
    const QString log = F.Path(QStringLiteral("sql.log"));
    Con().SetSqlLog(std::make_shared<TSqlLog>(log));
    const QStringList before = File("SELECT * FROM mb_text ORDER BY id");
    Model.Open(QStringLiteral("SELECT * FROM mb_text ORDER BY id DESC;"), 6);
    ASSERT_TRUE(Model.Editable());
    EXPECT_EQ(Model.KeyColumn(), "id");

    // A text made to end its literal early and run a statement of its own.
    const QString typed = QStringLiteral("O'Brien'; DROP TABLE mb_option; --");
    Type(1, "txt_en", typed);
    EXPECT_EQ(Model.State(), TQueryResultModel::dsEdit);
    // Columns are id, txt_de, txt_en, txt_fr, so column 2 is txt_en.
    EXPECT_EQ(Model.CellText(1, 2), typed);
    // Nothing is stored before the row is posted.
    EXPECT_EQ(File("SELECT * FROM mb_text ORDER BY id"), before);
    Model.Post();

    QStringList expected = before;
    expected[1] = QStringLiteral("2|Zwei|") + typed + QStringLiteral("|Deux");
    EXPECT_EQ(File("SELECT * FROM mb_text ORDER BY id"), expected);
    EXPECT_EQ(File("SELECT count(*) FROM mb_option"), QStringList({"2"}));
    EXPECT_EQ(Model.State(), TQueryResultModel::dsBrowse);
    EXPECT_EQ(Model.CurrentRow(), 1);
    EXPECT_EQ(Model.CellText(1, 2), typed);
    EXPECT_FALSE(Con().InTransaction());
    // Only the changed field is set; the row is found by its key and the field as read.
    ASSERT_FALSE(F.Traces.empty());
    // The trace shows the values inline with their apostrophes doubled, while the SQL log below
    // records them as bound parameters. The WHERE clause uses IS, so a NULL read earlier would
    // match NULL.
    EXPECT_EQ(F.Traces.back().first, kEditTrace);
    EXPECT_EQ(F.Traces.back().second,
              "UPDATE \"main\".\"mb_text\" SET \"txt_en\"='O''Brien''; DROP TABLE mb_option; --'"
              " WHERE \"id\" IS 2 AND \"txt_en\" IS 'Two'");
    // The SQL log has the bound values and the commit.
    QFile file(log);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QString lines = QString::fromUtf8(file.readAll());
    // The log must list parameter 1 with the typed text and a COMMIT entry, which shows the update
    // ran in a transaction of its own.
    EXPECT_TRUE(lines.contains("USR\tdetParamValue\t1: " + typed)) << lines.toStdString();
    EXPECT_TRUE(lines.contains("USR\tdetCommit\t\tCOMMIT")) << lines.toStdString();
}

// Opening runs the text through SQLQuery1 under the trace number passed in. It produces a single
// trace carrying the query's name, and the source query keeps the text with a newline added.
TEST_F(QueryResultModelTest, OpeningTracesUnderTheSourceQuerysNameAndGivesItTheText) {
    Model.Open(QStringLiteral("SELECT * FROM plain;"), 6);
    ASSERT_EQ(F.Traces.size(), 1u);
    EXPECT_EQ(F.Traces[0].first, 6);
    EXPECT_EQ(F.Traces[0].second, "SQLQuery1: SELECT * FROM plain;\n");
    EXPECT_EQ(F.Db.SQLQuery1.SQL(), "SELECT * FROM plain;\n");
}

// Each case names why a result cannot be written back. Among the roNone cases, plain is editable
// through rowid, the view counts as editable, and a lowercase query with a subquery in its WHERE
// still resolves to mb_text with key ID. For every other case, the cell is not editable, setData
// refuses, and Insert and Delete are disabled.
TEST_F(QueryResultModelTest, ResultsThatCannotBeWrittenBackAreReadOnly) {
    struct TCase {
        const char* Sql;
        TQueryResultModel::TReadOnlyReason Reason;
    };
    // The self-join of mb_text is reported as a repeated column, not as several tables.
    const TCase cases[] = {
        {"SELECT o.pid, o.value, t.txt_en FROM mb_option as o, mb_text as t WHERE o.textID=t.id",
         TQueryResultModel::roSeveralTables},
        {"SELECT id, txt_de || '!' FROM mb_text", TQueryResultModel::roExpression},
        {"SELECT count(*) FROM mb_text", TQueryResultModel::roExpression},
        {"SELECT x, y FROM plain", TQueryResultModel::roNoKey},
        {"SELECT id, txt_en FROM mb_text UNION ALL SELECT id, pid FROM mb_option",
         TQueryResultModel::roCompound},
        {"SELECT a.id, a.txt_en, b.id FROM mb_text a, mb_text b",
         TQueryResultModel::roRepeatedColumn},
        {"SELECT * FROM mb_text", TQueryResultModel::roNone},
        {"SELECT rowid, x FROM plain", TQueryResultModel::roNone},
        {"SELECT * FROM texts", TQueryResultModel::roNone},
        {"select txt_fr, ID from mb_text where id in (select textID from mb_option)",
         TQueryResultModel::roNone},
    };
    for (const TCase& c : cases) {
        Model.Open(QString::fromUtf8(c.Sql), 6);
        EXPECT_EQ(Model.ReadOnlyReason(), c.Reason) << c.Sql;
        if (c.Reason == TQueryResultModel::roNone)
            continue;
        EXPECT_FALSE(Model.flags(Model.index(0, 0)) & Qt::ItemIsEditable) << c.Sql;
        EXPECT_FALSE(Model.setData(Model.index(0, 0), QStringLiteral("changed"))) << c.Sql;
        EXPECT_FALSE(Model.ButtonEnabled(TQueryResultModel::nbInsert)) << c.Sql;
        EXPECT_FALSE(Model.ButtonEnabled(TQueryResultModel::nbDelete)) << c.Sql;
    }
}

// While the connection is read-only, the reason is roFileReadOnly. After switching it back, Reopen
// works the reason out again, and the model becomes editable.
TEST_F(QueryResultModelTest, AReadOnlyConnectionTakesNoEdit) {
    Con().SetReadOnly(true);
    Model.Open(QStringLiteral("SELECT * FROM mb_text"), 7);
    EXPECT_EQ(Model.ReadOnlyReason(), TQueryResultModel::roFileReadOnly);
    EXPECT_FALSE(Model.setData(Model.index(0, 1), QStringLiteral("x")));
    Con().SetReadOnly(false);
    Model.Reopen();
    EXPECT_TRUE(Model.Editable());
}

// The file's row changes after the model read it. Post's WHERE still looks for txt_en 'One',
// matches nothing and throws TRowWriteError. The file keeps 'Uno', no transaction is left open,
// and the model stays in edit with the typing kept.
TEST_F(QueryResultModelTest, ARowChangedSinceItWasReadIsNotOverwrittenAndTheTypingStays) {
    Model.Open(QStringLiteral("SELECT * FROM mb_text ORDER BY id"), 6);
    ExecOnFile(Path, "UPDATE mb_text SET txt_en='Uno' WHERE id=1");
    Type(0, "txt_en", QStringLiteral("First"));
    EXPECT_THROW(Model.Post(), TRowWriteError);
    EXPECT_EQ(File("SELECT txt_en FROM mb_text WHERE id=1"), QStringList({"Uno"}));
    EXPECT_FALSE(Con().InTransaction());
    EXPECT_EQ(Model.State(), TQueryResultModel::dsEdit);
    EXPECT_EQ(Model.CellText(0, 2), "First");
    // Moving away posts first, so the failing row stays current.
    EXPECT_THROW(Model.SetCurrentRow(2), TRowWriteError);
    EXPECT_EQ(Model.CurrentRow(), 0);
    // Cancel drops the typing and shows the value as read ('One', not the file's 'Uno'); after
    // that, moving away succeeds.
    Model.Cancel();
    EXPECT_EQ(Model.CellText(0, 2), "One");
    Model.SetCurrentRow(2);
    EXPECT_EQ(Model.CurrentRow(), 2);
}

// On row 0 in browse, First is off and Next on. Typing enables Post and Cancel and disables Insert
// and Refresh. Running nbNext posts the edit before moving, so 'eins' is in the file and the state
// is browse again.
TEST_F(QueryResultModelTest, MovingToAnotherRowPostsAndOnlyEditingEnablesPostAndCancel) {
    Model.Open(QStringLiteral("SELECT * FROM mb_text ORDER BY id"), 6);
    using M = TQueryResultModel;
    EXPECT_FALSE(Model.ButtonEnabled(M::nbPost));
    EXPECT_FALSE(Model.ButtonEnabled(M::nbCancel));
    EXPECT_FALSE(Model.ButtonEnabled(M::nbFirst));
    EXPECT_TRUE(Model.ButtonEnabled(M::nbNext));
    Type(0, "txt_de", QStringLiteral("eins"));
    EXPECT_TRUE(Model.ButtonEnabled(M::nbPost));
    EXPECT_TRUE(Model.ButtonEnabled(M::nbCancel));
    EXPECT_FALSE(Model.ButtonEnabled(M::nbInsert));
    EXPECT_FALSE(Model.ButtonEnabled(M::nbRefresh));
    Model.Run(M::nbNext);
    EXPECT_EQ(Model.CurrentRow(), 1);
    EXPECT_EQ(Model.State(), M::dsBrowse);
    EXPECT_EQ(File("SELECT txt_de FROM mb_text WHERE id=1"), QStringList({"eins"}));
    // Typing the text a cell already holds is no change.
    Model.setData(Cell(1, "txt_de"), QStringLiteral("Zwei"));
    EXPECT_EQ(Model.State(), M::dsBrowse);
    // Last moves to row 2, the final one of three, so Next is switched off.
    Model.Run(M::nbLast);
    EXPECT_EQ(Model.CurrentRow(), 2);
    EXPECT_FALSE(Model.ButtonEnabled(M::nbNext));
}

// Only txt_de is set, so txt_en takes its default '' and txt_fr stays NULL, which gives
// "4|Vier||". After the post, the new row stays current at 0 and shows the id the file gave it, 4.
TEST_F(QueryResultModelTest, InsertAndDeleteWriteOneRowEach) {
    Model.Open(QStringLiteral("SELECT id, txt_de, txt_en FROM mb_text ORDER BY id DESC"), 6);
    Model.Run(TQueryResultModel::nbInsert);
    EXPECT_EQ(Model.State(), TQueryResultModel::dsInsert);
    EXPECT_EQ(Model.rowCount(), 4);
    ASSERT_TRUE(Model.setData(Cell(0, "txt_de"), QStringLiteral("Vier")));
    Model.Post();
    EXPECT_EQ(File("SELECT * FROM mb_text WHERE id=4"), QStringList({"4|Vier||"}));
    EXPECT_EQ(Model.CurrentRow(), 0);
    EXPECT_EQ(Model.CellText(0, 0), "4");

    // An insert cancelled leaves the rows as they were.
    Model.Run(TQueryResultModel::nbInsert);
    Model.Run(TQueryResultModel::nbCancel);
    EXPECT_EQ(Model.rowCount(), 4);

    // In DESC order the rows are 4, 3, 2, 1, so row 1 is id 3. Deleting it leaves ids 1, 2 and 4
    // in the file, and row 1 then shows id 2.
    Model.SetCurrentRow(1);
    Model.Run(TQueryResultModel::nbDelete);
    EXPECT_EQ(File("SELECT id FROM mb_text ORDER BY id"), QStringList({"1", "2", "4"}));
    EXPECT_EQ(Model.rowCount(), 3);
    EXPECT_EQ(Model.CurrentRow(), 1);
    EXPECT_EQ(Model.CellText(1, 0), "2");
}

// Insert adds a blank row above row 3 without marking anything modified. Moving to row 3 (id 3)
// drops that untouched row, so id 3 is row 2 again and the file keeps three rows.
TEST_F(QueryResultModelTest, AnInsertedRowLeftUntouchedIsDroppedNotStored) {
    Model.Open(QStringLiteral("SELECT * FROM mb_text ORDER BY id"), 6);
    Model.SetCurrentRow(1);
    Model.Insert();
    EXPECT_EQ(Model.rowCount(), 4);
    EXPECT_FALSE(Model.Modified());
    // The row below the inserted one: after the drop it is row 2 again.
    Model.SetCurrentRow(3);
    EXPECT_EQ(Model.State(), TQueryResultModel::dsBrowse);
    EXPECT_EQ(Model.rowCount(), 3);
    EXPECT_EQ(Model.CurrentRow(), 2);
    EXPECT_EQ(Model.CellText(2, 0), "3");
    EXPECT_EQ(File("SELECT count(*) FROM mb_text"), QStringList({"3"}));
    // Posted on purpose, a row of defaults is stored.
    Model.Insert();
    Model.Post();
    EXPECT_EQ(File("SELECT count(*) FROM mb_text"), QStringList({"4"}));
}

// Delete on row 0 matches id 1 even though its txt_fr is NULL. Then id 3's txt_fr is changed in
// the file, so row 1 ('Trois') matches nothing: TRowWriteError is thrown and both rows stay.
TEST_F(QueryResultModelTest, ADeleteFindsTheRowAsShownOrNothing) {
    Model.Open(QStringLiteral("SELECT * FROM mb_text ORDER BY id"), 6);
    // Row 1 holds a NULL, which is matched as NULL.
    Model.Delete();
    EXPECT_EQ(File("SELECT id FROM mb_text ORDER BY id"), QStringList({"2", "3"}));
    ExecOnFile(Path, "UPDATE mb_text SET txt_fr='Tres' WHERE id=3");
    Model.SetCurrentRow(1);
    EXPECT_THROW(Model.Delete(), TRowWriteError);
    EXPECT_EQ(File("SELECT id FROM mb_text ORDER BY id"), QStringList({"2", "3"}));
}

// twice has two identical rows, so the row's WHERE matches both. Post must report 2 affected rows,
// throw, and leave both values at 'a'.
TEST_F(QueryResultModelTest, AKeyThatIsNotUniqueStoresNothing) {
    ExecOnFile(Path, "CREATE TABLE twice (id int, v text); INSERT INTO twice VALUES (1,'a'),"
                     "(1,'a');");
    Model.Open(QStringLiteral("SELECT id, v FROM twice"), 6);
    Type(0, "v", QStringLiteral("b"));
    try {
        Model.Post();
        FAIL() << "two rows changed";
    } catch (const TRowWriteError& e) {
        EXPECT_EQ(e.Affected(), 2);
    }
    EXPECT_EQ(File("SELECT v FROM twice"), QStringList({"a", "a"}));
}

// With 1000 rows in DESC order, Open reads kFetchRows of them, and each fetchMore reads another
// batch of that size. Row 400 is id 1000 - 400 = 600. After the write, the row is found again and
// stays current. Last reads the remaining rows, ending at row 999.
TEST_F(QueryResultModelTest, ALargeResultIsReadAScreenfulAtATime) {
    ExecOnFile(Path, "CREATE TABLE big (id INTEGER PRIMARY KEY, v text);"
                     "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i+1 FROM n WHERE i<1000)"
                     " INSERT INTO big SELECT i, 'row ' || i FROM n;");
    Model.Open(QStringLiteral("SELECT * FROM big ORDER BY id DESC"), 6);
    EXPECT_EQ(Model.rowCount(), TQueryResultModel::kFetchRows);
    EXPECT_TRUE(Model.canFetchMore(QModelIndex()));
    Model.fetchMore(QModelIndex());
    EXPECT_EQ(Model.rowCount(), 2 * TQueryResultModel::kFetchRows);

    // An edit far down is found again after the write, the rows read on demand up to it.
    Model.SetCurrentRow(400);
    Type(400, "v", QStringLiteral("edited"));
    Model.Post();
    EXPECT_EQ(Model.CurrentRow(), 400);
    EXPECT_EQ(Model.CellText(400, 1), "edited");
    EXPECT_EQ(File("SELECT v FROM big WHERE id=600"), QStringList({"edited"}));

    Model.Last();
    EXPECT_EQ(Model.rowCount(), 1000);
    EXPECT_EQ(Model.CurrentRow(), 999);
    EXPECT_TRUE(Model.AllFetched());
}

// Straight after its own Open, FollowSource has nothing new and returns false. When SQLQuery1 runs
// another text, the model emits SourceOpened once and SourceMoved becomes true. FollowSource then
// reopens the model on that text, giving one editable row.
TEST_F(QueryResultModelTest, FollowsTheTextTheSourceQueryRanLast) {
    Model.Open(QStringLiteral("SELECT * FROM plain"), 6);
    int opened = 0;
    QObject::connect(&Model, &TQueryResultModel::SourceOpened, [&opened] { ++opened; });
    EXPECT_FALSE(Model.FollowSource());
    F.Db.SQLQuery1.Open(QStringLiteral("SELECT * FROM mb_text WHERE id=2"), 3);
    EXPECT_EQ(opened, 1);
    EXPECT_TRUE(Model.SourceMoved());
    EXPECT_TRUE(Model.FollowSource());
    EXPECT_EQ(Model.rowCount(), 1);
    EXPECT_EQ(Model.CellText(0, 1), "Zwei");
    EXPECT_TRUE(Model.Editable());
}

// A failed Open passes on the SQLite exception with the database's message and leaves the model
// inactive with no rows. A text with a second statement is refused with TTrailingStatementError,
// and mb_text keeps its 3 rows. A trailing comment and an empty statement are accepted.
TEST_F(QueryResultModelTest, BadQueriesFailWithTheDatabasesTextAndLeaveTheModelClosed) {
    Model.Open(QStringLiteral("SELECT * FROM plain"), 6);
    try {
        Model.Open(QStringLiteral("SELECT * FROM nowhere;"), 6);
        FAIL() << "the query should fail";
    } catch (const SQLite::Exception& e) {
        EXPECT_NE(std::string(e.what()).find("no such table: nowhere"), std::string::npos);
    }
    EXPECT_FALSE(Model.Active());
    EXPECT_EQ(Model.rowCount(), 0);
    // A second statement after the query would not run: the text is refused whole.
    EXPECT_THROW(Model.Open(QStringLiteral("SELECT 1; DELETE FROM mb_text;"), 6),
                 TTrailingStatementError);
    EXPECT_EQ(File("SELECT count(*) FROM mb_text"), QStringList({"3"}));
    Model.Open(QStringLiteral("SELECT * FROM plain; -- done\n;"), 6);
    EXPECT_EQ(Model.rowCount(), 1);
}

// Closing the connection's queries leaves the model with the rows already read, and it counts them
// as fully fetched; Reopen reads the same three rows again.
TEST_F(QueryResultModelTest, AConnectionClosedUnderTheModelKeepsTheRowsShown) {
    Model.Open(QStringLiteral("SELECT * FROM mb_text"), 6);
    Con().CloseQueries();
    EXPECT_EQ(Model.rowCount(), 3);
    EXPECT_TRUE(Model.AllFetched());
    Model.Reopen();
    EXPECT_EQ(Model.rowCount(), 3);
}

// Identifiers are wrapped in double quotes with any inner quote doubled, and values become ?
// parameters. Every WHERE column is compared with IS, so NULL matches NULL. An insert with no
// columns uses DEFAULT VALUES.
TEST(GridStatements, IdentifiersAreQuotedAndValuesAreParameters) {
    EXPECT_EQ(SqlIdentifier(QStringLiteral("we\"ird")), "\"we\"\"ird\"");
    EXPECT_EQ(GridUpdateStatement("main", "t", "id", {"a", "b"}, {"a", "b"}),
              "UPDATE \"main\".\"t\" SET \"a\"=?, \"b\"=? WHERE \"id\" IS ? AND \"a\" IS ? AND "
              "\"b\" IS ?");
    EXPECT_EQ(GridInsertStatement("main", "t", {"a"}),
              "INSERT INTO \"main\".\"t\" (\"a\") VALUES (?)");
    EXPECT_EQ(GridInsertStatement("main", "t", {}), "INSERT INTO \"main\".\"t\" DEFAULT VALUES");
    EXPECT_EQ(GridDeleteStatement("main", "t", "rowid", {"x"}),
              "DELETE FROM \"main\".\"t\" WHERE \"rowid\" IS ? AND \"x\" IS ?");
}

} // namespace
