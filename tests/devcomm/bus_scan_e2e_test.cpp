// The bus scan against the device simulator: over Modbus TCP (whose absent units answer
// exception 11) and over RTU on its pseudo-terminal with stations at two speeds and one whose
// answers fail their check field; the result held against an inventory, and a found station
// read into the inventory at its own speed.
#include "devcomm/bus_inventory.h"
#include "devcomm/bus_scan.h"
#include "devcomm/device_connection.h"
#include "devcomm/found_devices.h"
#include "devcomm_fixture.h"
#include "devsim_process.h"

#include <gtest/gtest.h>

#include <regex>

namespace {

constexpr TLineSetting Fast{6, 0}; // 19200 8E1
// Stations started without a baud option answer at the Fast setting. A station started with
// baud=9600 answers only at the Slow one.
constexpr TLineSetting Slow{5, 0}; // 9600 8E1

// The device simulator, run with the program's devices database. The lines it prints name the
// identification of each station, which Rfid reads back.
class TSim : public TDevsimProcess {
public:
    explicit TSim(const std::vector<std::string>& args)
        : TDevsimProcess(PARSETTA_DEVSIM, PARSETTA_DEVICES_DB, args) {}

    // Returns the identification from the first line that matches, up to the next space or comma,
    // or empty text if no line matches. The colon after the number keeps station 1 from matching
    // the line of station 12.
    QString Rfid(int station) const {
        const std::regex pattern("station " + std::to_string(station) +
                                 ": .*identification ([^ ,]+)");
        std::smatch match;
        for (const std::string& line : lines)
            if (std::regex_search(line, match, pattern))
                return QString::fromStdString(match[1]);
        return {};
    }
};

class BusScanE2eTest : public ::testing::Test {
protected:
    BusScanE2eTest() { Connection.SetSettleMs(50); }

    // Starts the simulator on a pseudo-terminal at Link and waits for its listening line, so that
    // the line exists before the connection opens it.
    std::unique_ptr<TSim> StartPty(std::vector<std::string> args) {
        std::vector<std::string> all{"--pty", Link.toStdString()};
        all.insert(all.end(), args.begin(), args.end());
        auto sim = std::make_unique<TSim>(all);
        EXPECT_FALSE(sim->WaitForLine(std::regex("listening:")).empty());
        return sim;
    }
    // Points the connection at Link over RTU, at the Fast speed with time-out 300. Own keeps this
    // setting so a test can check that a scan restores it.
    void UseRtu() {
        TModbusSetting s;
        s.Protocol = ProtocolRTU;
        s.COMPort = Link;
        s.BaudRate = Fast.BaudIndex;
        s.Timeout = 300;
        Own = s;
        Connection.ApplyConnectionSettings(s);
    }
    // Scans from and to inclusive with the protocol's default options: 1 to 247 gives 247 probes.
    // With no line list, only the connection's own speed is tried, as the first RTU scan shows.
    TBusScanResult Scan(int from, int to, std::vector<TLineSetting> lines = {}) {
        TScanOptions options = DefaultScanOptions(Connection.Protocol());
        options.From = from;
        options.To = to;
        options.Lines = std::move(lines);
        return TBusScan(Connection, options).Run();
    }
    static std::vector<int> Addresses(const TBusScanResult& result) {
        std::vector<int> addresses;
        for (const TScanStation& station : result.Stations)
            addresses.push_back(station.Address);
        return addresses;
    }

    TUserDbFixture Db;
    // A path in the fixture's folder, passed to the simulator with --pty and used as the
    // connection's port name.
    const QString Link = Db.Dir.filePath(QStringLiteral("line"));
    TDeviceConnection Connection;
    TModbusSetting Own;
};

TEST_F(BusScanE2eTest, FindsStationsOverTcpAndHoldsThemAgainstTheInventory) {
    // Port 0 lets the simulator pick the TCP port, and Port reads back which one it took.
    TSim sim({"--tcp", "127.0.0.1:0", "--device", "000D@1", "--device", "0008@7,rfid=DI4-MOVED",
              "--device", "0006@200"});
    const int port = sim.Port();
    ASSERT_GT(port, 0);
    TModbusSetting s;
    s.Protocol = ProtocolTCP;
    s.Host = QStringLiteral("127.0.0.1");
    s.Port = port;
    s.Timeout = 500;
    Connection.ApplyConnectionSettings(s);
    // The inventory holds DI4-MOVED at address 3, while the simulator has it at 7. DO4-GONE at
    // address 5 matches no simulated station.
    const int moved = Db.AddDevice(1, 3, QStringLiteral("DI4-MOVED"));
    const int missing = Db.AddDevice(8, 5, QStringLiteral("DO4-GONE"));

    const TBusScanResult result = Scan(1, 247);
    // Every unit without a device answered exception 11: absent, not garbled.
    EXPECT_EQ(Addresses(result), (std::vector<int>{1, 7, 200}));
    EXPECT_TRUE(result.Garbled.empty());
    EXPECT_EQ(result.Probes, 247);
    const char* types[] = {"000D", "0008", "0006"};
    for (size_t i = 0; i < result.Stations.size(); ++i) {
        const TScanStation& station = result.Stations[i];
        ASSERT_TRUE(station.Identified) << station.Address;
        EXPECT_EQ(DeviceTypeCode(station.Info), QString::fromLatin1(types[i]));
        EXPECT_EQ(station.Info.Rfid, sim.Rfid(station.Address));
        EXPECT_EQ(station.Info.Address, station.Address);
    }
    EXPECT_EQ(Connection.Setting(), s); // the probe time-out was the scan's alone

    // Entries follow the found stations in address order, then the missing node. Station 1 is new,
    // 7 is the DI4-MOVED node with its old address 3, 200 is new, and DO4-GONE is missing.
    const auto entries = ClassifyScan(Db.Db, Db.Nodes.CurrentSegmentId(), result);
    ASSERT_EQ(entries.size(), 4u);
    EXPECT_EQ(entries[0].Status, isNew);
    EXPECT_EQ(entries[0].TemplateId, 39);
    EXPECT_EQ(entries[1].Status, isMoved);
    EXPECT_EQ(entries[1].NodeId, moved);
    EXPECT_EQ(entries[1].InventoryAddress, 3);
    EXPECT_EQ(entries[2].Status, isNew);
    EXPECT_EQ(entries[3].Status, isMissing);
    EXPECT_EQ(entries[3].NodeId, missing);
}

TEST_F(BusScanE2eTest, FindsStationsAtTwoSpeedsAndListsABadCheckField) {
    auto sim = StartPty({"--device", "000D@1", "--device", "0008@7", "--device", "0006@9,baud=9600",
                         "--device", "0009@12,fault=crc"});
    UseRtu();
    // With no line list only Fast is tried, so station 9 at 9600 is not found. Station 12 is not
    // listed as a station either.
    const TBusScanResult fastOnly = Scan(1, 14);
    EXPECT_EQ(Addresses(fastOnly), (std::vector<int>{1, 7}));

    // With both settings, 9 is found on Slow. Station 12 answers on Fast but fails its check
    // field, so it is listed as garbled with a communication error.
    const TBusScanResult both = Scan(1, 14, {Fast, Slow});
    EXPECT_EQ(Addresses(both), (std::vector<int>{1, 7, 9}));
    ASSERT_EQ(both.Stations.size(), 3u);
    EXPECT_EQ(both.Stations[1].Line, Fast);
    EXPECT_EQ(both.Stations[2].Line, Slow);
    EXPECT_EQ(DeviceTypeCode(both.Stations[2].Info), QStringLiteral("0006"));
    EXPECT_EQ(both.Stations[2].Info.Rfid, sim->Rfid(9));
    ASSERT_EQ(both.Garbled.size(), 1u);
    EXPECT_EQ(both.Garbled[0].Address, 12);
    EXPECT_EQ(both.Garbled[0].Line, Fast);
    EXPECT_EQ(both.Garbled[0].Result, ioCommError);
    // After the scan the connection has its own setting back, and the serial port is closed.
    EXPECT_EQ(Connection.Setting(), Own);
    EXPECT_FALSE(Connection.RTUport.Active());
}

TEST_F(BusScanE2eTest, AFoundStationIsReadIntoANewNodeAtItsOwnSpeed) {
    auto sim = StartPty({"--device", "000D@1", "--device", "0006@9,baud=9600"});
    UseRtu();
    // Addresses 8 to 10 at both speeds find only station 9, on Slow.
    const TBusScanResult result = Scan(8, 10, {Fast, Slow});
    ASSERT_EQ(result.Stations.size(), 1u);

    TRecordedMessages messages;
    TDeviceContext context{Connection, messages, {}, false};
    TDeviceInfo info;
    TDeviceReadPass pass(Db.Db, Db.Nodes, context, info);
    // The read runs at the Slow setting the scan found for the station and adds a new node, and
    // the connection's own setting is back afterwards.
    const TReadPassResult read = ReadFoundStation(pass, Connection, result.Stations[0]);
    ASSERT_EQ(read.Outcome, roDone) << messages.Shown.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(read.NodeAdded);
    EXPECT_EQ(
        Db.Rows(
            QStringLiteral("SELECT devid, addr, rfid FROM mb_node WHERE id=%1").arg(read.NodeId)),
        QStringList{QStringLiteral("0006|9|") + sim->Rfid(9)});
    // Every readable row of the device and its sub-nodes was read from the device.
    const QString rows = QStringLiteral("SELECT count(*) FROM mb_parameter p JOIN mb_node n ON "
                                        "p.pid=n.id WHERE (n.id=%1 OR n.parentID=%1) AND "
                                        "(p.access & 1)=1")
                             .arg(read.NodeId);
    // access & 1 picks the rows marked readable. There must be more than 10 of them, and none may
    // hold Error.
    EXPECT_GT(Db.Rows(rows).value(0).toInt(), 10);
    EXPECT_EQ(Db.Rows(rows + QStringLiteral(" AND p.value='Error'")).value(0), QStringLiteral("0"));
    EXPECT_EQ(Connection.Setting(), Own);
}

} // namespace
