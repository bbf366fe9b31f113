#include "modbus/rtu_framing.h"

#include "modbus/modbus_pdu.h"

#include <array>

// Bytes still to read after the 3-byte header: check field only, or data plus check field.
constexpr int kUnknownLength = 255;

namespace {

// The CRC's effect of one byte, for every byte value: the shifts of eight bits done once.
// Table k gives the effect of a byte followed by k more bytes, so that eight bytes take eight
// look-ups that do not depend on each other.
using TCrcTables = std::array<std::array<uint16_t, 256>, 8>;

constexpr TCrcTables MakeCrcTables() {
    TCrcTables tables{};
    for (unsigned value = 0; value < 256; ++value) {
        uint16_t crc = static_cast<uint16_t>(value);
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc & 1) ? static_cast<uint16_t>((crc >> 1) ^ 0xA001) : crc >> 1;
        tables[0][value] = crc;
    }
    for (size_t k = 1; k < tables.size(); ++k)
        for (unsigned value = 0; value < 256; ++value) {
            const uint16_t previous = tables[k - 1][value];
            tables[k][value] = static_cast<uint16_t>((previous >> 8) ^ tables[0][previous & 0xFF]);
        }
    return tables;
}

constexpr TCrcTables kCrcTables = MakeCrcTables();

} // namespace

uint16_t ModbusCrc16(std::span<const uint8_t> bytes) {
    const auto& t = kCrcTables;
    uint16_t crc = 0xFFFF;
    const uint8_t* p = bytes.data();
    size_t n = bytes.size();
    for (; n >= 8; n -= 8, p += 8) {
        const unsigned low = (crc ^ p[0]) & 0xFF, high = ((crc >> 8) ^ p[1]) & 0xFF;
        crc = static_cast<uint16_t>(t[7][low] ^ t[6][high] ^ t[5][p[2]] ^ t[4][p[3]] ^ t[3][p[4]] ^
                                    t[2][p[5]] ^ t[1][p[6]] ^ t[0][p[7]]);
    }
    for (; n > 0; --n, ++p)
        crc = static_cast<uint16_t>((crc >> 8) ^ t[0][(crc ^ *p) & 0xFF]);
    return crc;
}

void AppendRtuCheckField(std::vector<uint8_t>& frame) {
    const uint16_t crc = ModbusCrc16(frame);
    // The low order byte of the CRC comes first on the line.
    frame.push_back(static_cast<uint8_t>(crc & 0xFF));
    frame.push_back(static_cast<uint8_t>(crc >> 8));
}

std::vector<uint8_t> RtuFrame(uint8_t station, std::span<const uint8_t> pdu) {
    if (pdu.empty())
        return {};
    std::vector<uint8_t> frame{station};
    frame.insert(frame.end(), pdu.begin(), pdu.end());
    AppendRtuCheckField(frame);
    return frame;
}

bool RtuCheckFieldValid(std::span<const uint8_t> frame) {
    if (frame.size() < kRtuCheckLength + 1)
        return false;
    const size_t body = frame.size() - kRtuCheckLength;
    const uint16_t crc = ModbusCrc16(frame.first(body));
    return frame[body] == (crc & 0xFF) && frame[body + 1] == (crc >> 8);
}

std::span<const uint8_t> RtuPdu(std::span<const uint8_t> frame) {
    if (frame.size() < 1 + kRtuCheckLength + 1)
        return {};
    return frame.subspan(1, frame.size() - 1 - kRtuCheckLength);
}

int RtuRemainingBytes(std::span<const uint8_t> header) {
    if (header.size() < kRtuHeaderLength)
        return kUnknownLength;
    const uint8_t function = header[1];
    if (function & kModbusExceptionFlag)
        return kRtuCheckLength; // the third byte was the exception code
    switch (function) {
    case mfReadCoils:
    case mfReadDiscreteInputs:
    case mfReadHoldingRegisters:
    case mfReadInputRegisters:
        return header[2] + kRtuCheckLength; // the third byte is the byte count
    case mfWriteSingleCoil:
    case mfWriteSingleRegister:
    case mfWriteMultipleCoils:
    case mfWriteMultipleRegisters:
        return 5; // these answers are 8 bytes long
    case mfReadExceptionStatus:
        return kRtuCheckLength; // the third byte was the status byte
    default:
        return kUnknownLength;
    }
}
