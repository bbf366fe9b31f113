/*
 * Wraps Modbus PDUs in RTU frames (device address byte, PDU, check field) and checks answers
 * before handing their PDUs to the shared decoding of TModBusDriver. All three constructors pass
 * the RTU header length and echo position; the default one also starts the worker threads, while
 * the TDeferWorkers ones leave that to a derived class. The destructor calls DestroyDriver.
 */
#include "modbus/modbus_rtu_driver.h"

#include "modbus/rtu_framing.h"

TModBusRTUDriver::TModBusRTUDriver()
    : TModBusDriver(kRtuHeaderLength, kRtuEchoPosition, kRtuCommandDelayMs) {
    StartWorkers();
}

TModBusRTUDriver::TModBusRTUDriver(TDeferWorkers)
    : TModBusDriver(kRtuHeaderLength, kRtuEchoPosition, kRtuCommandDelayMs) {}

TModBusRTUDriver::TModBusRTUDriver(TDeferWorkers, int commandDelayMs)
    : TModBusDriver(kRtuHeaderLength, kRtuEchoPosition, commandDelayMs) {}

TModBusRTUDriver::~TModBusRTUDriver() {
    DestroyDriver();
}

void TModBusRTUDriver::EncodeRequest(const TTagRec& tagRec, const TArrayOfDouble* values,
                                     BYTES& frame) {
    // Reuses the caller's frame; only the low 8 bits of the station go into the address byte.
    frame.assign(1, static_cast<uint8_t>(tagRec.PLCStation));
    // A refused PDU clears the frame, and an empty frame means there is no request to send.
    if (AppendPdu(tagRec, values, frame))
        AppendRtuCheckField(frame);
    else
        frame.clear();
}

int32_t TModBusRTUDriver::RemainingBytes(std::span<const uint8_t> header) {
    return RtuRemainingBytes(header);
}

bool TModBusRTUDriver::CheckFieldFails(std::span<const uint8_t> answer) const {
    return !RtuCheckFieldValid(answer);
}

TProtocolIOResult TModBusRTUDriver::DecodeResponse(const TIOPacket& packet,
                                                   TArrayOfDouble& values) {
    values.clear();
    const BYTES& request = packet.WriteBuffer;
    const BYTES& response = packet.ReadBuffer;
    if (request.empty() || response.empty())
        return ioDriverError;
    TProtocolIOResult transfer = TransferResult(packet);
    // An address echo that does not match still reaches DecodePdu as a failure, so the request's
    // target can be marked failed.
    if (transfer == ioOk && response[0] != request[0])
        transfer = ioCommError;
    // A corrupted frame leaves the cache alone.
    if (transfer == ioOk && (!RtuCheckFieldValid(request) || !RtuCheckFieldValid(response)))
        return ioCommError;
    // The request's address byte is passed as the station whose cache is updated.
    return DecodePdu(transfer, request[0], RtuPdu(request), RtuPdu(response), values);
}
