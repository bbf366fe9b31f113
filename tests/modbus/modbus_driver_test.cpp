// The Modbus driver's exchange, decoding, cache and scan planning against a scripted port, for
// the RTU and the TCP framing.
#include "modbus/modbus_rtu_driver.h"
#include "modbus/modbus_tcp_driver.h"
#include "modbus/plc_block.h"
#include "modbus/rtu_framing.h"
#include "modbus/tcp_framing.h"
#include "modbus_scripted_port.h"
#include "support/test_ui_thread.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

using ::testing::Each;
using ::testing::ElementsAre;

namespace {

// Builds the driver with its workers deferred and starts them in the constructor body. The
// destructor calls DestroyDriver before the base destructor runs. The using-declarations make the
// protected members callable from the tests.
template <class Driver> class TExposed : public Driver {
public:
    TExposed() : Driver(TDeferWorkers{}) { this->StartWorkers(); }
    ~TExposed() override { this->DestroyDriver(); }
    using TModBusDriver::ProtocolWordBits;
    using TModBusDriver::ReadFromCache;
    using TModBusDriver::ReadValues;
    using TModBusDriver::WriteValues;
    // A scan cycle with the locks the scan thread would hold. readAlways holds only for this
    // cycle: the scan thread itself would read as well while it is set and the scan runs.
    int32_t RunScanCycle(bool readAlways = false) {
        // The pause is held for the whole cycle, as the scan thread would hold it. needSleep is
        // the cycle's out value; a cycle with nothing due gives 1.
        typename Driver::TPauseScan pause(*this);
        this->SetReadSomethingAlways(readAlways);
        int32_t needSleep = 0;
        this->ScanReadCycle(nullptr, needSleep);
        this->SetReadSomethingAlways(false);
        return needSleep;
    }
};

// The same function serves as read and write function, so one record fits ReadValues and
// WriteValues.
TTagRec Record(int station, int function, int address, int count, int offset = 0) {
    TTagRec r;
    r.PLCStation = station;
    r.MemReadFunction = function;
    r.MemWriteFunction = function;
    r.MemAddress = address;
    r.WordCount = count;
    r.WordOffset = offset;
    return r;
}

// The byte count comes first (two per register), then each value high byte first; {1, 0xFFFF}
// gives 4, 0, 1, 0xFF, 0xFF.
BYTES Registers(std::initializer_list<int> values) {
    BYTES data{static_cast<uint8_t>(2 * values.size())};
    for (int v : values) {
        data.push_back(static_cast<uint8_t>(v >> 8));
        data.push_back(static_cast<uint8_t>(v & 0xFF));
    }
    return data;
}

BYTES Pdu(uint8_t function, const BYTES& data) {
    BYTES pdu(data.size() + 1);
    pdu[0] = function;
    std::copy(data.begin(), data.end(), pdu.begin() + 1);
    return pdu;
}

// The block of a station as the application's tags would attach it: AutoRead with a scan time
// so long that the scan thread leaves it alone.
struct TAttachedBlock {
    TAttachedBlock(TProtocolDriver& driver, int station, int function, int address, int size) {
        block.SetPLCStation(station);
        block.SetMemReadFunction(function);
        block.SetMemAddress(address);
        block.SetSize(size);
        block.SetTagType(pttWord);
        block.SetRefreshTime(100000000);
        block.SetProtocolDriver(&driver);
    }
    ~TAttachedBlock() { block.SetProtocolDriver(nullptr); }
    TPLCBlock block;
};

template <class Driver> class DriverFixture : public ::testing::Test {
protected:
    DriverFixture() {
        // With read-always off, the scan thread does not read by itself, so only the test's own
        // requests reach the scripted port.
        port.SetActive(true);
        driver.SetReadSomethingAlways(false);
        driver.SetCommunicationPort(&port);
    }
    // Detached before the members are destroyed, so the driver no longer refers to the port.
    ~DriverFixture() override { driver.SetCommunicationPort(nullptr); }

    // The range of the attached block at station/function: reads of the cache statistics.
    TRegisterRange Range(int station, TModbusArea area) {
        std::optional<TRegisterRange> range;
        driver.InspectStation(station, [&](TModbusStation& s) {
            // Any area other than the first three falls to the holding registers.
            TPLCMemoryManager* m = area == maCoils            ? &s.Coils
                                   : area == maDiscreteInputs ? &s.DiscreteInputs
                                   : area == maInputRegisters ? &s.InputRegisters
                                                              : &s.HoldingRegisters;
            // The range is copied out inside the callback; a station with no blocks in that area
            // throws.
            if (!m->Blocks().empty())
                range = m->Blocks().front();
        });
        if (!range)
            throw std::runtime_error("no range");
        return *range;
    }

    TScriptedPort port;
    TExposed<Driver> driver;
};

using RtuDriver = DriverFixture<TModBusRTUDriver>;
using TcpDriver = DriverFixture<TModBusTCPDriver>;

BYTES RtuAnswer(uint8_t station, uint8_t function, const BYTES& data) {
    return RtuFrame(station, Pdu(function, data));
}

// The request asks station 0x44 (68) from 0x0BB8 (3000) for 0x0C (12) registers. The answer is
// read in two steps: the 3-byte header, then 24 data bytes plus the 2-byte check field. 0xFFFF
// reads as 65535, not as -1.
TEST_F(RtuDriver, ReadsTwelveRegistersInTwoSteps) {
    port.SetScript([](const BYTES&) {
        return RtuAnswer(0x44, 0x03, Registers({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 0xFFFF}));
    });
    TArrayOfDouble values;
    EXPECT_EQ(driver.ReadValues(Record(68, 3, 3000, 12), values, true), ioOk);
    EXPECT_THAT(values, ElementsAre(1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 65535));
    EXPECT_THAT(port.WrittenRequests(),
                ElementsAre(RtuFrame(0x44, BYTES{0x03, 0x0B, 0xB8, 0x00, 0x0C})));
    EXPECT_THAT(port.ReadSizes(), ElementsAre(3, 24 + 2));
}

TEST_F(RtuDriver, ExceptionAnswersMapToResultsAndMarkOnlyReadRanges) {
    // The attached block creates the range that the failed reads are counted against.
    TAttachedBlock attached(driver, 68, 3, 3000, 12);
    const std::vector<std::pair<uint8_t, TProtocolIOResult>> codes{
        {1, ioIllegalFunction},
        {2, ioIllegalRegAddress},
        {3, ioIllegalValue},
        {4, ioPLCError},
        {5, ioAcknowledge},
        {6, ioBusy},
        {7, ioNACK},
        {8, ioMemoryParityError},
        {9, ioCommError},
        {10, ioGatewayUnavailable},
        {11, ioDeviceGatewayFailedToRespond},
        {0x80, ioCommError}};
    for (const auto& [code, expected] : codes) {
        // The answer echoes the request's station and function with the exception bit set,
        // followed by the code under test.
        port.SetScript([code](const BYTES& r) { return RtuAnswer(r[0], r[1] | 0x80, {code}); });
        // Values start non-empty, so the check below shows that a failure clears them.
        TArrayOfDouble values{9};
        EXPECT_EQ(driver.ReadValues(Record(68, 3, 3000, 12), values, true), expected) << int(code);
        EXPECT_TRUE(values.empty());
    }
    // Every exception answer to a read counts one fault on the range, twelve in all, and the last
    // one, 0x80, leaves ioCommError.
    EXPECT_EQ(Range(68, maHoldingRegisters).ReadFaults(), codes.size());
    EXPECT_EQ(Range(68, maHoldingRegisters).LastOutcome(), ioCommError);

    // 0x90 is function 16 with the exception bit.
    port.SetScript([](const BYTES& r) { return RtuAnswer(r[0], 0x90, {0x02}); });
    EXPECT_EQ(driver.WriteValues(Record(68, 16, 3000, 1), {5}, true), ioIllegalRegAddress);
    EXPECT_EQ(Range(68, maHoldingRegisters).ReadFaults(), codes.size()) << "writes mark nothing";
}

TEST_F(RtuDriver, AnswerOfAnotherStationIsDrained) {
    // The answer comes from station 0x45, not 0x44. The header is rejected and the rest is
    // drained, so it cannot be taken as the answer to a later request.
    port.SetScript([](const BYTES&) { return RtuAnswer(0x45, 0x03, Registers({1, 2})); });
    TArrayOfDouble values;
    EXPECT_EQ(driver.ReadValues(Record(0x44, 3, 0, 2), values, true), ioCommError);
    EXPECT_EQ(port.Pending(), 0u);
    EXPECT_THAT(port.ReadSizes(), ElementsAre(3, 256)) << "the rest went in one read until quiet";
    // A foreign function code is drained as well.
    port.Clear();
    port.SetScript([](const BYTES&) { return RtuAnswer(0x44, 0x04, Registers({1})); });
    EXPECT_EQ(driver.ReadValues(Record(0x44, 3, 0, 1), values, true), ioCommError);
    EXPECT_EQ(port.Pending(), 0u);
}

TEST_F(RtuDriver, CorruptedCheckFieldGivesCommErrorAndLeavesTheCache) {
    TAttachedBlock attached(driver, 1, 3, 0, 2);
    // The answer is 1, 3, 4, 0, 7, 0, 8 and two check bytes, so index 3 flips a data byte and 7
    // and 8 flip the check field.
    for (size_t flip : {size_t{3}, size_t{7}, size_t{8}}) {
        port.SetScript([flip](const BYTES&) {
            BYTES answer = RtuAnswer(1, 0x03, Registers({7, 8}));
            answer[flip] ^= 0x10;
            return answer;
        });
        TArrayOfDouble values;
        EXPECT_EQ(driver.ReadValues(Record(1, 3, 0, 2), values, true), ioCommError) << flip;
        EXPECT_TRUE(values.empty());
    }
    const TRegisterRange range = Range(1, maHoldingRegisters);
    // A check-field error marks the range neither failed nor read, unlike the exception answers
    // and time-outs above.
    EXPECT_EQ(range.ReadFaults(), 0u);
    EXPECT_EQ(range.ReadSuccess(), 0u);
    EXPECT_THAT(range.Values(), Each(0.0));
}

TEST_F(RtuDriver, AnswerWithFewerOrMoreRegistersThanAskedIsRejected) {
    for (const BYTES& data : {Registers({7, 8}), Registers({7, 8, 9, 10})}) {
        port.SetScript([&](const BYTES&) { return RtuAnswer(1, 0x03, data); });
        TArrayOfDouble values;
        // Three registers need a byte count of 6; the answers carry 4 and 8.
        EXPECT_EQ(driver.ReadValues(Record(1, 3, 0, 3), values, true), ioCommError) << data[0];
        EXPECT_TRUE(values.empty());
    }
}

TEST_F(RtuDriver, TruncatedAnswerTimesOutAndMarksTheRangeFailed) {
    TAttachedBlock attached(driver, 1, 3, 10, 4);
    port.SetScript([](const BYTES&) {
        BYTES answer = RtuAnswer(1, 0x03, Registers({1, 2, 3, 4}));
        // The header arrives but three bytes of data and check field are missing, so the read
        // times out.
        answer.resize(answer.size() - 3);
        return answer;
    });
    TArrayOfDouble values;
    EXPECT_EQ(driver.ReadValues(Record(1, 3, 10, 4), values, true), ioTimeOut);
    EXPECT_TRUE(values.empty());
    EXPECT_EQ(Range(1, maHoldingRegisters).ReadFaults(), 1u);
    EXPECT_EQ(Range(1, maHoldingRegisters).LastOutcome(), ioTimeOut);
    // No header at all.
    port.SetScript([](const BYTES&) { return BYTES{0x01, 0x03}; });
    // Fewer bytes than a header give an empty packet, and this one is not counted against the
    // range.
    EXPECT_EQ(driver.ReadValues(Record(1, 3, 10, 4), values, true), ioEmptyPacket);
    // An exception answer whose check field never arrives is not taken at its word.
    port.SetScript([](const BYTES&) { return BYTES{0x01, 0x83, 0x02}; });
    EXPECT_EQ(driver.ReadValues(Record(1, 3, 10, 4), values, true), ioTimeOut);
    EXPECT_EQ(Range(1, maHoldingRegisters).ReadFaults(), 2u);
}

TEST_F(RtuDriver, SuccessfulReadsAndWritesRefreshTheCache) {
    TAttachedBlock attached(driver, 2, 3, 100, 3);
    port.SetScript([](const BYTES& r) {
        if (r[1] == 0x10)
            return RtuFrame(r[0], BYTES(r.begin() + 1, r.begin() + 6));
        return RtuAnswer(2, 0x03, Registers({11, 12, 13}));
    });
    TArrayOfDouble values;
    ASSERT_EQ(driver.ReadValues(Record(2, 3, 100, 3), values, true), ioOk);
    ASSERT_EQ(driver.WriteValues(Record(2, 16, 100, 2, 1), {21, 22}, true), ioOk);
    TScanReadRec cached;
    driver.ReadFromCache(Record(2, 3, 100, 3), cached);
    EXPECT_EQ(cached.ReadResult, ioOk);
    EXPECT_EQ(cached.ReadsOK, 1u);
    EXPECT_THAT(cached.Values, ElementsAre(11, 21, 22));
    EXPECT_EQ(Range(2, maHoldingRegisters).ReadSuccess(), 2u);
}

TEST_F(RtuDriver, ExceptionStatusGoesToTheStation) {
    TAttachedBlock attached(driver, 6, 3, 0, 1);
    // Function 7 answers one status byte after station and function; it goes to the station, not
    // to the values. The reads are a 3-byte header and the 2-byte check field.
    port.SetScript([](const BYTES&) { return RtuAnswer(6, 0x07, {0x6D}); });
    TArrayOfDouble values;
    EXPECT_EQ(driver.ReadValues(Record(6, 7, 0, 0), values, true), ioOk);
    EXPECT_TRUE(values.empty());
    EXPECT_THAT(port.ReadSizes(), ElementsAre(3, 2));
    port.SetScript([](const BYTES&) { return BYTES{6, 0x07}; });
    EXPECT_EQ(driver.ReadValues(Record(6, 7, 0, 0), values, true), ioEmptyPacket);
    port.SetScript([](const BYTES&) { return BYTES{6, 0x07, 0x11}; });
    // The status byte arrives but its check field does not, so the read times out.
    EXPECT_EQ(driver.ReadValues(Record(6, 7, 0, 0), values, true), ioTimeOut);
    driver.InspectStation(6, [](TModbusStation& s) {
        EXPECT_EQ(s.ExceptionStatus, 0x6D) << "kept from the last good answer";
        EXPECT_EQ(s.ExceptionStatusResult, ioTimeOut);
        EXPECT_NE(s.ExceptionStatusTime, TDateTime{});
    });
}

TEST_F(RtuDriver, ReadFromCacheWithoutStation) {
    TScanReadRec cached;
    cached.Values = {1, 2};
    // Station 9 has no attached block, so there is no cache to read.
    driver.ReadFromCache(Record(9, 3, 0, 4), cached);
    EXPECT_EQ(cached.ReadResult, ioDriverError);
    EXPECT_EQ(cached.ReadFaults, 1u);
    EXPECT_TRUE(cached.Values.empty());
}

TEST_F(RtuDriver, BroadcastWriteWaitsForNoAnswer) {
    // Station 0 is a broadcast: the request is sent and no answer is read.
    EXPECT_EQ(driver.WriteValues(Record(0, 16, 5, 2), {1, 2}, true), ioOk);
    EXPECT_THAT(port.WrittenRequests(),
                ElementsAre(RtuFrame(0, BYTES{0x10, 0, 5, 0, 2, 4, 0, 1, 0, 2})));
    EXPECT_TRUE(port.ReadSizes().empty());
}

TEST_F(RtuDriver, RequestsThatCannotBeSentNeverReachTheLine) {
    TArrayOfDouble values;
    // Station 256 and -1 lie outside one byte, function 8 is not a read, and a write of three
    // registers gets one value.
    EXPECT_EQ(driver.ReadValues(Record(256, 3, 0, 1), values, true), ioIllegalStationAddress);
    EXPECT_EQ(driver.WriteValues(Record(-1, 6, 0, 1), {1}, true), ioIllegalStationAddress);
    EXPECT_EQ(driver.ReadValues(Record(1, 8, 0, 1), values, true), ioIllegalRequest);
    EXPECT_EQ(driver.WriteValues(Record(1, 16, 0, 3), {1}, true), ioIllegalRequest);
    EXPECT_TRUE(port.WrittenRequests().empty());
}

TEST_F(RtuDriver, PortThatIsMissingOrStopsBeingReady) {
    TArrayOfDouble values;
    port.SetActive(false);
    EXPECT_EQ(driver.ReadValues(Record(1, 3, 0, 1), values, true), ioNullDriver);
    port.SetActive(true);
    // Ready for the header command only: the continuation is not executed.
    port.SetScript([](const BYTES&) { return RtuAnswer(1, 0x03, Registers({1})); });
    port.SetReadyCommands(1);
    // Only the header read runs; the port refuses the continuation, which ends as a driver error.
    EXPECT_EQ(driver.ReadValues(Record(1, 3, 0, 1), values, true), ioDriverError);
    // The drain ends as well when the port goes away.
    port.SetReadyCommands(1);
    port.SetScript([](const BYTES&) { return RtuAnswer(2, 0x03, Registers({1})); });
    // The answer from station 2 needs a drain, and the drain stops too when the port is no longer
    // ready.
    EXPECT_EQ(driver.ReadValues(Record(1, 3, 0, 1), values, true), ioCommError);
    port.SetReadyCommands(-1);
    driver.SetCommunicationPort(nullptr);
    EXPECT_EQ(driver.WriteValues(Record(1, 6, 0, 1), {1}, true), ioNullDriver);
}

TEST_F(RtuDriver, ScanCycleReadsOnlyDueBlocksUnlessAskedToReadAlways) {
    TAttachedBlock attached(driver, 3, 4, 50, 2);
    port.SetScript([](const BYTES&) { return RtuAnswer(3, 0x04, Registers({4, 5})); });
    // The block's refresh time is far from due, so the cycle sends nothing and asks for a sleep of
    // 1.
    EXPECT_EQ(driver.RunScanCycle(), 1);
    EXPECT_TRUE(port.WrittenRequests().empty());
    // Read-always reads the block even though it is not due, with function 4 as it was attached.
    driver.RunScanCycle(true);
    EXPECT_THAT(port.WrittenRequests(), ElementsAre(RtuFrame(3, BYTES{0x04, 0, 50, 0, 2})));
    TScanReadRec cached;
    driver.ReadFromCache(Record(3, 4, 50, 2), cached);
    EXPECT_EQ(cached.ReadResult, ioOk);
    EXPECT_THAT(cached.Values, ElementsAre(4, 5));
}

TEST_F(RtuDriver, HolePropertiesReachExistingStations) {
    TAttachedBlock a(driver, 4, 1, 0, 1);
    TAttachedBlock b(driver, 4, 1, 30, 1);
    driver.InspectStation(4, [](TModbusStation& s) {
        // With the default coil hole of 50, coils at 0 and 30 (a gap of 29) share one block.
        EXPECT_EQ(s.Coils.MaxHole(), 50);
        EXPECT_EQ(s.Coils.MaxBlockItems(), 2000);
        EXPECT_EQ(s.HoldingRegisters.MaxBlockItems(), 125);
        EXPECT_EQ(s.Coils.Blocks().size(), 1u);
    });
    // An output hole of 5 splits them apart. The register hole applies to holding and input
    // registers, and discrete inputs keep 50.
    driver.SetOutputMaxHole(5);
    driver.SetRegisterMaxHole(3);
    driver.InspectStation(4, [](TModbusStation& s) {
        EXPECT_EQ(s.Coils.Blocks().size(), 2u);
        EXPECT_EQ(s.HoldingRegisters.MaxHole(), 3);
        EXPECT_EQ(s.InputRegisters.MaxHole(), 3);
        EXPECT_EQ(s.DiscreteInputs.MaxHole(), 50);
    });
}

TEST_F(RtuDriver, ProtocolWordBitsByFunction) {
    TPLCBlock block;
    block.SetAutoRead(false);
    const std::vector<std::tuple<int, bool, uint8_t, TTagType>> rows{
        {1, false, 1, pttDefault}, {2, false, 1, pttDefault}, {5, true, 1, pttDefault},
        {15, true, 1, pttDefault}, {3, false, 16, pttWord},   {4, false, 16, pttWord},
        {6, true, 16, pttWord},    {16, true, 16, pttWord},   {7, false, 16, pttDouble}};
    // Write rows use read function 3 and read rows use write function 6, so only the function
    // under test varies. Coil and input functions give 1 bit, register functions 16 bits as words,
    // and function 7 gives 16 bits as a double.
    for (const auto& [function, write, bits, type] : rows) {
        block.SetMemReadFunction(write ? 3 : function);
        block.SetMemWriteFunction(write ? function : 6);
        TTagType protocolType = pttDouble;
        EXPECT_EQ(driver.ProtocolWordBits(&block, write, protocolType), bits) << function;
        EXPECT_EQ(protocolType, type) << function;
    }
}

// The application's own path: a register block reading and writing through the driver.
TEST_F(RtuDriver, RegisterBlockReadsAndWrites) {
    port.SetScript([](const BYTES& r) {
        if (r[1] == 0x10)
            return RtuFrame(r[0], BYTES(r.begin() + 1, r.begin() + 6));
        return RtuAnswer(r[0], 0x03, Registers({100, 200}));
    });
    TPLCBlock block;
    block.SetAutoRead(false);
    block.SetPLCStation(68);
    block.SetMemAddress(3000);
    block.SetMemReadFunction(3);
    block.SetMemWriteFunction(16);
    block.SetTagType(pttWord);
    block.SetSize(2);
    block.SetProtocolDriver(&driver);
    // The read fills elements with 100 and 200, and WriteElements sends them back with function
    // 16.
    block.Read();
    EXPECT_EQ(block.LastSyncReadStatus(), ioOk);
    EXPECT_EQ(block.Elements(1), 200);
    block.WriteElements();
    EXPECT_EQ(block.LastSyncWriteStatus(), ioOk);
    EXPECT_EQ(port.WrittenRequests().back(),
              RtuFrame(68, BYTES{0x10, 0x0B, 0xB8, 0, 2, 4, 0, 100, 0, 200}));
    block.SetProtocolDriver(nullptr);
}

// ---- TCP ----------------------------------------------------------------------------------

// The answer to a request as a device sends it: the request's transaction identifier and unit.
BYTES TcpAnswer(const BYTES& request, uint8_t function, const BYTES& data) {
    // The answer takes the transaction identifier from bytes 0 and 1 and the unit from byte 6.
    return TcpFrame(static_cast<uint16_t>(request[0] << 8 | request[1]), request[6],
                    Pdu(function, data));
}

TEST_F(TcpDriver, ReadsTwelveRegistersInTwoSteps) {
    port.SetScript([](const BYTES& r) {
        return TcpAnswer(r, 0x03, Registers({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}));
    });
    TArrayOfDouble values;
    EXPECT_EQ(driver.ReadValues(Record(68, 3, 3000, 12), values, true), ioOk);
    EXPECT_EQ(values.size(), 12u);
    EXPECT_EQ(values.back(), 12);
    EXPECT_EQ(driver.ReadValues(Record(68, 3, 3000, 12), values, true), ioOk);
    // The transaction identifier counts up with every request.
    EXPECT_THAT(port.WrittenRequests(),
                ElementsAre(BYTES{0, 0, 0, 0, 0, 6, 0x44, 0x03, 0x0B, 0xB8, 0x00, 0x0C},
                            BYTES{0, 1, 0, 0, 0, 6, 0x44, 0x03, 0x0B, 0xB8, 0x00, 0x0C}));
    // Each answer is read as 9 bytes, a 7-byte header plus function and byte count, then 24 data
    // bytes. The length field 6 covers the unit and five PDU bytes.
    EXPECT_THAT(port.ReadSizes(), ElementsAre(9, 27 - 3, 9, 27 - 3));
}

TEST_F(TcpDriver, ExceptionAnswerAfterNineBytes) {
    port.SetScript([](const BYTES& r) { return BYTES{r[0], r[1], 0, 0, 0, 3, 0x44, 0x83, 0x02}; });
    TArrayOfDouble values;
    EXPECT_EQ(driver.ReadValues(Record(68, 3, 3000, 12), values, true), ioIllegalRegAddress);
    // The 9 bytes already hold the whole exception answer (unit, 0x83, code), and the length field
    // 3 says nothing more follows, so no second read is made.
    EXPECT_THAT(port.ReadSizes(), ElementsAre(9));
}

TEST_F(TcpDriver, UnitZeroIsAnOrdinaryRequest) {
    port.SetScript([](const BYTES& r) { return r; }); // a write answer echoes the request
    EXPECT_EQ(driver.WriteValues(Record(0, 6, 9, 1), {3}, true), ioOk);
    // Unlike RTU station 0, the answer is read: 9 bytes, then the 3 left of the 12-byte echo.
    EXPECT_THAT(port.ReadSizes(), ElementsAre(9, 3));
}

TEST_F(TcpDriver, AnswerOfAnotherUnitIsDrained) {
    port.SetScript([](const BYTES& r) {
        BYTES answer = TcpAnswer(r, 0x03, Registers({1}));
        // Byte 6 is the unit, changed here from 1 to 2.
        answer[6] = 2;
        return answer;
    });
    TArrayOfDouble values;
    EXPECT_EQ(driver.ReadValues(Record(1, 3, 0, 1), values, true), ioCommError);
    EXPECT_EQ(port.Pending(), 0u);
}

} // namespace

namespace {

// Background scanning end to end: the scan thread reads the attached block's range when it is
// due, and the update thread answers the block from the cache on the user-interface thread.
TEST(ModbusBackgroundScan, AttachedBlockIsReadAndServedFromTheCache) {
    TTestUIThread ui;
    TScriptedPort port;
    port.SetActive(true);
    // The script answers any request with two registers, so whatever the scan thread asks gets 7
    // and 8.
    port.SetScript([](const BYTES& r) { return RtuAnswer(r[0], 0x03, Registers({7, 8})); });
    TModBusRTUDriver driver;
    driver.SetReadSomethingAlways(false);
    driver.SetCommunicationPort(&port);
    TPLCBlock block;
    block.SetPLCStation(5);
    block.SetMemReadFunction(3);
    block.SetMemAddress(40);
    block.SetTagType(pttWord);
    block.SetSize(2);
    // A 20 ms refresh makes the block due soon, so the scan thread reads it without read-always.
    block.SetRefreshTime(20);
    block.SetProtocolDriver(&driver);
    // The update thread delivers on the user-interface thread, so the test pumps that thread until
    // the block shows the values.
    EXPECT_TRUE(ui.PumpUntil(
        [&] { return block.LastASyncReadStatus() == ioOk && block.Elements(1) == 8; }));
    EXPECT_EQ(block.Elements(0), 7);
    const std::vector<BYTES> requests = port.WrittenRequests();
    ASSERT_FALSE(requests.empty());
    EXPECT_EQ(requests.front(), RtuFrame(5, BYTES{0x03, 0, 40, 0, 2}));
    // Detached from the block first and then from the port, so the block no longer refers to the
    // driver and the driver no longer refers to the port.
    block.SetProtocolDriver(nullptr);
    driver.SetCommunicationPort(nullptr);
}

} // namespace
