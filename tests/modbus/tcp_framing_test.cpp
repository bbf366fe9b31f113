// TCP framing: MBAP header, RemainingBytes, the header checks and the PDU inside a frame. Request
// frames are compared with those of libmodbus's TCP master.
#include "modbus/modbus_pdu.h"
#include "modbus/tcp_framing.h"
#include "modbus_test_peers.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

using ::testing::ElementsAre;
using Bytes = std::vector<uint8_t>;

namespace {

// Unit 68 is 0x44 and address 3000 is 0x0B 0xB8: the length field 6 counts the unit byte and the
// five PDU bytes, and the transaction and protocol words are zero.
TEST(TcpFraming, ReadOfTwelveRegistersOfUnit68) {
    EXPECT_THAT(
        TcpFrame(0, 0x44, EncodeReadPdu({3, 3000, 12, 0})),
        ElementsAre(0x00, 0x00, 0x00, 0x00, 0x00, 0x06, 0x44, 0x03, 0x0B, 0xB8, 0x00, 0x0C));
    // The transaction number goes in first, high byte first, so 0x1234 yields 0x12 0x34; a
    // one-byte PDU gives a length of 2.
    EXPECT_THAT(TcpFrame(0x1234, 1, Bytes{0x07}), ElementsAre(0x12, 0x34, 0, 0, 0, 2, 1, 0x07));
}

TEST(TcpFraming, LengthFieldCountsUnitAndPdu) {
    EXPECT_THAT(TcpFrame(0, 0, Bytes{0x07}), ElementsAre(0, 0, 0, 0, 0, 2, 0, 0x07));
    // Writing 100 registers with function 16 gives a PDU of 206 bytes: function, address, count
    // and byte count (6), then 200 data bytes.
    const Bytes pdu = EncodeWritePdu({16, 0, 100, 0}, std::vector<double>(100, 1));
    const Bytes frame = TcpFrame(0, 1, pdu);
    // 6 header bytes, 1 unit byte and the 206-byte PDU.
    ASSERT_EQ(frame.size(), 13u + 200u);
    EXPECT_EQ(frame[4], 0x00);
    // Length 207 is the unit byte plus the 206-byte PDU; it still fits the low byte, so the high
    // byte stays 0.
    EXPECT_EQ(frame[5], 7 + 200);
    // An empty PDU yields no frame at all, not a seven-byte header alone.
    EXPECT_TRUE(TcpFrame(0, 1, Bytes{}).empty());
}

TEST(TcpFraming, RemainingBytesFromTheLengthField) {
    // The length counts from the unit byte on, and three of those bytes are already in hand: 0x1B
    // = 27, so 24 bytes remain.
    EXPECT_EQ(TcpRemainingBytes(Bytes{0, 0, 0, 0, 0, 0x1B, 0x44, 0x03, 0x18}), 27 - 3);
    // A three-byte exception answer is complete once unit, function and code have arrived.
    EXPECT_EQ(TcpRemainingBytes(Bytes{0, 0, 0, 0, 0, 0x03, 0x44, 0x83, 0x02}), 0);
    EXPECT_EQ(TcpRemainingBytes(Bytes{0x12, 0x34, 0, 0, 0, 0x06, 0x01, 0x06, 0x00}), 3);
    EXPECT_EQ(TcpRemainingBytes(Bytes{0, 0, 0, 0, 0, 0xFE, 0x01, 0x03, 0xFA}), 254 - 3);
    // Lengths no Modbus answer has: 0, 2, 255, and 260 (whose low byte alone would read as 4).
    for (const Bytes& length : {Bytes{0, 0}, Bytes{0, 2}, Bytes{0, 0xFF}, Bytes{0x01, 0x04}})
        EXPECT_EQ(TcpRemainingBytes(Bytes{0, 0, 0, 0, length[0], length[1], 1, 3, 2}), -1);
    // Three bytes do not yet hold the length field, and that also reports -1.
    EXPECT_EQ(TcpRemainingBytes(Bytes{0, 0, 0}), -1);
}

// Only the length may differ from the request's header: transaction, protocol identifier 0 and
// unit must all match.
TEST(TcpFraming, AnswerHeaderMustBelongToTheRequest) {
    const Bytes request{0x12, 0x34, 0, 0, 0, 6, 0x44, 0x03, 0x0B, 0xB8, 0x00, 0x01};
    EXPECT_TRUE(TcpHeaderMatches(request, Bytes{0x12, 0x34, 0, 0, 0, 5, 0x44, 0x03, 0x02}));
    const struct {
        const char* what;
        Bytes header;
    } rows[] = {
        {"transaction of an earlier request", {0x12, 0x33, 0, 0, 0, 5, 0x44, 0x03, 0x02}},
        {"transaction bytes swapped", {0x34, 0x12, 0, 0, 0, 5, 0x44, 0x03, 0x02}},
        {"protocol identifier 1", {0x12, 0x34, 0, 1, 0, 5, 0x44, 0x03, 0x02}},
        {"protocol identifier 256", {0x12, 0x34, 1, 0, 0, 5, 0x44, 0x03, 0x02}},
        {"another unit", {0x12, 0x34, 0, 0, 0, 5, 0x45, 0x03, 0x02}},
        {"length 0", {0x12, 0x34, 0, 0, 0, 0, 0x44, 0x03, 0x02}},
        {"length 260", {0x12, 0x34, 0, 0, 1, 4, 0x44, 0x03, 0x02}},
        {"header cut", {0x12, 0x34, 0, 0, 0, 5}},
    };
    // Each row changes a single field, so the label says which check failed.
    for (const auto& row : rows)
        EXPECT_FALSE(TcpHeaderMatches(request, row.header)) << row.what;
}

TEST(TcpFraming, LengthFieldMustCountTheFrame) {
    // The length must equal the bytes after the six header bytes; here that is 3: unit, function
    // and code.
    EXPECT_TRUE(TcpLengthFits(Bytes{0, 0, 0, 0, 0, 3, 0x44, 0x83, 0x02}));
    EXPECT_FALSE(TcpLengthFits(Bytes{0, 0, 0, 0, 0, 4, 0x44, 0x83, 0x02}));
    EXPECT_FALSE(TcpLengthFits(Bytes{0, 0, 0, 0, 0, 2, 0x44, 0x83, 0x02}));
    // 0x01 0x03 is 259, so a nonzero high byte also fails.
    EXPECT_FALSE(TcpLengthFits(Bytes{0, 0, 0, 0, 1, 3, 0x44, 0x83, 0x02}));
    EXPECT_FALSE(TcpLengthFits(Bytes{0, 0, 0}));
}

TEST(TcpFraming, PduBehindTheHeader) {
    EXPECT_THAT(TcpPdu(Bytes{0, 0, 0, 0, 0, 3, 0x44, 0x83, 0x02}), ElementsAre(0x83, 0x02));
    // A frame holding only the unit byte has an empty PDU.
    EXPECT_TRUE(TcpPdu(Bytes{0, 0, 0, 0, 0, 1, 0x44}).empty());
}

// libmodbus builds each request, and its bytes are compared with our encoders at the limits: 125
// registers, address 65535, and single and multiple coils and registers.
TEST(TcpFraming, RequestsMatchAnIndependentMaster) {
    TCapturingTcpMaster master(0x2A);
    uint16_t registers[] = {1, 2};
    uint8_t coils[] = {1, 1, 0};
    struct Row {
        std::function<void(modbus_t*)> send;
        Bytes pdu;
    };
    const std::vector<Row> rows{
        {[](modbus_t* c) {
             uint16_t r[125];
             modbus_read_registers(c, 0, 125, r);
         },
         EncodeReadPdu({3, 0, 125, 0})},
        {[](modbus_t* c) {
             uint8_t b[2000];
             modbus_read_bits(c, 65535, 1, b);
         },
         EncodeReadPdu({1, 65535, 1, 0})},
        {[](modbus_t* c) { modbus_write_bit(c, 3, 0); }, EncodeWritePdu({5, 3, 1, 0}, {{0.0}})},
        {[&](modbus_t* c) { modbus_write_bits(c, 9, 3, coils); },
         EncodeWritePdu({15, 9, 3, 0}, {{1, 1, 0}})},
        {[&](modbus_t* c) { modbus_write_registers(c, 7, 2, registers); },
         EncodeWritePdu({16, 7, 2, 0}, {{1, 2}})},
    };
    for (const Row& row : rows) {
        Bytes sent = master.Capture(row.send);
        ASSERT_GE(sent.size(), 2u);
        // The master picks its own transaction number, so it is taken from the captured bytes and
        // the rest of the frame must match exactly.
        EXPECT_EQ(TcpFrame(static_cast<uint16_t>(sent[0] << 8 | sent[1]), 0x2A, row.pdu), sent);
    }
}

} // namespace
