/*
 * Compares the stations a bus scan found with the devices the user database holds for one segment.
 * LoadSegmentInventory reads the segment's devices, and FindScanTemplate picks a template for each
 * identified station. ClassifyScan walks the stations in scan order, claiming each inventory node
 * at most once through a shared claimed vector, then reports unclaimed nodes at probed addresses
 * as missing. The pure ClassifyScan takes the template lookup as a function, so it can run without
 * a template database.
 */
#include "devcomm/bus_inventory.h"

#include "db/db_query.h"

namespace {

// The firmware as the read pass stored it (decimal text of register 43029); never read: -1.
int StoredFirmware(const QString& value) {
    // Only trimmed decimal text in 1..65535 counts: " 312 " gives 312, while "", "0" or "70000"
    // give -1.
    bool ok = false;
    const int firmware = value.trimmed().toInt(&ok);
    return ok && firmware > 0 && firmware <= 0xFFFF ? firmware : -1;
}

// The inventory device a station stands for: by identification text and type, else by address
// and type where the node has no identification text yet; -1 for none.
int MatchNode(const TDeviceInfo& info, const std::vector<TInventoryDevice>& inventory,
              const std::vector<bool>& claimed) {
    const QString type = DeviceTypeCode(info);
    const QString rfid = info.Rfid.trimmed();
    // The first pass runs only when the station has identification text, so an empty text never
    // matches a node with an empty text here.
    for (size_t i = 0; !rfid.isEmpty() && i < inventory.size(); ++i)
        if (!claimed[i] && inventory[i].TypeCode == type && inventory[i].Rfid.trimmed() == rfid)
            return static_cast<int>(i);
    // The second pass takes only nodes without identification text, so a node holding another
    // device's text at the same address stays unmatched. Ties go to the first node in
    // LoadSegmentInventory's address-and-name order.
    for (size_t i = 0; i < inventory.size(); ++i)
        if (!claimed[i] && inventory[i].TypeCode == type && inventory[i].Address == info.Address &&
            inventory[i].Rfid.trimmed().isEmpty())
            return static_cast<int>(i);
    return -1;
}

TInventoryStatus StatusOf(const TDeviceInfo& info, const TInventoryDevice& node) {
    // A changed address wins over a changed firmware: a node stored at 5 with firmware 300 and
    // found at 6 with 301 is isMoved. A stored firmware of -1 was never read and is not compared.
    if (node.Address != info.Address)
        return isMoved;
    if (node.Firmware >= 0 && node.Firmware != info.SoftwareVersion)
        return isFirmwareChanged;
    return isInInventory;
}

void TakeNode(TInventoryEntry& entry, const TInventoryDevice& device) {
    entry.NodeId = device.NodeId;
    entry.InventoryAddress = device.Address;
    entry.InventoryFirmware = device.Firmware;
    entry.InventoryType = device.TypeCode;
    entry.InventoryRfid = device.Rfid;
    entry.InventoryTag = device.Tag;
    // A long name already found through the template is kept; the node's long name is used only
    // when none was found.
    if (entry.FullNameId == 0)
        entry.FullNameId = device.FullNameId;
}

} // namespace

std::vector<TInventoryDevice> LoadSegmentInventory(TDatabaseSet& db, int segmentId) {
    TDbQuery& q = db.SQLQuery1;
    // The firmware comes from register 43029's row on the device node or on any direct child of
    // it; LIMIT 1 takes the first such row.
    q.Open(QStringLiteral("SELECT n.id, n.addr, n.devid, n.rfid, n.fullnameID, n.tag,"
                          " (SELECT p.value FROM mb_parameter p, mb_node s WHERE p.pid=s.id"
                          " AND (s.id=n.id OR s.parentID=n.id) AND p.modreg=43029 LIMIT 1)"
                          " AS firmware FROM mb_node n WHERE n.pid=") +
               QString::number(segmentId) +
               QStringLiteral(" AND n.parentID=0 ORDER BY n.addr, n.name"),
           60);
    std::vector<TInventoryDevice> devices;
    for (; !q.Eof(); q.Next())
        devices.push_back(
            {q.FieldAsInteger(QStringLiteral("id")), q.FieldAsInteger(QStringLiteral("addr")),
             q.FieldAsString(QStringLiteral("devid")), q.FieldAsString(QStringLiteral("rfid")),
             q.FieldAsInteger(QStringLiteral("fullnameID")), q.FieldAsString(QStringLiteral("tag")),
             StoredFirmware(q.FieldAsString(QStringLiteral("firmware")))});
    q.Close();
    return devices;
}

std::optional<TTemplateMatch> FindScanTemplate(TDatabaseSet& db, const TDeviceInfo& info) {
    const QString version = VersionText(info);
    TDbQuery& q = db.SQLQueryTpl;
    // Versions are compared as text against minversion and maxversion, and an empty bound means no
    // limit; the first matching row wins.
    q.Open(QStringLiteral("SELECT id, fullnameID FROM mb_node WHERE parentID=0 AND devid='") +
               DeviceTypeCode(info) + QStringLiteral("' AND (minversion='' OR minversion<='") +
               version + QStringLiteral("') AND (maxversion='' OR maxversion>='") + version +
               QStringLiteral("') LIMIT 0,1"),
           61);
    std::optional<TTemplateMatch> match;
    if (!q.Eof())
        match = TTemplateMatch{q.FieldAsInteger(QStringLiteral("id")),
                               q.FieldAsInteger(QStringLiteral("fullnameID"))};
    q.Close();
    return match;
}

std::vector<TInventoryEntry>
ClassifyScan(const TBusScanResult& scan, const std::vector<TInventoryDevice>& inventory,
             const std::function<std::optional<TTemplateMatch>(const TDeviceInfo&)>& templateOf) {
    std::vector<bool> claimed(inventory.size(), false);
    std::vector<TInventoryEntry> entries;
    for (size_t i = 0; i < scan.Stations.size(); ++i) {
        const TScanStation& station = scan.Stations[i];
        TInventoryEntry entry;
        entry.StationIndex = static_cast<int>(i);
        entry.Address = station.Address;
        // An entry starts as isUnknownType and becomes isNew when a template exists. A matching
        // node then overwrites that with its inventory status.
        entry.Status = isUnknownType;
        if (station.Identified) {
            // Through the service interface a device answers at 68; its own address counts.
            entry.Address = station.Info.Address;
            if (const auto found = templateOf(station.Info)) {
                entry.TemplateId = found->NodeId;
                entry.FullNameId = found->FullNameId;
                entry.Status = isNew;
            }
            if (const int node = MatchNode(station.Info, inventory, claimed); node >= 0) {
                const TInventoryDevice& device = inventory[static_cast<size_t>(node)];
                claimed[static_cast<size_t>(node)] = true;
                TakeNode(entry, device);
                entry.Status = StatusOf(station.Info, device);
            }
        }
        entries.push_back(entry);
    }
    for (size_t i = 0; i < inventory.size(); ++i) {
        const TInventoryDevice& device = inventory[i];
        // Only probed addresses count, so a scan of 1..10, or one cancelled early, never reports a
        // device stored at 20 as missing.
        if (claimed[i] || !scan.Probed.count(device.Address))
            continue;
        TInventoryEntry entry;
        entry.Status = isMissing;
        entry.Address = device.Address;
        TakeNode(entry, device);
        entries.push_back(entry);
    }
    return entries;
}

std::vector<TInventoryEntry> ClassifyScan(TDatabaseSet& db, int segmentId,
                                          const TBusScanResult& scan) {
    const std::vector<TInventoryDevice> inventory = LoadSegmentInventory(db, segmentId);
    return ClassifyScan(scan, inventory,
                        [&db](const TDeviceInfo& info) { return FindScanTemplate(db, info); });
}
