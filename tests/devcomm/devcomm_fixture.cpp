/*
 * Gives each test a new user database, created from the devices template database, and collects
 * every log line, memo line and traced SQL statement for later checks. AddDevice adds a node from
 * a template and then sets that node's address and identification text.
 */
#include "devcomm_fixture.h"

#include "db/user_database.h"
#include "sql_file.h"

TUserDbFixture::TUserDbFixture() : Db(&Hooks) {
    Hooks.LogLine = [this](const QString& line) { Log << line; };
    Hooks.MemoLine = [this](const QString& line) { Memo << line; };
    Hooks.TraceExec = [this](const QString& sql, int n) { Traces.emplace_back(n, sql); };
    Hooks.TraceQuery = [this](const QString&, const QString& sql, int n) {
        Traces.emplace_back(n, sql);
    };
    Db.SQLite3ConTpl.SetDatabaseName(QStringLiteral(PARSETTA_DEVICES_DB));
    Db.SQLite3ConTpl.Open(false);
    Nodes.SetCurrentSegmentId(CreateUserDatabase(Db, UserDbPath()));
}

QStringList TUserDbFixture::Rows(const QString& sql) const {
    return RowsOf(UserDbPath(), sql);
}

int TUserDbFixture::AddDevice(int templateId, int addr, const QString& rfid) {
    const int id = Nodes.AddNodeFromTemplate(templateId);
    // Single quotes in the text are doubled so that it stays one SQL string literal.
    Db.SQLite3Con.Execute(QStringLiteral("UPDATE mb_node SET addr=%1, rfid='%2' WHERE id=%3")
                              .arg(addr)
                              .arg(QString(rfid).replace(QStringLiteral("'"), QStringLiteral("''")))
                              .arg(id),
                          0);
    return id;
}
