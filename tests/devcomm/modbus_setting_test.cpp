// The rules of the communication settings and what applying them does to ports and block.
#include "devcomm/device_connection.h"
#include "devcomm/modbus_setting.h"
#include "devcomm_fixture.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

namespace {

TModbusSetting Setting(int protocol, const char* comPort, int baud, int parity) {
    TModbusSetting s;
    s.Protocol = protocol;
    s.COMPort = QString::fromLatin1(comPort);
    s.Host = QStringLiteral("10.0.0.7");
    s.Port = 1502;
    s.BaudRate = baud;
    s.Parity = parity;
    s.Address = 12;
    return s;
}

// RTU texts read rate, eight data bits, parity and stop bits from the positions: baud 7 with
// parity 2 gives 38400, None 2, while out-of-range 42 and 9 fall back to 19200, Even 1. TCP kinds
// show host and port, the device kind only its COM port, and the unknown protocol 7 shows as the
// device kind with the caller's label.
TEST(ModbusSettingTest, StatusTexts) {
    const struct {
        TModbusSetting setting;
        const char* text;
    } cases[] = {
        {Setting(ProtocolDevice, "COM3", 5, 0), "Gerät - COM3 "},
        {Setting(ProtocolRTU, "COM4", 7, 2), "Modbus RTU - COM4 : 38400, 8 None 2 "},
        {Setting(ProtocolRTU, "COM1", 42, 9), "Modbus RTU - COM1 : 19200, 8 Even 1 "},
        {Setting(ProtocolRTU, "", 0, 1), "Modbus RTU -  : 300, 8 Odd 1 "},
        {Setting(ProtocolRTU, "ttyS0", 9, 3), "Modbus RTU - ttyS0 : 115200, 8 None 1 "},
        {Setting(ProtocolTCP, "COM4", 7, 2), "Modbus TCP - 10.0.0.7 : 1502 "},
        {Setting(ProtocolRtuOverTcp, "COM4", 7, 2), "Modbus RTU over TCP - 10.0.0.7 : 1502 "},
        {Setting(7, "COM2", 7, 2), "Gerät - COM2 "},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ConnectionStatusText(c.setting, QStringLiteral("Gerät")),
                  QString::fromUtf8(c.text));
}

// Out-of-range baud positions 10 and -1 fall back to 19200; parity position 2 means no parity with
// two stop bits, 3 one stop bit, 1 odd, and -4 even.
TEST(ModbusSettingTest, LineSettingsOfTheLists) {
    EXPECT_EQ(SerialBaudRate(0), br300);
    EXPECT_EQ(SerialBaudRate(9), br115200);
    EXPECT_EQ(SerialBaudRate(10), br19200);
    EXPECT_EQ(SerialBaudRate(-1), br19200);
    const TFraming none2 = FramingOf(2);
    EXPECT_EQ(none2.Parity, spNone);
    EXPECT_EQ(none2.StopBits, sb2);
    EXPECT_EQ(FramingOf(3).StopBits, sb1);
    EXPECT_EQ(FramingOf(1).Parity, spOdd);
    EXPECT_EQ(FramingOf(-4).Parity, spEven);
}

TEST(ModbusSettingTest, DialogFieldRules) {
    // A port text that is not a number, or is empty, becomes 502; the list item - stands for no
    // serial port.
    EXPECT_EQ(PortFromText(QStringLiteral("5o2")), 502);
    EXPECT_EQ(PortFromText(QStringLiteral("")), 502);
    EXPECT_EQ(PortFromText(QStringLiteral("1502")), 1502);
    EXPECT_EQ(ComPortFromItem(QStringLiteral("-")), QString());
    EXPECT_EQ(ComPortFromItem(QStringLiteral("ttyUSB0")), QStringLiteral("ttyUSB0"));
    TModbusSetting device = Setting(ProtocolDevice, "COM3", 9, 2);
    device.Timeout = 2000;
    // The service interface ignores the chosen line: baud position 5, parity position 0 and 300 ms
    // replace 9, 2 and 2000, and it is addressed as station 68, while RTU, TCP and RTU over TCP
    // use Address 12.
    ApplyDeviceLineDefaults(device);
    EXPECT_EQ(device.BaudRate, 5);
    EXPECT_EQ(device.Parity, 0);
    EXPECT_EQ(device.Timeout, 300);
    EXPECT_EQ(StationOf(device), 68);
    EXPECT_EQ(StationOf(Setting(ProtocolRTU, "", 0, 0)), 12);
    EXPECT_EQ(StationOf(Setting(ProtocolTCP, "", 0, 0)), 12);
    EXPECT_EQ(StationOf(Setting(ProtocolRtuOverTcp, "", 0, 0)), 12);
}

TEST(ModbusSettingTest, ConfirmedDialog) {
    TModbusSetting current;
    current.Address = 9;
    TSettingsDialogChoice device{ProtocolDevice, "h", "502", "COM3", 9, 2, 2000};
    // Confirming keeps the current address 9 and applies the same line defaults to the device
    // kind.
    TModbusSetting s = SettingsFromDialog(current, device);
    EXPECT_EQ(s.Protocol, ProtocolDevice);
    EXPECT_EQ(s.BaudRate, 5);
    EXPECT_EQ(s.Parity, 0);
    EXPECT_EQ(s.Timeout, 300);
    EXPECT_EQ(s.Address, 9);
    EXPECT_EQ(ConnectionStatusText(s, QStringLiteral("Device")), QStringLiteral("Device - COM3 "));

    // An RTU choice keeps its own 400 ms time-out.
    TSettingsDialogChoice rtu{ProtocolRTU, "", "502", "COM4", 7, 2, 400};
    s = SettingsFromDialog(current, rtu);
    EXPECT_EQ(s.Timeout, 400);
    EXPECT_EQ(ConnectionStatusText(s, {}), QStringLiteral("Modbus RTU - COM4 : 38400, 8 None 2 "));

    TSettingsDialogChoice tcp{ProtocolTCP, "plc.local", "5o2", "-", 1, 1, 800};
    // For TCP the port text 5o2 becomes 502, the - item clears the COM port, and baud position 1
    // is kept as chosen.
    s = SettingsFromDialog(current, tcp);
    EXPECT_EQ(s.Port, 502);
    EXPECT_EQ(s.COMPort, QString());
    EXPECT_EQ(s.Host, QStringLiteral("plc.local"));
    EXPECT_EQ(s.BaudRate, 1);
}

// Only the protocol and the TCP host and port texts are filled in.
TSettingsDialogChoice Choice(int protocol, const char* host, const char* port) {
    TSettingsDialogChoice choice;
    choice.Protocol = protocol;
    choice.HostText = QString::fromUtf8(host);
    choice.PortText = QString::fromUtf8(port);
    return choice;
}

TEST(ModbusSettingTest, DialogRefusesWhatTheTcpPortCannotTake) {
    const auto check = [](int protocol, const char* host, const char* port) {
        return CheckSettingsChoice(Choice(protocol, host, port));
    };
    EXPECT_EQ(check(ProtocolTCP, "plc.local", "502"), seNone);
    // The trailing space of the host is trimmed before the check.
    EXPECT_EQ(check(ProtocolTCP, "192.168.0.10 ", "5o2"), seNone); // 502 for a port typo
    EXPECT_EQ(check(ProtocolTCP, "plc local", "502"), seHost);
    EXPECT_EQ(check(ProtocolTCP, "", "502"), seHost);
    EXPECT_EQ(check(ProtocolTCP, "192.168.0.255", "502"), seHost);
    EXPECT_EQ(check(ProtocolTCP, "10.0.0.1", "0"), sePort);
    EXPECT_EQ(check(ProtocolTCP, "10.0.0.1", "70000"), sePort);
    // RTU over TCP is held to the same host and port rules as TCP.
    EXPECT_EQ(check(ProtocolRtuOverTcp, "plc local", "502"), seHost);
    EXPECT_EQ(check(ProtocolRtuOverTcp, "10.0.0.1", "70000"), sePort);
    // The TCP fields are disabled for the other ways; what they hold is not taken then.
    EXPECT_EQ(check(ProtocolRTU, "plc local", "70000"), seNone);
    // With RTU chosen, the stored host and port stay although the dialog held unusable ones; TCP
    // choices take the trimmed host and the typed port.
    TModbusSetting current;
    current.Host = QStringLiteral("10.0.0.1");
    current.Port = 1502;
    const TModbusSetting rtu =
        SettingsFromDialog(current, Choice(ProtocolRTU, "plc local", "70000"));
    EXPECT_EQ(rtu.Host, QStringLiteral("10.0.0.1"));
    EXPECT_EQ(rtu.Port, 1502);
    const TModbusSetting tcp =
        SettingsFromDialog(current, Choice(ProtocolTCP, " 10.0.0.2 ", "1503"));
    EXPECT_EQ(tcp.Host, QStringLiteral("10.0.0.2"));
    EXPECT_EQ(tcp.Port, 1503);
    const TModbusSetting gateway =
        SettingsFromDialog(current, Choice(ProtocolRtuOverTcp, "gw-3.plant", "4001"));
    EXPECT_EQ(gateway.Protocol, ProtocolRtuOverTcp);
    EXPECT_EQ(gateway.Host, QStringLiteral("gw-3.plant"));
    EXPECT_EQ(gateway.Port, 4001);
}

TEST(ModbusSettingTest, StoredValuesThePortCannotTakeAreReplacedByDefaults) {
    // A padded host counts as no replacement, only trimmed; time-out 10000, address 247 and the
    // TCP values pass as they are, under RTU over TCP too.
    TModbusSetting usable = Setting(ProtocolTCP, "ttyUSB0", 9, 3);
    usable.Host = QStringLiteral(" plc.local ");
    usable.Timeout = 10000;
    usable.Address = 247;
    TModbusSetting s = usable;
    EXPECT_TRUE(ReplaceUnusableSettings(s).empty());
    usable.Host = QStringLiteral("plc.local");
    EXPECT_EQ(s, usable);
    s.Protocol = ProtocolRtuOverTcp;
    EXPECT_TRUE(ReplaceUnusableSettings(s).empty());

    // Every field the port cannot take goes back to its default, which makes the record equal to a
    // default one apart from the COM port.
    TModbusSetting bad;
    bad.Protocol = 7;
    bad.Host = QStringLiteral("plc local");
    bad.Port = 70000;
    bad.BaudRate = 42;
    bad.Parity = -1;
    bad.Timeout = 100000;
    bad.Address = 0;
    bad.COMPort = QStringLiteral("ttyUSB9"); // checked when the port is set, not here
    const std::vector<TSettingReplacement> replaced = ReplaceUnusableSettings(bad);
    TModbusSetting expected;
    expected.COMPort = QStringLiteral("ttyUSB9");
    EXPECT_EQ(bad, expected);
    // Each replacement reads Name = old → new, joined by commas in field order, with an empty new
    // value written as two quotes.
    EXPECT_EQ(ReplacementsText(replaced),
              QString::fromUtf8("Protocol = 7 → 0, Host = plc local → \"\", Port = 70000 → 502, "
                                "BaudRate = 42 → 6, Parity = -1 → 0, Timeout = 100000 → 300, "
                                "Address = 0 → 1"));
}

// Items are the comma list sorted by name with - in front; an empty list yields only -, and the
// system's list starts with it too.
TEST(ModbusSettingTest, SerialPortItemsStartWithNone) {
    EXPECT_EQ(SerialPortItems(QStringLiteral("ttyUSB0,ttyS1,ttyACM0")),
              (QStringList{"-", "ttyACM0", "ttyS1", "ttyUSB0"}));
    EXPECT_EQ(SerialPortItems({}), QStringList{"-"});
    const QStringList system = SerialPortItems(ListSerialPorts());
    EXPECT_EQ(system.value(0), QStringLiteral("-"));
}

// A refused port name is reported once through OnError and left empty in the RTU port, yet rate
// 38400, no parity with two stop bits, the 700 ms time-out, the TCP host and port and station 12
// still take effect; RTU leaves Modbus diagnostics disabled with image 44.
TEST(DeviceConnectionTest, ApplyingSettingsReachesPortsAndBlock) {
    TDeviceConnection connection;
    connection.SetSettleMs(0);
    QStringList errors;
    connection.OnError = [&](const QString& text) { errors << text; };
    TModbusSetting s = Setting(ProtocolRTU, "/nonexistent/ttyX", 7, 2);
    s.Timeout = 700;
    const TConnectionStatus status = connection.ApplyConnectionSettings(s);
    // The refused port name is reported; rate, framing and time-out are still applied.
    ASSERT_EQ(errors.size(), 1);
    EXPECT_TRUE(errors[0].startsWith(QStringLiteral("Error: /nonexistent/ttyX")));
    EXPECT_EQ(connection.RTUport.COMPort(), "");
    EXPECT_EQ(connection.RTUport.BaudRate(), br38400);
    EXPECT_EQ(connection.RTUport.Paridade(), spNone);
    EXPECT_EQ(connection.RTUport.StopBits(), sb2);
    EXPECT_EQ(connection.RTUport.Timeout(), 700);
    EXPECT_EQ(connection.TCPport.Host(), "10.0.0.7");
    EXPECT_EQ(connection.TCPport.Port(), 1502);
    EXPECT_EQ(connection.TCPport.Timeout(), 700);
    EXPECT_EQ(connection.PLCBlockIdent.PLCStation(), 12u);
    EXPECT_FALSE(status.ModbusDiagEnabled);
    EXPECT_EQ(status.ModbusDiagImage, 44);

    // The service interface takes its own line, also from a record that names another one (as
    // the record's defaults do).
    const TConnectionStatus device =
        connection.ApplyConnectionSettings(Setting(ProtocolDevice, "", 7, 2));
    // 9600 baud, even parity and one stop bit come from the device defaults, not positions 7 and
    // 2; station 68, enabled diagnostics with image 30 and a status text ending in the empty COM
    // port follow.
    EXPECT_EQ(connection.RTUport.BaudRate(), br9600);
    EXPECT_EQ(connection.RTUport.Paridade(), spEven);
    EXPECT_EQ(connection.RTUport.StopBits(), sb1);
    EXPECT_EQ(connection.PLCBlockIdent.PLCStation(), 68u);
    EXPECT_TRUE(device.ModbusDiagEnabled);
    EXPECT_EQ(device.ModbusDiagImage, 30);
    EXPECT_EQ(device.Text, QStringLiteral("Device -  "));
}

TEST(DeviceConnectionTest, RefusedTcpSettingsAreReportedNotThrown) {
    TDeviceConnection connection;
    connection.SetSettleMs(0);
    QStringList errors;
    connection.OnError = [&](const QString& text) { errors << text; };
    TModbusSetting s = Setting(ProtocolTCP, "", 6, 0);
    s.Host = QStringLiteral("plc local");
    s.Port = 70000;
    // A host with a space and port 70000 each give their own error, host first, and nothing is
    // thrown; the time-out is applied regardless.
    connection.ApplyConnectionSettings(s);
    EXPECT_EQ(errors, (QStringList{"Error: The address \"plc local\" is not a valid IPv4 address",
                                   "Error: The port value must be between 1 and 65535!"}));
    EXPECT_EQ(connection.TCPport.Timeout(), s.Timeout);
}

// The refused name is kept in the setting, so each OpenConnection tries it again: the first fails,
// and once a symlink under that name points at a fresh pseudo-terminal the next one opens it.
TEST(DeviceConnectionTest, AStoredSerialPortThatComesBackIsOpenedByTheNextCommand) {
    QTemporaryDir dir;
    const QString link = dir.filePath(QStringLiteral("ttyBACK"));
    TDeviceConnection connection;
    connection.SetSettleMs(0);
    QStringList errors;
    connection.OnError = [&](const QString& text) { errors << text; };
    connection.ApplyConnectionSettings(Setting(ProtocolRTU, link.toUtf8().constData(), 6, 0));
    EXPECT_EQ(errors.size(), 1);
    EXPECT_EQ(connection.Setting().COMPort, link);
    EXPECT_FALSE(connection.OpenConnection());
    // The adapter is plugged in again: a pseudo-terminal appears under the stored name.
    const int master = ::posix_openpt(O_RDWR | O_NOCTTY);
    ASSERT_GE(master, 0);
    ASSERT_EQ(::grantpt(master), 0);
    ASSERT_EQ(::unlockpt(master), 0);
    ASSERT_EQ(::symlink(::ptsname(master), link.toUtf8().constData()), 0);
    EXPECT_TRUE(connection.OpenConnection());
    EXPECT_EQ(connection.RTUport.COMPort(), link.toStdString());
    connection.CloseConnection();
    ::close(master);
}

TEST(DeviceConnectionTest, PortWithoutNameDoesNotOpenAndStaysDetached) {
    TDeviceConnection connection;
    connection.SetSettleMs(0);
    connection.ApplyConnectionSettings(Setting(ProtocolRTU, "", 6, 0));
    // With no name the open fails each time, the block's tag stays -1, and after closing no
    // protocol driver is attached.
    EXPECT_FALSE(connection.OpenConnection());
    EXPECT_EQ(connection.PLCBlockIdent.Tag(), -1);
    EXPECT_FALSE(connection.OpenConnection());
    connection.CloseConnection();
    EXPECT_EQ(connection.PLCBlockIdent.ProtocolDriver(), nullptr);
}

// The scan's line and probe timing are its own: the connection's settings, the write-read pause
// and the retries of a normal read come back afterwards.
TEST(DeviceConnectionTest, ScanLineIsTheScansAloneAndGoesBack) {
    TDeviceConnection connection;
    connection.SetSettleMs(0);
    TModbusSetting own = Setting(ProtocolRTU, "", 6, 0);
    own.Timeout = 700;
    connection.ApplyConnectionSettings(own);
    // Pause and retries are saved from the applied settings to check the restore against; the
    // pause must be positive for its zeroing below to show.
    const int32_t pause = connection.RTUport.WriteReadDelay();
    const uint32_t retries = connection.RTUport.ReadRetries();
    ASSERT_GT(pause, 0);

    // Baud position 5, framing 2 and a 26 ms probe time-out give 9600 baud, two stop bits, 26 ms
    // on both ports and no write-read pause.
    connection.UseLine({5, 2}, 26);
    EXPECT_EQ(connection.RTUport.BaudRate(), br9600);
    EXPECT_EQ(connection.RTUport.StopBits(), sb2);
    EXPECT_EQ(connection.RTUport.Timeout(), 26);
    EXPECT_EQ(connection.TCPport.Timeout(), 26);
    EXPECT_EQ(connection.RTUport.WriteReadDelay(), 0);
    // A found station is read at its own line with the connection's time-out and pause.
    connection.UseLine({5, 2}, std::nullopt);
    EXPECT_EQ(connection.RTUport.Timeout(), 700);
    EXPECT_EQ(connection.RTUport.WriteReadDelay(), pause);
    // The address moved here is put back by RestoreSettings as well, since Setting() must equal
    // the applied record with address 12.
    connection.SetAddress(9);

    // Restoring brings back position 6 (19200), framing 0 (one stop bit), 700 ms on both ports,
    // the pause and the read retries.
    connection.RestoreSettings();
    EXPECT_EQ(connection.Setting(), own);
    EXPECT_EQ(connection.RTUport.BaudRate(), br19200);
    EXPECT_EQ(connection.RTUport.StopBits(), sb1);
    EXPECT_EQ(connection.RTUport.Timeout(), 700);
    EXPECT_EQ(connection.TCPport.Timeout(), 700);
    EXPECT_EQ(connection.RTUport.WriteReadDelay(), pause);
    EXPECT_EQ(connection.RTUport.ReadRetries(), retries);
}

} // namespace
