// The TCP driver over our TCP port against libmodbus as the slave on a loopback socket.
#include "modbus/modbus_tcp_driver.h"
#include "modbus/tcp_udp_port.h"
#include "modbus_test_peers.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

using ::testing::ElementsAre;

namespace {

// Makes the protected ReadValues and WriteValues callable from the tests. Workers are deferred in
// the base constructor and started here, then the driver is destroyed explicitly in the
// destructor.
class TTestTcpDriver : public TModBusTCPDriver {
public:
    TTestTcpDriver() : TModBusTCPDriver(TDeferWorkers{}) { StartWorkers(); }
    ~TTestTcpDriver() override { DestroyDriver(); }
    using TModBusDriver::ReadValues;
    using TModBusDriver::WriteValues;
};

// The same function is used for reading and writing, so one record serves both directions.
TTagRec Record(int unit, int function, int address, int count) {
    TTagRec r;
    r.PLCStation = unit;
    r.MemReadFunction = function;
    r.MemWriteFunction = function;
    r.MemAddress = address;
    r.WordCount = count;
    return r;
}

// Polls every millisecond for up to five seconds, then returns the condition's final state so a
// caller can assert on it.
bool WaitFor(const std::function<bool()>& condition) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (!condition() && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return condition();
}

class TcpAgainstLibmodbus : public ::testing::Test {
protected:
    // Input register 20 and input bit 9 are the preset values the reads below check. The slave is
    // started before the port is activated, so the port can connect to it.
    TcpAgainstLibmodbus() {
        mapping->tab_input_registers[20] = 0x1234;
        mapping->tab_input_bits[9] = 1;
        slave = std::make_unique<TLibmodbusSlave>(listener, mapping.get());
        port.SetHost("127.0.0.1");
        port.SetPort(listener.Port());
        port.SetTimeout(1000); // one deadline for a whole exchange: roomy for the sanitizers
        port.SetReconnectRetryInterval(100);
        port.SetActive(true);
        driver.SetReadSomethingAlways(false);
        driver.SetCommunicationPort(&port);
    }
    // The driver is detached from the port before the port is deactivated, the reverse of the
    // setup order.
    ~TcpAgainstLibmodbus() override {
        driver.SetCommunicationPort(nullptr);
        port.SetActive(false);
    }

    TArrayOfDouble Read(int function, int address, int count, TProtocolIOResult expected = ioOk) {
        TArrayOfDouble values;
        EXPECT_EQ(driver.ReadValues(Record(1, function, address, count), values, true), expected)
            << "function " << function << " at " << address;
        return values;
    }

    TLoopbackListener listener;
    TModbusMapping mapping = NewMapping();
    std::unique_ptr<TLibmodbusSlave> slave;
    TTCP_UDPPort port;
    TTestTcpDriver driver;
};

TEST_F(TcpAgainstLibmodbus, RoundTripsOfEveryFunction) {
    ASSERT_TRUE(WaitFor([&] { return port.IsPortReady(); }));
    EXPECT_EQ(driver.WriteValues(Record(1, 5, 3, 1), {1}, true), ioOk);
    // Reading from address 8 then returns 0,1,0 because input bit 9 was set in the constructor.
    EXPECT_EQ(driver.WriteValues(Record(1, 15, 10, 9), {1, 1, 0, 0, 1, 0, 1, 0, 1}, true), ioOk);
    EXPECT_THAT(Read(1, 2, 2), ElementsAre(0, 1));
    EXPECT_THAT(Read(1, 10, 9), ElementsAre(1, 1, 0, 0, 1, 0, 1, 0, 1));
    EXPECT_THAT(Read(2, 8, 3), ElementsAre(0, 1, 0));
    EXPECT_EQ(driver.WriteValues(Record(1, 6, 0, 1), {4711}, true), ioOk);
    // 65536 is written as its low 16 bits, so register 3 reads back 0.
    EXPECT_EQ(driver.WriteValues(Record(1, 16, 1, 3), {1, 65535, 65536}, true), ioOk);
    EXPECT_THAT(Read(3, 0, 4), ElementsAre(4711, 1, 65535, 0));
    EXPECT_THAT(Read(4, 20, 1), ElementsAre(0x1234));
    EXPECT_EQ(Read(3, 0, 125).size(), 125u);
}

TEST_F(TcpAgainstLibmodbus, ExceptionAnswersAndUnitZero) {
    ASSERT_TRUE(WaitFor([&] { return port.IsPortReady(); }));
    Read(4, 3999, 2, ioIllegalRegAddress);
    slave->RejectFunction(3, MODBUS_EXCEPTION_ILLEGAL_FUNCTION);
    Read(3, 0, 1, ioIllegalFunction);
    // On TCP, unit 0 gets a normal answer rather than being treated as a broadcast without an
    // answer.
    EXPECT_EQ(driver.WriteValues(Record(0, 6, 5, 1), {9}, true), ioOk) << "unit 0 is answered";
    EXPECT_THAT(Read(4, 20, 1), ElementsAre(0x1234));
}

TEST_F(TcpAgainstLibmodbus, ServerClosingDuringARequestThenReconnect) {
    ASSERT_TRUE(WaitFor([&] { return port.IsPortReady(); }));
    slave->DropNextRequest();
    Read(4, 20, 1, ioEmptyPacket);
    // After the drop, the port reconnects, at intervals of 100 ms as set up. The second accepted
    // connection together with a ready port shows that it did.
    ASSERT_TRUE(WaitFor([&] { return slave->Connections() == 2 && port.IsPortReady(); }));
    EXPECT_THAT(Read(4, 20, 1), ElementsAre(0x1234));
}

// The listener is closed before the port connects, so the connection is refused and each request
// fails with ioNullDriver.
TEST(TcpDriverWithoutServer, RequestsGiveNullDriver) {
    TLoopbackListener listener;
    listener.Stop();
    TTCP_UDPPort port;
    port.SetHost("127.0.0.1");
    port.SetPort(listener.Port());
    port.SetActive(true);
    TTestTcpDriver driver;
    driver.SetCommunicationPort(&port);
    TArrayOfDouble values;
    EXPECT_EQ(driver.ReadValues(Record(1, 3, 0, 1), values, true), ioNullDriver);
    driver.SetCommunicationPort(nullptr);
}

} // namespace
