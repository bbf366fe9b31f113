#pragma once
// TModBusRTUOverTCPDriver: Modbus RTU frames (device address, PDU, CRC-16 check field; no MBAP
// header) carried over a TCP connection to a transparent serial device server, with several
// stations behind one connection as on the line. It takes the RTU framing of TModBusRTUDriver
// and runs on a TTCP_UDPPort.
//
// What changes against the line: the request's time-out is the TCP port's one deadline for the
// whole answer (the server's network delay makes character times meaningless), no pause lies
// between request and answer, and a broken answer does not cost the connection: many servers
// take one client at a time and are slow to free it, so the driver drains the stream until it
// stays quiet for DrainQuietMs instead, as it drains a line. The echo check, the stale-input drop
// before each request and broadcasts to address 0 stay as on the line.
//
// Threads and locks: as TModBusDriver.

#include "modbus/modbus_rtu_driver.h"

class TModBusRTUOverTCPDriver : public TModBusRTUDriver {
public:
    // The quiet time that ends a drain: long enough for the rest of a frame that a server
    // forwards in pieces, short against any request's time-out.
    static constexpr int32_t DrainQuietMs = 30;

    TModBusRTUOverTCPDriver();
    ~TModBusRTUOverTCPDriver() override;

protected:
    bool AbandonAnswer(TCommPortDriver& port, const TPortNotifyEvent& before,
                       const TPortNotifyEvent& after) override;
    TIOTiming DrainTiming() const override { return {DrainQuietMs, false}; }
};
