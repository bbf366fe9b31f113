// The communication settings dialog and the address dialog on their own: what they show for a
// stored record, what they refuse, and the address dialog's two layouts and its range.
#include "gui_fixture.h"

#include "app/address_form.h"
#include "app/dialog_service.h"
#include "app/settings_form.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QSpinBox>
#include <QTest>

// Qt Test runs each private slot as one test case and init before each, so every case starts in
// test mode with no collected messages.
class TConnectionDialogsTest : public QObject {
    Q_OBJECT
private slots:
    void init() {
        TDialogService::Instance().SetTestMode(true);
        TDialogService::Instance().ClearMessages();
    }

    void settingsDialogShowsWhatThePortRunsAt() {
        TSettingsForm form;
        TModbusSetting s;
        s.Protocol = ProtocolRTU;
        s.COMPort = QStringLiteral("ttyGONE"); // unplugged since it was stored
        s.BaudRate = 42;
        s.Parity = 9;
        // The "-" entry stands for no port, as settingsDialogTakesATypedSerialPath checks.
        form.Fill(s, {"-", "ttyS0", "ttyUSB0"});
        // Outside the lists the port runs at 19200 baud, 8 Even 1: the lists say so.
        QCOMPARE(form.ComboBoxBaudRate()->currentText(), QStringLiteral("19200"));
        QCOMPARE(form.ComboBoxParity()->currentIndex(), 0);
        // A stored port that no longer exists selects no item, but OK keeps its name: the
        // adapter may be back by the next command.
        QCOMPARE(form.ComboBoxComPort()->currentIndex(), -1);
        // The unlisted rate 42 comes back as 6, the stored value behind the "19200" entry.
        const TModbusSetting chosen = SettingsFromDialog(s, form.Choice());
        QCOMPARE(chosen.BaudRate, 6);
        QCOMPARE(chosen.COMPort, QStringLiteral("ttyGONE"));
    }

    void settingsDialogTakesATypedSerialPath() {
        TSettingsForm form;
        TModbusSetting s;
        s.Protocol = ProtocolRTU;
        s.COMPort = QStringLiteral("ttyS0");
        form.Fill(s, {"-", "ttyS0", "ttyUSB0"});
        QCOMPARE(form.ComboBoxComPort()->currentText(), QStringLiteral("ttyS0"));
        // Typed as a person types: the field is cleared, the path typed, then OK.
        form.show();
        QLineEdit* edit = form.ComboBoxComPort()->lineEdit();
        QVERIFY(edit);
        edit->selectAll();
        // The blanks typed around the path are dropped from the port that is taken.
        QTest::keyClicks(edit, QStringLiteral(" /dev/serial/by-id/usb-rs485 "));
        QCOMPARE(SettingsFromDialog(s, form.Choice()).COMPort,
                 QStringLiteral("/dev/serial/by-id/usb-rs485"));
        // "-" still means none.
        form.ComboBoxComPort()->setCurrentIndex(0);
        QCOMPARE(SettingsFromDialog(s, form.Choice()).COMPort, QString());
    }

    void settingsDialogRefusesWhatTheTcpPortCannotTake() {
        TSettingsForm form;
        TModbusSetting s;
        s.Protocol = ProtocolTCP;
        s.Host = QStringLiteral("10.0.0.1");
        form.Fill(s, {"-"});
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        const struct {
            const char* Host;
            const char* Port;
            const char* Message;
        } refused[] = {
            {"10.0.0.1", "70000", "70000"},
            {"10.0.0.1", "0", "\"0\""},
            {"plc local", "502", "plc local"},
            {"192.168.0.255", "502", "192.168.0.255"},
        };
        for (const auto& r : refused) {
            // Messages are cleared for each pair, so the count below belongs to this attempt
            // alone.
            TDialogService::Instance().ClearMessages();
            form.EditHost()->setText(QString::fromUtf8(r.Host));
            form.EditPort()->setText(QString::fromUtf8(r.Port));
            QTest::keyClick(&form, Qt::Key_Return); // the default button: OK
            // A refused pair keeps the dialog open and gives exactly one message naming the value:
            // the port out of range or zero, a host with a blank, an address ending in 255.
            QVERIFY2(form.isVisible(), r.Host);
            QCOMPARE(TDialogService::Instance().Messages().size(), 1);
            QVERIFY2(TDialogService::Instance().Messages()[0].contains(r.Message),
                     qPrintable(TDialogService::Instance().Messages()[0]));
        }
        // A dotted host name with port 1502 passes, so the dialog closes as accepted.
        form.EditHost()->setText(QStringLiteral("plc.local"));
        form.EditPort()->setText(QStringLiteral("1502"));
        QTest::keyClick(&form, Qt::Key_Return);
        QVERIFY(!form.isVisible());
        QCOMPARE(form.result(), int(QDialog::Accepted));
        const TModbusSetting chosen = SettingsFromDialog(s, form.Choice());
        QCOMPARE(chosen.Host, QStringLiteral("plc.local"));
        QCOMPARE(chosen.Port, 1502);
    }

    // The fourth way: host and port of the serial device server, no line settings of ours.
    void settingsDialogOffersRtuOverTcp() {
        TSettingsForm form;
        TModbusSetting s;
        s.Protocol = ProtocolRtuOverTcp;
        s.Host = QStringLiteral("10.0.0.9");
        s.Port = 4001;
        form.Fill(s, {"-", "ttyS0"});
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        QVERIFY(form.RadioButtonRTUTCP()->isChecked());
        // RTU over TCP enables host, port and timeout but not the serial line settings.
        QVERIFY(form.EditHost()->isEnabled() && form.EditPort()->isEnabled());
        QVERIFY(!form.ComboBoxComPort()->isEnabled() && !form.ComboBoxBaudRate()->isEnabled());
        QVERIFY(form.SpinEditTimeout()->isEnabled());
        // Switching to RTU and back shows that the enabled fields follow the chosen radio button.
        form.RadioButtonRTU()->click();
        QVERIFY(!form.EditHost()->isEnabled());
        form.RadioButtonRTUTCP()->click();
        form.EditHost()->setText(QStringLiteral("gw local"));
        // A blank in the host is refused as it is for plain TCP.
        QTest::keyClick(&form, Qt::Key_Return);
        QVERIFY(form.isVisible());
        QCOMPARE(TDialogService::Instance().Messages().size(), 1);
        form.EditHost()->setText(QStringLiteral("gw-3.plant"));
        form.SpinEditTimeout()->setValue(700);
        QTest::keyClick(&form, Qt::Key_Return);
        QVERIFY(!form.isVisible());
        const TModbusSetting chosen = SettingsFromDialog(s, form.Choice());
        QCOMPARE(chosen.Protocol, int(ProtocolRtuOverTcp));
        QCOMPARE(chosen.Host, QStringLiteral("gw-3.plant"));
        // The port was not edited, so the stored 4001 is kept.
        QCOMPARE(chosen.Port, 4001);
        QCOMPARE(chosen.Timeout, 700);
    }

    void addressDialogLayoutsAndRange() {
        TAddressForm form;
        // kTwoFieldHeight shows both fields at a height of 174; kOneFieldHeight gives 120 and
        // hides the new-address field.
        form.SetLayoutHeight(TAddressForm::kTwoFieldHeight);
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        QVERIFY(form.TwoFields());
        QVERIFY(form.SpinEditNewAddress()->isVisible());
        QCOMPARE(form.height(), 174);
        form.SetLayoutHeight(150); // below 151: one field
        QVERIFY(!form.SpinEditNewAddress()->isVisible());
        form.SetLayoutHeight(TAddressForm::kOneFieldHeight);
        QCOMPARE(form.height(), 120);
        QVERIFY(!form.SpinEditNewAddress()->isVisible());
        // No address outside 1 to 247 gets through, typed or set.
        QSpinBox* field = form.SpinEditAddress();
        // Values set from code are clamped to the range: 0 becomes 1 and 300 becomes 247.
        field->setValue(0);
        QCOMPARE(field->value(), 1);
        field->setValue(300);
        QCOMPARE(field->value(), 247);
        field->setValue(17);
        field->setFocus();
        field->selectAll();
        // With 247 as the maximum, the spin box refuses the final "0" of "300", so Return takes
        // 30.
        QTest::keyClicks(field, QStringLiteral("300"));
        QTest::keyClick(field, Qt::Key_Return);
        QVERIFY(field->value() >= 1 && field->value() <= 247);
        QCOMPARE(field->value(), 30);
    }
};

int main(int argc, char* argv[]) {
    // The process is prepared before the QApplication is built; qExec then runs every slot with
    // the given arguments.
    PrepareGuiTestProcess();
    QApplication application(argc, argv);
    TConnectionDialogsTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "connection_dialogs_guitest.moc"
