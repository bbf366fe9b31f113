/*
 * Points the scan link at one found station's line and address, runs a read pass there, then
 * restores the link's own settings.
 */
#include "devcomm/found_devices.h"

#include "devcomm/modbus_setting.h"

TReadPassResult ReadFoundStation(TDeviceReadPass& pass, TBusScanLink& link,
                                 const TScanStation& station) {
    link.UseLine(link.Protocol() == ProtocolDevice ? ServiceLine : station.Line, std::nullopt);
    link.SetAddress(station.Address);
    const TReadPassResult result = pass.Run();
    link.RestoreSettings();
    return result;
}
