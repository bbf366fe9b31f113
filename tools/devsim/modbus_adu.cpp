/*
 * Encodes and decodes the Modbus frames the simulator exchanges. Parse turns received bytes into a
 * TBusRequest, and the header length tells RTU frames from TCP frames. The two length functions
 * find where an RTU frame ends in a byte stream, and Crc16 with RtuCheckFieldValid computes and
 * checks the trailing check field. RtuAnswer builds the answer frame from a request and its
 * TBusReply. Register words travel big-endian, while the CRC is appended low byte first.
 */
#include "modbus_adu.h"

namespace {

uint16_t Word(const uint8_t* bytes) {
    // Big-endian: bytes 0x12 0x34 give 0x1234.
    return static_cast<uint16_t>((bytes[0] << 8) | bytes[1]);
}

} // namespace

TBusRequest TModbusAdu::Parse(const uint8_t* frame, int length, int headerLength) {
    TBusRequest request;
    const int h = headerLength;
    // Too short to hold a function code: a default request is returned, not marked malformed.
    if (length < h + 1)
        return request;
    request.station = frame[h - 1];
    request.function = frame[h];
    if (length < h + 5) {
        request.malformed = true;
        return request;
    }
    request.address = Word(frame + h + 1);
    request.quantity = Word(frame + h + 3);
    // For function 6 the second word is the value to write, not a count, so it moves into values
    // and quantity becomes 1.
    if (request.function == 6) {
        request.values.push_back(request.quantity);
        request.quantity = 1;
    } else if (request.function == 16) {
        // A missing byte-count byte gives -1, which never equals 2 * quantity, so the frame is
        // marked malformed. Example: quantity 2 needs a byte count of 4 and at least h + 10 bytes.
        const int byteCount = length > h + 5 ? frame[h + 5] : -1;
        if (byteCount != 2 * request.quantity || length < h + 6 + byteCount) {
            request.malformed = true;
            return request;
        }
        for (int i = 0; i < request.quantity; ++i)
            request.values.push_back(Word(frame + h + 6 + 2 * i));
    }
    return request;
}

int TModbusAdu::RtuRequestLength(const uint8_t* frame, int available) {
    if (available < 2)
        return 0;
    switch (frame[1]) {
    case 3:
    case 6:
        return 8;
    case 16:
        // Station, function, start, quantity and byte count fill 7 bytes, then come N data bytes
        // and 2 CRC bytes. Example: 3 registers give N = 6, so 15.
        return available >= 7 ? 9 + frame[6] : 0;
    default:
        return 0;
    }
}

int TModbusAdu::RtuFrameLength(const uint8_t* frame, int available) {
    if (available < 2)
        return 0;
    switch (frame[1]) {
    case 1:
    case 2:
    case 3:
    case 4:
    case 5:
    case 6:
    case 8:
        return 8;
    case 7:
    case 11:
    case 12:
    case 17:
        // Station, function and the two CRC bytes.
        return 4;
    case 15:
    case 16:
        return available >= 7 ? 9 + frame[6] : 0;
    default:
        return -1;
    }
}

uint16_t TModbusAdu::Crc16(const uint8_t* data, int length) {
    uint16_t crc = 0xFFFF;
    for (int i = 0; i < length; ++i) {
        crc ^= data[i];
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc & 1) ? static_cast<uint16_t>((crc >> 1) ^ 0xA001)
                            : static_cast<uint16_t>(crc >> 1);
    }
    return crc;
}

bool TModbusAdu::RtuCheckFieldValid(const uint8_t* frame, int length) {
    if (length < 4)
        return false;
    const uint16_t crc = Crc16(frame, length - 2);
    // The check field is stored low byte first, at length - 2.
    return frame[length - 2] == (crc & 0xFF) && frame[length - 1] == (crc >> 8);
}

std::vector<uint8_t> TModbusAdu::RtuAnswer(const TBusRequest& request, const TBusReply& reply) {
    std::vector<uint8_t> frame{request.station, request.function};
    const auto word = [&frame](uint16_t value) {
        frame.push_back(static_cast<uint8_t>(value >> 8));
        frame.push_back(static_cast<uint8_t>(value & 0xFF));
    };
    switch (reply.kind) {
    case TBusReply::NoReply:
        return {};
    case TBusReply::Exception:
        // An exception answer sets the high bit of the function code.
        frame[1] |= 0x80;
        frame.push_back(static_cast<uint8_t>(reply.exception));
        break;
    case TBusReply::Registers:
        frame.push_back(static_cast<uint8_t>(2 * reply.values.size()));
        for (uint16_t value : reply.values)
            word(value);
        break;
    case TBusReply::Written:
        word(request.address);
        // A write is echoed: function 6 repeats the value written, function 16 the register count.
        word(request.function == 6 && !request.values.empty() ? request.values.front()
                                                              : request.quantity);
        break;
    }
    const uint16_t crc = Crc16(frame.data(), static_cast<int>(frame.size()));
    frame.push_back(static_cast<uint8_t>(crc & 0xFF)); // the low byte of the check field first
    frame.push_back(static_cast<uint8_t>(crc >> 8));
    return frame;
}
