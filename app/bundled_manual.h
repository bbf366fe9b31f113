#pragma once

#include <QString>
#include <QStringList>

// The technicians' manual that comes with the program: "manual/manual.LANG.html" in the first of
// the program's data folders that holds one (beside the program in a build, ../share/parsetta
// when installed). The language asked for, else English, else German; empty when none is there.
QString FindBundledManual(const QStringList& folders, const QString& language);
