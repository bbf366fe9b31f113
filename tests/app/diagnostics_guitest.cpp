// The two diagnostics windows on the real main window against the device simulator: the Modbus
// diagnostics of a device's service interface on a pseudo-terminal, the device diagnostics over
// Modbus TCP, a device without diagnostic rows and a device that stops answering.
#include "gui_fixture.h"

#include "../tools/devsim_process.h"
#include "app/address_form.h"
#include "app/app_windows.h"
#include "app/device_diag_form.h"
#include "app/dialog_service.h"
#include "app/modbus_diag_form.h"
#include "i18n/strings_devicediag.h"
#include "i18n/strings_modbusdiag.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QSpinBox>
#include <QTableWidget>
#include <QTest>
#include <QTimer>

#include <functional>

namespace {

// The simulator and the template database of the build: named by the build when it knows them,
// else found beside the test programs' folder.
QString BuiltFile(const char* configured, const QString& name) {
    // A path the build configured wins when it is non-null and non-empty. Otherwise the file is
    // looked for in ../bin beside the test program.
    if (configured && *configured)
        return QString::fromUtf8(configured);
    return QCoreApplication::applicationDirPath() + QStringLiteral("/../bin/") + name;
}

#ifdef PARSETTA_DEVSIM
// Without the build's macro, the pointer stays null and BuiltFile falls back to the ../bin path.
const char* const kDevsim = PARSETTA_DEVSIM;
#else
const char* const kDevsim = nullptr;
#endif
#ifdef PARSETTA_DEVICES_DB
const char* const kDevicesDb = PARSETTA_DEVICES_DB;
#else
const char* const kDevicesDb = nullptr;
#endif

// Works the next modal dialog of the given kind once it shows, while the command waits in it.
template <typename TDialog> void WhenShown(TDialog* dialog, std::function<void(TDialog*)> work) {
    // Parented to the dialog and polling every 10 ms, because the command's exec() blocks until
    // the dialog closes. The work runs once, after the dialog is visible, and must close it.
    auto* timer = new QTimer(dialog);
    timer->setInterval(10);
    QObject::connect(timer, &QTimer::timeout, dialog, [timer, dialog, work] {
        if (!dialog->isVisible())
            return;
        timer->stop();
        timer->deleteLater();
        work(dialog);
    });
    timer->start();
}

// Only the first field is set. The dialog is accepted with the station to ask.
void AnswerAddress(int address) {
    WhenShown<TAddressForm>(AppWindows().AddressForm, [=](TAddressForm* form) {
        form->SpinEditAddress()->setValue(address);
        form->accept();
    });
}

QTableWidgetItem* Cell(TModbusDiagForm* form, int address) {
    // The map grid has 16 columns, so address 17 lands in zero-based row 1, column 1, and 255
    // lands in row 15, column 15.
    return form->AdrMapStringGrid()->item(address / 16, address % 16);
}

} // namespace

class TDiagnosticsTest : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<TGuiFixture> F;
    std::unique_ptr<TDevsimProcess> Sim;
    std::unique_ptr<TMainForm> Form;

    // When the simulator or the database is missing, the test is skipped before anything is built.
    // cleanup then resets empty pointers.
    void StartAll(const std::vector<std::string>& simArgs) {
        const QString devsim = BuiltFile(kDevsim, QStringLiteral("parsetta-devsim"));
        const QString db = BuiltFile(kDevicesDb, QStringLiteral("devices.db"));
        if (!QFileInfo::exists(devsim) || !QFileInfo::exists(db))
            QSKIP("the device simulator is not built");
        F = std::make_unique<TGuiFixture>();
        QVERIFY(QFile::copy(db, F->InCwd("devices.db")));
        Sim = std::make_unique<TDevsimProcess>(devsim.toStdString(), db.toStdString(), simArgs);
        Form = F->Start({});
        QCOMPARE(Form->MainTimerTag(), 0);
        Form->DeviceConnection().SetSettleMs(20);
        TDialogService::Instance().ClearMessages();
    }
    // The TCP setting is applied directly, without the settings dialog, with a 300 ms timeout and
    // station 1.
    void UseTcp(int port) {
        TModbusSetting s;
        s.Protocol = ProtocolTCP;
        s.Host = QStringLiteral("127.0.0.1");
        s.Port = port;
        s.Timeout = 300;
        s.Address = 1;
        Form->ApplyConnectionSettings(s);
    }
    // The address dialog is answered, and the trigger returns with the diagnostics window still
    // visible, as the callers check.
    TDeviceDiagForm* OpenDeviceDiag(int address) {
        AnswerAddress(address);
        FindAction(Form.get(), "MenuItemDiagDevice")->trigger();
        return AppWindows().DeviceDiagForm;
    }
    // A null label stands for a memo. Its "<memo>" placeholder keeps the list's indexes in step
    // with ValueLabels.
    static QStringList Texts(const std::vector<QLabel*>& labels) {
        QStringList texts;
        for (const QLabel* label : labels)
            texts << (label ? label->text() : QStringLiteral("<memo>"));
        return texts;
    }

private slots:
    void cleanup() {
        Form.reset();
        Sim.reset();
        F.reset();
    }

    void modbusDiagnosticsShowsSettingsCountersAndMap() {
        // The pseudo-terminal link is named after the process id, so runs at the same time do not
        // share it.
        const QString link = QDir::temp().filePath(
            QStringLiteral("parsetta-diag-%1").arg(QCoreApplication::applicationPid()));
        StartAll({"--pty", link.toStdString(), "--service", "--device", "000D@17"});
        // The simulator must report that it is listening before the window opens the link.
        QVERIFY(!Sim->WaitForLine(std::regex("listening:")).empty());
        TModbusSetting s;
        s.Protocol = ProtocolDevice;
        s.COMPort = link;
        s.Timeout = 300;
        Form->ApplyConnectionSettings(s);
        QAction* command = FindAction(Form.get(), "MenuItemDiagModbus");
        QVERIFY(command->isEnabled());
        command->trigger();

        TModbusDiagForm* form = AppWindows().ModbusDiagForm;
        QVERIFY(form->isVisible());
        QVERIFY(form->isModal());
        QTRY_VERIFY_WITH_TIMEOUT(form->Polling(), 5000);
        using namespace rs_modbusdiag;
        const QString settings = rsadresse.Text() + QStringLiteral(" 17, 19200 ") + rsbaud.Text() +
                                 QStringLiteral(", ") + rsparityeven.Text() + QStringLiteral(", ") +
                                 rsstoppbits1.Text() + QStringLiteral(", ") +
                                 rsresponsedela.Text() + QLatin1Char(' ');
        // Only the start is compared: after the response delay's caption, the label goes on with
        // text this test does not fix.
        QVERIFY2(form->ModbusBaudLabel()->text().startsWith(settings),
                 qPrintable(form->ModbusBaudLabel()->text()));
        QCOMPARE(form->windowTitle(), Form->windowTitle());
        // Column headers name the low hex digit of an address, row headers the high one.
        QCOMPARE(form->AdrMapStringGrid()->horizontalHeaderItem(15)->text(), QStringLiteral("xF"));
        QCOMPARE(form->AdrMapStringGrid()->verticalHeaderItem(1)->text(), QStringLiteral("1x"));

        // The map read marks the device's own address teal with white bold text (row 2, column 2).
        QTRY_VERIFY_WITH_TIMEOUT(form->RefreshImage()->isVisible(), 3000);
        QTRY_VERIFY_WITH_TIMEOUT(!form->RefreshImage()->isVisible(), 3000);
        QTableWidgetItem* own = Cell(form, 17);
        QCOMPARE(own->text(), QStringLiteral("17"));
        QCOMPARE(own->background().color(), QColor(0, 153, 160));
        QCOMPARE(own->foreground().color(), QColor(Qt::white));
        QVERIFY(own->font().bold());
        // Addresses 0 and 255 get their own grey, and address 18, where nothing answers, stays
        // empty.
        QCOMPARE(Cell(form, 0)->background().color(), QColor(204, 204, 204));
        QCOMPARE(Cell(form, 255)->background().color(), QColor(204, 204, 204));
        QCOMPARE(Cell(form, 18)->text(), QString());
        // The telegrams since the reset grow from one read to the next.
        const int first = form->CounterTele()->text().toInt();
        // The error counter must stay at zero while the telegram counter grows.
        QTRY_VERIFY_WITH_TIMEOUT(form->CounterTele()->text().toInt() > first, 5000);
        QCOMPARE(form->CounterError()->text(), QStringLiteral("0"));

        // Closing stops the poll timer and closes the serial port without a message.
        form->findChild<QPushButton*>(QStringLiteral("CloseButton"))->click();
        QVERIFY(!form->isVisible());
        QVERIFY(!form->Timer1().isActive());
        QVERIFY(!Form->DeviceConnection().RTUport.Active());
        QCOMPARE(TDialogService::Instance().Messages(), QStringList());
    }

    void deviceDiagnosticsShowsTheUT10sValues() {
        StartAll({"--tcp", "127.0.0.1:0", "--device", "000D@1"});
        UseTcp(Sim->Port());
        TDeviceDiagForm* form = OpenDeviceDiag(1);
        QVERIFY(form->isVisible());
        QTRY_VERIFY_WITH_TIMEOUT(form->Polling(), 5000);
        QCOMPARE(form->FirmwareLabel()->text(), QStringLiteral("01.0.6"));
        QVERIFY(form->TitleLabel()->text().startsWith(rs_devicediag::rsgeraetediagn.Text() + ' '));
        // The device type shows 7 captions and 2 memos. Closing empties the captions and shrinks
        // the window to 282 wide.
        QCOMPARE(form->CaptionLabels().size(), 7u);
        QCOMPARE(form->Memos().size(), 2u);
        QVERIFY(form->width() >= 512);
        // Every caption has room for its text; the bit lists stand right of the values.
        for (const QLabel* caption : form->CaptionLabels())
            QVERIFY2(caption->sizeHint().width() <= caption->width(), qPrintable(caption->text()));
        QVERIFY(form->Memos()[0]->x() > form->ValueLabels()[0]->geometry().right());
        QTRY_VERIFY_WITH_TIMEOUT(!form->ValueLabels()[2]->text().isEmpty(), 3000);
        const QStringList values = Texts(form->ValueLabels());
        // For example "23.5 °C" or "-3,0 °C": an optional minus sign, a dot or comma, and exactly
        // one decimal.
        QVERIFY2(
            QRegularExpression(QStringLiteral("^-?\\d+[.,]\\d °C$")).match(values[2]).hasMatch(),
            qPrintable(values.join('|')));
        QVERIFY2(values[3].endsWith(QStringLiteral(" h")), qPrintable(values.join('|')));
        QVERIFY(!form->Memos()[0]->toPlainText().isEmpty());
        QCOMPARE(TDialogService::Instance().Messages(), QStringList());

        // A device that stops answering shows errors in its rows instead of made-up numbers.
        Sim.reset();
        QTRY_COMPARE_WITH_TIMEOUT(form->ValueLabels()[2]->text(), QStringLiteral("Error"), 5000);
        form->reject();
        QVERIFY(!form->Timer1().isActive());
        QVERIFY(form->CaptionLabels().empty());
        QCOMPARE(form->width(), 282);
    }

    void windowsClosedWhileTheyAskTheDeviceStartNothing() {
        // Closed while the showing still handles events (the window is already up then, and
        // identifying the device waits on the port): no timer runs on, no port stays open.
        StartAll({"--tcp", "127.0.0.1:0", "--device", "000D@1"});
        UseTcp(Sim->Port());
        // At 0 ms the window is rejected as soon as events run, and at 10 ms a little later. Each
        // round opens the window anew on the same connection.
        for (const int delayMs : {0, 10}) {
            TDeviceDiagForm* form = OpenDeviceDiag(1);
            QVERIFY(form->isVisible());
            QTimer::singleShot(delayMs, form, [form] { form->reject(); });
            QTRY_VERIFY(!form->isVisible());
            QTRY_VERIFY(!form->Showing());
            QVERIFY(!form->Timer1().isActive());
            QVERIFY(!form->Polling());
            QVERIFY(!Form->DeviceConnection().TCPport.Active());
        }
    }

    void deviceWithoutDiagnosticRowsClosesWithTheMessage() {
        // Device type 0002 at station 4 with version 0101.
        StartAll({"--tcp", "127.0.0.1:0", "--device", "0002@4,version=0101"});
        UseTcp(Sim->Port());
        TDeviceDiagForm* form = OpenDeviceDiag(4);
        QTRY_VERIFY_WITH_TIMEOUT(!form->isVisible(), 5000);
        QCOMPARE(TDialogService::Instance().Messages().join('|'),
                 rs_devicediag::rsdiagnosefunk.Text());
        // The firmware is read before the window closes with the message, and no poll is left
        // running.
        QCOMPARE(form->FirmwareLabel()->text(), QStringLiteral("01.0.1"));
        QVERIFY(!form->Polling());
    }

    void noDeviceClosesTheModbusWindow() {
        // A line without a service interface: nothing answers at station 68.
        const QString link = QDir::temp().filePath(
            QStringLiteral("parsetta-diag-none-%1").arg(QCoreApplication::applicationPid()));
        // Without --service, the simulator line has no service interface to answer.
        StartAll({"--pty", link.toStdString(), "--device", "000D@1"});
        QVERIFY(!Sim->WaitForLine(std::regex("listening:")).empty());
        TModbusSetting s;
        s.Protocol = ProtocolDevice;
        s.COMPort = link;
        // A 100 ms timeout keeps the failed identification short.
        s.Timeout = 100;
        Form->ApplyConnectionSettings(s);
        FindAction(Form.get(), "MenuItemDiagModbus")->trigger();
        TModbusDiagForm* form = AppWindows().ModbusDiagForm;
        QTRY_VERIFY_WITH_TIMEOUT(!form->isVisible(), 5000);
        // The message keeps its text; the second line says nobody answered at station 68.
        const QStringList messages = TDialogService::Instance().Messages();
        QCOMPARE(messages.size(), 1);
        QVERIFY2(messages[0].startsWith(rs_modbusdiag::rsnodevicefoun.Text() + QLatin1Char('\n')),
                 qPrintable(messages[0]));
        QVERIFY2(messages[0].contains(QStringLiteral(" 68 ")), qPrintable(messages[0]));
        QVERIFY(!form->Polling());
    }
};

int main(int argc, char* argv[]) {
    // The process is prepared before QApplication is created. qExec runs the private slots in
    // order, with cleanup after each.
    PrepareGuiTestProcess();
    QApplication application(argc, argv);
    TDiagnosticsTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "diagnostics_guitest.moc"
