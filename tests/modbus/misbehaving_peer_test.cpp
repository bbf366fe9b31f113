// The drivers on the real ports against a device that misbehaves on purpose: over loopback TCP
// answers that lie about their request or their length, drip, flood or never come; over a
// pseudo-terminal answers that begin late or carry more or fewer registers than asked. Each
// misbehaviour must end as a failure without values, within the time-out, and the next request
// must get its own answer.
#include "modbus/modbus_rtu_driver.h"
#include "modbus/modbus_tcp_driver.h"
#include "modbus/rtu_framing.h"
#include "modbus/serial_port_driver.h"
#include "modbus/tcp_framing.h"
#include "modbus/tcp_udp_port.h"
#include "support/scripted_peer.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <thread>

using ::testing::ElementsAre;

namespace {

using Bytes = std::vector<std::uint8_t>;
using Clock = std::chrono::steady_clock;

template <class Driver> class TTestDriver : public Driver {
public:
    TTestDriver() : Driver(TDeferWorkers{}) { this->StartWorkers(); }
    ~TTestDriver() override { this->DestroyDriver(); }
    using TModBusDriver::ReadValues;
};

// The data of a well-behaved answer to a read request's PDU: register n holds 100 + n.
Bytes RegisterData(const Bytes& pdu) {
    const int address = pdu[1] << 8 | pdu[2];
    const int count = pdu[3] << 8 | pdu[4];
    Bytes data{static_cast<std::uint8_t>(2 * count)};
    for (int i = 0; i < count; ++i) {
        data.push_back(0);
        data.push_back(static_cast<std::uint8_t>(100 + address + i));
    }
    return data;
}

Bytes WithFunction(std::uint8_t function, const Bytes& data) {
    Bytes pdu(1 + data.size(), function);
    std::copy(data.begin(), data.end(), pdu.begin() + 1);
    return pdu;
}

Bytes TcpAnswer(const Bytes& request, const Bytes& data) {
    return TcpFrame(static_cast<std::uint16_t>(request[0] << 8 | request[1]), request[6],
                    WithFunction(request[7], data));
}

Bytes RtuAnswer(const Bytes& request, const Bytes& data) {
    return RtuFrame(request[0], WithFunction(request[1], data));
}

bool WaitUntil(const std::function<bool()>& condition) {
    const auto end = Clock::now() + std::chrono::seconds(5);
    while (!condition() && Clock::now() < end)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return condition();
}

// A driver on a port to a scripted peer whose first answer misbehaves as `first` says; every
// later request is answered properly.
template <class TDriverClass, class TPortClass> struct TRig {
    using TFirst = std::function<TPeerAnswer(const Bytes& request)>;

    TRig(TScriptedPeer::TMedium medium, TFirst first)
        : Peer(medium, [first, medium](const Bytes& request, int index) {
              if (index == 0 && first)
                  return first(request);
              return medium == TScriptedPeer::Tcp
                         ? AtOnce(TcpAnswer(request, RegisterData(Bytes(TcpPdu(request).begin(),
                                                                        TcpPdu(request).end()))))
                         : AtOnce(RtuAnswer(request, RegisterData(Bytes(RtuPdu(request).begin(),
                                                                        RtuPdu(request).end()))));
          }) {
        Driver.SetReadSomethingAlways(false);
        Driver.SetCommunicationPort(&Port);
    }
    ~TRig() {
        Driver.SetCommunicationPort(nullptr);
        Port.SetActive(false);
    }
    // Reads registers 10 and 11 of station 1 and measures how long it took.
    TProtocolIOResult Read(TArrayOfDouble& values) {
        TTagRec r;
        r.PLCStation = 1;
        r.MemReadFunction = 3;
        r.MemAddress = 10;
        r.WordCount = 2;
        const auto start = Clock::now();
        const TProtocolIOResult result = Driver.ReadValues(r, values, true);
        Elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start);
        return result;
    }

    TScriptedPeer Peer;
    TPortClass Port;
    TTestDriver<TDriverClass> Driver;
    std::chrono::milliseconds Elapsed{};
};

struct TTcpRig : TRig<TModBusTCPDriver, TTCP_UDPPort> {
    explicit TTcpRig(TFirst first, int timeoutMs = 500)
        : TRig(TScriptedPeer::Tcp, std::move(first)) {
        Port.SetHost("127.0.0.1");
        Port.SetPort(Peer.Port());
        Port.SetTimeout(timeoutMs);
        Port.SetActive(true);
        EXPECT_TRUE(WaitUntil([&] { return Port.IsPortReady(); }));
    }
};

struct TRtuRig : TRig<TModBusRTUDriver, TSerialPortDriver> {
    explicit TRtuRig(TFirst first) : TRig(TScriptedPeer::Pty, std::move(first)) {
        Port.SetCOMPort(Peer.Device());
        Port.SetTimeout(500);
        Port.SetActive(true);
        EXPECT_TRUE(Port.Active());
    }
};

// The first answer is changed on its way out by `change`.
std::function<TPeerAnswer(const Bytes&)> Tcp(std::function<void(Bytes&)> change,
                                             const Bytes& data = {4, 0, 110, 0, 111}) {
    return [=](const Bytes& request) {
        Bytes answer = TcpAnswer(request, data);
        if (change)
            change(answer);
        return AtOnce(answer);
    };
}

// ---- TCP -----------------------------------------------------------------------------------

TEST(TcpAgainstAMisbehavingPeer, AnswersThatLieAreRejectedAndTheNextRequestGetsItsOwn) {
    const struct {
        const char* what;
        std::function<TPeerAnswer(const Bytes&)> first;
    } rows[] = {
        {"late answer to an earlier request", Tcp([](Bytes& a) { --a[1]; })},
        {"protocol identifier 1", Tcp([](Bytes& a) { a[3] = 1; })},
        {"byte count larger than the frame", Tcp([](Bytes& a) { a[8] = 6; })},
        {"one register fewer than asked", Tcp(nullptr, {2, 0, 110})},
        {"one register more than asked", Tcp(nullptr, {6, 0, 110, 0, 111, 0, 112})},
        {"length field 0", Tcp([](Bytes& a) { a[5] = 0; })},
        {"length field 260", Tcp([](Bytes& a) { a[4] = 1, a[5] = 4; })},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        TTcpRig rig(row.first, 1000); // roomy: nothing here waits for the deadline
        TArrayOfDouble values;
        EXPECT_EQ(rig.Read(values), ioCommError);
        EXPECT_TRUE(values.empty());
        EXPECT_EQ(rig.Read(values), ioOk);
        EXPECT_THAT(values, ElementsAre(110, 111));
    }
}

// Whatever the peer does, the request ends at its one deadline (500 ms after it started); the
// connection is then dropped and opened again, so the next request starts clean.
TEST(TcpAgainstAMisbehavingPeer, EveryAnswerEndsAtTheDeadlineOnAFreshConnection) {
    const Bytes garbage(64, 0xA5);
    const struct {
        const char* what;
        std::function<TPeerAnswer(const Bytes&)> first;
        TProtocolIOResult result;
    } rows[] = {
        {"no answer", [](const Bytes&) { return TPeerAnswer{}; }, ioEmptyPacket},
        {"one byte every 300 ms",
         [](const Bytes& r) {
             return Dripping(TcpAnswer(r, {4, 0, 110, 0, 111}), 300);
         },
         ioEmptyPacket},
        {"the header at once, the rest dripping",
         [](const Bytes& r) {
             const Bytes answer = TcpAnswer(r, {4, 0, 110, 0, 111});
             TPeerAnswer pieces = Dripping(Bytes(answer.begin() + 9, answer.end()), 300);
             pieces.insert(pieces.begin(),
                           TPeerPiece{0, Bytes(answer.begin(), answer.begin() + 9)});
             return pieces;
         },
         ioTimeOut},
        {"a flood of bytes",
         [=](const Bytes&) {
             return TPeerAnswer{TPeerPiece{0, garbage, 3000}};
         },
         ioCommError},
        {"a flood behind a proper header",
         [=](const Bytes& r) {
             Bytes header = TcpAnswer(r, {0xF8});
             header[5] = 0xFA; // 247 bytes of PDU to come, the flood delivers them
             return TPeerAnswer{TPeerPiece{0, header}, TPeerPiece{0, garbage, 3000}};
         },
         ioCommError},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        TTcpRig rig(row.first);
        TArrayOfDouble values;
        EXPECT_EQ(rig.Read(values), row.result);
        EXPECT_TRUE(values.empty());
        // 500 ms, and room for a loaded machine; without the one deadline these took 1.5 s
        // (silence), 3.6 s (dripping) and 11 s (flood).
        EXPECT_LT(rig.Elapsed.count(), 1200);
        EXPECT_EQ(rig.Read(values), ioOk);
        EXPECT_THAT(values, ElementsAre(110, 111));
        EXPECT_EQ(rig.Peer.Connections(), 2) << "dropped and opened again";
    }
}

TEST(TcpAgainstAMisbehavingPeer, AnswerInPiecesWithinTheDeadlineIsTaken) {
    TTcpRig rig(
        [](const Bytes& r) {
            TPeerAnswer answer = Dripping(TcpAnswer(r, {4, 0, 110, 0, 111}), 10);
            answer.front().DelayMs = 250;
            return answer;
        },
        1500);
    TArrayOfDouble values;
    EXPECT_EQ(rig.Read(values), ioOk);
    EXPECT_THAT(values, ElementsAre(110, 111));
    EXPECT_EQ(rig.Peer.Connections(), 1);
}

// ---- RTU -----------------------------------------------------------------------------------

TEST(RtuAgainstAMisbehavingPeer, RegisterCountsOtherThanAskedAreRejected) {
    for (const Bytes& data : {Bytes{2, 0, 110}, Bytes{6, 0, 110, 0, 111, 0, 112}}) {
        TRtuRig rig([&](const Bytes& r) { return AtOnce(RtuAnswer(r, data)); });
        TArrayOfDouble values;
        EXPECT_EQ(rig.Read(values), ioCommError) << data.size();
        EXPECT_TRUE(values.empty());
        EXPECT_EQ(rig.Read(values), ioOk);
        EXPECT_THAT(values, ElementsAre(110, 111));
    }
}

TEST(RtuAgainstAMisbehavingPeer, AnswerMayTakeTheTimeOutToBeginButNotToContinue) {
    TRtuRig late([](const Bytes& r) { return AtOnce(RtuAnswer(r, {4, 0, 110, 0, 111}), 300); });
    TArrayOfDouble values;
    EXPECT_EQ(late.Read(values), ioOk);
    EXPECT_THAT(values, ElementsAre(110, 111));

    // The same answer with a pause of 300 ms after its header: the frame is broken.
    TRtuRig broken([](const Bytes& r) {
        const Bytes answer = RtuAnswer(r, {4, 0, 110, 0, 111});
        return TPeerAnswer{TPeerPiece{0, Bytes(answer.begin(), answer.begin() + 3)},
                           TPeerPiece{300, Bytes(answer.begin() + 3, answer.end())}};
    });
    EXPECT_EQ(broken.Read(values), ioTimeOut);
    EXPECT_TRUE(values.empty());
    EXPECT_LT(broken.Elapsed.count(), 250) << "ended by the gap, not by the time-out";
}

} // namespace
