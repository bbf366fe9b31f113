/*
 * Builds the test fixture: a database set whose hooks append each log, memo and trace line to
 * lists the tests read back, and a template database written into the temporary folder.
 * MakeTemplate only writes the file; OpenTemplate writes it and opens the set's template
 * connection on it, so tests that use that connection call OpenTemplate first.
 */
#include "db_fixture.h"

// Db takes the address of Hooks, which is declared before it and so already built; the callbacks
// are filled in afterwards in the body, so Db must not call them while it is being constructed.
TDbFixture::TDbFixture() : Db(&Hooks) {
    Hooks.LogLine = [this](const QString& line) { Log << line; };
    Hooks.MemoLine = [this](const QString& line) { Memo << line; };
    // Each trace pairs the statement's trace number with its text; query traces put the query's
    // name in front, giving entries like "SQLQuery1: SELECT * FROM plain;\n".
    Hooks.TraceExec = [this](const QString& sql, int n) { Traces.emplace_back(n, sql); };
    Hooks.TraceQuery = [this](const QString& name, const QString& sql, int n) {
        Traces.emplace_back(n, name + QStringLiteral(": ") + sql);
    };
}

QString TDbFixture::MakeTemplate(const QString& name) const {
    const QString path = Path(name);
    // The second row's value is written with a doubled apostrophe, the SQL escape, so the file
    // stores O'Brien with one apostrophe.
    ExecOnFile(path, QStringLiteral(
                         "CREATE TABLE mb_parameter (id INTEGER PRIMARY KEY, pid int, sorting int,"
                         " modreg int, regcnt int, access int, type varchar(16), value varchar(24),"
                         " min varchar(8), max varchar(8), factory varchar(24), textID int,"
                         " copyto varchar(64), refresh char(1), block varchar(10),"
                         " byteofs varchar(10), label varchar(16), cond varchar(64),"
                         " vallist varchar(64));"
                         "INSERT INTO mb_parameter VALUES(1,0,1,45201,12,3,'ASCII24','Halle 1',"
                         "'','','',5,'mb_segment.caption','1','0','0','','','');"
                         "INSERT INTO mb_parameter VALUES(2,0,2,45213,8,3,'ASCII16','O''Brien',"
                         "'','','',6,'mb_segment.tag','1','0','0','','','');"
                         "INSERT INTO mb_parameter VALUES(3,39,1,45010,1,3,'UINT16','1',"
                         "'1','247','1',7,'mb_node.addr','1','0','0','','','');"));
    return path;
}

void TDbFixture::OpenTemplate() {
    Db.SQLite3ConTpl.SetDatabaseName(MakeTemplate());
    Db.SQLite3ConTpl.Open(false);
}
