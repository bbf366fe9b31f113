/*
 * Builds Modbus TCP requests as an MBAP header followed by a PDU, and checks each answer's header
 * against its request before the base class decodes the PDU. The constructors give the base the
 * TCP header length, echo position and command delay. The default constructor starts the workers
 * at once; the deferring one leaves that to a derived class.
 */
#include "modbus/modbus_tcp_driver.h"

#include "modbus/tcp_framing.h"

TModBusTCPDriver::TModBusTCPDriver()
    : TModBusDriver(kTcpHeaderLength, kTcpEchoPosition, kTcpCommandDelayMs) {
    StartWorkers();
}

TModBusTCPDriver::TModBusTCPDriver(TDeferWorkers)
    : TModBusDriver(kTcpHeaderLength, kTcpEchoPosition, kTcpCommandDelayMs) {}

TModBusTCPDriver::~TModBusTCPDriver() {
    DestroyDriver();
}

void TModBusTCPDriver::EncodeRequest(const TTagRec& tagRec, const TArrayOfDouble* values,
                                     BYTES& frame) {
    // The header bytes are reserved as zeros first and filled in only after the PDU has been
    // appended. When AppendPdu fails, the frame is left empty and no transaction identifier is
    // used up.
    frame.assign(kTcpMbapLength, 0);
    if (AppendPdu(tagRec, values, frame))
        FillTcpHeader(FTransactionId.fetch_add(1), static_cast<uint8_t>(tagRec.PLCStation), frame);
    else
        frame.clear();
}

int32_t TModBusTCPDriver::RemainingBytes(std::span<const uint8_t> header) {
    return TcpRemainingBytes(header);
}

bool TModBusTCPDriver::HeaderMatches(std::span<const uint8_t> request,
                                     std::span<const uint8_t> header) const {
    return TModBusDriver::HeaderMatches(request, header) && TcpHeaderMatches(request, header);
}

TProtocolIOResult TModBusTCPDriver::DecodeResponse(const TIOPacket& packet,
                                                   TArrayOfDouble& values) {
    values.clear();
    const BYTES& request = packet.WriteBuffer;
    const BYTES& response = packet.ReadBuffer;
    // Guards the read of request[kTcpEchoPosition - 1] below; a request this short cannot have
    // come from EncodeRequest.
    if (request.size() <= kTcpEchoPosition)
        return ioDriverError;
    TProtocolIOResult transfer = TransferResult(packet);
    // Only a transfer that was otherwise good is turned into ioCommError; a transfer that already
    // failed keeps its own result for DecodePdu.
    if (transfer == ioOk && (!TcpHeaderMatches(request, response) || !TcpLengthFits(response)))
        transfer = ioCommError;
    return DecodePdu(transfer, request[kTcpEchoPosition - 1], TcpPdu(request), TcpPdu(response),
                     values);
}
