/*
 * Tests the TCP/UDP port's host and port settings, then its exchanges with a loopback server that
 * plays the device. The fixture points the port at the server and counts the open, open-error and
 * disconnect callbacks. Those callbacks are seen while the test pumps its UI thread until a
 * condition holds. Exchange runs the blocking RunCommand on a second thread while the test thread
 * receives the request and sends the answer, then joins it. One UDP test runs the same exchange as
 * datagrams without the fixture.
 */
#include "modbus/tcp_udp_port.h"

#include "support/loopback_server.h"
#include "support/test_ui_thread.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <functional>
#include <thread>

namespace {

using Bytes = std::vector<std::uint8_t>;

// Request: transaction 1, protocol 0, length 6, unit 1, function 3, one register at address 0.
// Response: 11 bytes with length 5 and byte count 2, which carry the value 0x1234.
const Bytes Request = {0x00, 0x01, 0x00, 0x00, 0x00, 0x06, 0x01, 0x03, 0x00, 0x00, 0x00, 0x01};
const Bytes Response = {0x00, 0x01, 0x00, 0x00, 0x00, 0x05, 0x01, 0x03, 0x02, 0x12, 0x34};

// Returns the text of an EStackError, or "no exception" when the action returns normally; any
// other exception propagates into the test.
std::string MessageOf(const std::function<void()>& action) {
    try {
        action();
    } catch (const EStackError& error) {
        return error.what();
    }
    return "no exception";
}

TEST(TcpUdpPortSettings, HostIsAnIPv4AddressOrAHostName) {
    TTCP_UDPPort port;
    // Stored trimmed: a blank copied along with an address or a name does not make it unusable.
    for (const auto& [text, stored] : std::vector<std::pair<std::string, std::string>>{
             {"192.168.0.10", "192.168.0.10"},
             {"plc.local", "plc.local"},
             {"localhost ", "localhost"},
             {" 10.1.2.3\t", "10.1.2.3"},
             {"io-7.plant-2.example", "io-7.plant-2.example"},
             {"2nd-floor", "2nd-floor"}}) {
        port.SetHost(text);
        EXPECT_EQ(stored, port.Host()) << text;
    }
    // Digits and dots alone must form a valid address; names follow the host-name rules.
    for (const std::string& bad : std::vector<std::string>{
             "192.168.0.255", "0.1.2.3", "255.255.255.255", "10.0.0", "10.0.0.1.5", "10.0.0.256",
             "10..0.1", "10.0.0.1.", "10.0.010.1", "-1.0.0.1", "plc_local", "plc..local",
             "-plc.local", "plc-.local", "plc local", "plc.local.", std::string(64, 'a')}) {
        EXPECT_EQ("The address \"" + bad + "\" is not a valid IPv4 address",
                  MessageOf([&] { port.SetHost(bad); }));
        // A rejected host leaves the last accepted one in place.
        EXPECT_EQ("2nd-floor", port.Host());
    }
    port.SetHost(" 2nd-floor "); // the same host: nothing changes
    EXPECT_EQ("2nd-floor", port.Host());
    // Blanks trim to an empty host, and the settings are then invalid.
    port.SetHost("  ");
    EXPECT_EQ("", port.Host());
    EXPECT_FALSE(port.SettingsValid());
}

TEST(TcpUdpPortSettings, PortRangeAndDefaults) {
    TTCP_UDPPort port;
    EXPECT_EQ(102, port.Port());
    EXPECT_EQ(1000, port.Timeout());
    EXPECT_EQ(5000, port.ReconnectRetryInterval());
    EXPECT_TRUE(port.EnableAutoReconnect());
    EXPECT_FALSE(port.ExclusiveDevice());
    // Both sides of the range are rejected: 0, negative values and anything above 65535.
    for (std::int32_t bad : {0, -1, 65536, 70000})
        EXPECT_EQ("The port value must be between 1 and 65535!",
                  MessageOf([&] { port.SetPort(bad); }));
    port.SetPort(502);
    EXPECT_EQ(502, port.Port());
    port.SetHost("10.1.2.3");
    // A host and a port in range make the settings valid.
    EXPECT_TRUE(port.SettingsValid());
}

class TcpUdpPortTest : public ::testing::Test {
protected:
    void SetUp() override {
        Port.SetHost("127.0.0.1");
        Port.SetPort(Server.Port());
        // One deadline covers a whole answer: roomy, for a loaded machine and the sanitizers.
        Port.SetTimeout(2000);
        // A short retry interval keeps the reconnect tests fast: a refused connect is retried
        // every 50 ms.
        Port.SetReconnectRetryInterval(50);
        Port.OnCommPortOpened = [this](TCommPortDriver*) { ++Opened; };
        // OpenErrorsOnUi turns false for good if any open-error callback runs off the UI thread.
        Port.OnCommPortOpenError = [this](TCommPortDriver*) {
            ++OpenErrors;
            OpenErrorsOnUi = OpenErrorsOnUi && Ui.IsCurrent();
        };
        Port.OnCommPortDisconnected = [this](TCommPortDriver*) { ++Disconnects; };
    }

    void Connect() {
        Port.SetActive(true);
        // Accept and readiness are separate steps: the server sees the connection before the port
        // reports it ready.
        ASSERT_TRUE(Server.Accept(2000));
        ASSERT_TRUE(Ui.PumpUntil([&] { return Port.IsPortReady(); }));
    }

    TIOPacket Exchange(const std::function<void()>& device) {
        TIOPacket packet;
        std::thread master([&] {
            // This call blocks until the answer arrives or the timeout ends, which is why it runs
            // off the test thread.
            Port.RunCommand(iocWriteRead, Request.size(), Request, Response.size(), 1, 0, &packet);
        });
        device();
        // Joining before returning keeps packet alive for as long as the master thread writes to
        // it.
        master.join();
        return packet;
    }

    TTestUIThread Ui;
    int Opened = 0, OpenErrors = 0, Disconnects = 0; // on the user-interface thread
    bool OpenErrorsOnUi = true;
    TLoopbackServer Server;
    // Port is declared last, so it is destroyed first, before the server, the counters and the UI
    // thread its callbacks use.
    TTCP_UDPPort Port;
};

TEST_F(TcpUdpPortTest, ExchangesOverTheConnection) {
    EXPECT_EQ(0u, Port.RunCommand(iocWrite, 1, BYTES{1}, 0, 1)); // not connected: nothing runs
    Connect();
    EXPECT_TRUE(Port.Active());
    const TIOPacket packet = Exchange([&] {
        EXPECT_EQ(Request, Server.Receive(Request.size(), 2000));
        // The split falls inside the MBAP header, before the length field, so the port must keep
        // reading until all 11 bytes are in.
        Server.Send({Response.begin(), Response.begin() + 4}); // the answer in two pieces
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        Server.Send({Response.begin() + 4, Response.end()});
    });
    EXPECT_EQ(iorOK, packet.WriteResult);
    EXPECT_EQ(iorOK, packet.ReadResult);
    EXPECT_EQ(Response, packet.ReadBuffer);
    EXPECT_EQ(0u, packet.ReadTries); // no attempt failed
    // Only the 12 request bytes count as sent.
    EXPECT_EQ(static_cast<std::int64_t>(Request.size()), Port.TXBytes());
    EXPECT_EQ(0, OpenErrors);
    EXPECT_TRUE(Ui.PumpUntil([&] { return Opened == 2; })); // activation, then the connection
}

// "localhost" comes from the hosts file, so the test needs no name server.
TEST_F(TcpUdpPortTest, ConnectsToAHostName) {
    Port.SetHost("localhost");
    Connect();
    EXPECT_EQ(0, OpenErrors);
}

TEST_F(TcpUdpPortTest, SilentDeviceTimesOutAtTheDeadline) {
    // 30 ms keeps the silent wait short; Connect is not affected by it.
    Port.SetTimeout(30);
    Connect();
    std::vector<TIOResult> readErrors;
    Port.OnCommErrorReading = [&](TIOResult error) { readErrors.push_back(error); };
    const TIOPacket packet =
        Exchange([&] { EXPECT_EQ(Request, Server.Receive(Request.size(), 2000)); });
    EXPECT_EQ(iorTimeOut, packet.ReadResult);
    // A silent device uses one wait that ends at the deadline; compare the close below, which ends
    // the read with ReadTries 0.
    EXPECT_EQ(1u, packet.ReadTries); // one wait, which ended at the deadline
    EXPECT_TRUE(Port.IsPortReady());
    ASSERT_TRUE(Ui.PumpUntil([&] { return !readErrors.empty(); }));
    // The timeout also reaches OnCommErrorReading, but only once the UI thread has been pumped.
    EXPECT_EQ(iorTimeOut, readErrors[0]);
}

TEST_F(TcpUdpPortTest, PeerClosingDuringAReadEndsItAndReconnects) {
    // The close, not the time limit, must end the read.
    Connect();
    const TIOPacket lost = Exchange([&] {
        EXPECT_EQ(Request, Server.Receive(Request.size(), 2000));
        Server.CloseClient();
    });
    // A close also reports iorTimeOut, but with no failed wait counted, and the port stops being
    // ready at once.
    EXPECT_EQ(iorTimeOut, lost.ReadResult);
    EXPECT_EQ(0u, lost.ReadTries);
    EXPECT_FALSE(Port.IsPortReady());
    ASSERT_TRUE(Ui.PumpUntil([&] { return Disconnects == 1; }));
    // The connect thread reconnects after the interval; the next request succeeds.
    ASSERT_TRUE(Server.Accept(2000));
    ASSERT_TRUE(Ui.PumpUntil([&] { return Port.IsPortReady(); }));
    const TIOPacket next = Exchange([&] {
        EXPECT_EQ(Request, Server.Receive(Request.size(), 2000));
        Server.Send(Response);
    });
    EXPECT_EQ(iorOK, next.ReadResult);
    EXPECT_EQ(Response, next.ReadBuffer);
}

TEST_F(TcpUdpPortTest, NoServerGivesOpenErrorsAtTheIntervalUntilItAppears) {
    // Nothing listens on this port, so every connect is refused and reported through
    // OnCommPortOpenError.
    const int port = TLoopbackServer::UnusedPort();
    Port.SetPort(port);
    Port.SetActive(true);
    EXPECT_TRUE(Port.Active());
    // Three errors show that attempts repeat at the interval, not just once.
    ASSERT_TRUE(Ui.PumpUntil([&] { return OpenErrors >= 3; }));
    EXPECT_FALSE(Port.IsPortReady());
    EXPECT_TRUE(OpenErrorsOnUi);
    EXPECT_EQ(ECONNREFUSED, Port.LastOSErrorNumber());
    // A server started later on the same port is found by the next attempt.
    TLoopbackServer late(port);
    ASSERT_TRUE(late.Accept(2000));
    EXPECT_TRUE(Ui.PumpUntil([&] { return Port.IsPortReady(); }));
}

TEST_F(TcpUdpPortTest, DisablingAutoReconnectCancelsThePendingAttempt) {
    const int port = TLoopbackServer::UnusedPort();
    Port.SetPort(port);
    Port.SetActive(true);
    ASSERT_TRUE(Ui.PumpUntil([&] { return OpenErrors >= 1; }));
    Port.SetEnableAutoReconnect(false);
    TLoopbackServer late(port);
    // 300 ms covers six 50 ms intervals; no attempt may arrive while auto-reconnect is off.
    EXPECT_FALSE(late.Accept(300)); // six intervals without an attempt
    Port.SetEnableAutoReconnect(true);
    // Turning it on again brings the attempts back.
    EXPECT_TRUE(late.Accept(2000));
}

TEST_F(TcpUdpPortTest, DiscardInputDropsALateAnswer) {
    Connect();
    Server.Send(Response);
    std::size_t dropped = 0;
    // DiscardInput returns how many bytes it dropped; the answer may not all have arrived yet, so
    // the drops are added up until all 11 are gone.
    ASSERT_TRUE(Ui.PumpUntil([&] {
        dropped += Port.DiscardInput();
        return dropped == Response.size();
    }));
    // Transaction 2 and the value 0x5678 tell this answer apart, so a leftover of the late one
    // would show in ReadBuffer.
    const Bytes fresh = {0x00, 0x02, 0x00, 0x00, 0x00, 0x05, 0x01, 0x03, 0x02, 0x56, 0x78};
    const TIOPacket packet = Exchange([&] {
        EXPECT_EQ(Request, Server.Receive(Request.size(), 2000));
        Server.Send(fresh);
    });
    EXPECT_EQ(fresh, packet.ReadBuffer);
    EXPECT_TRUE(Port.IsPortReady());
}

TEST_F(TcpUdpPortTest, DeactivatingClosesTheConnection) {
    Connect();
    Port.SetActive(false);
    EXPECT_FALSE(Port.Active());
    // The device sees the close.
    EXPECT_TRUE(Ui.PumpUntil([&] { return !Port.IsPortReady(); }));
    // An empty result means no byte arrived before the connection ended.
    EXPECT_TRUE(Server.Receive(1, 2000).empty());
    // Reactivating works, but changing the timeout while active throws, and the 2000 ms timeout
    // stays in place.
    EXPECT_EQ("Cannot change the communication port properties while it's active!", MessageOf([&] {
                  Port.SetActive(true);
                  Port.SetTimeout(5);
              }));
    EXPECT_EQ(2000, Port.Timeout());
}

TEST(TcpUdpPortUdp, ExchangesDatagrams) {
    TTestUIThread ui;
    // Unlike the fixture, this test builds its own UI thread and server, with a 200 ms timeout for
    // the datagram exchange.
    TLoopbackServer server(0, true);
    TTCP_UDPPort port;
    port.SetHost("127.0.0.1");
    port.SetPort(server.Port());
    port.SetPortType(ptUDP);
    port.SetTimeout(200);
    port.SetActive(true);
    ASSERT_TRUE(ui.PumpUntil([&] { return port.IsPortReady(); }));
    TIOPacket packet;
    std::thread master([&] {
        // Each message goes out as one datagram; the master thread waits for the answer until the
        // 200 ms timeout ends.
        port.RunCommand(iocWriteRead, Request.size(), Request, Response.size(), 1, 0, &packet);
    });
    EXPECT_EQ(Request, server.Receive(Request.size(), 2000));
    server.Send(Response);
    master.join();
    EXPECT_EQ(iorOK, packet.ReadResult);
    EXPECT_EQ(Response, packet.ReadBuffer);
}

} // namespace
