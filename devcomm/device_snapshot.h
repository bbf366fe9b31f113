#pragma once

#include "devcomm/device_context.h"
#include "devcomm/device_info.h"
#include "params/parameter_set.h"

class TProgressSink;

enum TSnapshotOutcome { soNoDevice, soTypeMismatch, soDone };

struct TDeviceSnapshot {
    TSnapshotOutcome Outcome = soNoDevice;
    // The node's readable rows with the values the device holds ("Error" where a read failed);
    // the header as the device identified itself.
    TParameterSet Set;
    int Failed = 0;
};

// Reads the device at the link's station into memory, row by row as the node describes it,
// without storing anything: for comparing a node with its device. The device must be of the
// node's type. Display values are left to the caller (RefreshDisplays). Opens the connection and
// closes it at the end.
TDeviceSnapshot ReadDeviceSnapshot(TDeviceContext& context, TDeviceInfo& info,
                                   const TParameterSet& node, TProgressSink* progress = nullptr);

// The value text of a decoded result as the row stores it: numbers as they are, texts without
// their enclosing apostrophes, "Error" after a failure.
std::string StoredTextOfResult(const TArrResult& result);
