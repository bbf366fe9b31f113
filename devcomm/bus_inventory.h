#pragma once

#include "db/database_set.h"
#include "devcomm/bus_scan.h"

#include <QString>
#include <functional>
#include <optional>
#include <vector>

// A device of the segment as the user database holds it.
struct TInventoryDevice {
    int NodeId = 0;
    int Address = 0;
    QString TypeCode; // mb_node.devid
    QString Rfid;
    int FullNameId = 0;
    QString Tag;
    int Firmware = -1; // the stored firmware (register 43029), -1 when never read
};

// A template device for a found station.
struct TTemplateMatch {
    int NodeId = 0;
    int FullNameId = 0;
};

enum TInventoryStatus {
    isInInventory,     // the inventory knows this device at this address
    isNew,             // not in the inventory; a template exists
    isMoved,           // the inventory knows its identification text at another address
    isFirmwareChanged, // in the inventory, with another firmware stored
    isUnknownType,     // no template for its type and firmware, or it could not be identified
    isMissing          // in the inventory, within the scanned range, but not found
};

// One line of the scan held against the inventory.
struct TInventoryEntry {
    TInventoryStatus Status = isNew;
    int StationIndex = -1; // into the scan's stations; -1 for a missing device
    int NodeId = 0;        // the inventory's node, 0 for none
    int Address = 0;       // where it answered; for a missing device where the inventory has it
    int InventoryAddress = 0;
    int InventoryFirmware = -1;
    int FullNameId = 0; // the template's (found) or the node's (missing) long name
    std::optional<int> TemplateId;
    // What the inventory holds of its node (empty without one).
    QString InventoryType;
    QString InventoryRfid;
    QString InventoryTag;
};

// The segment's devices with their stored firmware (query trace 60).
std::vector<TInventoryDevice> LoadSegmentInventory(TDatabaseSet& db, int segmentId);
// The template for a device's type and firmware, as reading it would choose (query trace 61).
std::optional<TTemplateMatch> FindScanTemplate(TDatabaseSet& db, const TDeviceInfo& info);

// Holds every station found against the inventory, one entry per station in scan order, then
// one per inventory device not found whose address was probed. A node is matched at most once:
// by identification text and type first (here or moved), then by address and type when the
// node has no identification text yet.
std::vector<TInventoryEntry>
ClassifyScan(const TBusScanResult& scan, const std::vector<TInventoryDevice>& inventory,
             const std::function<std::optional<TTemplateMatch>(const TDeviceInfo&)>& templateOf);

// Reads the whole classification from the databases.
std::vector<TInventoryEntry> ClassifyScan(TDatabaseSet& db, int segmentId,
                                          const TBusScanResult& scan);
