#pragma once
// Modbus TCP framing: a 7-byte MBAP header in front of the PDU, no check field.

#include <cstdint>
#include <span>
#include <vector>

constexpr int kTcpHeaderLength = 9;
constexpr int kTcpEchoPosition = 7;
constexpr int kTcpCommandDelayMs = 0;
constexpr int kTcpMbapLength = 7;
// The length field counts the unit identifier and the PDU, which is at most 253 bytes long.
constexpr int kTcpMaxLengthField = 254;

// Transaction identifier, protocol 0, length of unit + PDU, unit, PDU; empty when the PDU is
// empty.
std::vector<uint8_t> TcpFrame(uint16_t transaction, uint8_t unit, std::span<const uint8_t> pdu);
// Fills in the MBAP header of a frame that holds room for it (its first seven bytes) and the PDU
// behind it.
void FillTcpHeader(uint16_t transaction, uint8_t unit, std::span<uint8_t> frame);

// The PDU behind the MBAP header; empty for a frame without function code.
std::span<const uint8_t> TcpPdu(std::span<const uint8_t> frame);

// Bytes still to read after the first nine: the length field minus the three bytes (unit,
// function, ninth byte) already read. -1 when the field announces no Modbus answer (below 3 or
// above kTcpMaxLengthField) or the header is short.
int TcpRemainingBytes(std::span<const uint8_t> header);

// True when the answer's MBAP header belongs to the request: the same transaction identifier,
// protocol identifier 0, the same unit, and a length field a Modbus answer can have. An answer
// that arrives late for an earlier request carries that request's transaction identifier.
bool TcpHeaderMatches(std::span<const uint8_t> request, std::span<const uint8_t> answer);

// True when the length field counts exactly the bytes that follow it in the frame.
bool TcpLengthFits(std::span<const uint8_t> frame);
