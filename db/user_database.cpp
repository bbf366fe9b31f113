/*
 * Creates, opens and upgrades the user SQLite database and copies template parameter rows into it.
 * OpenUserDatabase is the entry point: a file with every user table gets its missing columns,
 * history and link-pass tables, indexes and common rows. Any other file goes to
 * CreateUserDatabase, which builds everything inside one transaction. SQLQuery1 and SQLQueryTpl
 * are shared query objects, so each use opens, reads and closes them before the next.
 */
#include "db/user_database.h"

#include "db/history_tables.h"
#include "db/link_passes.h"
#include "db/sql_text.h"

#include <QDir>
#include <QFileInfo>

namespace {

// Trace numbers passed with each schema statement of one table, so a failing statement can be told
// apart by its number.
struct TTableTraceNumbers {
    int Drop;
    int Create;
    int AddColumn;
};

// Trace numbers of the schema statements, per table in the order of UserTables().
const TTableTraceNumbers kTableTraces[] = {{15, 16, 22}, {18, 19, 23}, {20, 21, 24}};

// Drops the table before creating it, so a rerun over a half-made or older file starts that table
// empty instead of failing on an existing one.
void CreateTable(TDbConnection& user, const TUserTable& table, const TTableTraceNumbers& traces) {
    user.ExecTraced(DropTableStatement(QLatin1String(table.Name)), traces.Drop);
    const QString create = CreateTableStatement(QLatin1String(table.Name), table.Fields);
    user.Hooks().Log(create);
    user.ExecTraced(create, traces.Create);
}

// Reads every column of the current template row as text, whatever its stored type; the field
// names must match the template's mb_parameter columns.
TParameterInsertRow ReadParameterRow(const TDbQuery& q) {
    TParameterInsertRow r;
    r.Sorting = q.FieldAsString(QStringLiteral("sorting"));
    r.Modreg = q.FieldAsString(QStringLiteral("modreg"));
    r.Regcnt = q.FieldAsString(QStringLiteral("regcnt"));
    r.Access = q.FieldAsString(QStringLiteral("access"));
    r.Type = q.FieldAsString(QStringLiteral("type"));
    r.Value = q.FieldAsString(QStringLiteral("value"));
    r.Min = q.FieldAsString(QStringLiteral("min"));
    r.Max = q.FieldAsString(QStringLiteral("max"));
    r.Factory = q.FieldAsString(QStringLiteral("factory"));
    r.TextId = q.FieldAsString(QStringLiteral("textID"));
    r.Copyto = q.FieldAsString(QStringLiteral("copyto"));
    r.Refresh = q.FieldAsString(QStringLiteral("refresh"));
    r.Block = q.FieldAsString(QStringLiteral("block"));
    r.Byteofs = q.FieldAsString(QStringLiteral("byteofs"));
    r.Label = q.FieldAsString(QStringLiteral("label"));
    r.Cond = q.FieldAsString(QStringLiteral("cond"));
    r.Vallist = q.FieldAsString(QStringLiteral("vallist"));
    return r;
}

// The columns the tree, the grid, the wiring view and the passes look rows up by: the devices of
// a segment and the sub-nodes of a device (by segment and parent, in their order), the sub-nodes
// of a device alone, and the parameter rows of a node (in their order). Without them every such
// look-up reads the whole table, which a segment of many devices feels at every click.
const char* const kUserIndexes[] = {
    "CREATE INDEX IF NOT EXISTS mb_node_segment ON mb_node (pid, parentID, sorting)",
    "CREATE INDEX IF NOT EXISTS mb_node_parent ON mb_node (parentID, sorting)",
    "CREATE INDEX IF NOT EXISTS mb_parameter_node ON mb_parameter (pid, sorting)",
};
constexpr int kIndexTrace = 72;

// Names are compared without case, so MB_NODE counts as present; extra tables are ignored.
bool HasAllUserTables(TDbConnection& user) {
    const QStringList present = user.TableNames();
    for (const TUserTable& table : UserTables()) {
        if (!present.contains(QLatin1String(table.Name), Qt::CaseInsensitive))
            return false;
    }
    return true;
}

} // namespace

// The folder is made first because SQLite creates a missing file but not its folders. The
// connection is renamed only when its name differs from path.
int CreateUserDatabase(TDatabaseSet& db, const QString& path) {
    const QString folder = QFileInfo(path).absolutePath();
    if (!QDir(folder).exists() && !QDir().mkpath(folder))
        throw std::runtime_error("Cannot create folder " + folder.toStdString());
    TDbConnection& user = db.SQLite3Con;
    if (user.DatabaseName() != path)
        user.SetDatabaseName(path);
    user.Open(true);
    // Every creating statement, the copy of the common rows included, is one transaction: a
    // creation that fails or is killed half way leaves no tables that a later start would take
    // for a complete database.
    TDbTransaction transaction(user);
    const std::vector<TUserTable>& tables = UserTables();
    // The first table gets its first segment row before the other tables exist. Trace numbers are
    // taken by position, so kTableTraces must follow the order of UserTables().
    CreateTable(user, tables[0], kTableTraces[0]);
    user.ExecTraced(FirstSegmentRowStatement(), 17);
    CreateTable(user, tables[1], kTableTraces[1]);
    CreateTable(user, tables[2], kTableTraces[2]);
    for (const char* index : kUserIndexes)
        user.ExecTraced(QLatin1String(index), kIndexTrace);
    // Copies the template's node-0 rows to pid 0; these are the common rows that RestoreCommonRows
    // looks for later.
    CopyParameters(db, 0, 0);
    EnsureHistoryTables(user);
    EnsureLinkPassTable(user);
    transaction.Commit();
    return 1;
}

// Each index is tried on its own, and a failure is only counted and logged, so one index that
// cannot be made does not hold the others back. IF NOT EXISTS makes a second run over an indexed
// file do nothing.
int AddUserIndexes(TDatabaseSet& db) {
    TDbConnection& user = db.SQLite3Con;
    int failed = 0;
    for (const char* index : kUserIndexes) {
        try {
            user.Execute(QLatin1String(index), kIndexTrace);
        } catch (const std::exception& error) {
            ++failed;
            user.Hooks().Log(QStringLiteral("Index not created: ") + QLatin1String(index) +
                             QStringLiteral(": ") + QString::fromUtf8(error.what()));
        }
    }
    return failed;
}

// Nothing is checked without a template connection. Rows are copied only when the user file has no
// common row and the template has some: 0 user rows and 12 in the template copies them and returns
// 12, while 3 user rows returns 0.
int RestoreCommonRows(TDatabaseSet& db) {
    if (!db.SQLite3ConTpl.Connected())
        return 0;
    TDbQuery& q = db.SQLQuery1;
    q.Open(CommonRowCountQuery(), 70);
    const int present = q.Eof() ? 0 : q.FieldAsInteger(QStringLiteral("cnt"));
    q.Close();
    if (present > 0)
        return 0;
    TDbQuery& tpl = db.SQLQueryTpl;
    tpl.Open(CommonRowCountQuery(), 71);
    const int inTemplate = tpl.Eof() ? 0 : tpl.FieldAsInteger(QStringLiteral("cnt"));
    tpl.Close();
    if (inTemplate == 0)
        return 0;
    CopyParameters(db, 0, 0);
    return inTemplate;
}

void UpgradeUserDatabase(TDatabaseSet& db) {
    TDbConnection& user = db.SQLite3Con;
    // Any open transaction is committed first, so the column additions and new tables then go in
    // as one transaction of their own.
    user.CommitIfActive();
    user.StartTransaction();
    const std::vector<TUserTable>& tables = UserTables();
    for (std::size_t t = 0; t < tables.size(); ++t) {
        const QString table = QLatin1String(tables[t].Name);
        const QStringList present = user.ColumnNames(table);
        for (const TDbFields& field : tables[t].Fields) {
            // A column that is already there is left as it is, even if its type differs from the
            // array's.
            if (present.contains(QLatin1String(field.Name), Qt::CaseInsensitive))
                continue;
            user.ExecTraced(AddColumnStatement(table, field), kTableTraces[t].AddColumn);
            user.Hooks().Log(QStringLiteral("Add Field: ") + table + QLatin1Char('.') +
                             QLatin1String(field.Name));
        }
    }
    // The parameter history came later than the three tables; a file without it gains it here.
    if (EnsureHistoryTables(user))
        user.Hooks().Log(QStringLiteral("Add Table: ") + QLatin1String(kHistoryTable));
    if (EnsureLinkPassTable(user))
        user.Hooks().Log(QStringLiteral("Add Table: ") + QLatin1String(kLinkPassTable));
    user.Commit();
}

TUserDbOpening OpenUserDatabase(TDatabaseSet& db, const QString& path) {
    TDbConnection& user = db.SQLite3Con;
    const QString fileName = QFileInfo(path).fileName();
    if (user.DatabaseName() != path)
        user.SetDatabaseName(path);
    if (QFileInfo(path).absoluteDir().exists()) {
        user.Open(true);
        if (HasAllUserTables(user)) {
            user.Hooks().Log(QStringLiteral("UpdateCheck Datenbank ") + fileName);
            UpgradeUserDatabase(db);
            AddUserIndexes(db);
            const int restored = RestoreCommonRows(db);
            if (restored == 0)
                return udUpgraded;
            user.Hooks().Log(QStringLiteral("Common rows restored: ") + QString::number(restored));
            return udRepaired;
        }
        // A file that lacks any user table is closed and rebuilt from scratch.
        user.Close();
    }
    user.Hooks().Log(QStringLiteral("Neue Datenbank ") + fileName +
                     QStringLiteral(" wird angelegt!"));
    CreateUserDatabase(db, path);
    return udCreated;
}

// All of node s's template rows are read into memory and the template query is closed before the
// user connection is touched. With no rows the statement text stays empty, nothing is inserted,
// and only the final Commit runs.
void CopyParameters(TDatabaseSet& db, int s, int d) {
    TDbQuery& q = db.SQLQueryTpl;
    q.Open(ParametersOfNodeQuery(s), 11);
    std::vector<TParameterInsertRow> rows;
    for (; !q.Eof(); q.Next())
        rows.push_back(ReadParameterRow(q));
    q.Close();
    const QString sql = rows.empty() ? QString() : ParameterInsertStatement(d, rows);
    const TDbHooks& hooks = db.Hooks();
    hooks.Memo(QStringLiteral("SQL: ") + sql);
    TDbConnection& user = db.SQLite3Con;
    if (!rows.empty()) {
        user.CommitIfActive();
        user.StartTransaction();
        hooks.Pump();
        user.ExecTraced(sql, 13);
        hooks.Pump();
    }
    user.Commit();
}

// With no segment row the fallback is returned; FirstSegmentId(db, -1) on an empty table gives -1.
int FirstSegmentId(TDatabaseSet& db, int fallback) {
    TDbQuery& q = db.SQLQuery1;
    q.Open(FirstSegmentQuery(), 2);
    const int id = q.Eof() ? fallback : q.FieldAsInteger(QStringLiteral("id"));
    q.Close();
    return id;
}
