#include "modbus/modbus_rtu_tcp_driver.h"

TModBusRTUOverTCPDriver::TModBusRTUOverTCPDriver() : TModBusRTUDriver(TDeferWorkers{}, 0) {
    StartWorkers();
}

TModBusRTUOverTCPDriver::~TModBusRTUOverTCPDriver() {
    DestroyDriver();
}

// The connection stays: what is left of the broken answer is drained (a header that does not
// belong) or dropped before the next request (a late or corrupted answer), as on the line.
bool TModBusRTUOverTCPDriver::AbandonAnswer(TCommPortDriver&, const TPortNotifyEvent&,
                                            const TPortNotifyEvent&) {
    return false;
}
