#pragma once
// Database files read and written outside the program's connections, for the tests of the
// database layer and of the windows.

#include <QStringList>

// Runs one SQL text on a database file outside the program's connections.
void ExecOnFile(const QString& path, const QString& sql);
// The rows of a query on a file, each row's columns joined by "|".
QStringList RowsOf(const QString& path, const QString& sql);
