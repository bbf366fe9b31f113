/*
 * Each call opens its own connection to the file and closes it on return, apart from the program's
 * connections.
 */
#include "sql_file.h"

#include <SQLiteCpp/SQLiteCpp.h>

void ExecOnFile(const QString& path, const QString& sql) {
    SQLite::Database db(path.toStdString(), SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE);
    db.exec(sql.toStdString());
}

QStringList RowsOf(const QString& path, const QString& sql) {
    SQLite::Database db(path.toStdString(), SQLite::OPEN_READONLY);
    SQLite::Statement q(db, sql.toStdString());
    QStringList rows;
    while (q.executeStep()) {
        QStringList columns;
        for (int i = 0; i < q.getColumnCount(); ++i)
            columns << QString::fromUtf8(q.getColumn(i).getText());
        // SQLiteCpp gives a NULL column as empty text, so NULL and '' look the same in these rows.
        rows << columns.join(QLatin1Char('|'));
    }
    return rows;
}
