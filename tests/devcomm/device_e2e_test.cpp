// Identification and reading against the device simulator over Modbus TCP, over Modbus RTU on
// the pseudo-terminal it creates, and through a device's service interface.
#include "db/progress_sink.h"
#include "devcomm/address_change.h"
#include "devcomm/device_connection.h"
#include "devcomm/device_read_pass.h"
#include "devcomm/device_write_pass.h"
#include "devcomm/identify_device.h"
#include "devcomm_fixture.h"
#include "devsim_process.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <regex>

namespace {

class TSim : public TDevsimProcess {
public:
    // Runs the simulator executable named by PARSETTA_DEVSIM with the template database
    // PARSETTA_DEVICES_DB and the given arguments.
    explicit TSim(const std::vector<std::string>& args)
        : TDevsimProcess(PARSETTA_DEVSIM, PARSETTA_DEVICES_DB, args) {}

    // The identification text the simulator gave the device at station.
    QString Rfid(int station) const {
        // The colon after the station number keeps station 1 from matching a line for station 12.
        // The capture stops at the first space or comma, and the first matching output line wins;
        // with none, the result is empty.
        const std::regex pattern("station " + std::to_string(station) +
                                 ": .*identification ([^ ,]+)");
        std::smatch match;
        for (const std::string& line : lines)
            if (std::regex_search(line, match, pattern))
                return QString::fromStdString(match[1]);
        return {};
    }
};

class DeviceE2eTest : public ::testing::Test {
protected:
    // Every test starts with a settling time of 100 ms; one test lowers it to 0.
    DeviceE2eTest() { Connection.SetSettleMs(100); }

    // Uses the loopback host and a 500 ms timeout. The protocol defaults to plain Modbus TCP, and
    // callers pass ProtocolRtuOverTcp to send RTU frames over the same socket settings.
    void UseTcp(int port, int address, int protocol = ProtocolTCP) {
        TModbusSetting s;
        s.Protocol = protocol;
        s.Host = QStringLiteral("127.0.0.1");
        s.Port = port;
        s.Timeout = 500;
        s.Address = address;
        Connection.ApplyConnectionSettings(s);
    }
    // The line is a path, here the simulator's pseudo-terminal or a file that does not exist.
    // baudIndex goes into BaudRate as given.
    void UseSerial(int protocol, const QString& link, int baudIndex, int address, int timeout) {
        TModbusSetting s;
        s.Protocol = protocol;
        s.COMPort = link;
        s.BaudRate = baudIndex;
        s.Timeout = timeout;
        s.Address = address;
        Connection.ApplyConnectionSettings(s);
    }
    // Starts the simulator on a pseudo-terminal and waits until it listens.
    std::unique_ptr<TSim> StartPty(std::vector<std::string> args) {
        // "--pty" and the fixture's Link path come first, so the simulator creates the line where
        // UseSerial points. The wait uses EXPECT, so a simulator that never listens fails the test
        // but is still returned.
        std::vector<std::string> all{"--pty", Link.toStdString()};
        all.insert(all.end(), args.begin(), args.end());
        auto sim = std::make_unique<TSim>(all);
        EXPECT_FALSE(sim->WaitForLine(std::regex("listening:")).empty());
        return sim;
    }
    TReadPassResult Read() {
        // A fresh pass per call, so each read does its own identification and node search.
        TDeviceReadPass pass(Db.Db, Db.Nodes, Context, Info);
        return pass.Run();
    }
    // The writable rows without condition (those the simulator fills with their factory value)
    // other than the address; how many there are, and those whose stored value differs.
    static QString FactoryRows(int nodeId, const QString& columns, const QString& extra) {
        // (access & 3)=3 keeps rows with both low access bits set. cond='' leaves out conditional
        // rows, and modreg 45010 leaves out the address, whose value is the station address. extra
        // is appended after the WHERE clause.
        return QStringLiteral("SELECT %2 FROM mb_parameter p JOIN mb_node n ON p.pid=n.id"
                              " WHERE (n.id=%1 OR n.parentID=%1) AND (p.access & 3)=3"
                              " AND p.cond='' AND p.modreg<>45010")
                   .arg(nodeId)
                   .arg(columns) +
               extra;
    }
    void ExpectFactoryValues(int nodeId) const {
        // At least five such rows must exist, so an empty selection cannot pass. The second query
        // lists each differing row as "modreg type value <> factory", so a failure names them.
        EXPECT_GE(Db.Rows(FactoryRows(nodeId, QStringLiteral("count(*)"), {})).value(0).toInt(), 5);
        EXPECT_EQ(Db.Rows(FactoryRows(
                      nodeId,
                      QStringLiteral("p.modreg || ' ' || p.type || ' ' || p.value || ' <> ' ||"
                                     " p.factory"),
                      QStringLiteral(" AND p.value<>p.factory"))),
                  QStringList());
    }
    QString NodeColumns(int nodeId) const {
        // Db.Rows joins a row's columns with '|', so the result reads devid|addr|tag|rfid.
        return Db
            .Rows(QStringLiteral("SELECT devid, addr, tag, rfid FROM mb_node WHERE id=%1")
                      .arg(nodeId))
            .value(0);
    }

    // Read, write, read back, change the address and identify at the new one, over Modbus TCP
    // or with RTU frames through a serial device server (the simulator's --rtu-tcp).
    void WriteReadAndChangeAddress(int protocol);

    TUserDbFixture Db;
    // The serial line lives in the fixture's directory, so each test gets its own pseudo-terminal
    // path.
    const QString Link = Db.Dir.filePath(QStringLiteral("line"));
    TDeviceConnection Connection;
    TRecordedMessages Messages;
    // Declared after Connection and Messages, which it takes, because members are built in
    // declaration order.
    TDeviceContext Context{Connection, Messages, {}, false};
    TDeviceInfo Info;
};

TEST_F(DeviceE2eTest, IdentifiesSimulatedDevicesOverTcp) {
    // Port 0 lets the simulator pick a free port, read back through Port(). Two devices share that
    // socket at stations 1 and 2.
    TSim sim({"--tcp", "127.0.0.1:0", "--device", "000D@1", "--device", "0006@2"});
    const int port = sim.Port();
    ASSERT_GT(port, 0);
    UseTcp(port, 1);
    ASSERT_TRUE(IdentifyDevice(Context, Info));
    EXPECT_EQ(DeviceTypeCode(Info), QStringLiteral("000D"));
    EXPECT_EQ(VersionText(Info), QStringLiteral("0106"));
    EXPECT_EQ(Info.Address, 1);
    EXPECT_EQ(Info.Rfid, sim.Rfid(1));
    EXPECT_FALSE(Info.Rfid.isEmpty());
    // Changing only the address reaches the second station over the same connection, and Info is
    // overwritten with its type and identification.
    Connection.SetAddress(2);
    ASSERT_TRUE(IdentifyDevice(Context, Info));
    EXPECT_EQ(DeviceTypeCode(Info), QStringLiteral("0006"));
    EXPECT_EQ(Info.Address, 2);
    EXPECT_EQ(Info.Rfid, sim.Rfid(2));
    EXPECT_TRUE(Messages.Shown.isEmpty());
}

TEST_F(DeviceE2eTest, ReadsUT10AndAI4IntoAFreshDatabase) {
    TSim sim({"--tcp", "127.0.0.1:0", "--device", "000D@1", "--device", "0006@2"});
    const int port = sim.Port();
    ASSERT_GT(port, 0);
    // Each address gets its own pass and its own new root node. The stored tag is the measuring
    // point with its padding trimmed.
    for (int address : {1, 2}) {
        UseTcp(port, address);
        const TReadPassResult result = Read();
        ASSERT_EQ(result.Outcome, roDone) << Messages.Shown.join(QLatin1Char('\n')).toStdString();
        EXPECT_TRUE(result.NodeAdded);
        ExpectFactoryValues(result.NodeId);
        const QString devid = address == 1 ? QStringLiteral("000D") : QStringLiteral("0006");
        EXPECT_EQ(NodeColumns(result.NodeId), devid + QStringLiteral("|%1|%2|%3")
                                                          .arg(address)
                                                          .arg(Info.MeasuringPoint.trimmed())
                                                          .arg(sim.Rfid(address)));
        EXPECT_FALSE(Connection.TCPport.Active()); // closed at the end of the pass
    }
    EXPECT_TRUE(Messages.Shown.isEmpty());
    // Two passes on two stations leave two root nodes, one per device.
    EXPECT_EQ(Db.Rows(QStringLiteral("SELECT id FROM mb_node WHERE parentID=0")).size(), 2);
}

TEST_F(DeviceE2eTest, ReadsOverRtuOnThePseudoTerminal) {
    auto sim = StartPty({"--device", "000D@3"});
    // Station 3 is reached over RTU with a 300 ms timeout and baud index 6 on the simulator's
    // pseudo-terminal.
    UseSerial(ProtocolRTU, Link, 6, 3, 300);
    const TReadPassResult result = Read();
    ASSERT_EQ(result.Outcome, roDone) << Messages.Shown.join(QLatin1Char('\n')).toStdString();
    ExpectFactoryValues(result.NodeId);
    EXPECT_EQ(NodeColumns(result.NodeId),
              QStringLiteral("000D|3|%1|%2").arg(Info.MeasuringPoint.trimmed(), sim->Rfid(3)));
}

TEST_F(DeviceE2eTest, ServiceInterfaceAnswersAtStation68WhateverTheAddress) {
    // The simulator runs its service interface for a device at station 3, while the connection
    // asks at address 1 over ProtocolDevice. The address identified is the device's own, 3.
    auto sim = StartPty({"--service", "--device", "0106@3"});
    UseSerial(ProtocolDevice, Link, 5, 1, 300);
    ASSERT_TRUE(IdentifyDevice(Context, Info));
    EXPECT_EQ(DeviceTypeCode(Info), QStringLiteral("0106"));
    EXPECT_EQ(Info.Address, 3);
}

TEST_F(DeviceE2eTest, SilentStationTimesOutAndNothingIsStored) {
    auto sim = StartPty({"--device", "000D@3"});
    // Address 9 has no device, so with a 100 ms timeout the first read gives up. Service mode adds
    // the driver's read error before the summary message.
    UseSerial(ProtocolRTU, Link, 6, 9, 100);
    Context.ServiceMode = true;
    EXPECT_EQ(Read().Outcome, roNoDevice);
    // A silent line ends the request without an answer; the service-mode message names it.
    ASSERT_EQ(Messages.Shown.size(), 2);
    EXPECT_TRUE(Messages.Shown[0].startsWith(QStringLiteral("READ-Error: ")));
    EXPECT_TRUE(Messages.Shown[0].endsWith(QStringLiteral(" (RTUDriver)")));
    // The message names what the stack knows: nobody answered at that address.
    EXPECT_EQ(Messages.Shown[1],
              QStringLiteral("No device found!\nKeine Antwort von Adresse 9 innerhalb von 100 ms: "
                             "Adresse, Leitungseinstellungen oder Verdrahtung pruefen."));
    EXPECT_TRUE(Db.Rows(QStringLiteral("SELECT id FROM mb_node")).isEmpty());
    // The next command attaches and opens afresh and finds the device at its address.
    Connection.SetAddress(3);
    EXPECT_TRUE(IdentifyDevice(Context, Info));
}

TEST_F(DeviceE2eTest, FirstRequestWaitsForTheConnectionBeingMade) {
    // The port connects on its own thread; with no settling time the first request follows the
    // switch-on at once and must wait for the connection instead of finding no device.
    TSim sim({"--tcp", "127.0.0.1:0", "--device", "000D@1"});
    // Settling is switched off after the settings are applied. Ten rounds of identify and close
    // check that no round runs ahead of the connection.
    UseTcp(sim.Port(), 1);
    Connection.SetSettleMs(0);
    for (int attempt = 0; attempt < 10; ++attempt) {
        ASSERT_TRUE(IdentifyDevice(Context, Info)) << "attempt " << attempt;
        Connection.CloseConnection();
    }
    EXPECT_TRUE(Messages.Shown.isEmpty());
}

TEST_F(DeviceE2eTest, RefusedConnectionAndMissingPortAreNamed) {
    int port = 0;
    {
        // A port nobody listens on any more.
        TSim sim({"--tcp", "127.0.0.1:0", "--device", "000D@1"});
        port = sim.Port();
    }
    UseTcp(port, 1);
    // The port connects on its own thread: the refusal is awaited before the read asks.
    ASSERT_TRUE(Connection.OpenConnection());
    // Settle is called up to 500 times until the port records ECONNREFUSED, so the read sees the
    // refusal rather than a connection still under way.
    for (int i = 0; i < 500 && Connection.TCPport.LastOSErrorNumber() != ECONNREFUSED; ++i)
        Connection.Settle();
    EXPECT_EQ(Read().Outcome, roNoDevice);
    ASSERT_EQ(Messages.Shown.size(), 1);
    EXPECT_EQ(Messages.Shown[0],
              QStringLiteral("No device found!\nVerbindung zu 127.0.0.1:%1 abgewiesen (dort wartet "
                             "kein Modbus-TCP-Server).")
                  .arg(port));
    // Switching to RTU on a path that does not exist gives a second no-device message, which ends
    // by naming the path.
    UseSerial(ProtocolRTU, Db.Dir.filePath(QStringLiteral("no-such-line")), 6, 1, 100);
    EXPECT_EQ(Read().Outcome, roNoDevice);
    ASSERT_EQ(Messages.Shown.size(), 2);
    EXPECT_TRUE(Messages.Shown[1].endsWith(QStringLiteral("no-such-line gibt es nicht (Adapter "
                                                          "eingesteckt?).")))
        << Messages.Shown[1].toStdString();
}

// Asks the pass to stop once it has read a few rows.
class TCancelAfter : public TProgressSink {
public:
    // With a limit of 5, CancelRequested turns true once the reported position reaches 5, so the
    // pass stops after its fifth row.
    explicit TCancelAfter(int rows) : Rows_(rows) {}
    void StartProgress(const QString&, int maximum) override { Maximum = maximum; }
    void StepProgress(int position) override { Position = position; }
    void FinishProgress() override {}
    void ShowDetail(const QString& text) override { Details << text; }
    bool CancelRequested() const override { return Position >= Rows_; }
    // Maximum, Position and Details keep what the pass reported, for the test to compare
    // afterwards.
    int Maximum = 0;
    int Position = 0;
    QStringList Details;

private:
    int Rows_;
};

TEST_F(DeviceE2eTest, CancelledReadKeepsTheRowsReadAndClosesTheConnection) {
    TSim sim({"--tcp", "127.0.0.1:0", "--device", "000D@1"});
    UseTcp(sim.Port(), 1);
    // A full read first creates the node, so the cancelled pass below works on rows that already
    // exist.
    const TReadPassResult whole = Read();
    ASSERT_EQ(whole.Outcome, roDone);
    const QString stale = QStringLiteral("UPDATE mb_parameter SET value='stale'");
    // Every stored value becomes 'stale', so the rows the cancelled pass read are exactly those
    // that no longer hold it.
    Db.Db.SQLite3Con.Execute(stale, 0);
    TCancelAfter progress(5);
    TDeviceReadPass pass(Db.Db, Db.Nodes, Context, Info);
    pass.SetProgress(&progress);
    pass.Captions.Node = [](int) { return QStringLiteral("UT10"); };
    const TReadPassResult result = pass.Run();
    ASSERT_EQ(result.Outcome, roDone);
    EXPECT_TRUE(result.Cancelled);
    // Rows read and rows failed together make the five the sink allowed. The total equals the
    // progress maximum and is larger than five.
    EXPECT_EQ(result.RowsRead + result.RowsFailed, 5);
    EXPECT_EQ(result.RowsTotal, progress.Maximum);
    EXPECT_GT(result.RowsTotal, 5);
    // The rows read before the stop are stored; the others keep what they held.
    EXPECT_EQ(Db.Rows(QStringLiteral("SELECT count(*) FROM mb_parameter WHERE (access & 1)=1 "
                                     "AND value<>'stale'")),
              QStringList{QStringLiteral("5")});
    EXPECT_FALSE(Connection.TCPport.Active());
    // There is one detail line per row handled, each starting with the node caption from
    // Captions.Node.
    ASSERT_EQ(progress.Details.size(), 5);
    EXPECT_TRUE(progress.Details[0].startsWith(QStringLiteral("UT10: ")));
}

TEST_F(DeviceE2eTest, DeviceOfAnotherTypeAtTheNodesAddressGetsANodeOfItsOwn) {
    // An AI4 node (type 34) already sits at address 1 with its own identification. The UT10
    // answering there must not be matched to it.
    const int ai4 = Db.AddDevice(34, 1, QStringLiteral("AI4-OLD"));
    TSim sim({"--tcp", "127.0.0.1:0", "--device", "000D@1"});
    UseTcp(sim.Port(), 1);
    const TReadPassResult result = Read();
    ASSERT_EQ(result.Outcome, roDone);
    EXPECT_NE(result.NodeId, ai4);
    EXPECT_TRUE(result.NodeAdded);
    // The old node keeps devid 0006, address 1, an empty tag and its identification.
    EXPECT_EQ(NodeColumns(ai4), QStringLiteral("0006|1||AI4-OLD"));
}

TEST_F(DeviceE2eTest, PortThatFailedToOpenIsTriedAgainByTheNextCommand) {
    auto first = StartPty({"--device", "000D@3"});
    UseSerial(ProtocolRTU, Link, 6, 3, 300);
    // Dropping the first simulator removes its pseudo-terminal, so opening and identifying both
    // fail.
    first.reset();
    // The simulator has gone with its line: the port cannot open.
    EXPECT_FALSE(Connection.OpenConnection());
    EXPECT_FALSE(IdentifyDevice(Context, Info));
    // A new simulator at the same path lets the next identify open the port again, with no reset
    // of the connection in between.
    auto sim = StartPty({"--device", "000D@3"});
    ASSERT_TRUE(IdentifyDevice(Context, Info));
    EXPECT_EQ(Info.Address, 3);
}

TEST_F(DeviceE2eTest, WrittenValuesAreReadBackAndTheAddressChanges) {
    WriteReadAndChangeAddress(ProtocolTCP);
}

TEST_F(DeviceE2eTest, EveryDeviceCommandRunsOverRtuOverTcp) {
    WriteReadAndChangeAddress(ProtocolRtuOverTcp);
    EXPECT_EQ(Connection.DriverName(), QStringLiteral("RTUTCPDriver"));
}

void DeviceE2eTest::WriteReadAndChangeAddress(int protocol) {
    // The device gets a fixed identification, so the check after the address change can recognise
    // it.
    TSim sim({protocol == ProtocolTCP ? "--tcp" : "--rtu-tcp", "127.0.0.1:0", "--device",
              "000D@1,rfid=UT-E2E"});
    UseTcp(sim.Port(), 1, protocol);
    const int node = Read().NodeId;
    ASSERT_GT(node, 0);
    // Sets the stored value of one register in the node and in its child nodes.
    auto setValue = [&](int modreg, const char* value) {
        Db.Db.SQLite3Con.Execute(
            QStringLiteral("UPDATE mb_parameter SET value='%1' WHERE modreg=%2 AND pid IN"
                           " (SELECT id FROM mb_node WHERE id=%3 OR parentID=%3)")
                .arg(QString::fromLatin1(value))
                .arg(modreg)
                .arg(node),
            0);
    };
    setValue(41002, "25");  // in a register block
    setValue(41011, "6.5"); // a FLOAT of its own
    TDeviceWritePass write(Db.Db, Context, Info);
    ASSERT_EQ(write.Run(node), woDone) << Messages.Shown.join(QLatin1Char('\n')).toStdString();
    // The simulator's log line confirms that the write reached it before the stored values are
    // zeroed.
    EXPECT_FALSE(sim.WaitForLine(std::regex("parameters stored")).empty());
    // With both stored values zeroed first, only a read back from the device can restore 25 and
    // 6.5.
    setValue(41002, "0");
    setValue(41011, "0");
    ASSERT_EQ(Read().NodeId, node);
    const QString values = Db.Rows(QStringLiteral("SELECT group_concat(p.value, '|') FROM"
                                                  " mb_parameter p JOIN mb_node n ON p.pid=n.id"
                                                  " WHERE n.parentID=%1 AND p.modreg IN"
                                                  " (41002, 41011) ORDER BY p.modreg")
                                       .arg(node))
                               .value(0);
    EXPECT_EQ(values, QStringLiteral("25|6.5"));

    // Moving the device from address 1 to 5 updates the node's addr, the 45010 row and the
    // connection's address together. Identifying at 5 then returns the same identification.
    ASSERT_EQ(ChangeDeviceAddress(Db.Db, Context, Info, 1, 5), aoDone);
    EXPECT_EQ(Db.Rows(QStringLiteral("SELECT n.addr || '|' || p.value FROM mb_node n JOIN"
                                     " mb_parameter p ON p.pid=n.id WHERE n.id=%1 AND"
                                     " p.modreg=45010")
                          .arg(node)),
              QStringList{QStringLiteral("5|5")});
    EXPECT_EQ(Connection.Setting().Address, 5);
    ASSERT_TRUE(IdentifyDevice(Context, Info));
    EXPECT_EQ(Info.Rfid, QStringLiteral("UT-E2E"));
    EXPECT_TRUE(Messages.Shown.isEmpty());
}

} // namespace
