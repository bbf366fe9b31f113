#pragma once

#include "devcomm/bus_scan.h"
#include "devcomm/device_read_pass.h"

// Reads a station the scan found into the inventory as "Read from device" would (finding or
// adding its node, reading every parameter), at the line settings and address it was found at
// and with the connection's own time-out; the connection's settings are back afterwards.
TReadPassResult ReadFoundStation(TDeviceReadPass& pass, TBusScanLink& link,
                                 const TScanStation& station);
