// The bus scan against scripted stations: what a probe's result means, the probe time-out of a
// line, the pass over stations and line settings with its repeat, identification, Cancel and a
// port that does not open; and the scan held against an inventory.
#include "devcomm/bus_inventory.h"
#include "devcomm/bus_scan.h"
#include "devcomm/modbus_setting.h"
#include "devcomm_fixture.h"

#include <gtest/gtest.h>

#include <map>

namespace {

// This is the default own line and current line of TScriptedBus, and the line PutDevice puts a
// device at unless told otherwise.
constexpr TLineSetting Fast{6, 0}; // 19200 8E1
// In the first scan only station 9 listens here, so it can be found only in the pass at this line.
constexpr TLineSetting Slow{5, 0}; // 9600 8E1

// Stations behind a serial line, each listening at one line setting: a station gives the results
// of its script, one per read, then Answer for every further read; ioOk answers with its
// registers (0 where it has none). Whatever is not silence counts as bytes received. Every
// probe, line change and restore is recorded.
class TScriptedBus : public TBusScanLink {
public:
    // A station answers only while the bus's Current line equals its Line. At any other line,
    // ReadBlock treats it as absent and returns Silent.
    struct TStation {
        TLineSetting Line = Fast;
        std::map<int, uint16_t> Registers;
        // Entries are taken from the front, one per read of any kind, so a script also reaches the
        // repeat and the identification reads. Once the script is empty, Answer applies.
        std::vector<TProtocolIOResult> Script;
        TProtocolIOResult Answer = ioOk;
    };

    // With PortOpens false, the scan must end before any probe; see
    // APortThatDoesNotOpenEndsTheScanAsFailed.
    bool OpenConnection() override { return PortOpens; }
    void CloseConnection() override {}
    int Station() const override { return Address; }
    void SetAddress(int address) override { Address = address; }
    TProtocolIOResult ReadBlock(int station, int memAddress, int count,
                                std::vector<uint16_t>& registers) override {
        registers.clear();
        // Only a one-register read at 3000 is logged as a probe. Probes therefore shows the probe
        // order and its repeats, but not identification reads of other registers or counts.
        if (memAddress == 3000 && count == 1)
            Probes.push_back(station);
        const auto found = Stations.find(station);
        // An unknown address, or a station at another line, gives Silent without adding to Bytes.
        // This is how a probe comes to see no bytes received.
        if (found == Stations.end() || !(found->second.Line == Current))
            return Silent;
        TStation& s = found->second;
        TProtocolIOResult result = s.Answer;
        if (!s.Script.empty()) {
            result = s.Script.front();
            s.Script.erase(s.Script.begin());
        }
        // Silence from a present station, such as station 5's Answer in the garbled test, also
        // leaves Bytes unchanged.
        if (result == Silent || result == ioEmptyPacket)
            return result;
        // Any other result counts five bytes of a short reply, so an exception or an error reads
        // as bytes received to the scan.
        Bytes += 5;
        if (result != ioOk)
            return result;
        // An ioOk read of one register therefore adds 5 + 2 = 7 bytes.
        Bytes += 2 * static_cast<uint64_t>(count);
        for (int i = 0; i < count; ++i)
            registers.push_back(s.Registers[memAddress + i]);
        return ioOk;
    }
    // Every write is refused with an exception result; none of the scans here expect a write to
    // succeed.
    TProtocolIOResult WriteBlock(int, int, int, const std::vector<uint16_t>&) override {
        return ioIllegalFunction;
    }
    QString DriverName() const override { return QStringLiteral("RTUDriver"); }
    void Detach() override {}

    int Protocol() const override { return Way; }
    TLineSetting Line() const override { return Own; }
    // Records the time-out the scan passes with each line change, or -1 when it passes none. The
    // first scan expects exactly one entry per line tried, in order.
    void UseLine(const TLineSetting& line, std::optional<int> probeTimeoutMs) override {
        Current = line;
        Timeouts.push_back(probeTimeoutMs.value_or(-1));
    }
    uint64_t BytesReceived() const override { return Bytes; }
    // Returns to Own and counts the call. Every scan below expects exactly one restore, whether it
    // finished, was cancelled or could not open the port.
    void RestoreSettings() override {
        Current = Own;
        ++Restores;
    }

    // A device of the product line: type code, firmware, identification text, its address.
    TStation& PutDevice(int address, uint16_t type, uint16_t firmware, const std::string& rfid,
                        TLineSetting line = Fast) {
        // Creates the station, or overwrites one already at this address. From 3002 on, the
        // identification text is packed two characters per register, first character in the high
        // byte: "SN1" gives 3002 = 'S'<<8 | 'N' and 3003 = '1'<<8, with an odd last character
        // padded with 0.
        TStation& s = Stations[address];
        s.Line = line;
        s.Registers[3000] = type;
        for (size_t i = 0; i < rfid.size(); i += 2)
            s.Registers[3002 + static_cast<int>(i / 2)] = static_cast<uint16_t>(
                rfid[i] << 8 | (i + 1 < rfid.size() ? static_cast<uint8_t>(rfid[i + 1]) : 0));
        s.Registers[3028] = firmware;
        s.Registers[5009] = static_cast<uint16_t>(address);
        // Returns a reference so a test can set Answer or Script. A reference to a std::map
        // element stays valid while further stations are inserted.
        return s;
    }

    // This is the protocol the scan is told about; tests switch it to ProtocolTCP or
    // ProtocolDevice.
    int Way = ProtocolRTU;
    TLineSetting Own = Fast;
    TLineSetting Current = Fast;
    // The result of a read that nobody answers; the gateway test sets it to a gateway exception.
    TProtocolIOResult Silent = ioEmptyPacket;
    bool PortOpens = true;
    int Address = 1;
    uint64_t Bytes = 0;
    std::map<int, TStation> Stations;
    // The station address of every probe, in order, repeats included.
    std::vector<int> Probes;
    // One time-out per UseLine call, in call order.
    std::vector<int> Timeouts;
    int Restores = 0;
};

// One row of the classification table: a read result, whether any byte arrived, and the expected
// answer.
struct TProbeCase {
    TProtocolIOResult result;
    bool bytes;
    TProbeAnswer answer;
};

// The same result can mean different things. ioEmptyPacket and ioTimeOut are silence without bytes
// but garbled with them, while the two gateway exceptions count as silent even though bytes came.
TEST(BusScanProbe, AnExceptionIsAnAnswerAGatewaysTenAndElevenAreNot) {
    const TProbeCase cases[] = {
        {ioOk, true, paAnswered},
        {ioIllegalRegAddress, true, paAnswered},
        {ioIllegalFunction, true, paAnswered},
        {ioBusy, true, paAnswered},
        {ioGatewayUnavailable, true, paSilent},
        {ioDeviceGatewayFailedToRespond, true, paSilent},
        {ioEmptyPacket, false, paSilent},
        {ioTimeOut, false, paSilent},
        {ioEmptyPacket, true, paGarbled}, // one or two bytes, then nothing
        {ioTimeOut, true, paGarbled},     // an answer cut short
        {ioCommError, true, paGarbled},   // check field, or another station's header
        {ioNullDriver, false, paPortLost},
        {ioDriverError, false, paPortLost},
    };
    for (const TProbeCase& c : cases)
        EXPECT_EQ(ClassifyProbe(c.result, c.bytes), c.answer) << c.result << " " << c.bytes;
}

TEST(BusScanProbe, TimeOutFollowsTheLine) {
    EXPECT_EQ(LineSettingText(Fast), QStringLiteral("19200 8E1"));
    EXPECT_EQ(LineSettingText({3, 2}), QStringLiteral("2400 8N2"));
    // At 19200 baud, 49.5 bit times take about 2.6 ms, which rounds up to 3; plus 20 gives 23. At
    // 9600 baud they take about 5.2 ms, which rounds up to 6 and gives 26.
    EXPECT_EQ(ProbeTimeoutMs(Fast), 23);     // 4.5 characters of 11 bits, plus 20 ms margin
    EXPECT_LE(ProbeTimeoutMs(Fast), 50);     // what a scan at 19200 may wait per station
    EXPECT_EQ(ProbeTimeoutMs(Slow), 26);     // the line's part doubles at half the speed
    // At 300 baud, 49.5 bits take 165 ms. With 10-bit characters, 45 bits take 150 ms, hence 170
    // on the next line.
    EXPECT_EQ(ProbeTimeoutMs({0, 0}), 185);  // 300 baud
    EXPECT_EQ(ProbeTimeoutMs({0, 3}), 170);  // 10 bits per character without parity
    EXPECT_EQ(ProbeTimeoutMs(Fast, 25), 48); // plus the devices' response delay
    EXPECT_EQ(ProbeTimeoutMs({9, 1}), 21);   // 115200 baud: the margin rules
    // Over TCP the line setting plays no part, and the fixed TcpProbeTimeoutMs applies.
    TScanOptions options = DefaultScanOptions(ProtocolTCP);
    EXPECT_EQ(ScanProbeTimeoutMs(options, ProtocolTCP, Fast), TcpProbeTimeoutMs);
    // A time-out given in the options overrides the computed 26 ms for the slow line.
    options.ProbeTimeoutMs = 15;
    EXPECT_EQ(ScanProbeTimeoutMs(options, ProtocolRTU, Slow), 15);
    // By default the device protocol scans only station 68, while RTU scans up to 247.
    EXPECT_EQ(DefaultScanOptions(ProtocolDevice).From, 68);
    EXPECT_EQ(DefaultScanOptions(ProtocolDevice).To, 68);
    EXPECT_EQ(DefaultScanOptions(ProtocolRTU).To, 247);
}

class BusScanTest : public testing::Test {
protected:
    // Runs one scan of from..to over the given lines against Bus and records each progress report;
    // an empty list leaves the choice of lines to TBusScan.
    TBusScanResult Scan(int from, int to, std::vector<TLineSetting> lines = {}) {
        TScanOptions options;
        options.From = from;
        options.To = to;
        options.Lines = std::move(lines);
        TBusScan scan(Bus, options);
        scan.OnProgress = [this](const TScanProgress& p) { Progress.push_back(p); };
        // A negative CancelAfter never cancels. Otherwise Cancel reads as pressed once more than
        // CancelAfter progress reports have been recorded.
        scan.CancelRequested = [this] {
            return CancelAfter >= 0 && Progress.size() > size_t(CancelAfter);
        };
        return scan.Run();
    }
    TScriptedBus Bus;
    std::vector<TScanProgress> Progress;
    int CancelAfter = -1;
};

TEST_F(BusScanTest, FindsAndIdentifiesStationsAtEveryLineSettingTried) {
    Bus.PutDevice(1, 0x000D, 0x0106, "SN1");
    Bus.PutDevice(7, 0x0008, 0x0100, "SN7");
    Bus.PutDevice(9, 0x0006, 0x0100, "SN9", Slow);
    // Answer applies to every read, so the identification read is refused too. The station stays
    // unidentified, with that result as its IdentifyResult.
    Bus.PutDevice(4, 0x0009, 0x0100, "SN4").Answer = ioIllegalRegAddress; // not of the family
    // Stations 1, 4 and 7 listen at Fast and station 9 at Slow, so 9 can be found only in the
    // second pass. Ten addresses at two lines make the 20 probes checked below.
    const TBusScanResult result = Scan(1, 10, {Fast, Slow});

    ASSERT_EQ(result.Stations.size(), 4u);
    EXPECT_EQ(result.Stations[0].Address, 1);
    EXPECT_TRUE(result.Stations[0].Identified);
    EXPECT_EQ(DeviceTypeCode(result.Stations[0].Info), QStringLiteral("000D"));
    EXPECT_EQ(result.Stations[0].Info.Rfid, QStringLiteral("SN1"));
    EXPECT_EQ(result.Stations[0].Info.SoftwareVersion, 0x0106);
    EXPECT_EQ(result.Stations[1].Address, 4);
    EXPECT_EQ(result.Stations[1].ProbeResult, ioIllegalRegAddress);
    EXPECT_FALSE(result.Stations[1].Identified);
    EXPECT_EQ(result.Stations[1].IdentifyResult, ioIllegalRegAddress);
    EXPECT_EQ(result.Stations[2].Address, 7);
    EXPECT_EQ(result.Stations[3].Address, 9);
    EXPECT_EQ(result.Stations[3].Line, Slow);
    EXPECT_EQ(result.Stations[3].Info.Rfid, QStringLiteral("SN9"));
    EXPECT_TRUE(result.Garbled.empty());

    // Each station once per line, each line with its own probe time-out; back to the own line.
    EXPECT_EQ(result.Probes, 20);
    // The expected time-outs are 23 ms for Fast, then 26 ms for Slow.
    EXPECT_EQ(Bus.Timeouts, (std::vector<int>{ProbeTimeoutMs(Fast), ProbeTimeoutMs(Slow)}));
    EXPECT_EQ(Bus.Restores, 1);
    EXPECT_EQ(Bus.Current, Fast);
    // There is one progress report per probe; the last is for address 10 at Slow, with all four
    // stations found.
    ASSERT_EQ(Progress.size(), 20u);
    EXPECT_EQ(Progress.back().Maximum, 20);
    EXPECT_EQ(Progress.back().Address, 10);
    EXPECT_EQ(Progress.back().Line, Slow);
    EXPECT_EQ(Progress.back().Found, 4);
}

TEST_F(BusScanTest, AGarbledAnswerIsRepeatedOnceAndListedWhenItStaysGarbled) {
    // This station is garbled on both tries, so it is listed in Garbled and not among the
    // stations.
    Bus.PutDevice(2, 0x000D, 0x0106, "SN2").Answer = ioCommError;   // a bad check field, always
    // This station is garbled once, then answers ioOk through Answer, so the repeat finds it and
    // it is identified.
    Bus.PutDevice(3, 0x0008, 0x0100, "SN3").Script = {ioCommError}; // a one-off disturbance
    auto& cut = Bus.PutDevice(5, 0x0008, 0x0100, "SN5");
    cut.Script = {ioTimeOut}; // an answer cut short, then silence: something was there
    cut.Answer = ioEmptyPacket;
    // The three disturbed stations account for the three extra probes among the nine checked
    // below.
    const TBusScanResult result = Scan(1, 6);

    ASSERT_EQ(result.Stations.size(), 1u);
    EXPECT_EQ(result.Stations[0].Address, 3);
    EXPECT_TRUE(result.Stations[0].Identified);
    ASSERT_EQ(result.Garbled.size(), 2u);
    EXPECT_EQ(result.Garbled[0].Address, 2);
    EXPECT_EQ(result.Garbled[0].Result, ioCommError);
    EXPECT_EQ(result.Garbled[1].Address, 5);
    // The silent stations once each; 2, 3 and 5 twice.
    EXPECT_EQ(Bus.Probes, (std::vector<int>{1, 2, 2, 3, 3, 4, 5, 5, 6}));
}

TEST_F(BusScanTest, GatewayExceptionsCountAsAbsent) {
    Bus.Way = ProtocolTCP;
    // Absent stations answer with the gateway's failed-to-respond exception; none of them may
    // appear as a station or as garbled.
    Bus.Silent = ioDeviceGatewayFailedToRespond;
    Bus.PutDevice(200, 0x000D, 0x0106, "SN200");
    const TBusScanResult result = Scan(195, 205);
    ASSERT_EQ(result.Stations.size(), 1u);
    EXPECT_EQ(result.Stations[0].Address, 200);
    EXPECT_TRUE(result.Garbled.empty());
    // The scan makes a single line change, with the fixed TCP time-out.
    EXPECT_EQ(Bus.Timeouts, std::vector<int>{TcpProbeTimeoutMs});
}

TEST_F(BusScanTest, CancelStopsBeforeTheNextProbe) {
    Bus.PutDevice(3, 0x000D, 0x0106, "SN3");
    CancelAfter = 5; // Cancel pressed while the fifth probe ran
    // Of 247 addresses at two lines, only the first five are probed, and station 3 among them is
    // still reported.
    const TBusScanResult result = Scan(1, 247, {Fast, Slow});
    EXPECT_TRUE(result.Cancelled);
    EXPECT_EQ(Bus.Probes.size(), 5u);
    EXPECT_EQ(result.Stations.size(), 1u);
    EXPECT_EQ(result.Probed, (std::set<int>{1, 2, 3, 4, 5}));
    EXPECT_EQ(Bus.Restores, 1);
}

TEST_F(BusScanTest, APortThatDoesNotOpenEndsTheScanAsFailed) {
    Bus.PortOpens = false;
    // Slow comes first in the list, so the failure is reported against it.
    const TBusScanResult result = Scan(1, 247, {Slow, Fast});
    EXPECT_TRUE(result.PortFailed);
    EXPECT_EQ(result.FailedLine, Slow);
    EXPECT_TRUE(Bus.Probes.empty());
    EXPECT_EQ(Bus.Restores, 1);
}

TEST_F(BusScanTest, TheServiceInterfaceIsTriedAtItsOwnLine) {
    Bus.Way = ProtocolDevice;
    Bus.Own = Fast;
    // The device listens only at ServiceLine although the scan lists only Fast, so finding it
    // there shows that this line is tried as well.
    Bus.PutDevice(68, 0x0106, 0x0100, "SN68", ServiceLine);
    const TBusScanResult result = Scan(68, 68, {Fast});
    ASSERT_EQ(result.Stations.size(), 1u);
    EXPECT_EQ(result.Stations[0].Line, ServiceLine);
}

// The inventory: what the user database knows of the segment.
TInventoryDevice Node(int id, int address, const char* type, const char* rfid, int firmware) {
    // Fields are given in aggregate order; a firmware of -1 marks firmware that was never read.
    return {id, address, QString::fromLatin1(type), QString::fromLatin1(rfid), 100 + id,
            {}, firmware};
}

TScanStation Found(int address, uint16_t type, uint16_t firmware, const char* rfid) {
    TScanStation station;
    station.Address = address;
    station.Identified = true;
    // The type code splits into DeviceType (low byte) and Variant (high byte): 0x000D gives
    // DeviceType 0x0D and Variant 0.
    station.Info.DeviceType = static_cast<uint8_t>(type & 0xFF);
    station.Info.Variant = static_cast<uint8_t>(type >> 8);
    station.Info.SoftwareVersion = firmware;
    station.Info.Rfid = QString::fromLatin1(rfid);
    station.Info.Address = static_cast<uint8_t>(address);
    return station;
}

// Entries come in scan order for the stations found, then the missing inventory devices follow.
// Station 7 matches node 2 by its text SN3 and is moved. Station 14's SN14 does not match node 5's
// SNOLD, so the station is new and the node is missing.
TEST(BusInventory, HoldsEveryStationAgainstTheInventory) {
    TBusScanResult scan;
    scan.Stations = {Found(1, 0x000D, 0x0106, "SN1"),  Found(7, 0x0008, 0x0100, "SN3"),
                     Found(9, 0x0006, 0x0101, "SN9"),  Found(11, 0x0009, 0x0100, "SN11"),
                     Found(12, 0x00FF, 0x0100, "SNX"), Found(14, 0x0008, 0x0100, "SN14"),
                     Found(15, 0x0007, 0x0100, "")};
    // This station answered the probe with an exception and was never identified; it ends up as
    // isUnknownType.
    TScanStation refused;
    refused.Address = 20;
    refused.ProbeResult = ioIllegalRegAddress;
    scan.Stations.push_back(refused);
    // Only addresses 1..30 were probed, so node 7 at address 40 lies outside the scan and is not
    // called missing.
    for (int station = 1; station <= 30; ++station)
        scan.Probed.insert(station);
    const std::vector<TInventoryDevice> inventory = {
        Node(1, 1, "000D", "SN1", 0x0106), // here as it was
        Node(2, 3, "0008", "SN3", 0x0100), // moved from 3 to 7
        Node(3, 9, "0006", "SN9", 0x0100), // new firmware
        Node(4, 5, "0009", "SN5", -1),     // not found: missing
        Node(5, 14, "0008", "SNOLD", -1),  // replaced by another DI4: missing, 14 is new
        Node(6, 15, "0007", "", -1),       // added by hand, never read: matched by address
        Node(7, 40, "000D", "SN40", -1),   // beyond the range: not called missing
    };
    // Type 00FF has no template, which makes station 12 isUnknownType. Any other type gets a
    // TemplateId equal to its DeviceType, for example 0x09 for station 11.
    const auto templateOf = [](const TDeviceInfo& info) -> std::optional<TTemplateMatch> {
        if (DeviceTypeCode(info) == QStringLiteral("00FF"))
            return std::nullopt;
        return TTemplateMatch{info.DeviceType, 500 + info.DeviceType};
    };
    const std::vector<TInventoryEntry> entries = ClassifyScan(scan, inventory, templateOf);

    struct TExpected {
        TInventoryStatus status;
        int address, nodeId, inventoryAddress;
    };
    const TExpected expected[] = {
        {isInInventory, 1, 1, 1},   {isMoved, 7, 2, 3},        {isFirmwareChanged, 9, 3, 9},
        {isNew, 11, 0, 0},          {isUnknownType, 12, 0, 0}, {isNew, 14, 0, 0},
        {isInInventory, 15, 6, 15}, {isUnknownType, 20, 0, 0}, {isMissing, 5, 4, 5},
        {isMissing, 14, 5, 14},
    };
    ASSERT_EQ(entries.size(), std::size(expected));
    for (size_t i = 0; i < entries.size(); ++i) {
        EXPECT_EQ(entries[i].Status, expected[i].status) << i;
        EXPECT_EQ(entries[i].Address, expected[i].address) << i;
        EXPECT_EQ(entries[i].NodeId, expected[i].nodeId) << i;
        EXPECT_EQ(entries[i].InventoryAddress, expected[i].inventoryAddress) << i;
    }
    EXPECT_EQ(entries[2].InventoryFirmware, 0x0100);
    EXPECT_EQ(entries[3].TemplateId, 0x09);
    EXPECT_FALSE(entries[4].TemplateId);
    // StationIndex points into scan.Stations, where index 7 is the refused station; a missing
    // device has -1.
    EXPECT_EQ(entries[7].StationIndex, 7);
    EXPECT_EQ(entries[8].StationIndex, -1);
}

TEST(BusInventory, ReadsTheSegmentAndTheTemplateFromTheDatabases) {
    TUserDbFixture f;
    const int ut10 = f.AddDevice(39, 4, QStringLiteral("SN4"));
    // 262 is 0x0106, the firmware value the inventory then reports for this device.
    f.Db.SQLite3Con.Execute(QStringLiteral("UPDATE mb_parameter SET value='262' WHERE "
                                           "modreg=43029 AND pid IN (SELECT id FROM mb_node "
                                           "WHERE parentID=") +
                                QString::number(ut10) + QStringLiteral(")"),
                            0);
    f.AddDevice(34, 2, QStringLiteral("SN2"));
    const std::vector<TInventoryDevice> inventory =
        LoadSegmentInventory(f.Db, f.Nodes.CurrentSegmentId());
    ASSERT_EQ(inventory.size(), 2u);
    // The device at address 2 comes first, although it was added after the one at address 4.
    EXPECT_EQ(inventory[0].Address, 2);
    EXPECT_EQ(inventory[0].TypeCode, QStringLiteral("0006"));
    EXPECT_EQ(inventory[0].Firmware, -1); // never read
    EXPECT_EQ(inventory[1].NodeId, ut10);
    EXPECT_EQ(inventory[1].Rfid, QStringLiteral("SN4"));
    EXPECT_EQ(inventory[1].Firmware, 0x0106);

    TDeviceInfo info;
    info.DeviceType = 0x0D;
    info.SoftwareVersion = 0x0105;
    // The template chosen depends on the firmware: 0x0105 gives node 13 and 0x0106 gives node 39,
    // and an unknown type gives none.
    EXPECT_EQ(FindScanTemplate(f.Db, info)->NodeId, 13);
    info.SoftwareVersion = 0x0106;
    EXPECT_EQ(FindScanTemplate(f.Db, info)->NodeId, 39);
    info.DeviceType = 0xFF;
    EXPECT_FALSE(FindScanTemplate(f.Db, info));
}

} // namespace
