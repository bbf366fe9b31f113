/*
 * Checks, converts and shows the communication settings. Index lists map to baud rates and
 * framings; dialog input checked by CheckSettingsChoice becomes a TModbusSetting through
 * SettingsFromDialog; ReplaceUnusableSettings repairs a stored record value by value through the
 * Replace template and collects the changes for ReplacementsText. Status-bar text and the serial
 * port list are built from the same tables.
 */
#include "devcomm/modbus_setting.h"

#include "modbus/tcp_udp_port.h"

#include <QSerialPortInfo>
#include <array>
#include <type_traits>

namespace {

// The dialog's rate list in order; index 6, 19200, is TModbusSetting's default and the rate given
// for any unknown index.
constexpr std::array<int, 10> BaudRates{300,  600,   1200,  2400,  4800,
                                        9600, 19200, 38400, 57600, 115200};

constexpr int Framings = 4;
constexpr int MaxTimeoutMs = 10000;
constexpr int MaxStation = 247;

bool IsBaudIndex(int index) {
    return index >= 0 && index < static_cast<int>(BaudRates.size());
}

bool IsHostText(const QString& text) {
    return IsValidHost(text.trimmed().toStdString());
}

bool IsTcpPort(int port) {
    return port >= 1 && port <= 65535;
}

// Replaces value by fallback when it is not usable, noting what it replaced.
template <typename T, typename Usable>
void Replace(std::vector<TSettingReplacement>& replaced, const char* name, T& value,
             const T& fallback, Usable usable) {
    // A usable value stays as it is and is not recorded.
    if (usable(value))
        return;
    QString stored, def;
    // Strings are noted as they are, numbers as text: Port 70000 with default 502 is noted as
    // "70000" and "502".
    if constexpr (std::is_same_v<T, QString>) {
        stored = value;
        def = fallback;
    } else {
        stored = QString::number(value);
        def = QString::number(fallback);
    }
    replaced.push_back({QString::fromLatin1(name), stored, def});
    value = fallback;
}

} // namespace

bool OverTcp(int protocol) {
    return protocol == ProtocolTCP || protocol == ProtocolRtuOverTcp;
}

bool AddressesStations(int protocol) {
    return protocol == ProtocolRTU || OverTcp(protocol);
}

int BaudRateValue(int index) {
    return IsBaudIndex(index) ? BaudRates[static_cast<size_t>(index)] : 19200;
}

TSerialBaudRate SerialBaudRate(int index) {
    // The port's rate list starts with 110, one place before the dialog's.
    return IsBaudIndex(index) ? static_cast<TSerialBaudRate>(index + 1) : br19200;
}

TFraming FramingOf(int index) {
    switch (index) {
    case 1:
        return {spOdd, sb1, "8 Odd 1"};
    case 2:
        return {spNone, sb2, "8 None 2"};
    case 3:
        return {spNone, sb1, "8 None 1"};
    default:
        return {spEven, sb1, "8 Even 1"};
    }
}

QString FramingDialogTexts() {
    return QStringLiteral("Parity Even / 1 Stop bit,Parity Odd / 1 Stop bit,"
                          "Parity None / 2 Stop bits,Parity None 7 1 Stop bit");
}

int StationOf(const TModbusSetting& setting) {
    // Protocol 0 with Address 5 still gives 68.
    return AddressesStations(setting.Protocol) ? setting.Address : ServiceStation;
}

int PortFromText(const QString& text) {
    bool ok = false;
    // The whole trimmed text must be an integer: " 503 " gives 503, "50x" gives 502; there is no
    // range check here, so "70000" gives 70000.
    const int port = text.trimmed().toInt(&ok);
    return ok ? port : 502;
}

QString ComPortFromItem(const QString& item) {
    return item == QStringLiteral("-") ? QString() : item;
}

void ApplyDeviceLineDefaults(TModbusSetting& setting) {
    // Index 5 is 9600 and framing 0 is 8 Even 1, the same line as ServiceLine.
    setting.BaudRate = 5;
    setting.Parity = 0;
    setting.Timeout = 300;
}

QString ConnectionStatusText(const TModbusSetting& setting, const QString& deviceText) {
    switch (setting.Protocol) {
    case ProtocolRTU:
        // "COM3" with indices 6 and 0 gives "Modbus RTU - COM3 : 19200, 8 Even 1 ".
        return QStringLiteral("Modbus RTU - ") + setting.COMPort + QStringLiteral(" : ") +
               QString::number(BaudRateValue(setting.BaudRate)) + QStringLiteral(", ") +
               QString::fromLatin1(FramingOf(setting.Parity).StatusText) + QStringLiteral(" ");
    case ProtocolTCP:
    case ProtocolRtuOverTcp:
        return (setting.Protocol == ProtocolTCP ? QStringLiteral("Modbus TCP - ")
                                                : QStringLiteral("Modbus RTU over TCP - ")) +
               setting.Host + QStringLiteral(" : ") + QString::number(setting.Port) +
               QStringLiteral(" ");
    default:
        // Any other protocol value, the service interface included, shows the given word and the
        // serial port.
        return deviceText + QStringLiteral(" - ") + setting.COMPort + QStringLiteral(" ");
    }
}

TModbusSetting SettingsFromDialog(const TModbusSetting& current,
                                  const TSettingsDialogChoice& choice) {
    TModbusSetting s = current;
    // Any radio value other than 1 to 3 becomes the service interface.
    s.Protocol = AddressesStations(choice.Protocol) ? choice.Protocol : ProtocolDevice;
    const int port = PortFromText(choice.PortText);
    // Outside TCP an invalid, non-empty host text leaves the current host in place, while an empty
    // one clears it.
    if (OverTcp(s.Protocol) || IsHostText(choice.HostText) || choice.HostText.trimmed().isEmpty())
        s.Host = choice.HostText.trimmed();
    // Outside TCP a port outside 1 to 65535 keeps the current one.
    if (OverTcp(s.Protocol) || IsTcpPort(port))
        s.Port = port;
    s.COMPort = ComPortFromItem(choice.PortItem);
    // The service interface returns before baud, framing and time-out are copied; the address is
    // never taken from the dialog.
    if (s.Protocol == ProtocolDevice) {
        ApplyDeviceLineDefaults(s);
        return s;
    }
    s.BaudRate = choice.BaudIndex;
    s.Parity = choice.FramingIndex;
    s.Timeout = choice.Timeout;
    return s;
}

TSettingsChoiceError CheckSettingsChoice(const TSettingsDialogChoice& choice) {
    if (!OverTcp(choice.Protocol))
        return seNone;
    // The host is checked first, so when both are wrong the host error is the one reported.
    if (!IsHostText(choice.HostText))
        return seHost;
    if (!IsTcpPort(PortFromText(choice.PortText)))
        return sePort;
    return seNone;
}

std::vector<TSettingReplacement> ReplaceUnusableSettings(TModbusSetting& setting) {
    const TModbusSetting defaults;
    std::vector<TSettingReplacement> replaced;
    const auto within = [](int low, int high) {
        return [low, high](int value) { return value >= low && value <= high; };
    };
    Replace(replaced, "Protocol", setting.Protocol, defaults.Protocol,
            within(ProtocolDevice, ProtocolRtuOverTcp));
    // Trimming before the check keeps surrounding blanks from counting as an unusable host.
    setting.Host = setting.Host.trimmed();
    Replace(replaced, "Host", setting.Host, defaults.Host,
            [](const QString& host) { return host.isEmpty() || IsHostText(host); });
    Replace(replaced, "Port", setting.Port, defaults.Port, IsTcpPort);
    Replace(replaced, "BaudRate", setting.BaudRate, defaults.BaudRate, IsBaudIndex);
    // Framings is 4, so indices 0 to 3 pass, matching FramingOf's cases.
    Replace(replaced, "Parity", setting.Parity, defaults.Parity, within(0, Framings - 1));
    Replace(replaced, "Timeout", setting.Timeout, defaults.Timeout, within(0, MaxTimeoutMs));
    Replace(replaced, "Address", setting.Address, defaults.Address, within(1, MaxStation));
    return replaced;
}

QString ReplacementsText(const std::vector<TSettingReplacement>& replaced) {
    QStringList items;
    for (const TSettingReplacement& r : replaced)
        items << r.Name + QStringLiteral(" = ") + r.Stored + QStringLiteral(" \u2192 ") +
                     (r.Default.isEmpty() ? QStringLiteral("\"\"") : r.Default);
    return items.join(QStringLiteral(", "));
}

QStringList SerialPortItems(const QString& commaList) {
    // Empty entries are dropped: "COM1,,COM3" yields "-", "COM1", "COM3"; an empty list yields
    // only "-".
    QStringList items = commaList.split(QLatin1Char(','), Qt::SkipEmptyParts);
    items.prepend(QStringLiteral("-"));
    // The "-" is sorted with the names; as '-' orders before letters and digits, it leads for the
    // usual port names.
    items.sort();
    return items;
}

QString ListSerialPorts() {
    QStringList names;
    for (const QSerialPortInfo& port : QSerialPortInfo::availablePorts())
        names << port.portName();
    return names.join(QLatin1Char(','));
}
