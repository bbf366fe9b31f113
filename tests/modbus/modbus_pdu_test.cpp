// Request PDUs and answer decoding, framing-independent.
#include "modbus/modbus_pdu.h"

#include <cmath>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <limits>

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using Bytes = std::vector<uint8_t>;

namespace {

// One row of the encoding table: the name of the gtest instance, the request as function, start
// address, quantity and offset, the values to write, and the exact PDU expected.
struct EncodeCase {
    const char* name;
    TModbusPduRequest request;
    std::vector<double> values; // empty: read request
    Bytes pdu;
};

class EncodePdu : public ::testing::TestWithParam<EncodeCase> {};

// A write case must carry at least one value, since an empty values list sends the row to the read
// encoder.
TEST_P(EncodePdu, BuildsFrameBytes) {
    const EncodeCase& c = GetParam();
    // Neither encoder takes a station or a checksum, so the expected bytes are the bare PDU that
    // RTU and TCP framing both wrap.
    const Bytes pdu =
        c.values.empty() ? EncodeReadPdu(c.request) : EncodeWritePdu(c.request, c.values);
    EXPECT_EQ(pdu, c.pdu);
}

// Worked rows: ReadHolding puts 3000 as 0x0B 0xB8 and 12 as 0x00 0x0C, while ReadDiscrete ignores
// the offset 5. CoilOn turns 2.0 into 0xFF00. RegisterWraps rounds 65535.6 to 65536, leaving the
// low 16 bits 0. Coils packs the values LSB first, 1,0,1,1,0,0,1,1 into 0xCD and 1,0 into 0x01,
// with byte count 2. CoilsAtOffset adds the offset, 100+2=102. The name lambda makes each row's
// name its test name, so names must stay unique identifiers.
INSTANTIATE_TEST_SUITE_P(
    Functions, EncodePdu,
    ::testing::Values(
        EncodeCase{"ReadCoils", {1, 19, 37, 0}, {}, {0x01, 0x00, 0x13, 0x00, 0x25}},
        EncodeCase{"ReadDiscrete", {2, 196, 22, 5}, {}, {0x02, 0x00, 0xC4, 0x00, 0x16}},
        EncodeCase{"ReadHolding", {3, 3000, 12, 0}, {}, {0x03, 0x0B, 0xB8, 0x00, 0x0C}},
        EncodeCase{"ReadInput", {4, 8, 1, 0}, {}, {0x04, 0x00, 0x08, 0x00, 0x01}},
        EncodeCase{"ExceptionStatus", {7, 0, 0, 0}, {}, {0x07}},
        EncodeCase{"CoilOn", {5, 172, 1, 9}, {2.0}, {0x05, 0x00, 0xAC, 0xFF, 0x00}},
        EncodeCase{"CoilOff", {5, 172, 1, 0}, {0.0}, {0x05, 0x00, 0xAC, 0x00, 0x00}},
        // Single writes ignore WordOffset; the value is rounded ties-to-even, low 16 bits.
        EncodeCase{"Register", {6, 1, 1, 2}, {3.0}, {0x06, 0x00, 0x01, 0x00, 0x03}},
        EncodeCase{"RegisterWraps", {6, 1, 1, 0}, {65535.6}, {0x06, 0x00, 0x01, 0x00, 0x00}},
        EncodeCase{"RegisterTieToEven", {6, 1, 1, 0}, {2.5}, {0x06, 0x00, 0x01, 0x00, 0x02}},
        EncodeCase{"RegisterNegative", {6, 1, 1, 0}, {-1}, {0x06, 0x00, 0x01, 0xFF, 0xFF}},
        EncodeCase{"Coils",
                   {15, 19, 10, 0},
                   {1, 0, 1, 1, 0, 0, 1, 1, 1, 0},
                   {0x0F, 0x00, 0x13, 0x00, 0x0A, 0x02, 0xCD, 0x01}},
        EncodeCase{"CoilsAtOffset", {15, 100, 3, 2}, {1, 1, 1}, {0x0F, 0, 102, 0, 3, 1, 0x07}},
        EncodeCase{"Registers",
                   {16, 1, 2, 0},
                   {10, 258},
                   {0x10, 0x00, 0x01, 0x00, 0x02, 0x04, 0x00, 0x0A, 0x01, 0x02}},
        EncodeCase{"RegistersAtOffset", {16, 100, 1, 2}, {7}, {0x10, 0, 102, 0, 1, 2, 0, 7}}),
    [](const auto& info) { return std::string(info.param.name); });

// An empty result is how both encoders refuse a request.
TEST(EncodePdu, RefusesWhatTheFrameCannotCarry) {
    EXPECT_TRUE(EncodeReadPdu({8, 0, 1, 0}).empty()) << "no read form";
    // 70000 is above the largest 16-bit address, 65535.
    EXPECT_TRUE(EncodeReadPdu({3, 70000, 1, 0}).empty());
    EXPECT_TRUE(EncodeReadPdu({3, 0, -1, 0}).empty());
    // The low byte of -253 is 3 (-253+256), so a plain byte cast would send a valid read of
    // holding registers.
    EXPECT_TRUE(EncodeReadPdu({-253, 0, 1, 0}).empty()) << "must not wrap to function 3";
    EXPECT_TRUE(EncodeWritePdu({3, 0, 1, 0}, std::vector<double>{1}).empty()) << "no write form";
    EXPECT_TRUE(EncodeWritePdu({6, 0, 1, 0}, {}).empty()) << "no value";
    // 128 registers would need a byte count of 256.
    EXPECT_TRUE(EncodeWritePdu({16, 0, 128, 0}, std::vector<double>(128, 1)).empty());
    // The register count sets the quantity, so two values cannot fill three registers.
    EXPECT_TRUE(EncodeWritePdu({16, 0, 3, 0}, std::vector<double>{1, 2}).empty())
        << "fewer values than registers";
    // Multiple writes add the offset to the address: 65535+1 = 65536, which no longer fits in 16
    // bits.
    EXPECT_TRUE(EncodeWritePdu({16, 65535, 1, 1}, std::vector<double>{1}).empty());
}

// The quantity comes from the three values, not the tag's 16. That gives ceil(3/8) = 1 data byte,
// and bits 1,0,1 pack to 0x05.
TEST(EncodePdu, MultipleCoilsByteCountFollowsTheQuantitySent) {
    // Three values for a 16-bit tag: quantity 3, so one data byte, as a slave checks.
    EXPECT_THAT(EncodeWritePdu({15, 0, 16, 0}, std::vector<double>{1, 0, 1}),
                ElementsAre(0x0F, 0, 0, 0, 3, 1, 0x05));
}

// Huge values keep their value modulo 65536: 65536³+5 gives 5, and -196610 gives 65534 (-196610 +
// 4·65536). NaN and infinity give 0.
TEST(ModbusRegisterValue, NonFiniteAndHugeValuesStayDefined) {
    EXPECT_EQ(ModbusRegisterValue(std::numeric_limits<double>::quiet_NaN()), 0);
    EXPECT_EQ(ModbusRegisterValue(std::numeric_limits<double>::infinity()), 0);
    EXPECT_EQ(ModbusRegisterValue(65536.0 * 65536.0 * 65536.0 + 5), 5);
    EXPECT_EQ(ModbusRegisterValue(-65536.0 * 3 - 2), 65534);
}

TEST(DecodePdu, RegistersOfAReadAnswer) {
    const Bytes request{0x03, 0x0B, 0xB8, 0x00, 0x02};
    const Bytes response{0x03, 0x04, 0x12, 0x34, 0xFF, 0xFF};
    // The true argument marks a completed transfer. Start and Quantity come from the request
    // (0x0BB8 = 3000, 2), while the byte count 4 in the answer must agree with them.
    const TModbusPduAnswer a = DecodeModbusPdu(request, response, true);
    EXPECT_EQ(a.Kind, mpkData);
    EXPECT_EQ(a.Area, maHoldingRegisters);
    EXPECT_EQ(a.Start, 3000);
    EXPECT_EQ(a.Quantity, 2);
    EXPECT_THAT(a.Values, ElementsAre(0x1234, 0xFFFF));
}

// Registers are decoded eight at a time where the processor allows, the rest one by one: every
// count up to the largest answer, with byte values that tell high from low and one word from the
// next, comes out as the device sent it.
TEST(DecodePdu, RegistersOfEveryCountComeOutInOrder) {
    // 125 registers is the largest read answer, whose byte count of 250 still fits in one byte.
    for (int count = 1; count <= 125; ++count) {
        const Bytes request{0x04, 0x00, 0x00, 0x00, static_cast<uint8_t>(count)};
        Bytes response{0x04, static_cast<uint8_t>(2 * count)};
        std::vector<double> expected;
        for (int i = 0; i < count; ++i) {
            // The high byte falls and the low byte rises in steps of 7, wrapping past 255. A
            // swapped pair or a word shifted by one position therefore shows up as a wrong value.
            const uint8_t high = static_cast<uint8_t>(255 - i),
                          low = static_cast<uint8_t>(i * 7 + 1);
            response.push_back(high);
            response.push_back(low);
            expected.push_back(high * 256 + low);
        }
        TModbusPduAnswer answer;
        // The in-place overload must size Values to the count, so none of these 130 leftover
        // entries may remain.
        answer.Values.assign(130, -1); // storage of an earlier answer
        DecodeModbusPdu(request, response, true, answer);
        ASSERT_EQ(answer.Kind, mpkData) << count;
        EXPECT_THAT(answer.Values, ElementsAreArray(expected)) << count;
    }
}

// Bits go LSB first: 0xA5 gives 1,0,1,0,0,1,0,1. Only the low four bits of 0x03 are used
// (1,1,0,0), because the request asked for 12 bits.
TEST(DecodePdu, BitsOfAReadAnswer) {
    const Bytes request{0x02, 0x00, 0x10, 0x00, 0x0C};
    const TModbusPduAnswer a = DecodeModbusPdu(request, Bytes{0x02, 0x02, 0xA5, 0x03}, true);
    EXPECT_EQ(a.Area, maDiscreteInputs);
    EXPECT_THAT(a.Values, ElementsAre(1, 0, 1, 0, 0, 1, 0, 1, 1, 1, 0, 0));
}

// Every answer whose length does not fit the request exactly is malformed: no register the
// device did not send becomes a value, and no surplus passes unnoticed.
TEST(DecodePdu, AnswersOfTheWrongLengthAreMalformed) {
    const Bytes read3{0x04, 0x00, 0x00, 0x00, 0x03};
    const Bytes bits12{0x02, 0x00, 0x10, 0x00, 0x0C};
    const Bytes write6{0x06, 0x00, 0x01, 0x00, 0x03};
    const Bytes write16{0x10, 0x00, 0x01, 0x00, 0x02, 0x04, 0x00, 0x0A, 0x01, 0x02};
    const struct {
        const char* what;
        Bytes request;
        Bytes response;
    } rows[] = {
        {"byte count and data short by a register", read3, {0x04, 0x04, 0, 1, 0, 2}},
        {"byte count and data one register too many", read3, {0x04, 0x08, 0, 1, 0, 2, 0, 3, 0, 4}},
        {"byte count right, data short", read3, {0x04, 0x06, 0, 1, 0, 2}},
        {"byte count right, data too long", read3, {0x04, 0x06, 0, 1, 0, 2, 0, 3, 0}},
        {"byte count above the frame", read3, {0x04, 0xFF, 0, 1, 0, 2, 0, 3}},
        {"bits: byte count too small", bits12, {0x02, 0x01, 0xA5}},
        {"bits: byte count too large", bits12, {0x02, 0x03, 0xA5, 0x03, 0x00}},
        {"bits: data cut", bits12, {0x02, 0x02, 0xA5}},
        {"write answer with another value", write6, {0x06, 0x00, 0x01, 0x00, 0x04}},
        {"write answer with another address", write6, {0x06, 0x00, 0x02, 0x00, 0x03}},
        {"write answer too short", write6, {0x06, 0x00, 0x01, 0x00}},
        {"write answer too long", write6, {0x06, 0x00, 0x01, 0x00, 0x03, 0x00}},
        {"multiple write with another quantity", write16, {0x10, 0x00, 0x01, 0x00, 0x01}},
        {"exception answer too long", read3, {0x84, 0x02, 0x00}},
    };
    // Each row must be reported as malformed and must yield no values, not even part of the data.
    for (const auto& row : rows) {
        const TModbusPduAnswer a = DecodeModbusPdu(row.request, row.response, true);
        EXPECT_EQ(a.Kind, mpkMalformed) << row.what;
        EXPECT_TRUE(a.Values.empty()) << row.what;
    }
}

TEST(DecodePdu, WritesReportTheWrittenValues) {
    struct Row {
        Bytes request;
        TModbusArea area;
        int start;
        std::vector<double> values;
    };
    const std::vector<Row> rows{
        {{0x05, 0x00, 0xAC, 0xFF, 0x00}, maCoils, 172, {1}},
        {{0x06, 0x00, 0x01, 0x00, 0x03}, maHoldingRegisters, 1, {3}},
        {{0x0F, 0x00, 0x13, 0x00, 0x0A, 0x02, 0xCD, 0x01},
         maCoils,
         19,
         {1, 0, 1, 1, 0, 0, 1, 1, 1, 0}},
        {{0x10, 0x00, 0x01, 0x00, 0x02, 0x04, 0x00, 0x0A, 0x01, 0x02},
         maHoldingRegisters,
         1,
         {10, 258}},
    };
    for (const Row& row : rows) {
        // The first five request bytes form the normal answer to functions 5, 6, 15 and 16:
        // function, address and then the value or quantity.
        const Bytes echo(row.request.begin(), row.request.begin() + 5);
        // The values reported come from the request's own data, since the echo carries at most one
        // value.
        const TModbusPduAnswer a = DecodeModbusPdu(row.request, echo, true);
        EXPECT_EQ(a.Kind, mpkData);
        EXPECT_EQ(a.Area, row.area);
        EXPECT_EQ(a.Start, row.start);
        EXPECT_THAT(a.Values, ElementsAreArray(row.values));
        EXPECT_TRUE(a.CacheOnFailure);
    }
}

TEST(DecodePdu, ExceptionAnswersMarkOnlyReads) {
    const TModbusPduAnswer read =
        DecodeModbusPdu(Bytes{0x03, 0x0B, 0xB8, 0x00, 0x0C}, Bytes{0x83, 0x02}, true);
    EXPECT_EQ(read.Kind, mpkException);
    EXPECT_EQ(read.ExceptionCode, 2);
    EXPECT_EQ(read.Area, maHoldingRegisters);
    EXPECT_TRUE(read.CacheOnFailure);
    EXPECT_EQ(read.Quantity, 12);
    // An exception to a write names no area and asks for nothing to be cached.
    const TModbusPduAnswer write = DecodeModbusPdu(
        Bytes{0x10, 0x00, 0x01, 0x00, 0x01, 0x02, 0x00, 0x01}, Bytes{0x90, 0x02}, true);
    EXPECT_EQ(write.Kind, mpkException);
    EXPECT_EQ(write.Area, maNone);
    EXPECT_FALSE(write.CacheOnFailure);
}

TEST(DecodePdu, FailedTransferGivesTheTargetWithoutValues) {
    const TModbusPduAnswer a =
        DecodeModbusPdu(Bytes{0x01, 0x00, 0x05, 0x00, 0x08}, Bytes{0x01, 0x01}, false);
    EXPECT_EQ(a.Area, maCoils);
    EXPECT_EQ(a.Start, 5);
    EXPECT_EQ(a.Quantity, 8);
    EXPECT_TRUE(a.CacheOnFailure);
    EXPECT_TRUE(a.Values.empty());
}

TEST(DecodePdu, ExceptionStatusByte) {
    // Function 7 answers with a single status byte. An answer without that byte is malformed (the
    // last check).
    const TModbusPduAnswer a = DecodeModbusPdu(Bytes{0x07}, Bytes{0x07, 0x6D}, true);
    EXPECT_EQ(a.Area, maExceptionStatus);
    EXPECT_EQ(a.ExceptionStatus, 0x6D);
    EXPECT_TRUE(a.Values.empty());
    EXPECT_EQ(DecodeModbusPdu(Bytes{0x07}, Bytes{0x07}, true).Kind, mpkMalformed);
}

TEST(DecodePdu, AnswersThatCannotBelongToTheRequest) {
    const Bytes read{0x03, 0x00, 0x00, 0x00, 0x01};
    // From top to bottom, the checks cover: an answer with another function; an empty answer; an
    // exception flag without its code; an empty request; and a request cut before its address and
    // quantity.
    EXPECT_EQ(DecodeModbusPdu(read, Bytes{0x04, 0x02, 0, 1}, true).Kind, mpkMalformed);
    EXPECT_EQ(DecodeModbusPdu(read, Bytes{}, true).Kind, mpkMalformed);
    EXPECT_EQ(DecodeModbusPdu(read, Bytes{0x83}, true).Kind, mpkMalformed);
    EXPECT_EQ(DecodeModbusPdu(Bytes{}, Bytes{0x03, 0x02, 0, 1}, true).Kind, mpkMalformed);
    EXPECT_EQ(DecodeModbusPdu(Bytes{0x03, 0x00}, Bytes{0x03, 0x02, 0, 1}, true).Kind, mpkMalformed);
}

} // namespace
