/*
 * Reads device rows from mb_node, where a device is a node with parentID 0, and turns each into a
 * TDeviceRow. Both functions open and close the set's shared query db.SQLQuery1 within the call.
 */
#include "db/device_list.h"

#include "db/db_query.h"

namespace {

constexpr int kTraceDevices = 68;

// Column pid becomes SegmentId. Tag and Rfid lose surrounding blanks; the other fields are taken
// as stored.
TDeviceRow RowOf(const TDbQuery& q) {
    TDeviceRow row;
    row.Id = q.FieldAsInteger(QStringLiteral("id"));
    row.SegmentId = q.FieldAsInteger(QStringLiteral("pid"));
    row.Address = q.FieldAsInteger(QStringLiteral("addr"));
    row.TypeCode = q.FieldAsString(QStringLiteral("devid"));
    row.Name = q.FieldAsString(QStringLiteral("name"));
    row.Tag = q.FieldAsString(QStringLiteral("tag")).trimmed();
    row.Rfid = q.FieldAsString(QStringLiteral("rfid")).trimmed();
    return row;
}

} // namespace

std::vector<TDeviceRow> ListDevices(TDatabaseSet& db, int segmentId) {
    std::vector<TDeviceRow> rows;
    TDbQuery& q = db.SQLQuery1;
    // parentID=0 keeps out sub-nodes, so only devices are listed.
    q.Open(QStringLiteral("SELECT * FROM mb_node WHERE pid=%1 AND parentID=0 ORDER BY addr, name")
               .arg(segmentId),
           kTraceDevices);
    for (; !q.Eof(); q.Next())
        rows.push_back(RowOf(q));
    q.Close();
    return rows;
}

std::optional<TDeviceRow> DeviceOfNode(TDatabaseSet& db, int nodeId) {
    TDbQuery& q = db.SQLQuery1;
    // The inner select yields the node's own id when its parentID is 0, otherwise its parentID.
    // For example, node 57 with parentID 12 leads to node 12, which is returned only if it is
    // itself a device. An unknown nodeId yields NULL, which matches no row.
    q.Open(QStringLiteral("SELECT * FROM mb_node WHERE id=(SELECT CASE parentID WHEN 0 THEN id"
                          " ELSE parentID END FROM mb_node WHERE id=%1) AND parentID=0")
               .arg(nodeId),
           kTraceDevices);
    std::optional<TDeviceRow> row;
    if (!q.Eof())
        row = RowOf(q);
    q.Close();
    return row;
}
