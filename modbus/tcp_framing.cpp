/*
 * Builds and checks Modbus TCP frames. Bytes 0–1 hold the big-endian transaction identifier, bytes
 * 2–3 the protocol identifier 0, bytes 4–5 a length that counts the unit and the PDU, and byte 6
 * the unit. TcpFrame reserves the seven header bytes, appends the PDU, then lets FillTcpHeader
 * write the header.
 */
#include "modbus/tcp_framing.h"

namespace {

// Reads the big-endian length field, so the frame must hold at least six bytes.
int LengthField(std::span<const uint8_t> frame) {
    return frame[4] << 8 | frame[5];
}

} // namespace

std::vector<uint8_t> TcpFrame(uint16_t transaction, uint8_t unit, std::span<const uint8_t> pdu) {
    if (pdu.empty())
        return {};
    std::vector<uint8_t> frame(kTcpMbapLength);
    frame.insert(frame.end(), pdu.begin(), pdu.end());
    FillTcpHeader(transaction, unit, frame);
    return frame;
}

void FillTcpHeader(uint16_t transaction, uint8_t unit, std::span<uint8_t> frame) {
    // The frame must hold at least seven bytes. For example, a 5-byte PDU gives a 12-byte frame,
    // so length = 12 - 7 + 1 = 6.
    const size_t length = frame.size() - kTcpMbapLength + 1; // unit and PDU
    frame[0] = static_cast<uint8_t>(transaction >> 8);
    frame[1] = static_cast<uint8_t>(transaction & 0xFF);
    frame[2] = frame[3] = 0;
    frame[4] = static_cast<uint8_t>(length >> 8);
    frame[5] = static_cast<uint8_t>(length & 0xFF);
    frame[6] = unit;
}

std::span<const uint8_t> TcpPdu(std::span<const uint8_t> frame) {
    if (frame.size() <= kTcpMbapLength)
        return {};
    return frame.subspan(kTcpMbapLength);
}

int TcpRemainingBytes(std::span<const uint8_t> header) {
    if (header.size() < kTcpHeaderLength)
        return -1;
    const int length = LengthField(header);
    if (length < 3 || length > kTcpMaxLengthField)
        return -1;
    // The nine bytes already read contain three that the field counts. For example, a field of 5
    // leaves 2 bytes to read.
    return length - 3;
}

bool TcpHeaderMatches(std::span<const uint8_t> request, std::span<const uint8_t> answer) {
    if (request.size() < kTcpMbapLength || answer.size() < kTcpMbapLength)
        return false;
    const int length = LengthField(answer);
    return answer[0] == request[0] && answer[1] == request[1] && answer[2] == 0 && answer[3] == 0 &&
           length >= 3 && length <= kTcpMaxLengthField && answer[6] == request[6];
}

bool TcpLengthFits(std::span<const uint8_t> frame) {
    // Field plus six must equal the size; for example, a field of 6 fits a 12-byte frame.
    return frame.size() >= kTcpMbapLength &&
           static_cast<size_t>(LengthField(frame)) + kTcpMbapLength - 1 == frame.size();
}
