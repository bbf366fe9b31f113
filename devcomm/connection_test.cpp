/*
 * Tries a set of connection settings by identifying the device at their station once, and turns
 * the outcome into a text for the user. The given settings are put on the connection and
 * IdentifyDevice runs with a message sink that shows nothing. The result fills okPattern, or the
 * no-device text with its cause. The port is then closed and the settings the connection had
 * before are applied again.
 */
#include "devcomm/connection_test.h"

#include "devcomm/device_info.h"
#include "devcomm/identify_device.h"
#include "params/edit_hints.h"

namespace {

// A test says its result in its own text; nothing else is shown meanwhile.
class TSilentMessages : public TDeviceMessages {
public:
    void ShowMessage(const QString&) override {}
    bool ConfirmWarning(const QString&, const QString&) override { return false; }
};

// Each value replaces the first "%s" still in the pattern, in turn. Values left over once no "%s"
// remains are dropped; for example, Fill("%s v%s", {"X", "1.2"}) gives "X v1.2".
QString Fill(QString pattern, std::initializer_list<QString> values) {
    for (const QString& value : values) {
        const qsizetype at = pattern.indexOf(QStringLiteral("%s"));
        if (at < 0)
            break;
        pattern.replace(at, 2, value);
    }
    return pattern;
}

} // namespace

TConnectionTestResult TestConnection(TDeviceConnection& connection, const TModbusSetting& setting,
                                     const TDeviceTexts& texts, const QString& okPattern) {
    const TModbusSetting own = connection.Setting();
    connection.ApplyConnectionSettings(setting);
    TSilentMessages silent;
    TDeviceContext context{connection, silent, texts, false};
    TDeviceInfo info;
    TProtocolIOResult failure = ioNone;
    TConnectionTestResult result;
    result.Ok = IdentifyDevice(context, info, &failure);
    if (result.Ok) {
        // A blank or all-space device name falls back to the type code, so the text always names
        // something.
        const QString name =
            info.DeviceName.trimmed().isEmpty() ? DeviceTypeCode(info) : info.DeviceName.trimmed();
        result.Text = Fill(okPattern,
                           {name, QString::fromStdString(FirmwareVersionText(info.SoftwareVersion)),
                            QString::number(connection.Station())});
    } else {
        result.Text = WithCause(context, texts.NoDeviceFound, failure);
    }
    // Runs whether or not the device answered, so the tried settings never stay in force after the
    // test.
    connection.CloseConnection();
    connection.ApplyConnectionSettings(own);
    return result;
}
