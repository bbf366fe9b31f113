// RTU framing: CRC, frames, RemainingBytes and the check field. Request frames are compared with
// those that libmodbus's RTU master puts on a pseudo-terminal.
#include "modbus/modbus_pdu.h"
#include "modbus/rtu_framing.h"
#include "modbus_test_peers.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

using ::testing::ElementsAre;
using Bytes = std::vector<uint8_t>;

namespace {

// RtuFrame appends the CRC low byte first, so 0x0A84 ends the frame as 0x84, 0x0A. The CRC of an
// empty span is the starting value 0xFFFF.
TEST(RtuFraming, CrcOfTheStandardVector) {
    const Bytes body{0x01, 0x03, 0x00, 0x00, 0x00, 0x01};
    EXPECT_EQ(ModbusCrc16(body), 0x0A84);
    EXPECT_THAT(RtuFrame(0x01, std::span(body).subspan(1)),
                ElementsAre(0x01, 0x03, 0x00, 0x00, 0x00, 0x01, 0x84, 0x0A));
    EXPECT_EQ(ModbusCrc16(Bytes{}), 0xFFFF);
}

// Frames with their check fields as the protocol's documentation prints them, and a CRC computed
// bit by bit here for every byte value and for long frames, so that a wrong table entry shows.
TEST(RtuFraming, CheckFieldsOfKnownFrames) {
    const std::vector<Bytes> frames{
        {0x02, 0x07, 0x41, 0x12},
        {0x01, 0x03, 0x00, 0x00, 0x00, 0x0A, 0xC5, 0xCD},
        {0x11, 0x03, 0x00, 0x6B, 0x00, 0x03, 0x76, 0x87},
        {0x11, 0x03, 0x06, 0xAE, 0x41, 0x56, 0x52, 0x43, 0x40, 0x49, 0xAD},
        {0x11, 0x01, 0x00, 0x13, 0x00, 0x25, 0x0E, 0x84},
        {0x11, 0x05, 0x00, 0xAC, 0xFF, 0x00, 0x4E, 0x8B},
        {0x11, 0x06, 0x00, 0x01, 0x00, 0x03, 0x9A, 0x9B},
        {0x01, 0x10, 0x00, 0x01, 0x00, 0x02, 0x04, 0x00, 0x0A, 0x01, 0x02, 0x92, 0x30},
    };
    // Each frame's last two bytes must check out. Rebuilding it from its body (address, then PDU)
    // must give the same bytes.
    for (const Bytes& frame : frames) {
        EXPECT_TRUE(RtuCheckFieldValid(frame)) << "frame of " << frame.size() << " bytes";
        const std::span body = std::span(frame).first(frame.size() - 2);
        EXPECT_THAT(RtuFrame(body[0], body.subspan(1)), ::testing::ContainerEq(frame));
    }
}

TEST(RtuFraming, CrcMatchesABitwiseComputation) {
    // Reference CRC without a table: start at 0xFFFF and fold in each byte. For each bit, shift
    // right, and XOR 0xA001 when the bit shifted out was set.
    const auto bitwise = [](std::span<const uint8_t> bytes) {
        uint16_t crc = 0xFFFF;
        for (uint8_t byte : bytes) {
            crc ^= byte;
            for (int bit = 0; bit < 8; ++bit)
                crc = (crc & 1) ? static_cast<uint16_t>((crc >> 1) ^ 0xA001) : crc >> 1;
        }
        return crc;
    };
    // All 256 single bytes are checked, so a wrong table entry shows on its own.
    for (int value = 0; value < 256; ++value) {
        const Bytes one{static_cast<uint8_t>(value)};
        EXPECT_EQ(ModbusCrc16(one), bitwise(one)) << "byte " << value;
    }
    // A 125-register answer and shorter pieces of it, with bytes that change from one to the next.
    Bytes answer{0x01, 0x03, 0xFA};
    for (int i = 0; i < 250; ++i)
        answer.push_back(static_cast<uint8_t>(i * 73 + 11));
    // Every prefix from empty up to the full 253 bytes (3 header bytes and 250 data bytes).
    for (size_t length = 0; length <= answer.size(); ++length)
        EXPECT_EQ(ModbusCrc16(std::span(answer).first(length)),
                  bitwise(std::span(answer).first(length)))
            << "length " << length;
}

// An empty PDU yields no frame at all rather than an address and CRC.
TEST(RtuFraming, EmptyPduGivesNoFrame) {
    EXPECT_TRUE(RtuFrame(1, Bytes{}).empty());
}

TEST(RtuFraming, CheckFieldMustMatchBothBytes) {
    Bytes frame = RtuFrame(0x44, Bytes{0x83, 0x02});
    EXPECT_TRUE(RtuCheckFieldValid(frame));
    // Flipping one bit in the address or in either CRC byte must fail the check; a two-byte buffer
    // and an empty one fail too.
    for (size_t i : {size_t{0}, frame.size() - 2, frame.size() - 1}) {
        Bytes bad = frame;
        bad[i] ^= 0x01;
        EXPECT_FALSE(RtuCheckFieldValid(bad)) << "byte " << i;
    }
    EXPECT_FALSE(RtuCheckFieldValid(Bytes{0xFF, 0xFF}));
    EXPECT_FALSE(RtuCheckFieldValid(Bytes{}));
}

TEST(RtuFraming, PduBetweenAddressAndCheckField) {
    const Bytes frame{0x44, 0x03, 0x02, 0x00, 0x07, 0xAA, 0xBB};
    // RtuPdu drops the first byte and the last two; a three-byte frame leaves an empty PDU.
    EXPECT_THAT(RtuPdu(frame), ElementsAre(0x03, 0x02, 0x00, 0x07));
    EXPECT_TRUE(RtuPdu(Bytes{0x44, 0xAA, 0xBB}).empty());
}

TEST(RtuFraming, RemainingBytesAfterTheHeader) {
    struct Row {
        Bytes header;
        int remaining;
    };
    // The header is address, function and one more byte. Reads (1 to 4) need that byte as a count
    // plus 2 CRC bytes: 0x18 gives 24 + 2, 0 gives 2. Exception replies with the high function bit
    // set (0x83, 0x90) need 2. Write echoes (5, 6, 15, 16) need 5, and function 7 needs 2,
    // whatever the third byte is. Function 8 and a two-byte header give 255.
    const std::vector<Row> rows{
        {{0x44, 0x03, 0x18}, 24 + 2}, // 12 registers
        {{0x01, 0x01, 0x05}, 5 + 2},  {{0x01, 0x02, 0x00}, 2},   {{0x01, 0x04, 0xFA}, 252},
        {{0x44, 0x83, 0x02}, 2},      {{0x01, 0x90, 0x04}, 2},   {{0x01, 0x05, 0x00}, 5},
        {{0x01, 0x06, 0x00}, 5},      {{0x01, 0x0F, 0x00}, 5},   {{0x01, 0x10, 0x00}, 5},
        {{0x01, 0x07, 0x6D}, 2},      {{0x01, 0x08, 0x00}, 255}, {{0x01, 0x03}, 255},
    };
    for (const Row& row : rows)
        EXPECT_EQ(RtuRemainingBytes(row.header), row.remaining)
            << "function " << int(row.header.size() > 1 ? row.header[1] : 0);
}

// libmodbus's master writes each request onto the line; our frame for the same request must be
// byte for byte the same.
TEST(RtuFraming, RequestsMatchAnIndependentMaster) {
    // The master sends to slave 0x11 over the pseudo-terminal pair; Capture returns the bytes a
    // send call put on the line.
    TPtyPair line;
    TCapturingRtuMaster master(line.SlaveName(), 0x11);
    struct Row {
        const char* name;
        std::function<void(modbus_t*)> send;
        TModbusPduRequest request;
        std::vector<double> values;
    };
    uint16_t registers[] = {10, 258, 65535};
    uint8_t coils[] = {1, 0, 1, 1, 0, 0, 1, 1, 1, 0};
    // Each row pairs a libmodbus call with the same request as function, address, count and a last
    // field of 0; rows with values are writes.
    const std::vector<Row> rows{
        {"read coils",
         [](modbus_t* c) {
             uint8_t b[37];
             modbus_read_bits(c, 19, 37, b);
         },
         {1, 19, 37, 0},
         {}},
        {"read inputs",
         [](modbus_t* c) {
             uint8_t b[22];
             modbus_read_input_bits(c, 196, 22, b);
         },
         {2, 196, 22, 0},
         {}},
        {"read holding",
         [](modbus_t* c) {
             uint16_t r[12];
             modbus_read_registers(c, 3000, 12, r);
         },
         {3, 3000, 12, 0},
         {}},
        {"read input",
         [](modbus_t* c) {
             uint16_t r[1];
             modbus_read_input_registers(c, 8, 1, r);
         },
         {4, 8, 1, 0},
         {}},
        {"write coil", [](modbus_t* c) { modbus_write_bit(c, 172, 1); }, {5, 172, 1, 0}, {1}},
        {"write register", [](modbus_t* c) { modbus_write_register(c, 1, 3); }, {6, 1, 1, 0}, {3}},
        {"write coils",
         [&](modbus_t* c) { modbus_write_bits(c, 19, 10, coils); },
         {15, 19, 10, 0},
         {1, 0, 1, 1, 0, 0, 1, 1, 1, 0}},
        {"write registers",
         [&](modbus_t* c) { modbus_write_registers(c, 1, 3, registers); },
         {16, 1, 3, 0},
         {10, 258, 65535}},
    };
    for (const Row& row : rows) {
        const Bytes sent = master.Capture(line, row.send);
        // Rows without values are encoded as reads, the others as writes. Framed for slave 0x11,
        // the result must equal what libmodbus sent.
        const Bytes pdu = row.values.empty() ? EncodeReadPdu(row.request)
                                             : EncodeWritePdu(row.request, row.values);
        EXPECT_EQ(RtuFrame(0x11, pdu), sent) << row.name;
    }
}

} // namespace
