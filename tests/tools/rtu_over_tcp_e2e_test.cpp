// The master's RTU-over-TCP driver on the TCP port against the simulator's --rtu-tcp: several
// stations behind one connection, as behind a serial device server.
#include "devsim_process.h"
#include "modbus/modbus_rtu_tcp_driver.h"
#include "modbus/plc_block.h"
#include "modbus/tcp_udp_port.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

namespace {

using namespace std::chrono_literals;

// The station address register: writing to it moves the device to another station, which the
// address-change test confirms by reading it back at the new one.
constexpr uint32_t kAddressRegister = 5009;
// A plain writable register: the address-change test writes 25 here before moving the device so it
// can tell the moved device is the same one.
constexpr uint32_t kFilterTimeRegister = 1001;
// Writing 0 here clears the device's telegram counters, so the counter test compares only the
// telegrams of its own pass.
constexpr uint32_t kCounterResetRegister = 1201;
// Read as three registers, which the counter test gets back as values[0], values[1] and values[2]
// in this order.
constexpr uint32_t kCountersRegister = 1210; // telegrams for the device, all telegrams, errors

class RtuOverTcp : public ::testing::Test {
protected:
    // Four simulated devices at stations 1 to 4 behind one RTU-over-TCP listener; station 3 is set
    // up with the crc fault and station 4 with a 300 ms delay, and port 0 lets the simulator pick
    // the TCP port.
    RtuOverTcp()
        : sim(PARSETTA_DEVSIM, PARSETTA_DEVICES_DB,
              {"--rtu-tcp", "127.0.0.1:0", "--device", "000D@1,rfid=SN00010001", "--device",
               "0006@2,rfid=SN00060002", "--device", "0008@3,fault=crc", "--device",
               "0009@4,delay=300"}) {
        // Port waits for the "listening:" line and gives -1 if none comes; the port is then left
        // as it is and the tests' IsPortReady assertions fail instead of hanging.
        const int simPort = sim.Port();
        port.SetHost("127.0.0.1");
        if (simPort > 0)
            port.SetPort(simPort);
        port.SetTimeout(1000);
        // Without auto-reconnect a lost connection shows up as a failed request rather than being
        // hidden.
        port.SetEnableAutoReconnect(false);
        port.SetActive(true);
        // Readiness is polled every 2 ms for up to 5 s; each test asserts IsPortReady before its
        // first request.
        const auto end = std::chrono::steady_clock::now() + 5s;
        while (!port.IsPortReady() && std::chrono::steady_clock::now() < end)
            std::this_thread::sleep_for(2ms);
        // Auto reading and writing are off, so every transfer happens only inside Read and
        // WriteOne and its status is read straight after.
        driver.SetReadSomethingAlways(false);
        driver.SetCommunicationPort(&port);
        block.SetAutoRead(false);
        block.SetAutoWrite(false);
        block.SetMemReadFunction(3);
        block.SetTagType(pttWord);
        block.SetProtocolDriver(&driver);
    }
    // Undoes the constructor's wiring and closes the port while the simulator still runs, since
    // sim is declared first and is destroyed last.
    ~RtuOverTcp() override {
        block.SetProtocolDriver(nullptr);
        driver.SetCommunicationPort(nullptr);
        port.SetActive(false);
    }

    // The one block is reused for every request by setting station, address and size each time;
    // values is cleared first and filled only when the read status is ioOk, so a failed read
    // leaves it empty.
    TProtocolIOResult Read(int station, uint32_t address, uint32_t count, std::vector<int>& values,
                           int timeoutMs = 0) {
        block.SetPLCStation(static_cast<uint32_t>(station));
        block.SetMemAddress(address);
        block.SetSize(count);
        block.SetRequestTimeoutMs(timeoutMs);
        block.Read();
        values.clear();
        for (uint32_t i = 0; i < count && block.LastSyncReadStatus() == ioOk; ++i)
            values.push_back(static_cast<int>(block.Elements(static_cast<int>(i))));
        return block.LastSyncReadStatus();
    }
    // The value of one register, -1 when the read failed.
    int ReadOne(int station, uint32_t address) {
        std::vector<int> values;
        return Read(station, address, 1, values) == ioOk ? values.front() : -1;
    }
    TProtocolIOResult WriteOne(int station, uint32_t address, double value) {
        block.SetPLCStation(static_cast<uint32_t>(station));
        block.SetMemAddress(address);
        block.SetSize(1);
        // Function 6 writes a single holding register, matching the one-element write below.
        block.SetMemWriteFunction(6);
        block.SetRequestTimeoutMs(0);
        block.Write({value}, 1, 0);
        return block.LastSyncWriteStatus();
    }

    // Declared before the port, so the simulator is running and its port known before the
    // constructor configures the port.
    TDevsimProcess sim;
    TTCP_UDPPort port;
    TModBusRTUOverTCPDriver driver;
    TPLCBlock block;
};

TEST_F(RtuOverTcp, ReadWriteAndAddressChangeOfAUT10) {
    ASSERT_TRUE(port.IsPortReady());
    std::vector<int> ident;
    ASSERT_EQ(Read(1, 3002, 5, ident), ioOk);
    // Two ASCII characters per register, high byte first: the five registers spell "SN00010001",
    // the identification given to station 1.
    EXPECT_EQ(ident, (std::vector<int>{'S' << 8 | 'N', '0' << 8 | '0', '0' << 8 | '1',
                                       '0' << 8 | '0', '0' << 8 | '1'}));
    EXPECT_EQ(WriteOne(1, kFilterTimeRegister, 25), ioOk);
    EXPECT_EQ(ReadOne(1, kFilterTimeRegister), 25);

    EXPECT_EQ(WriteOne(1, kAddressRegister, 9), ioOk);
    EXPECT_EQ(ReadOne(9, kAddressRegister), 9);
    EXPECT_EQ(ReadOne(9, kFilterTimeRegister), 25) << "the same device at its new address";
    std::vector<int> none;
    // A short 200 ms time-out keeps the wait for the now empty station 1 brief.
    EXPECT_EQ(Read(1, kAddressRegister, 1, none, 200), ioEmptyPacket) << "nobody at 1 any more";
}

TEST_F(RtuOverTcp, StationsShareOneConnection) {
    ASSERT_TRUE(port.IsPortReady());
    for (int round = 0; round < 3; ++round) {
        EXPECT_EQ(ReadOne(1, kAddressRegister), 1);
        EXPECT_EQ(ReadOne(2, kAddressRegister), 2);
    }
    std::vector<int> second;
    ASSERT_EQ(Read(2, 3002, 5, second), ioOk);
    // The third register of station 2's identification "SN00060002" holds '0' and '6'.
    EXPECT_EQ(second.at(2), '0' << 8 | '6');
}

// As on a line: a corrupted answer is refused and the next station's answer is its own; an
// answer that comes after its request gave up is dropped, never taken for the next answer.
TEST_F(RtuOverTcp, BadCheckFieldAndLateAnswerAreHandledAsOnALine) {
    ASSERT_TRUE(port.IsPortReady());
    std::vector<int> values;
    EXPECT_EQ(Read(3, kAddressRegister, 1, values), ioCommError);
    EXPECT_TRUE(values.empty());
    EXPECT_EQ(ReadOne(1, kAddressRegister), 1);

    // The 100 ms time-out is shorter than station 4's 300 ms delay, so the request gives up before
    // the answer arrives.
    EXPECT_EQ(Read(4, kAddressRegister, 1, values, 100), ioEmptyPacket);
    // The device answers 300 ms after the request: let that late answer (4) arrive.
    std::this_thread::sleep_for(400ms);
    // The late answer carries the address register's value 4; the new read must return the
    // filter-time answer instead and must not fail.
    const int filterTime = ReadOne(4, kFilterTimeRegister);
    EXPECT_NE(filterTime, 4) << "the late answer passed for this one";
    EXPECT_NE(filterTime, -1);
    EXPECT_EQ(ReadOne(1, kAddressRegister), 1);
}

// The master's count of a pass matches the device's own telegram counters; a time-out, an
// exception and a corrupted answer are each counted under their kind and station.
TEST_F(RtuOverTcp, LinkFiguresMatchTheDevicesOwnCounters) {
    ASSERT_TRUE(port.IsPortReady());
    ASSERT_EQ(WriteOne(1, kCounterResetRegister, 0), ioOk);
    const TLinkStats before = driver.LinkQuality().Stats(1);
    std::vector<int> values;
    for (int i = 0; i < 20; ++i)
        ASSERT_EQ(Read(1, i % 2 ? kAddressRegister : 3002, 1 + i % 4, values), ioOk);
    ASSERT_EQ(Read(1, kCountersRegister, 3, values), ioOk);
    // Passing before limits the figures to what happened after that snapshot, which matches the
    // counters cleared just before.
    const TLinkStats pass = driver.LinkQuality().Stats(1, &before);
    EXPECT_EQ(pass.Requests, static_cast<uint64_t>(values[0])) << "telegrams for the device";
    EXPECT_EQ(pass.Requests, static_cast<uint64_t>(values[1])) << "all telegrams on the line";
    EXPECT_EQ(values[2], 0);
    EXPECT_EQ(pass.Answers, pass.Requests);
    EXPECT_EQ(pass.Errors(), 0u);
    EXPECT_EQ(pass.TimedAnswers, pass.Answers);
    EXPECT_LE(pass.MinMs, pass.MeanMs);
    EXPECT_LE(pass.MeanMs, pass.MaxMs);
    EXPECT_LE(pass.P95Ms, pass.MaxMs);

    // Address 9999 draws exception 2, which is expected under Exceptions[2] for station 1.
    EXPECT_EQ(Read(1, 9999, 1, values), ioIllegalRegAddress);
    EXPECT_EQ(Read(7, kAddressRegister, 1, values, 100), ioEmptyPacket);
    EXPECT_EQ(Read(3, kAddressRegister, 1, values), ioCommError);
    const TLinkStats one = driver.LinkQuality().Stats(1, &before);
    EXPECT_EQ(one.Exceptions[2], 1u);
    EXPECT_EQ(one.Answers, one.Requests) << "an exception answer is an answer";
    const TLinkStats silent = driver.LinkQuality().Stats(7);
    EXPECT_EQ(silent.Requests, 1u);
    EXPECT_EQ(silent.TimeOuts, 1u);
    EXPECT_EQ(silent.Answers, 0u);
    const TLinkStats corrupted = driver.LinkQuality().Stats(3);
    EXPECT_EQ(corrupted.CheckFieldErrors, 1u);
    EXPECT_EQ(corrupted.OtherErrors, 0u);
}

} // namespace
