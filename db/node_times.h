#pragma once

#include "db/database_set.h"

#include <QDateTime>
#include <QString>

// When a device was last read from and last written to, kept in a table of its own
// (mb_nodetime) beside the three tables of the user database: a program that does not know it
// leaves it alone, and a trigger drops a device's row with the device, so a later device that
// gets the same id starts without times. The table is made when the first time is recorded.

enum TNodeTimeKind { ntRead, ntWrite };

struct TNodeTimes {
    QDateTime LastRead;  // invalid: never
    QDateTime LastWrite; // invalid: never
};

void RecordNodeTime(TDatabaseSet& db, int deviceId, TNodeTimeKind kind,
                    const QDateTime& when = QDateTime::currentDateTime());
TNodeTimes ReadNodeTimes(TDatabaseSet& db, int deviceId);
