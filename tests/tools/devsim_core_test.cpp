// The simulator's register logic without sockets: encoding by type, the image built from the
// template, the bus's answers, address moves, counters, live values and device commands.
#include "device_template.h"
#include "devsim_options.h"
#include "line_settings.h"
#include "modbus_adu.h"
#include "sim_value_encoder.h"
#include "simulated_bus.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>

namespace {

using TBytes = std::vector<uint8_t>;

// One encoder case: the field type as the template names it, the text of the value, the width in
// bytes, and the bytes expected, high byte first.
struct TEncodeCase {
    const char* type;
    const char* text;
    // Width of the field in bytes: 2 for 16-bit types, 4 for 32-bit ones and floats, and the
    // character count for text.
    int byteCount;
    TBytes bytes;
};

class SimValueEncoder : public testing::TestWithParam<TEncodeCase> {};

// Encode is static, so each case runs alone. The stream output names the type and text of a
// failing case.
TEST_P(SimValueEncoder, EncodesByType) {
    const TEncodeCase& c = GetParam();
    EXPECT_EQ(TSimValueEncoder::Encode(c.type, c.text, c.byteCount), c.bytes)
        << c.type << " " << c.text;
}

// Out-of-range numbers such as 70000 into INT16 or UINT16, -5 or 4294967296 into UINT32, and 300
// into a one-byte SELECT_X encode as zeros, as does unparseable text. A comma is read as the
// decimal point, so "1,5" gives the same 0x3FC00000 as "1.5". Text is padded with spaces to its
// width. BINARY_X 300 is 0x012C big-endian. RESERVED yields no bytes at all.
INSTANTIATE_TEST_SUITE_P(
    Types, SimValueEncoder,
    testing::Values(
        TEncodeCase{"INT16", "-2", 2, {0xFF, 0xFE}}, TEncodeCase{"INT16", "70000", 2, {0x00, 0x00}},
        TEncodeCase{"UINT16", "70000", 2, {0x00, 0x00}},
        TEncodeCase{"UINT16", "abc", 2, {0x00, 0x00}},
        TEncodeCase{"UINT16", "65534", 2, {0xFF, 0xFE}},
        TEncodeCase{"INT32", "65536", 4, {0x00, 0x01, 0x00, 0x00}},
        TEncodeCase{"INT32", "-1", 4, {0xFF, 0xFF, 0xFF, 0xFF}},
        TEncodeCase{"UINT32", "-5", 4, {0x00, 0x00, 0x00, 0x00}},
        TEncodeCase{"UINT32", "4294967296", 4, {0x00, 0x00, 0x00, 0x00}},
        TEncodeCase{"UINT32", "4294967295", 4, {0xFF, 0xFF, 0xFF, 0xFF}},
        TEncodeCase{"FLOAT", "1.5", 4, {0x3F, 0xC0, 0x00, 0x00}},
        TEncodeCase{"FLOAT", "1,5", 4, {0x3F, 0xC0, 0x00, 0x00}},
        TEncodeCase{"FLOAT", "x", 4, {0x00, 0x00, 0x00, 0x00}},
        TEncodeCase{
            "ASCII16",
            "AB",
            16,
            {'A', 'B', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' '}},
        TEncodeCase{"SELECT_X", "7", 1, {0x07}}, TEncodeCase{"SELECT_X", "300", 1, {0x00}},
        TEncodeCase{"BINARY_X", "300", 2, {0x01, 0x2C}}, TEncodeCase{"RESERVED", "5", 2, {}}));

// Thirty characters into a 24-byte ASCII field keep only the first 24, with no terminator.
TEST(SimValueEncoderText, LongTextIsCutToItsWidth) {
    const auto bytes = TSimValueEncoder::Encode("ASCII24", std::string(30, 'x'), 24);
    EXPECT_EQ(bytes, TBytes(24, 'x'));
}

// Loads the template for type and version from the device database and gives it the serial "SN" +
// type + address, e.g. "SN000D12" for type 000D at address 12. Each device on a bus therefore gets
// its own serial.
std::unique_ptr<TSimulatedDevice> MakeDevice(const std::string& type, uint8_t address,
                                             const std::string& version = "") {
    return std::make_unique<TSimulatedDevice>(
        TDeviceTemplate::Load(PARSETTA_DEVICES_DB, type, version), address,
        "SN" + type + std::to_string(address));
}

// Unpacks registers into characters, high byte first, skipping zero bytes. A padded name field
// therefore compares as its bare text.
std::string Text(const std::vector<uint16_t>& registers) {
    std::string text;
    for (uint16_t reg : registers)
        for (int shift : {8, 0})
            if (const char c = static_cast<char>((reg >> shift) & 0xFF); c != 0)
                text += c;
    return text;
}

// An empty version picks the newest template for the type, here 0106. Type codes match in either
// case ("000d" and "000D"). An explicit older version gives another node with its own rows. An
// unknown type throws std::runtime_error.
TEST(DeviceTemplate, ChoosesTheTemplateByFirmwareVersion) {
    const auto newest = TDeviceTemplate::Load(PARSETTA_DEVICES_DB, "000d", "");
    EXPECT_EQ(newest.Version(), "0106");
    EXPECT_EQ(newest.NodeId(), 39);
    EXPECT_EQ(newest.ModelName(), "UT10");
    EXPECT_EQ(TDeviceTemplate::Load(PARSETTA_DEVICES_DB, "000D", "0105").NodeId(), 13);
    EXPECT_EQ(TDeviceTemplate::Load(PARSETTA_DEVICES_DB, "0106", "").ModelName(), "AI4-I");

    const auto oldTt2 = TDeviceTemplate::Load(PARSETTA_DEVICES_DB, "0002", "0101");
    // The 0101 template of type 0002 has no diagnostic rows, while its newest template does; the
    // bus-counter test relies on this.
    EXPECT_TRUE(oldTt2.DiagRows().empty());
    EXPECT_FALSE(TDeviceTemplate::Load(PARSETTA_DEVICES_DB, "0002", "").DiagRows().empty());
    EXPECT_THROW(TDeviceTemplate::Load(PARSETTA_DEVICES_DB, "00FF", ""), std::runtime_error);
}

// The identification block begins at 3000. The type code is followed at 3002 by ten registers
// holding the serial, and 3012..3013 read as zeros. Firmware is at 3028, with maker text at 3030
// (8 registers) and the model at 3038 (12 registers). The bus settings start at 5009, with the
// device address first.
TEST(SimulatedDevice, AnswersIdentificationAndBusSettings) {
    const auto device = MakeDevice("000D", 12);
    const TRegisterImage& image = device->Image();
    EXPECT_EQ(image.Get(3000), 0x000D);
    EXPECT_EQ(Text(image.Read(3002, 10)), "SN000D12");
    EXPECT_EQ(image.Read(3012, 2), (std::vector<uint16_t>{0, 0}));
    EXPECT_EQ(image.Get(3028), 0x0106);
    EXPECT_EQ(Text(image.Read(3030, 8)), "KOLVANE");
    EXPECT_EQ(Text(image.Read(3038, 12)), "UT10");
    EXPECT_EQ(image.Get(102), 0);
    // 5009..5012 read back the address 12 given to MakeDevice, then 6, 0, 0 from the template's
    // factory values.
    EXPECT_EQ(image.Read(5009, 4), (std::vector<uint16_t>{12, 6, 0, 0}));
    EXPECT_TRUE(image.IsMapped(5150, 8));
    // 1210..1228 are the 19 bus-diagnostic registers that the counter tests read.
    EXPECT_TRUE(image.IsMapped(1210, 19));
}

// Factory values by type, in blocks and alone, and only for rows whose condition holds under
// the factory labels (the output's error value in mA, not the one in V on the same register).
TEST(SimulatedDevice, HoldsFactoryValuesOfApplicableRows) {
    const auto device = MakeDevice("000D", 1);
    const TRegisterImage& image = device->Image();
    EXPECT_EQ(image.Get(1000), 0x0100); // input type 4-20 mA; connection applies to RTD only
    EXPECT_EQ(image.Get(1001), 10);     // filter time
    EXPECT_FLOAT_EQ(image.GetFloat(1010), 4.0f);
    EXPECT_FLOAT_EQ(image.GetFloat(1012), 20.0f);
    EXPECT_FLOAT_EQ(image.GetFloat(1101), 3.5f);
    EXPECT_EQ(image.Get(1100), 1);
    // Mapped means the rows exist, whether or not their condition holds. Only applicable rows get
    // their factory value written.
    EXPECT_TRUE(image.IsMapped(1014, 4)); // temperature range rows exist though they do not apply
    EXPECT_TRUE(image.IsMapped(1022, 1)); // the reserved row of an unknown type
    // The reserved row is mapped but not writable, so a write to it is refused like one to the
    // identification.
    EXPECT_FALSE(image.IsWritable(1022, 1));
    EXPECT_FALSE(image.IsMapped(1024, 1));

    const auto tt2 = MakeDevice("0002", 3);
    EXPECT_FALSE(tt2->Image().IsMapped(1210, 1)); // no bus diagnostics in this family
    EXPECT_EQ(tt2->Image().Get(1000), 0x0003);    // RTD, 3-wire
    EXPECT_EQ(tt2->Image().Get(1001), 0);         // the RTD's Pt100, not the thermocouple's K

    const auto do4 = MakeDevice("0009", 4);
    // In a multi-channel device each channel's rows sit at their own offset, here 1040 for channel
    // 3.
    EXPECT_EQ(do4->Image().Get(1040), 0x0101); // channel 3: switching, transistor

    const auto di4 = MakeDevice("0008", 5);
    EXPECT_EQ(di4->Image().Get(1000), 0x0200); // channel 1 counts on the rising edge
    EXPECT_EQ(di4->Image().Get(1001), 10);     // with its debounce time
    EXPECT_EQ(di4->Image().Get(1020), 0x0300); // channel 2 measures a frequency
    EXPECT_EQ(di4->Image().Get(1021), 0);      // where no debounce time applies
}

// Builds a bus request without framing. values carries the register values for function 6 or 16
// and stays empty for reads.
TBusRequest Request(uint8_t station, uint8_t function, uint16_t address, uint16_t quantity,
                    std::vector<uint16_t> values = {}) {
    TBusRequest request;
    request.station = station;
    request.function = function;
    request.address = address;
    request.quantity = quantity;
    request.values = std::move(values);
    return request;
}

// Two devices, type 000D at 1 and type 0008 at 17. Both are at 1 + 16, so they land in the same
// bit of adjacent words of the station map. Every log line the bus emits is collected in log, in
// order.
class SimulatedBusTest : public testing::Test {
protected:
    // Both bus flags are off here, unlike the bus in the service-interface test.
    SimulatedBusTest() : bus(false, false) {
        bus.Add(MakeDevice("000D", 1));
        bus.Add(MakeDevice("0008", 17));
        bus.OnLog = [this](const std::string& line) { log.push_back(line); };
    }

    // Passes no line view, so the line-setting check in DeviceAtAnotherLineSetting does not apply
    // to these requests.
    TBusReply Send(TBusRequest request) { return bus.Process(request, 0); }

    TSimulatedBus bus;
    std::vector<std::string> log;
};

// A request the device must refuse, with the Modbus exception code expected: 1 illegal function, 2
// illegal data address, 3 illegal data value.
struct TExceptionCase {
    const char* what;
    TBusRequest request;
    int exception;
};

TEST_F(SimulatedBusTest, AnswersExceptionsForWhatTheDeviceRefuses) {
    // 3040 + 12 ends past the model field that closes the identification block, so this is an
    // address error, not a value error. 126 registers exceeds the 125 a function-3 read may ask
    // for. Writing 17 to 5009 is refused because station 17 is already on the bus. Writing 1 to
    // the counter-reset register 1201 is refused; only 0 is accepted.
    const TExceptionCase cases[] = {
        {"unknown register", Request(1, 3, 9000, 1), 2},
        {"block reaching past the image", Request(1, 3, 3040, 12), 2},
        {"read input registers", Request(1, 4, 0, 1), 1},
        {"write single coil", Request(1, 5, 0, 1), 1},
        {"no registers", Request(1, 3, 3000, 0), 3},
        {"too many registers", Request(1, 3, 3000, 126), 3},
        {"write to the identification", Request(1, 6, 3000, 1, {5}), 2},
        {"address 0", Request(1, 6, 5009, 1, {0}), 3},
        {"address 248", Request(1, 16, 5009, 1, {248}), 3},
        {"address of another station", Request(1, 6, 5009, 1, {17}), 3},
        {"counter reset with 1", Request(1, 6, 1201, 1, {1}), 3},
        {"quantity and values differ", Request(1, 16, 1010, 2, {1}), 3},
    };
    for (const auto& c : cases) {
        const TBusReply reply = Send(c.request);
        EXPECT_EQ(reply.kind, TBusReply::Exception) << c.what;
        EXPECT_EQ(reply.exception, c.exception) << c.what;
    }
    // None of the refused address writes took effect; station 1 is still at 1.
    EXPECT_EQ(bus.Find(1)->Image().Get(5009), 1);
}

// Writes go to the addressed device only. Station 17's 1001 is now 250 while station 1's 1001
// keeps its factory 10.
TEST_F(SimulatedBusTest, KeepsWrittenValuesAndAnswersReads) {
    // 0x4120 0x0000 is 10.0f, high word first.
    ASSERT_EQ(Send(Request(1, 16, 1010, 2, {0x4120, 0x0000})).kind, TBusReply::Written);
    ASSERT_EQ(Send(Request(17, 6, 1001, 1, {250})).kind, TBusReply::Written);
    const TBusReply reply = Send(Request(1, 3, 1010, 2));
    ASSERT_EQ(reply.kind, TBusReply::Registers);
    EXPECT_EQ(reply.values, (std::vector<uint16_t>{0x4120, 0x0000}));
    EXPECT_EQ(Send(Request(17, 3, 1001, 1)).values, std::vector<uint16_t>{250});
    EXPECT_EQ(Send(Request(1, 3, 1001, 1)).values, std::vector<uint16_t>{10});
}

// The write to 5009 is answered at the old address. From then on the device answers only at the
// new one.
TEST_F(SimulatedBusTest, AddressChangeMovesTheDeviceFromTheNextRequestOn) {
    ASSERT_EQ(Send(Request(1, 6, 5009, 1, {33})).kind, TBusReply::Written);
    // A station with no device stays silent (NoReply) when the bus has no service flags.
    EXPECT_EQ(Send(Request(1, 3, 3000, 1)).kind, TBusReply::NoReply);
    const TBusReply moved = Send(Request(33, 3, 5009, 1));
    EXPECT_EQ(moved.values, std::vector<uint16_t>{33});
    EXPECT_EQ(log.back(), "station 1: address changed to 33");

    // All four bus registers at once, as the settings are written back.
    ASSERT_EQ(Send(Request(33, 16, 5009, 4, {2, 5, 3, 10})).kind, TBusReply::Written);
    EXPECT_EQ(Send(Request(2, 3, 5009, 4)).values, (std::vector<uint16_t>{2, 5, 3, 10}));
}

// Each device counts the telegrams for its own station in word 0, every telegram on the bus in
// word 1 and errors in word 2. Words 3..18 form a bitmap of 256 stations, where station s is bit s
// % 16 of word 3 + s / 16.
TEST_F(SimulatedBusTest, CountsTelegramsAndMapsTheStations) {
    Send(Request(17, 3, 3000, 1));
    // Station 99 has no device, yet the telegram still counts on the bus for every device.
    Send(Request(99, 3, 3000, 1));
    Send(Request(1, 3, 9000, 1)); // answered with exception 2: an error
    // A broken frame counts as a bus telegram and as an error, but not for any station.
    bus.CountBadFrame();
    const TBusReply counters = Send(Request(1, 3, 1210, 19));
    ASSERT_EQ(counters.values.size(), 19u);
    EXPECT_EQ(counters.values[0], 2);      // telegrams for station 1, this read included
    // 5 is the reads at 17, 99 and 1, the broken frame, and this read.
    EXPECT_EQ(counters.values[1], 5);      // all telegrams on the bus
    EXPECT_EQ(counters.values[2], 2);      // the exception and the broken frame
    EXPECT_EQ(counters.values[3], 0x0002); // station 1
    EXPECT_EQ(counters.values[4], 0x0002); // station 17
    for (size_t w = 5; w < 19; ++w)
        EXPECT_EQ(counters.values[w], 0) << w;

    // Writing 0 to 1201 clears station 1's counters only. Station 17's counters go on from where
    // they were.
    ASSERT_EQ(Send(Request(1, 6, 1201, 1, {0})).kind, TBusReply::Written);
    const TBusReply reset = Send(Request(1, 3, 1210, 3));
    // After the reset, this read is the only telegram station 1 has seen, both as its own and as
    // bus traffic.
    EXPECT_EQ(reset.values, (std::vector<uint16_t>{1, 1, 0}));
    // Station 17 keeps its earlier 5 bus telegrams and adds the reset write, the station 1 read
    // and this read, for 8. Its own count is the first read plus this one.
    EXPECT_EQ(Send(Request(17, 3, 1210, 2)).values, (std::vector<uint16_t>{2, 8}));
}

TEST_F(SimulatedBusTest, LogsTheStoreCommand) {
    // 67 written to 8212 is the store command: it is logged and, as the broadcast test shows, kept
    // in the register.
    ASSERT_EQ(Send(Request(1, 6, 8212, 1, {67})).kind, TBusReply::Written);
    ASSERT_FALSE(log.empty());
    EXPECT_EQ(log.back(), "station 1: parameters stored");
}

// The reset command is sent to station 5 because the earlier write moved the device there. After
// the reset it is still found at 5, while the range start written as 7.0f is back to its factory
// 4.0f.
TEST_F(SimulatedBusTest, FactoryResetRestoresSettingsButKeepsTheAddress) {
    Send(Request(1, 16, 1010, 2, {0x40E0, 0})); // range start 7
    Send(Request(1, 6, 5009, 1, {5}));
    ASSERT_EQ(Send(Request(5, 6, 8200, 1, {1})).kind, TBusReply::Written);
    EXPECT_FLOAT_EQ(bus.Find(5)->Image().GetFloat(1010), 4.0f);
    // The command register reads 0 after the reset, not the 1 that was written.
    EXPECT_EQ(bus.Find(5)->Image().Get(8200), 0);
    EXPECT_EQ(log.back(), "station 5: factory settings restored");
}

TEST_F(SimulatedBusTest, BroadcastWritesReachEveryDeviceWithoutAnswer) {
    // Station 0 is the broadcast address. Every device applies the write and none answers.
    EXPECT_EQ(bus.Process(Request(0, 6, 8212, 1, {67}), 0).kind, TBusReply::NoReply);
    EXPECT_EQ(bus.Find(1)->Image().Get(8212), 67);
    EXPECT_EQ(bus.Find(17)->Image().Get(8212), 67);
}

TEST(SimulatedBusService, StationSixtyEightReachesTheSingleDevice) {
    // With both flags set, station 68 reaches the bus's single device as well as its own address
    // 9. A station with no device is answered with the gateway exception instead of silence.
    TSimulatedBus bus(true, true);
    bus.Add(MakeDevice("0006", 9));
    EXPECT_EQ(bus.Process(Request(68, 3, 3000, 1), 0).values, std::vector<uint16_t>{6});
    EXPECT_EQ(bus.Process(Request(9, 3, 3000, 1), 0).values, std::vector<uint16_t>{6});
    const TBusReply absent = bus.Process(Request(10, 3, 3000, 1), 0);
    EXPECT_EQ(absent.kind, TBusReply::Exception);
    EXPECT_EQ(absent.exception, TSimulatedBus::GatewayTargetFailed);
}

// UpdateLive takes the time in seconds and recomputes the measured value, the status bits, the
// operating hours and the terminal temperature from the current settings.
TEST(SimulatedDeviceLive, ValuesMoveAndStatusFollowsTheSetpoints) {
    auto device = MakeDevice("000D", 1);
    std::vector<float> measured;
    // Time 0 gives the sine's middle, 30 s its top and 90 s its bottom, with a 120 s period
    // swinging 9 around 12.
    for (double t : {0.0, 30.0, 90.0}) {
        device->UpdateLive(t);
        measured.push_back(device->Image().GetFloat(2000));
    }
    EXPECT_FLOAT_EQ(measured[0], 12.0f); // sine 3..21, middle at the start
    EXPECT_FLOAT_EQ(measured[1], 21.0f); // a quarter of its 120 s period
    EXPECT_FLOAT_EQ(measured[2], 3.0f);
    device->UpdateLive(30);
    // The range end is the factory 20.0 at 1012, so 21 sets the over-range bit 0x02.
    EXPECT_EQ(device->Image().Get(2005) & 0x02, 0x02); // over-range: 21 > range end 20
    EXPECT_EQ(device->Image().Get(2005) & 0x18, 0);    // both relays' functions are off
    // 0x0100 written to 1300 puts relay 1 on a limit function. The status must be recomputed by
    // UpdateLive before the relay bit 0x08 shows.
    device->Write(1300, {0x0100});                     // relay 1 on a limit
    device->UpdateLive(30);
    EXPECT_EQ(device->Image().Get(2005) & 0x18, 0x08); // above relay 1's setpoint 16
    // 0x41C8 0x0000 is 25.0f. The measured value of 21 is now below the setpoint, so the relay bit
    // clears.
    device->Write(1302, {0x41C8, 0});                  // relay 1 setpoint 25
    device->UpdateLive(30);
    EXPECT_EQ(device->Image().Get(2005) & 0x08, 0);

    device->UpdateLive(0);
    // The hours counter is 32 bits, high word at 2003 and low word at 2004. It reads 12000 at time
    // 0 and has risen by 10 after 100 s.
    const uint32_t hoursAtStart = (device->Image().Get(2003) << 16) | device->Image().Get(2004);
    device->UpdateLive(100);
    const uint32_t hoursLater = (device->Image().Get(2003) << 16) | device->Image().Get(2004);
    EXPECT_EQ(hoursAtStart, 12000u);
    EXPECT_EQ(hoursLater, 12010u);
    // Read as a signed 16-bit value, minus 2732 and times 0.1, this gives degrees. The 1.6
    // tolerance allows for the value moving over time.
    const int terminal = static_cast<int16_t>(device->Image().Get(2002));
    EXPECT_NEAR((terminal - 2732) * 0.1, 35.0, 1.6); // terminal temperature near 35 degrees
}

// A command line and whether Parse must accept it. Parse also fills error exactly when it refuses.
struct TOptionsCase {
    std::vector<std::string> args;
    bool valid;
};

TEST(DevsimOptions, AcceptsTheCommandLineAndRejectsMistakes) {
    // A transport option and at least one device are required, with exactly one transport. The
    // port must fit in 16 bits, the type must be a code rather than a model name, and addresses
    // must be 1..247 and unique. --service takes a single device and version needs four digits. A
    // 21-character rfid, an unknown option, a baud rate or framing outside the table, a delay of
    // 1001 and an unknown fault are all refused.
    const TOptionsCase cases[] = {
        {{"--tcp", "127.0.0.1:1502", "--device", "000D@1", "--device", "0006@2"}, true},
        {{"--tcp", "1502", "--device", "000d"}, true},
        {{"--pty", "/tmp/link", "--service", "--verbose", "--device",
          "0002@5,version=0101,rfid=ABC"},
         true},
        {{"--db", "x.db", "--rtu", "/dev/ttyS0", "--device", "0009@247"}, true},
        {{"--device", "000D"}, false},
        {{"--tcp", "1502"}, false},
        {{"--tcp", "1502", "--rtu", "/dev/ttyS0", "--device", "000D"}, false},
        {{"--tcp", "70000", "--device", "000D"}, false},
        {{"--tcp", "1502", "--device", "UT10"}, false},
        {{"--tcp", "1502", "--device", "000D@0"}, false},
        {{"--tcp", "1502", "--device", "000D@248"}, false},
        {{"--tcp", "1502", "--device", "000D@3", "--device", "0006@3"}, false},
        {{"--tcp", "1502", "--service", "--device", "000D@1", "--device", "0006@2"}, false},
        {{"--tcp", "1502", "--device", "000D,version=106"}, false},
        {{"--tcp", "1502", "--device", "000D,rfid=" + std::string(21, 'x')}, false},
        {{"--tcp", "1502", "--device", "000D", "--colour"}, false},
        {{"--pty", "/tmp/l", "--device", "000D@7,baud=9600,framing=8n2,delay=20,fault=crc"}, true},
        {{"--pty", "/tmp/l", "--device", "000D@7,baud=14400"}, false},
        {{"--pty", "/tmp/l", "--device", "000D@7,framing=7E1"}, false},
        {{"--pty", "/tmp/l", "--device", "000D@7,delay=1001"}, false},
        {{"--pty", "/tmp/l", "--device", "000D@7,fault=noise"}, false},
        {{"--tcp"}, false},
    };
    for (const auto& c : cases) {
        TDevsimOptions options;
        std::string error;
        std::string line;
        for (const auto& arg : c.args)
            line += arg + " ";
        // The joined arguments and Parse's error are printed with any failure, to show which case
        // broke.
        EXPECT_EQ(TDevsimOptions::Parse(c.args, options, error), c.valid) << line << error;
        EXPECT_EQ(error.empty(), c.valid) << line;
    }

    TDevsimOptions options;
    std::string error;
    ASSERT_TRUE(TDevsimOptions::Parse({"--tcp", "1502", "--device", "0002@5,version=0101,rfid=ABC"},
                                      options, error));
    // With --tcp given only a port, the host defaults to the loopback address.
    EXPECT_EQ(options.host, "127.0.0.1");
    EXPECT_EQ(options.port, 1502);
    EXPECT_EQ(options.devices[0].typeCode, "0002");
    EXPECT_EQ(options.devices[0].address, 5);
    EXPECT_EQ(options.devices[0].version, "0101");
    EXPECT_EQ(options.devices[0].rfid, "ABC");
    // Without baud= the device has no rate index; it is not defaulted by the parser.
    EXPECT_FALSE(options.devices[0].rateIndex);
    ASSERT_TRUE(TDevsimOptions::Parse(
        {"--pty", "/tmp/l", "--device", "000D@7,baud=9600,framing=8N2,delay=20,fault=crc"}, options,
        error));
    // baud=9600 is rate index 5 and framing 8N2 (accepted in either case) is index 2, the same
    // indices LineOfRegisters turns back into "9600 8N2".
    EXPECT_EQ(options.devices[0].rateIndex, 5);
    EXPECT_EQ(options.devices[0].framingIndex, 2);
    EXPECT_EQ(options.devices[0].delayMs, 20);
    EXPECT_TRUE(options.devices[0].corruptChecks);
}

// What a master's line must show for a device to hear it, on a line that carries every parity
// flag and on a pseudo-terminal that drops the parity-enable flag.
TEST(LineSettings, DeviceHearsOnlyItsOwnSpeedAndFraming) {
    // LineOfRegisters turns a rate index and a framing index into a line. Indices outside the
    // tables, such as 42, fall back to 19200 8E1.
    const TSimLine e1 = LineOfRegisters(6, 0);
    EXPECT_EQ(e1.Text(), "19200 8E1");
    EXPECT_EQ(LineOfRegisters(5, 2).Text(), "9600 8N2");
    EXPECT_EQ(LineOfRegisters(42, 42).Text(), "19200 8E1");
    // Builds the line as the master's terminal reports it. carriesEnable says whether
    // parityEnabled can be trusted.
    const auto view = [](int baud, int stop, bool enabled, bool odd, bool carriesEnable) {
        TLineView v;
        v.baud = baud;
        v.stopBits = stop;
        v.parityEnabled = enabled;
        v.parityOdd = odd;
        v.carriesParityEnable = carriesEnable;
        return v;
    };
    EXPECT_TRUE(Hears(e1, view(19200, 1, true, false, true)));
    EXPECT_FALSE(Hears(e1, view(9600, 1, true, false, true)));
    EXPECT_FALSE(Hears(e1, view(19200, 2, true, false, true)));
    EXPECT_FALSE(Hears(e1, view(19200, 1, false, false, true))); // 8N1 on a real line
    EXPECT_FALSE(Hears(e1, view(19200, 1, true, true, true)));   // 8O1
    // A pseudo-terminal shows no parity-enable flag: odd still differs, none passes for even.
    EXPECT_TRUE(Hears(e1, view(19200, 1, false, false, false)));
    EXPECT_FALSE(Hears(e1, view(19200, 1, false, true, false)));
    // The framing at index 1 accepts the odd flag of a pseudo-terminal that shows no parity-enable
    // flag.
    EXPECT_TRUE(Hears(LineOfRegisters(6, 1), view(19200, 1, false, true, false)));
}

TEST_F(SimulatedBusTest, DeviceAtAnotherLineSettingStaysSilentAndCountsAnError) {
    // Devices() is in the order the fixture added them, so index 1 is station 17.
    bus.Devices()[1]->SetLine(5, 0); // station 17 at 9600 8E1
    bus.Devices()[1]->SetResponseDelay(15);
    TLineView at19200;
    at19200.baud = 19200;
    at19200.parityEnabled = true;
    // at9600 differs from at19200 only in speed; both carry even parity with parity enabled.
    TLineView at9600 = at19200;
    at9600.baud = 9600;
    EXPECT_EQ(bus.Process(Request(1, 3, 3000, 1), 0, &at19200).kind, TBusReply::Registers);
    // Station 17 ignores a telegram at the wrong speed, even one addressed to it.
    EXPECT_EQ(bus.Process(Request(17, 3, 3000, 1), 0, &at19200).kind, TBusReply::NoReply);
    // Station 1 keeps the default 19200 8E1 and so ignores the master at 9600.
    EXPECT_EQ(bus.Process(Request(1, 3, 3000, 1), 0, &at9600).kind, TBusReply::NoReply);
    const TBusReply slow = bus.Process(Request(17, 3, 3000, 1), 0, &at9600);
    ASSERT_EQ(slow.kind, TBusReply::Registers);
    // The response delay is not waited out here; it travels in the reply for the transport to
    // apply.
    EXPECT_EQ(slow.delayMs, 15);
    // Station 17 counted every telegram, the two it could not make out as errors.
    const TBusReply counters = bus.Process(Request(17, 3, 1210, 3), 0, &at9600);
    ASSERT_EQ(counters.values.size(), 3u);
    // Station 17 counts all five Process calls as bus telegrams, this read included. The two sent
    // at 19200 are its errors.
    EXPECT_EQ(counters.values[1], 5);
    EXPECT_EQ(counters.values[2], 2);
}

// RtuAnswer frames a reply as the station byte, the function byte, the data and the CRC-16, low
// byte first.
TEST(ModbusAduAnswer, BuildsRtuAnswersWithTheirCheckField) {
    TBusReply registers;
    registers.kind = TBusReply::Registers;
    registers.values = {0x000D};
    // The answer of station 1 to a read of 3000 (as libmodbus's slave sends it).
    EXPECT_EQ(TModbusAdu::RtuAnswer(Request(1, 3, 3000, 1), registers),
              (TBytes{0x01, 0x03, 0x02, 0x00, 0x0D, 0x79, 0x81}));
    TBusReply exception;
    exception.kind = TBusReply::Exception;
    exception.exception = 2;
    // 68 is 0x44. An exception sets the function's high bit (0x83) followed by the code. Only the
    // prefix is compared; the check field is tested by validation.
    const TBytes refused = TModbusAdu::RtuAnswer(Request(68, 3, 9999, 1), exception);
    EXPECT_EQ(TBytes(refused.begin(), refused.begin() + 3), (TBytes{0x44, 0x83, 0x02}));
    EXPECT_TRUE(TModbusAdu::RtuCheckFieldValid(refused.data(), static_cast<int>(refused.size())));
    TBusReply written;
    written.kind = TBusReply::Written;
    // A function-6 write is answered by echoing the address, here 0x1391 = 5009, and the value.
    const TBytes echo = TModbusAdu::RtuAnswer(Request(3, 6, 5009, 1, {9}), written);
    EXPECT_EQ(TBytes(echo.begin(), echo.begin() + 6), (TBytes{0x03, 0x06, 0x13, 0x91, 0x00, 0x09}));
    // A default reply produces no bytes, so nothing is sent.
    EXPECT_TRUE(TModbusAdu::RtuAnswer(Request(3, 3, 0, 1), TBusReply{}).empty());
}

TEST(ModbusAdu, ParsesFramesAndChecksTheRtuCheckField) {
    // Read 10 registers from 0 at station 1, check field C5 CD (low byte first).
    const uint8_t read[] = {0x01, 0x03, 0x00, 0x00, 0x00, 0x0A, 0xC5, 0xCD};
    // RtuRequestLength gives 8 for a function-3 request: station, function, address, quantity and
    // the 2-byte check field.
    EXPECT_TRUE(TModbusAdu::RtuCheckFieldValid(read, 8));
    EXPECT_EQ(TModbusAdu::RtuRequestLength(read, 8), 8);
    // The same third argument that sets the TCP frame's station is passed here; for this RTU frame
    // the station still comes from its first byte.
    const TBusRequest request = TModbusAdu::Parse(read, 8, 1);
    EXPECT_EQ(request.station, 1);
    EXPECT_EQ(request.function, 3);
    EXPECT_EQ(request.quantity, 10);
    uint8_t corrupt[sizeof read];
    std::memcpy(corrupt, read, sizeof read);
    // Changing the quantity byte without recomputing the check field must fail validation.
    corrupt[5] = 0x0B;
    EXPECT_FALSE(TModbusAdu::RtuCheckFieldValid(corrupt, 8));

    // A Modbus TCP frame: transaction 1, protocol 0, length 11, unit 7, then function 16 to 5009
    // with two registers in 4 bytes.
    const uint8_t write[] = {0x00, 0x01, 0x00, 0x00, 0x00, 0x0B, 0x07, 0x10, 0x13,
                             0x91, 0x00, 0x02, 0x04, 0x00, 0x05, 0x00, 0x06};
    const TBusRequest tcp = TModbusAdu::Parse(write, sizeof write, 7);
    EXPECT_EQ(tcp.station, 7);
    EXPECT_EQ(tcp.address, 5009);
    EXPECT_EQ(tcp.values, (std::vector<uint16_t>{5, 6}));
    EXPECT_FALSE(tcp.malformed);
    // Dropping the last byte leaves fewer value bytes than the byte count promises, so the request
    // is marked malformed.
    EXPECT_TRUE(TModbusAdu::Parse(write, sizeof write - 1, 7).malformed);
}

} // namespace
