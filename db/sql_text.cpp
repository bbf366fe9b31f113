/*
 * Builds SQL texts: literal and identifier quoting, fixed statements and queries for the program's
 * own tables, a multi-row parameter insert with values written as literals, and the grid
 * write-back statements. Those carry ? placeholders that the caller binds in the order their
 * columns are listed.
 */
#include "db/sql_text.h"

#include <QRegularExpression>
#include <cmath>

namespace {
const QString kCrLf = QStringLiteral("\r\n");
}

// Doubles each single quote and wraps the text in single quotes, so O'Brien gives 'O''Brien'.
QString SqlQuote(const QString& text) {
    QString doubled = text;
    doubled.replace(QLatin1Char('\''), QStringLiteral("''"));
    return QLatin1Char('\'') + doubled + QLatin1Char('\'');
}

// After trimming, a text is written bare only when it parses as a finite double and matches the
// plain decimal pattern; anything else is quoted untrimmed. " 12 " gives 12 and "1e3" gives 1e3,
// while "inf" and "0x10" come back as quoted strings.
QString SqlNumber(const QString& text) {
    // Written bare, a word such as inf or nan would name a column; a number too large for a
    // double would be stored as infinity.
    static const QRegularExpression decimal(
        QStringLiteral("^[+-]?([0-9]+[.]?[0-9]*|[.][0-9]+)([eE][+-]?[0-9]+)?$"));
    const QString trimmed = text.trimmed();
    bool ok = false;
    const double value = trimmed.toDouble(&ok);
    if (ok && std::isfinite(value) && decimal.match(trimmed).hasMatch())
        return trimmed;
    return SqlQuote(text);
}

// Names go in backticks as given; each field sits on its own CRLF line with a leading blank, and
// commas go only between fields.
QString CreateTableStatement(const QString& table, std::span<const TDbFields> fields) {
    QString sql = QStringLiteral("CREATE TABLE `") + table + QStringLiteral("` (");
    for (std::size_t i = 0; i < fields.size(); ++i) {
        sql += kCrLf + QStringLiteral(" `") + QLatin1String(fields[i].Name) + QStringLiteral("` ") +
               QLatin1String(fields[i].Definition);
        if (i + 1 < fields.size())
            sql += QLatin1Char(',');
    }
    return sql + kCrLf + QStringLiteral(");");
}

QString DropTableStatement(const QString& table) {
    return QStringLiteral("DROP TABLE IF EXISTS ") + table;
}

QString AddColumnStatement(const QString& table, const TDbFields& field) {
    return QStringLiteral("ALTER TABLE ") + table + QStringLiteral(" ADD COLUMN ") +
           QLatin1String(field.Name) + QLatin1Char(' ') + QLatin1String(field.Definition) +
           QLatin1Char(';');
}

QString FirstSegmentRowStatement() {
    return QStringLiteral("INSERT INTO mb_segment VALUES(1,0,0,'Modbus-Segment','');");
}

// LIMIT 0,1 is offset 0, count 1; without ORDER BY, which row comes first is not defined.
QString FirstSegmentQuery() {
    return QStringLiteral("SELECT id FROM mb_segment LIMIT 0,1");
}

QString SegmentByIdQuery(int segmentId) {
    return QStringLiteral("SELECT * FROM mb_segment WHERE id=") + QString::number(segmentId) +
           QStringLiteral(" LIMIT 0,1");
}

QString CommonRowCountQuery() {
    return QStringLiteral("SELECT count(*) AS cnt FROM mb_parameter WHERE pid=0");
}

QString ParametersOfNodeQuery(int nodeId) {
    return QStringLiteral("SELECT * FROM mb_parameter WHERE pid=") + QString::number(nodeId);
}

// Builds one INSERT with one tuple per element, each on its own line, and targetNodeId replaces
// every row's parent. Fields passed through SqlNumber land as numbers only when they are plain
// decimals; the rest always go in as quoted text.
QString ParameterInsertStatement(int targetNodeId, const std::vector<TParameterInsertRow>& rows) {
    QString sql = QStringLiteral("INSERT INTO mb_parameter (pid,sorting,modreg,regcnt,access,type,"
                                 "value,min,max,factory,textID,copyto,refresh,block,byteofs,"
                                 "label,cond,vallist) VALUES ") +
                  kCrLf;
    bool first = true;
    for (const TParameterInsertRow& r : rows) {
        const QStringList values = {QString::number(targetNodeId),
                                    SqlNumber(r.Sorting),
                                    SqlNumber(r.Modreg),
                                    SqlNumber(r.Regcnt),
                                    SqlNumber(r.Access),
                                    SqlQuote(r.Type),
                                    SqlQuote(r.Value),
                                    SqlQuote(r.Min),
                                    SqlQuote(r.Max),
                                    SqlQuote(r.Factory),
                                    SqlNumber(r.TextId),
                                    SqlQuote(r.Copyto),
                                    SqlQuote(r.Refresh),
                                    SqlQuote(r.Block),
                                    SqlQuote(r.Byteofs),
                                    SqlQuote(r.Label),
                                    SqlQuote(r.Cond),
                                    SqlQuote(r.Vallist)};
        // Commas lead every tuple but the first, so each later line begins with ",(".
        sql += (first ? QString() : QStringLiteral(",")) + QLatin1Char('(') +
               values.join(QLatin1Char(',')) + QLatin1Char(')') + kCrLf;
        first = false;
    }
    return sql;
}

// Doubles each double quote and wraps the name in double quotes, so a"b becomes "a""b" and a
// keyword reads as a name.
QString SqlIdentifier(const QString& name) {
    QString doubled = name;
    doubled.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + doubled + QLatin1Char('"');
}

namespace {

QString QualifiedTable(const QString& database, const QString& table) {
    return SqlIdentifier(database) + QLatin1Char('.') + SqlIdentifier(table);
}

// The key comes first, then each located column, all joined with AND; IS rather than = lets a NULL
// bound value match a NULL field. Key id with located name gives WHERE "id" IS ? AND "name" IS ?.
QString LocatingCondition(const QString& key, const QStringList& located) {
    QStringList terms{SqlIdentifier(key) + QStringLiteral(" IS ?")};
    for (const QString& column : located)
        terms << SqlIdentifier(column) + QStringLiteral(" IS ?");
    return QStringLiteral(" WHERE ") + terms.join(QStringLiteral(" AND "));
}

} // namespace

// Placeholders run through the SET columns first, then the key, then the located columns, and
// values must be bound in exactly that order.
QString GridUpdateStatement(const QString& database, const QString& table, const QString& key,
                            const QStringList& changed, const QStringList& located) {
    QStringList assignments;
    for (const QString& column : changed)
        assignments << SqlIdentifier(column) + QStringLiteral("=?");
    return QStringLiteral("UPDATE ") + QualifiedTable(database, table) + QStringLiteral(" SET ") +
           assignments.join(QStringLiteral(", ")) + LocatingCondition(key, located);
}

QString GridInsertStatement(const QString& database, const QString& table,
                            const QStringList& columns) {
    const QString head = QStringLiteral("INSERT INTO ") + QualifiedTable(database, table);
    // With no columns this gives DEFAULT VALUES, since an empty column list is not valid SQL.
    if (columns.isEmpty())
        return head + QStringLiteral(" DEFAULT VALUES");
    QStringList names;
    for (const QString& column : columns)
        names << SqlIdentifier(column);
    QStringList marks(columns.size(), QStringLiteral("?"));
    return head + QStringLiteral(" (") + names.join(QLatin1Char(',')) +
           QStringLiteral(") VALUES (") + marks.join(QLatin1Char(',')) + QLatin1Char(')');
}

// Placeholders are the key, then the located columns, as in the update.
QString GridDeleteStatement(const QString& database, const QString& table, const QString& key,
                            const QStringList& located) {
    return QStringLiteral("DELETE FROM ") + QualifiedTable(database, table) +
           LocatingCondition(key, located);
}
