#pragma once

#include "db/database_set.h"

#include <QString>
#include <optional>
#include <vector>

// The devices of a segment as plain rows: for lists outside the tree (the command line, and
// choosing devices by address).
struct TDeviceRow {
    int Id = 0;
    int SegmentId = 0;
    int Address = 0;
    QString TypeCode;
    QString Name;
    QString Tag;
    QString Rfid;
};

// The segment's devices ordered as the tree orders them (address, then name).
std::vector<TDeviceRow> ListDevices(TDatabaseSet& db, int segmentId);

// The device node that nodeId is or belongs to (a sub-node stands for its device); nothing when
// there is no such node.
std::optional<TDeviceRow> DeviceOfNode(TDatabaseSet& db, int nodeId);
