// The device commands on the real window against the device simulator over Modbus TCP: the
// settings dialog, reading a device into the tree, the database and the grid, writing an edited
// value back, changing the device's address, and a station that does not answer.
#include "gui_fixture.h"

#include "app/address_form.h"
#include "app/app_windows.h"
#include "app/dialog_service.h"
#include "app/popup_form.h"
#include "app/settings_form.h"
#include "devsim_process.h"
#include "i18n/format_pattern.h"
#include "i18n/resource_string.h"
#include "i18n/strings_address.h"
#include "i18n/strings_main.h"
#include "i18n/strings_settings.h"

#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSettings>
#include <QSpinBox>
#include <QTableWidget>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>
#include <SQLiteCpp/SQLiteCpp.h>

#include <cerrno>
#include <functional>
#include <regex>

namespace {

QString Value(const QString& path, const QString& sql) {
    SQLite::Database db(path.toStdString(), SQLite::OPEN_READONLY);
    SQLite::Statement q(db, sql.toStdString());
    return q.executeStep() ? QString::fromUtf8(q.getColumn(0).getText()) : QStringLiteral("<none>");
}

void Execute(const QString& path, const QString& sql) {
    SQLite::Database db(path.toStdString(), SQLite::OPEN_READWRITE);
    db.exec(sql.toStdString());
}

// Works the next modal dialog of the given kind once it shows, while the command waits in it.
template <typename TDialog> void WhenShown(TDialog* dialog, std::function<void(TDialog*)> work) {
    // The timer is parented to the dialog, so it dies with it. It polls every 10 ms because the
    // command's exec() blocks the test until the dialog closes, and only that nested event loop
    // delivers the timeouts.
    auto* timer = new QTimer(dialog);
    timer->setInterval(10);
    QObject::connect(timer, &QTimer::timeout, dialog, [timer, dialog, work] {
        // The timer starts before the command that shows the dialog, so the first ticks find it
        // hidden and just wait.
        if (!dialog->isVisible())
            return;
        // Stopping first makes the work run only once, even if it spins the event loop. The timer
        // is freed with deleteLater because it cannot be deleted inside its own timeout slot.
        timer->stop();
        timer->deleteLater();
        // The work runs inside the dialog's event loop and must end with accept() or reject(), or
        // the triggering command never returns.
        work(dialog);
    });
    timer->start();
}

// A newAddress of -1, or any value not above zero, leaves the second field as the form filled it.
// The read dialog has only the first field to set.
void AnswerAddress(int address, int newAddress = -1) {
    WhenShown<TAddressForm>(AppWindows().AddressForm, [=](TAddressForm* form) {
        form->SpinEditAddress()->setValue(address);
        if (newAddress > 0)
            form->SpinEditNewAddress()->setValue(newAddress);
        form->accept();
    });
}

QString DeviceId(const QString& db) {
    return Value(db, QStringLiteral("SELECT id FROM mb_node WHERE parentID=0 AND devid='000D'"));
}

// The grid row whose hidden id column names the parameter.
int GridRowOf(const QTableWidget* grid, const QString& parameterId) {
    // A linear scan over column 2. Rows without an item there are skipped, and -1 means no row
    // names the parameter, which the callers' QVERIFY(row >= 0) turns into a failure.
    for (int row = 0; row < grid->rowCount(); ++row)
        if (grid->item(row, 2) && grid->item(row, 2)->text() == parameterId)
            return row;
    return -1;
}

} // namespace

// Each test slot builds its own fixture, simulator and main window through StartAll, and cleanup
// drops them after every slot. So no slot sees another's database, port or messages.
class TDeviceCommandsTest : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<TGuiFixture> F;
    std::unique_ptr<TDevsimProcess> Sim;
    std::unique_ptr<TMainForm> Form;
    // The simulator's TCP port, read back after it starts. It stays -1 until StartAll has run.
    int Port = -1;

    // The template database is copied into the fixture's working directory before the window
    // starts, so the program opens a private copy. The simulator binds port 0 so the system picks
    // a free port, which Port() then reports; "000D@1" is the device type and station the later
    // queries expect.
    void StartAll() {
        F = std::make_unique<TGuiFixture>();
        QVERIFY(QFile::copy(QStringLiteral(PARSETTA_DEVICES_DB), F->InCwd("devices.db")));
        Sim = std::make_unique<TDevsimProcess>(
            PARSETTA_DEVSIM, PARSETTA_DEVICES_DB,
            std::vector<std::string>{"--tcp", "127.0.0.1:0", "--device", "000D@1"});
        Port = Sim->Port();
        QVERIFY(Port > 0);
        // Not in service mode: the messages are those a technician sees.
        Form = F->Start({});
        QCOMPARE(Form->MainTimerTag(), 0);
        Form->DeviceConnection().SetSettleMs(20);
        // Messages from starting up are dropped, so each test's checks see only what its own
        // commands said.
        TDialogService::Instance().ClearMessages();
    }

    // The dialog handler is queued before the menu action fires. The trigger blocks until the
    // handler accepts the dialog, so the new settings are in force once ChooseTcp returns.
    void ChooseTcp() {
        WhenShown<TSettingsForm>(AppWindows().SettingsForm, [this](TSettingsForm* form) {
            // The command names the program in the caption.
            QCOMPARE(form->windowTitle(),
                     Form->OemInfo().GetValue(QStringLiteral("prog_name")) + QStringLiteral(" - ") +
                         Form->OemInfo().GetValue(QStringLiteral("prog_company")));
            form->RadioButtonTCP()->setChecked(true);
            form->EditHost()->setText(QStringLiteral("127.0.0.1"));
            form->EditPort()->setText(QString::number(Port));
            // Roomy: a busy machine slows the simulator down, and no test here waits it out.
            form->SpinEditTimeout()->setValue(1500);
            form->accept();
        });
        FindAction(Form.get(), "MenuItemCommunication")->trigger();
    }

    // The first top-level item is selected so the read command has a target. The address dialog is
    // answered with the station to ask. A station the simulator does not serve (9 in
    // silentStationStoresNothing) makes the read fail.
    void ReadAt(int address) {
        QTreeWidget* tree = Form->NodeTreeView();
        tree->setCurrentItem(tree->topLevelItem(0));
        AnswerAddress(address);
        FindAction(Form.get(), "MenuItemReadFromDevice")->trigger();
    }

private slots:
    // The window goes first, then the simulator it talks to, and the fixture whose folders both
    // use goes last. Left to the members' own destruction, the order would be the reverse of this
    // one.
    void cleanup() {
        Form.reset();
        Sim.reset();
        F.reset();
    }

    void settingsDialogAppliesAndStoresTcp() {
        StartAll();
        ChooseTcp();
        const TModbusSetting& s = Form->Settings().Modbus;
        // Protocol 2 is the value the TCP choice stores, while the device way stores 0 in
        // deviceWayTakesServiceLineSettings. The Modbus diagnostics stay disabled over TCP and are
        // enabled on the device way.
        QCOMPARE(s.Protocol, 2);
        QCOMPARE(s.Port, Port);
        QCOMPARE(s.Timeout, 1500);
        QCOMPARE(Form->StatusPanelText(1),
                 QStringLiteral("Modbus TCP - 127.0.0.1 : %1 ").arg(Port));
        QCOMPARE(Form->DeviceConnection().Setting(), s);
        QVERIFY(!FindAction(Form.get(), "MenuItemDiagModbus")->isEnabled());
        // The record is stored at once, not only when the window closes.
        bool stored = false;
        // Every folder under the config home is searched, and any .conf file holding "Port=<port>"
        // counts as stored. The test therefore does not depend on the settings file's folder or
        // name.
        for (const QString& file :
             QDir(TGuiFixture::ConfigHome())
                 .entryList({QStringLiteral("*")}, QDir::Dirs | QDir::NoDotAndDotDot)) {
            for (const QFileInfo& conf :
                 QDir(TGuiFixture::ConfigHome() + '/' + file).entryInfoList({"*.conf"}))
                stored |= ReadText(conf.filePath()).contains(QStringLiteral("Port=%1").arg(Port));
        }
        QVERIFY(stored);
    }

    void deviceWayTakesServiceLineSettings() {
        StartAll();
        // The status bar names the way in the language of the start, not in the source text.
        QCOMPARE(Form->StatusPanelText(1), rs_main::rsdevice.Text() + QStringLiteral(" -  "));
        QVERIFY(rs_main::rsdevice.Text() != QStringLiteral("Device"));
        WhenShown<TSettingsForm>(AppWindows().SettingsForm, [](TSettingsForm* form) {
            form->RadioButtonDevice()->setChecked(true);
            QVERIFY(!form->EditHost()->isEnabled());
            QVERIFY(!form->ComboBoxBaudRate()->isEnabled());
            QVERIFY(form->ComboBoxComPort()->isEnabled());
            // The values entered here are not the ones stored. Baud index 9 ends as BaudRate 5,
            // timeout 2000 as 300, and the "-" port as an empty string, as the checks after the
            // dialog expect.
            form->ComboBoxBaudRate()->setCurrentIndex(9);
            form->SpinEditTimeout()->setValue(2000);
            form->ComboBoxComPort()->setCurrentIndex(form->ComboBoxComPort()->findText("-"));
            form->accept();
        });
        FindAction(Form.get(), "MenuItemCommunication")->trigger();
        const TModbusSetting& s = Form->Settings().Modbus;
        QCOMPARE(s.Protocol, 0);
        QCOMPARE(s.BaudRate, 5);
        QCOMPARE(s.Timeout, 300);
        QCOMPARE(s.COMPort, QString());
        QCOMPARE(Form->StatusPanelText(1), rs_main::rsdevice.Text() + QStringLiteral(" -  "));
        QVERIFY(FindAction(Form.get(), "MenuItemDiagModbus")->isEnabled());
    }

    void testConnectionTriesTheChoiceAndKeepsTheSettings() {
        StartAll();
        const TModbusSetting before = Form->Settings().Modbus;
        QString works, refused;
        WhenShown<TSettingsForm>(AppWindows().SettingsForm, [&](TSettingsForm* form) {
            form->RadioButtonTCP()->setChecked(true);
            form->EditHost()->setText(QStringLiteral("127.0.0.1"));
            form->EditPort()->setText(QString::number(Port));
            // The Test button is pressed twice inside the dialog, first at the simulator's port
            // and then at the next one (1 when the port is 65535, so it stays valid), where
            // nothing is expected to listen.
            QTest::mouseClick(form->ButtonTest(), Qt::LeftButton);
            works = form->LabelTestResult()->text();
            form->EditPort()->setText(QString::number(Port == 65535 ? 1 : Port + 1));
            QTest::mouseClick(form->ButtonTest(), Qt::LeftButton);
            refused = form->LabelTestResult()->text();
            form->reject();
        });
        FindAction(Form.get(), "MenuItemCommunication")->trigger();
        // rstestok holds %s placeholders. Only the text before the first one must open the result,
        // and only the tail from the last one, filled with "1", must end it. For "A %s B %s",
        // works must start with "A " and end with the tail "%s" filled with "1".
        const QString ok = rs_settings::rstestok.Text();
        QVERIFY2(works.startsWith(ok.left(ok.indexOf(QStringLiteral("%s")))), qPrintable(works));
        QVERIFY2(works.endsWith(FormatResource(ok.mid(ok.lastIndexOf(QStringLiteral("%s"))),
                                               {QStringLiteral("1")})),
                 qPrintable(works));
        QVERIFY2(refused.startsWith(rs_main::rsnodevicefoun.Text() + QLatin1Char('\n')),
                 qPrintable(refused));
        // Trying changes nothing: the settings, the ports and the status bar stay as they were.
        QCOMPARE(Form->Settings().Modbus, before);
        QCOMPARE(Form->DeviceConnection().Setting(), before);
        // The test connection leaves no TCP port open behind it.
        QVERIFY(!Form->DeviceConnection().TCPport.Active());
    }

    void cancelledSettingsChangeNothing() {
        StartAll();
        const TModbusSetting before = Form->Settings().Modbus;
        WhenShown<TSettingsForm>(AppWindows().SettingsForm, [](TSettingsForm* form) {
            form->RadioButtonTCP()->setChecked(true);
            // "5o2" is not a number. Because the dialog is cancelled, it is never taken over.
            form->EditPort()->setText(QStringLiteral("5o2"));
            form->reject();
        });
        FindAction(Form.get(), "MenuItemCommunication")->trigger();
        QCOMPARE(Form->Settings().Modbus, before);
    }

    void readAddsDeviceWithValuesToTreeDatabaseAndGrid() {
        StartAll();
        ChooseTcp();
        ReadAt(1);
        const QString db = UserDb(*F);
        QCOMPARE(TDialogService::Instance().Messages().join("|"), QString());
        const QString id = DeviceId(db);
        QVERIFY(id != QStringLiteral("<none>"));
        // The stored device sits at address 1, and it must have an rfid value.
        QCOMPARE(Value(db, "SELECT addr FROM mb_node WHERE id=" + id), QStringLiteral("1"));
        QVERIFY(!Value(db, "SELECT rfid FROM mb_node WHERE id=" + id).isEmpty());
        // Readable rows (access bit 1) of the device and its child nodes that hold 'Error' would
        // mean a failed register read, so none may remain.
        QCOMPARE(Value(db, "SELECT count(*) FROM mb_parameter p JOIN mb_node n ON p.pid=n.id"
                           " WHERE (n.id=" +
                               id + " OR n.parentID=" + id +
                               ") AND (p.access & 1)=1 AND p.value='Error'"),
                 QStringLiteral("0"));
        QCOMPARE(Form->Settings().Modbus.Address, 1);
        // The device is selected in the rebuilt tree, and the grid shows its stored values.
        QTreeWidgetItem* current = Form->NodeTreeView()->currentItem();
        // A second-level item: it has a parent, and that parent is top-level.
        QVERIFY(current && current->parent() && !current->parent()->parent());
        QVERIFY2(current->text(0).startsWith(QStringLiteral("[ 1 ]")),
                 qPrintable(current->text(0)));
        const QString addressRow =
            Value(db, "SELECT id FROM mb_parameter WHERE pid=" + id + " AND modreg=45010");
        const int row = GridRowOf(Form->ParameterStringGrid(), addressRow);
        QVERIFY(row >= 0);
        QCOMPARE(Form->ParameterStringGrid()->item(row, 1)->text(), QStringLiteral("1"));
    }

    void writtenValueReachesTheDevice() {
        StartAll();
        ChooseTcp();
        ReadAt(1);
        const QString db = UserDb(*F);
        const QString id = DeviceId(db);
        const QString where = " WHERE pid=" + id + " AND modreg=45151";
        // The database is changed behind the window's back. The write command then sends what is
        // stored, so 'TT-4711' reaches the device only if the write works.
        Execute(db, "UPDATE mb_parameter SET value='TT-4711'" + where);
        TDialogService::Instance().ClearMessages();
        FindAction(Form.get(), "MenuItemWriteToDevice")->trigger();
        QCOMPARE(TDialogService::Instance().Messages().join("|"), QString());
        // A second read brings the device's value back over the stored one.
        Execute(db, "UPDATE mb_parameter SET value='overwritten'" + where);
        ReadAt(1);
        QCOMPARE(Value(db, "SELECT value FROM mb_parameter" + where), QStringLiteral("TT-4711"));
        // The node's tag follows the value of that row after the read.
        QCOMPARE(Value(db, "SELECT tag FROM mb_node WHERE id=" + id), QStringLiteral("TT-4711"));
    }

    void passesEndWithASummaryAndNeverWriteAFailedRead() {
        StartAll();
        ChooseTcp();
        ReadAt(1);
        // The resource text up to its first %s. For a text with no %s, indexOf gives -1 and
        // left(-1) returns the whole text.
        const auto prefix = [](const TResourceString& text) {
            return text.Text().left(text.Text().indexOf(QStringLiteral("%s")));
        };
        QVERIFY(Form->StatusPanelText(0).startsWith(prefix(rs_main::rslesesumme)));
        const QString db = UserDb(*F);
        const QString id = DeviceId(db);
        // The value at modreg 41002 in any child node of the device. Value() returns only the
        // first row found.
        const QString filter = "SELECT value FROM mb_parameter WHERE modreg=41002 AND pid IN"
                               " (SELECT id FROM mb_node WHERE parentID=" +
                               id + ")";
        const QString device = Value(db, filter);
        // The value must exist and differ from "0", so that comparing it after the failed write
        // shows the device kept it.
        QVERIFY(device != QStringLiteral("<none>") && device != QStringLiteral("0"));

        // A clean pass says so in the status bar only.
        FindAction(Form.get(), "MenuItemWriteToDevice")->trigger();
        QCOMPARE(TDialogService::Instance().Messages().join("|"), QString());
        QVERIFY(Form->StatusPanelText(0).startsWith(prefix(rs_main::rsschreibsumme)));
        QVERIFY(Form->StatusPanelText(0).contains(QStringLiteral(" 0 ")));

        // A row a failed read left as "Error" is not written, and the pass says so, also
        // outside service mode.
        Execute(db, "UPDATE mb_parameter SET value='Error' WHERE modreg=41002 AND pid IN"
                    " (SELECT id FROM mb_node WHERE parentID=" +
                        id + ")");
        // Exactly one message is expected, naming the first error by the row's ID and the 'Error'
        // value.
        FindAction(Form.get(), "MenuItemWriteToDevice")->trigger();
        const QStringList messages = TDialogService::Instance().Messages();
        QCOMPARE(messages.size(), 1);
        QVERIFY2(messages[0].contains(prefix(rs_main::rsersterfehler) + "ID "),
                 qPrintable(messages[0]));
        QVERIFY2(messages[0].contains(QStringLiteral("Error")), qPrintable(messages[0]));
        TDialogService::Instance().ClearMessages();
        // Reading again brings back what the device holds. It equals the earlier value, so 'Error'
        // was never sent.
        ReadAt(1);
        QCOMPARE(Value(db, filter), device);
    }

    void refusedConnectionIsNamed() {
        StartAll();
        ChooseTcp();
        // A port where nobody listens any more.
        const QString noDevice = rs_main::rsnodevicefoun.Text() + QLatin1Char('\n');
        // Ending the simulator closes its port, so the next connect is refused.
        Sim.reset();
        // The port connects on its own thread: the refusal is awaited before the read asks.
        QVERIFY(Form->DeviceConnection().OpenConnection());
        QTRY_COMPARE(Form->DeviceConnection().TCPport.LastOSErrorNumber(), ECONNREFUSED);
        ReadAt(1);
        // Exactly one message: the no-device text, then the cause formatted with "host:port".
        QCOMPARE(
            TDialogService::Instance().Messages(),
            QStringList{noDevice + FormatResource(rs_main::rsurstcpabgew.Text(),
                                                  {QStringLiteral("127.0.0.1:%1").arg(Port)})});
    }

    void readCanBeFollowedAndCancelled() {
        StartAll();
        ChooseTcp();
        ReadAt(1);
        const QString db = UserDb(*F);
        // Every value is marked 'stale', so rows that the cancelled pass did read can be counted
        // apart from those it did not.
        Execute(db, QStringLiteral("UPDATE mb_parameter SET value='stale'"));
        TDialogService::Instance().ClearMessages();
        // The progress window names what it reads; Cancel is pressed after a few rows.
        TPopupForm* popup = AppWindows().PopupForm;
        QString detail;
        // The probe lives on the stack and runs every 1 ms during the pass's event processing.
        // Form is its context, so it stops when the window goes.
        QTimer probe;
        probe.setInterval(1);
        connect(&probe, &QTimer::timeout, Form.get(), [&] {
            // Cancel is pressed only once the bar has a maximum, at least 3 rows are done and the
            // button shows. This guarantees the pass was cut short mid-way.
            if (!popup->isVisible() || popup->Balken()->maximum() == 0 ||
                popup->Balken()->value() < 3 || !popup->CancelButton()->isVisible())
                return;
            probe.stop();
            detail = popup->LabelDetail()->text();
            QTest::mouseClick(popup->CancelButton(), Qt::LeftButton);
        });
        probe.start();
        ReadAt(1);
        QVERIFY2(detail.startsWith(QStringLiteral("[ 1 ]")), qPrintable(detail));
        const QString id = DeviceId(db);
        // Readable rows of the device and its children. Cancelling after, say, 3 of 40 gives read
        // 3 and readable 40, which satisfies 3 <= read < readable.
        const QString rows = "SELECT count(*) FROM mb_parameter WHERE (access & 1)=1 AND pid IN"
                             " (SELECT id FROM mb_node WHERE id=" +
                             id + " OR parentID=" + id + ")";
        const QString read = Value(db, rows + " AND value<>'stale'");
        const QString readable = Value(db, rows);
        QVERIFY2(read.toInt() >= 3 && read.toInt() < readable.toInt(), qPrintable(read));
        // Cancelling closes the TCP port.
        QVERIFY(!Form->DeviceConnection().TCPport.Active());
        const QStringList messages = TDialogService::Instance().Messages();
        QCOMPARE(messages.size(), 1);
        QVERIFY2(
            messages[0].startsWith(FormatResource(rs_main::rslesenabgebr.Text(), {read, readable})),
            qPrintable(messages[0]));
        // The status bar shows the message's first part, up to its first ';'.
        QVERIFY(Form->StatusPanelText(0).startsWith(messages[0].section(QLatin1Char(';'), 0, 0)));
        // The grid was refilled with what was read.
        QVERIFY(Form->NodeTreeView()->isEnabled());
    }

    void secondCommandDuringAPassIsRefused() {
        StartAll();
        ChooseTcp();
        ReadAt(1);
        QTreeWidget* tree = Form->NodeTreeView();
        // The device node is selected, so the write command has a target and is enabled.
        tree->setCurrentItem(tree->topLevelItem(0)->child(0));
        QAction* write = FindAction(Form.get(), "MenuItemWriteToDevice");
        QVERIFY(write->isEnabled());
        // Once the read pass runs, and processes events, a write command arrives.
        bool locked = false;
        bool arrived = false;
        QTimer probe;
        probe.setInterval(1);
        connect(&probe, &QTimer::timeout, Form.get(), [&] {
            // The probe waits until the read pass is running. It then records whether the
            // commands, tree and grid are locked, and calls the write handler directly, as a
            // button click during the pass would.
            if (!Form->PassRunning())
                return;
            probe.stop();
            locked = !write->isEnabled() && !tree->isEnabled() &&
                     !Form->ParameterStringGrid()->isEnabled() &&
                     !FindAction(Form.get(), "MenuItemRestore")->isEnabled();
            arrived = true;
            Form->SpeedButtonWriteToDeviceClick(false);
        });
        probe.start();
        AnswerAddress(1);
        FindAction(Form.get(), "MenuItemReadFromDevice")->trigger();
        QVERIFY(arrived);
        QVERIFY(locked);
        // The trigger returns only when the read pass is over, and none is left running.
        QVERIFY(!Form->PassRunning());
        // The write ran neither inside the read nor after it; the read went through whole.
        QVERIFY(!Form->Memo1()->toPlainText().contains(QStringLiteral("geschrieben")));
        QCOMPARE(TDialogService::Instance().Messages().join("|"), QString());
        // No row is left as 'Error', so the read was not disturbed.
        QCOMPARE(Value(UserDb(*F), "SELECT count(*) FROM mb_parameter WHERE value='Error'"),
                 QStringLiteral("0"));
        QVERIFY(write->isEnabled());
        QVERIFY(tree->isEnabled());
    }

    void addressDialogOfTheChangeAndItsCancel() {
        StartAll();
        ChooseTcp();
        ReadAt(1);
        TDialogService::Instance().ClearMessages();
        // The bytes sent so far. Cancelling must leave this count unchanged.
        const std::int64_t sent = Form->DeviceConnection().TCPport.TXBytes();
        bool checked = false;
        WhenShown<TAddressForm>(AppWindows().AddressForm, [&](TAddressForm* f) {
            // The change dialog shows two fields, and the first is enabled and proposes the
            // selected device's address, 1.
            checked = f->TwoFields() && f->SpinEditAddress()->isEnabled() &&
                      f->SpinEditNewAddress()->isVisible() && f->SpinEditAddress()->value() == 1;
            f->SpinEditNewAddress()->setValue(9);
            f->reject();
        });
        FindAction(Form.get(), "MenuItemChangeAddress")->trigger();
        QVERIFY(checked);
        // Cancel sends nothing and says nothing.
        QCOMPARE(Form->DeviceConnection().TCPport.TXBytes(), sent);
        QCOMPARE(TDialogService::Instance().Messages().join("|"), QString());
        QCOMPARE(Value(UserDb(*F), "SELECT addr FROM mb_node WHERE id=" + DeviceId(UserDb(*F))),
                 QStringLiteral("1"));

        // The service interface answers at its own station: the first field is off.
        TModbusSetting device;
        // A default-constructed setting is applied in place of TCP. With it, the dialog disables
        // the first field and keeps the second enabled.
        Form->ApplyConnectionSettings(device);
        checked = false;
        WhenShown<TAddressForm>(AppWindows().AddressForm, [&](TAddressForm* f) {
            checked = !f->SpinEditAddress()->isEnabled() && f->SpinEditNewAddress()->isEnabled();
            f->reject();
        });
        FindAction(Form.get(), "MenuItemChangeAddress")->trigger();
        QVERIFY(checked);
        QCOMPARE(TDialogService::Instance().Messages().join("|"), QString());
    }

    void changeAddressMovesDeviceTreeAndDatabase() {
        StartAll();
        ChooseTcp();
        ReadAt(1);
        const QString db = UserDb(*F);
        const QString id = DeviceId(db);
        // The tool bar's and the menu's command propose the selected device's address too,
        // in the first field, focused with its text selected.
        bool proposed = false;
        WhenShown<TAddressForm>(AppWindows().AddressForm, [&](TAddressForm* f) {
            proposed = f->SpinEditAddress()->value() == 1 &&
                       f->SpinEditAddress()->findChild<QLineEdit*>()->selectedText() ==
                           QStringLiteral("1");
            f->SpinEditNewAddress()->setValue(5);
            f->accept();
        });
        // Not the address last used: the selected device's.
        Form->ModbusSetting().Address = 7;
        // It asks before it sends; No sends nothing.
        const std::int64_t sent = Form->DeviceConnection().TCPport.TXBytes();
        // No answer is queued, so the question is answered No. The test expects the question as
        // the only message and no bytes sent.
        FindAction(Form.get(), "MenuItemChangeAddress")->trigger();
        QVERIFY(proposed);
        const QString question = FormatResource(rs_address::rsfrageaend.Text(),
                                                {QStringLiteral("1"), QStringLiteral("5")});
        QCOMPARE(TDialogService::Instance().Messages(), QStringList{question});
        QCOMPARE(Form->DeviceConnection().TCPport.TXBytes(), sent);
        TDialogService::Instance().ClearMessages();
        AnswerAddress(1, 5);
        // This time Yes is queued for the same question, so the change is sent.
        TDialogService::Instance().QueueAnswer(true);
        FindAction(Form.get(), "MenuItemChangeAddress")->trigger();
        QCOMPARE(TDialogService::Instance().Messages(), QStringList{question});
        QCOMPARE(Form->StatusPanelText(0),
                 FormatResource(rs_address::rsadrgeaendert.Text(),
                                {QStringLiteral("1"), QStringLiteral("5")}));
        TDialogService::Instance().ClearMessages();
        // The node's address, the parameter row at modreg 45010, the stored settings and the tree
        // label all move to 5.
        QCOMPARE(Value(db, "SELECT addr FROM mb_node WHERE id=" + id), QStringLiteral("5"));
        QCOMPARE(Value(db, "SELECT value FROM mb_parameter WHERE pid=" + id + " AND modreg=45010"),
                 QStringLiteral("5"));
        QCOMPARE(Form->Settings().Modbus.Address, 5);
        QTreeWidgetItem* current = Form->NodeTreeView()->currentItem();
        QVERIFY(current);
        QVERIFY2(current->text(0).startsWith(QStringLiteral("[ 5 ]")),
                 qPrintable(current->text(0)));
        // The device now answers at 5 and is read into the same node.
        ReadAt(5);
        QCOMPARE(TDialogService::Instance().Messages().join("|"), QString());
        // Reading at station 5 fills the same node id instead of adding a new device.
        QCOMPARE(DeviceId(db), id);
    }

    void silentStationStoresNothing() {
        StartAll();
        ChooseTcp();
        ReadAt(9);
        // The message keeps its text and names the cause on a second line: the simulator, a
        // gateway over TCP, says that nobody answers behind it.
        QCOMPARE(TDialogService::Instance().Messages(),
                 QStringList{rs_main::rsnodevicefoun.Text() + QLatin1Char('\n') +
                             FormatResource(rs_main::rsursgeraetantw.Text(),
                                            {rs_main::rsdasgeraethin.Text()})});
        // The failed read stores no root node at all.
        QCOMPARE(Value(UserDb(*F), "SELECT count(*) FROM mb_node WHERE parentID=0"),
                 QStringLiteral("0"));
        // The pop-up command proposes the address of the item under the mouse, not the last one
        // used.
        TDialogService::Instance().ClearMessages();
        ReadAt(1);
        QCOMPARE(TDialogService::Instance().Messages().join("|"), QString());
        // The failed read at 9 still records 9 as the last address used, so the popup proposing 1
        // cannot come from the last address.
        ReadAt(9);
        QCOMPARE(Form->Settings().Modbus.Address, 9);
        QTreeWidget* tree = Form->NodeTreeView();
        QTreeWidgetItem* device = tree->topLevelItem(0)->child(0);
        // The right-button press over the device item names it for the popup command, even though
        // the selection then moves to the top-level item.
        QTest::mousePress(tree->viewport(), Qt::RightButton, {},
                          tree->visualItemRect(device).center());
        // The selection is elsewhere: only the press names the device.
        tree->setCurrentItem(tree->topLevelItem(0));
        int proposed = -1;
        WhenShown<TAddressForm>(AppWindows().AddressForm, [&](TAddressForm* f) {
            proposed = f->SpinEditAddress()->value();
            f->reject();
        });
        FindAction(Form.get(), "PopupItemReadFromDevice")->trigger();
        QCOMPARE(proposed, 1);
        // Cancelling the address dialog sends nothing and says nothing.
        TDialogService::Instance().ClearMessages();
        // The read dialog is rejected, so the read command sends nothing.
        WhenShown<TAddressForm>(AppWindows().AddressForm, [](TAddressForm* f) { f->reject(); });
        FindAction(Form.get(), "MenuItemReadFromDevice")->trigger();
        QCOMPARE(TDialogService::Instance().Messages().join("|"), QString());
    }
};

int main(int argc, char* argv[]) {
    // The process is prepared before QApplication is created. qExec runs the private slots in
    // declaration order and calls cleanup after each.
    PrepareGuiTestProcess();
    QApplication application(argc, argv);
    TDeviceCommandsTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "device_commands_guitest.moc"
