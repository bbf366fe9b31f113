// The parameter history in the window against the device simulator over Modbus TCP: snapshots of
// read, write and read compared, a device changed behind the program's back found by the compare
// with the device, a snapshot restored into the database, and the parameter file commands
// (export, import with its summary before anything is stored, report).
#include "gui_fixture.h"

#include "app/address_form.h"
#include "app/app_windows.h"
#include "app/clone_form.h"
#include "app/dialog_service.h"
#include "app/history_form.h"
#include "app/settings_form.h"
#include "devsim_process.h"
#include "i18n/strings_history.h"

#include <QCheckBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTableWidget>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>
#include <SQLiteCpp/SQLiteCpp.h>
#include <modbus.h>

#include <functional>

namespace {

QString Value(const QString& path, const QString& sql) {
    SQLite::Database db(path.toStdString(), SQLite::OPEN_READONLY);
    SQLite::Statement q(db, sql.toStdString());
    return q.executeStep() ? QString::fromUtf8(q.getColumn(0).getText()) : QStringLiteral("<none>");
}

void Execute(const QString& path, const QString& sql) {
    // A fresh connection is closed when the function returns, and the change is committed by then,
    // so the program sees it on its next read.
    SQLite::Database db(path.toStdString(), SQLite::OPEN_READWRITE);
    db.exec(sql.toStdString());
}

// Works a window once it shows, while the command waits in it; get names the window, which the
// command may make only when it runs.
void WhenShown(std::function<QDialog*()> get, std::function<void(QDialog*)> work) {
    // Parentless timer that deletes itself only after it has handed over a visible dialog. It
    // polls every 10 ms, and keeps firing inside the modal loop that the triggered command runs.
    auto* timer = new QTimer;
    timer->setInterval(10);
    QObject::connect(timer, &QTimer::timeout, [timer, get, work] {
        // get is called on every tick, because the window may only come into being once the
        // command runs.
        QDialog* dialog = get();
        if (!dialog || !dialog->isVisible())
            return;
        // Stopped before work runs, so the timer cannot fire again while work spins its own event
        // loops.
        timer->stop();
        timer->deleteLater();
        work(dialog);
    });
    timer->start();
}

// The texts of the difference table, one line per row, cells joined by " | ".
QStringList DifferenceLines(THistoryForm* form) {
    // For cells "Setting", "5" and "123" the line is "Setting | 5 | 123"; the tests match the tail
    // " | old | new".
    QStringList lines;
    QTableWidget* table = form->DifferenceTable();
    for (int row = 0; row < table->rowCount(); ++row) {
        QStringList cells;
        for (int column = 0; column < table->columnCount(); ++column)
            cells << table->item(row, column)->text();
        lines << cells.join(QStringLiteral(" | "));
    }
    return lines;
}

} // namespace

// Each test builds its own fixture, simulator and main window through StartAndRead, and cleanup
// tears all three down again.
class THistoryTest : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<TGuiFixture> F;
    std::unique_ptr<TDevsimProcess> Sim;
    std::unique_ptr<TMainForm> Form;
    // Stays -1 until StartSim has read the simulator's real port.
    int Port = -1;
    // The user database of the current fixture; set only after the start reads, in StartAndRead.
    QString Db;
    QString Setting; // where: the device's sub-node row of register 41002, a number of 0..600

    void StartSim(const QString& port, const std::vector<int>& addresses) {
        // Each address becomes a device of type 000D with its own identifier; address 2 gives
        // "000D@2,rfid=SN1002", which the clone test checks.
        std::vector<std::string> args{"--tcp", "127.0.0.1:" + port.toStdString()};
        for (int address : addresses) {
            args.push_back("--device");
            args.push_back("000D@" + std::to_string(address) + ",rfid=SN" +
                           std::to_string(1000 + address));
        }
        Sim = std::make_unique<TDevsimProcess>(PARSETTA_DEVSIM, PARSETTA_DEVICES_DB, args);
        // With port "0" the simulator picks a free port, and Port() reports the one it took.
        // StartAndRead fails the test unless that port is above 0.
        Port = Sim->Port();
    }

    void StartAndRead(const std::vector<int>& addresses = {1}) {
        F = std::make_unique<TGuiFixture>();
        // Copies the device database from the build rather than the small template from
        // MakeTemplate.
        QVERIFY(QFile::copy(QStringLiteral(PARSETTA_DEVICES_DB), F->InCwd("devices.db")));
        StartSim(QStringLiteral("0"), addresses);
        QVERIFY(Port > 0);
        Form = F->Start({});
        Form->DeviceConnection().SetSettleMs(20);
        // Queued before the trigger below, because the command waits in the modal settings window
        // until the handler accepts it.
        WhenShown([] { return AppWindows().SettingsForm; },
                  [this](QDialog* dialog) {
                      auto* form = static_cast<TSettingsForm*>(dialog);
                      form->RadioButtonTCP()->setChecked(true);
                      form->EditHost()->setText(QStringLiteral("127.0.0.1"));
                      form->EditPort()->setText(QString::number(Port));
                      form->SpinEditTimeout()->setValue(400);
                      form->accept();
                  });
        FindAction(Form.get(), "MenuItemCommunication")->trigger();
        // One read per simulated device, each through the address window.
        for (int address : addresses)
            Read(address);
        Db = UserDb(*F);
        // Setting always aims at the device at address 1; the other devices are reached through
        // SettingOf.
        Setting = SettingOf(1);
        // Each test then sees only the messages its own steps produce.
        TDialogService::Instance().ClearMessages();
    }

    void Read(int address = 1) {
        QTreeWidget* tree = Form->NodeTreeView();
        // The first top-level item is selected before the command, so the read has a selection to
        // act on.
        tree->setCurrentItem(tree->topLevelItem(0));
        WhenShown([] { return AppWindows().AddressForm; },
                  [address](QDialog* dialog) {
                      static_cast<TAddressForm*>(dialog)->SpinEditAddress()->setValue(address);
                      dialog->accept();
                  });
        FindAction(Form.get(), "MenuItemReadFromDevice")->trigger();
    }

    static QString SettingOf(int address) {
        // Innermost select: the top node with that address. Middle select: that node's child
        // nodes. Outer condition: the parameter row of register 41002 among those children. The
        // tests treat this row as device register 1001: after storing 111 and writing, register
        // 1001 reads 111.
        return QStringLiteral(" WHERE modreg=41002 AND pid IN (SELECT id FROM mb_node WHERE "
                              "parentID=(SELECT id FROM mb_node WHERE parentID=0 AND addr=%1))")
            .arg(address);
    }
    QString Stored() { return Value(Db, "SELECT value FROM mb_parameter" + Setting); }
    void Store(const QString& value) {
        // Changes the database directly rather than through the grid; the window shows the change
        // only once it reloads, which ShowSettingInGrid forces.
        Execute(Db, "UPDATE mb_parameter SET value='" + value + "'" + Setting);
    }

    // Opens the history of the selected device, runs work in it, and closes it again.
    void InHistory(const std::function<void(THistoryForm*)>& work) {
        // ran is captured by reference; the QVERIFY below fails the test if the history window
        // never showed while the command ran.
        bool ran = false;
        WhenShown([this] { return static_cast<QDialog*>(Form->HistoryForm()); },
                  [&](QDialog* dialog) {
                      auto* form = static_cast<THistoryForm*>(dialog);
                      work(form);
                      ran = true;
                      // work runs while the window is still open, and the reject then ends the
                      // command's modal wait.
                      form->reject();
                  });
        FindAction(Form.get(), "MenuItemHistory")->trigger();
        QVERIFY(ran);
    }

    // An independent master changes a register of the device, or reads one.
    void WriteBehindTheProgram(int address, uint16_t value, int unit = 1) {
        // A second libmodbus TCP master with its own connection. The register address is
        // libmodbus's zero-based protocol address, and modbus_write_register returns 1 on success.
        modbus_t* ctx = modbus_new_tcp("127.0.0.1", Port);
        modbus_set_slave(ctx, unit);
        QCOMPARE(modbus_connect(ctx), 0);
        QCOMPARE(modbus_write_register(ctx, address, value), 1);
        modbus_close(ctx);
        modbus_free(ctx);
    }
    int Register(int address, int unit = 1) {
        modbus_t* ctx = modbus_new_tcp("127.0.0.1", Port);
        modbus_set_slave(ctx, unit);
        uint16_t value = 0;
        const bool ok =
            modbus_connect(ctx) == 0 && modbus_read_registers(ctx, address, 1, &value) == 1;
        modbus_close(ctx);
        modbus_free(ctx);
        // -1 on a failed connection or read, which no 16-bit register value can be.
        return ok ? value : -1;
    }

    // Selects the tree item of the node that holds the setting row, so the grid shows it.
    int ShowSettingInGrid() {
        // The id of the node that owns the setting row; tree items carry node ids under
        // Qt::UserRole.
        const int node = Value(Db, "SELECT pid FROM mb_parameter" + Setting).toInt();
        QTreeWidget* tree = Form->NodeTreeView();
        // Away and back: the grid is filled afresh from the database.
        tree->setCurrentItem(tree->topLevelItem(0));
        for (QTreeWidgetItemIterator it(tree); *it; ++it) {
            // Only items with a parent and a grandparent are matched, so a top-level item or a
            // device item with the same id is never picked. The last match wins.
            if ((*it)->parent() && (*it)->parent()->parent() &&
                (*it)->data(0, Qt::UserRole).toInt() == node)
                tree->setCurrentItem(*it);
        }
        const QString id = Value(Db, "SELECT id FROM mb_parameter" + Setting);
        QTableWidget* grid = Form->ParameterStringGrid();
        // Column 2 of the grid holds the parameter id, so the row is found by the id of the
        // setting row.
        for (int row = 0; row < grid->rowCount(); ++row)
            if (grid->item(row, 2) && grid->item(row, 2)->text() == id)
                return row;
        return -1;
    }

private slots:
    void cleanup() {
        // Torn down in reverse order of creation: the windows first, the simulator next, and the
        // fixture last, which restores the current folder.
        Form.reset();
        Sim.reset();
        F.reset();
        TDialogService::Instance().ClearMessages();
    }

    void readEditWriteReadAreThreeSnapshotsAndTheEditShowsBetweenFirstAndLast() {
        StartAndRead();
        const QString before = Stored();
        Store(QStringLiteral("123"));
        // Writes the stored 123 to the device, and the read after it takes 123 back from the
        // device.
        FindAction(Form.get(), "MenuItemWriteToDevice")->trigger();
        Read();
        QCOMPARE(TDialogService::Instance().Messages(), QStringList());
        QCOMPARE(Stored(), QStringLiteral("123"));
        InHistory([&](THistoryForm* form) {
            QTableWidget* list = form->SnapshotTable();
            QCOMPARE(list->rowCount(), 3);
            // Newest first: read, write, read.
            using namespace rs_history;
            QCOMPARE(list->item(0, 1)->text(), rslesen.Text());
            QCOMPARE(list->item(1, 1)->text(), rsschreiben.Text());
            QCOMPARE(list->item(2, 1)->text(), rslesen.Text());
            // Row 2 is the oldest snapshot; its connection column names the simulator's port.
            QVERIFY2(list->item(2, 2)->text().contains(QString::number(Port)),
                     qPrintable(list->item(2, 2)->text()));
            // Nothing is selected yet; the compare button only becomes enabled once two rows are
            // selected below.
            QVERIFY(!form->ButtonCompare()->isEnabled());
            list->selectRow(0);
            // Adds row 2 to the selection without clearing row 0, so the newest and oldest reads
            // are compared.
            list->selectionModel()->select(list->model()->index(2, 0),
                                           QItemSelectionModel::Select | QItemSelectionModel::Rows);
            QVERIFY(form->ButtonCompare()->isEnabled());
            form->ButtonCompare()->click();
            const QStringList lines = DifferenceLines(form);
            QCOMPARE(lines.size(), 1);
            // The single difference ends with the value from the first read, then 123 from the
            // last read.
            QVERIFY2(lines[0].endsWith(" | " + before + " | 123"), qPrintable(lines[0]));
            QVERIFY(form->SummaryLabel()->text().contains(QStringLiteral("1")));
            // The last read and the database agree.
            list->selectRow(0);
            // With one snapshot selected, this button compares it against the database.
            form->ButtonCompareDatabase()->click();
            QCOMPARE(form->DifferenceTable()->rowCount(), 0);
            QCOMPARE(form->SummaryLabel()->text(), rsgleich.Text());
        });
    }

    void deviceChangedBehindTheProgramIsFoundByTheCompareWithTheDevice() {
        StartAndRead();
        const QString before = Stored();
        QVERIFY(before != QStringLiteral("77"));
        // Register 1001 is the setting row's register, changed without the program knowing.
        WriteBehindTheProgram(1001, 77);
        InHistory([&](THistoryForm* form) {
            form->SnapshotTable()->selectRow(0);
            form->ButtonCompareDevice()->click();
            const QStringList lines = DifferenceLines(form);
            QCOMPARE(lines.size(), 1);
            QVERIFY2(lines[0].endsWith(" | " + before + " | 77"), qPrintable(lines[0]));
            // Column 3 is headed as the device's column, so the newer side of the compare came
            // from the device.
            QCOMPARE(form->DifferenceTable()->horizontalHeaderItem(3)->text(),
                     rs_history::rsgeraet.Text());
        });
        // The device was read into memory only, and the window's address stayed.
        QCOMPARE(Stored(), before);
        // The single history row is the read from the start; the compare with the device added no
        // snapshot.
        QCOMPARE(Value(Db, "SELECT count(*) FROM mb_history"), QStringLiteral("1"));
        QCOMPARE(TDialogService::Instance().Messages(), QStringList());
    }

    void snapshotRestoredIntoTheDatabaseAfterAQuestion() {
        StartAndRead();
        const QString before = Stored();
        Store(QStringLiteral("321"));
        // Row 0 is the newest snapshot, which holds the value read at the start.
        const auto restore = [this] {
            InHistory([](THistoryForm* form) {
                form->SnapshotTable()->selectRow(0);
                form->ButtonRestore()->click();
            });
        };
        // A refused question must leave the stored 321 in place.
        TDialogService::Instance().QueueAnswer(false);
        restore();
        QCOMPARE(Stored(), QStringLiteral("321"));
        TDialogService::Instance().QueueAnswer(true);
        restore();
        QCOMPARE(Stored(), before);
        // The newest history row after the restore has the kind "import".
        QCOMPARE(Value(Db, "SELECT kind FROM mb_history ORDER BY id DESC"),
                 QStringLiteral("import"));
        // Two messages over both runs; the first begins with "1 ", matching the single row whose
        // value differs.
        QCOMPARE(TDialogService::Instance().Messages().size(), 2);
        QVERIFY(TDialogService::Instance().Messages()[0].startsWith(QStringLiteral("1 ")));
    }

    void importShowsItsSummaryBeforeStoringAndExportAndReportWriteFiles() {
        StartAndRead();
        TDialogService& dialogs = TDialogService::Instance();
        const QString before = Stored();
        const QString file = F->InCwd(QStringLiteral("device.json"));
        // The queued name stands in for the file chooser; the export must finish without any
        // message.
        dialogs.QueueFileName(file);
        FindAction(Form.get(), "MenuItemExportParameters")->trigger();
        QVERIFY(QFile::exists(file));
        QCOMPARE(dialogs.Messages(), QStringList());

        // The file's value comes back over an edit; nothing is stored before the answer.
        Store(QStringLiteral("42"));
        dialogs.QueueFileName(file);
        // Refusing: the one message shown is the summary, which names the file, and the stored
        // value stays 42.
        dialogs.QueueAnswer(false);
        FindAction(Form.get(), "MenuItemImportParameters")->trigger();
        QCOMPARE(dialogs.Messages().size(), 1);
        QVERIFY2(dialogs.Messages()[0].contains(file), qPrintable(dialogs.Messages()[0]));
        QCOMPARE(Stored(), QStringLiteral("42"));
        dialogs.QueueFileName(file);
        dialogs.QueueAnswer(true);
        FindAction(Form.get(), "MenuItemImportParameters")->trigger();
        QCOMPARE(Stored(), before);
        // The newest history row records the imported file's path as its connection.
        QCOMPARE(Value(Db, "SELECT connection FROM mb_history ORDER BY id DESC"), file);

        // A file that is no parameter file is refused with its reason, nothing asked.
        const QString bad = F->InCwd(QStringLiteral("bad.json"));
        QFile out(bad);
        QVERIFY(out.open(QIODevice::WriteOnly));
        // A JSON text cut off in the middle, so the file cannot be read as a parameter file.
        out.write("{ \"format\": ");
        out.close();
        // Cleared so the count below counts only the refusal; no answer is queued, since nothing
        // may be asked.
        dialogs.ClearMessages();
        dialogs.QueueFileName(bad);
        FindAction(Form.get(), "MenuItemImportParameters")->trigger();
        QCOMPARE(dialogs.Messages().size(), 1);
        QVERIFY(dialogs.Messages()[0].contains(bad));

        // The report is opened once it is written.
        const QString report = F->InCwd(QStringLiteral("report.html"));
        dialogs.QueueFileName(report);
        FindAction(Form.get(), "MenuItemServiceReport")->trigger();
        QVERIFY(QFile::exists(report));
        // value() of an empty list gives an empty QUrl, so the compare fails instead of crashing
        // when nothing was opened.
        QCOMPARE(dialogs.OpenedUrls().value(dialogs.OpenedUrls().size() - 1),
                 QUrl::fromLocalFile(report));
    }
    void rowsEditedSinceTheLastReadAreMarkedAndWrittenAlone() {
        StartAndRead();
        int row = ShowSettingInGrid();
        QVERIFY(row >= 0);
        QTableWidget* grid = Form->ParameterStringGrid();
        // Right after a read the row matches the device and is shown in plain type.
        QVERIFY(!grid->item(row, 0)->font().bold());
        Store(QStringLiteral("111"));
        // Reloading shows the row edited since the last read in bold, in columns 0 and 1.
        row = ShowSettingInGrid();
        QVERIFY(grid->item(row, 0)->font().bold());
        QVERIFY(grid->item(row, 1)->font().bold());
        // A neighbour in the same register block, changed on the device meanwhile, survives a
        // write of the changed rows only; the write of every row would put the stored one back.
        WriteBehindTheProgram(1002, 2);
        FindAction(Form.get(), "MenuItemWriteChanged")->trigger();
        QCOMPARE(TDialogService::Instance().Messages(), QStringList());
        // Only the edited row was written: register 1001 has the new value, and the neighbour
        // keeps the device's own 2.
        QCOMPARE(Register(1001), 111);
        QCOMPARE(Register(1002), 2);
        row = ShowSettingInGrid();
        // After the write the row is no longer marked.
        QVERIFY(!grid->item(row, 0)->font().bold());
        FindAction(Form.get(), "MenuItemWriteChanged")->trigger();
        // With nothing changed, the second write does nothing except report that nothing changed.
        QCOMPARE(TDialogService::Instance().Messages(),
                 QStringList({rs_history::rsnichtsgeaendert.Text()}));
    }

    void cloneOntoTwoOfThreeWithOneStoppedReportsEachAndLeavesTheThirdAlone() {
        StartAndRead({1, 2, 3, 4});
        // Device 3 goes away: the simulator comes back on its port without it.
        const QString port = QString::number(Port);
        Sim.reset();
        // Restarted on the old port without address 3, so the program's stored connection still
        // reaches devices 1, 2 and 4.
        StartSim(port, {1, 2, 4});
        Execute(Db, "UPDATE mb_parameter SET value='55'" + SettingOf(1));
        // Device 4 is not chosen, and this value must survive the clone unchanged.
        const QString fourth = Value(Db, "SELECT value FROM mb_parameter" + SettingOf(4));
        QVERIFY(fourth != QStringLiteral("55"));
        // Device 1 is the clone source, carrying 55 in its setting row.
        Form->SelectNodeByAddress(1);
        const auto idOf = [this](int address) {
            // The id of the top-level node that has the given address.
            return Value(Db, QStringLiteral("SELECT id FROM mb_node WHERE parentID=0 AND addr=%1")
                                 .arg(address))
                .toInt();
        };
        QStringList results;
        bool ran = false;
        WhenShown([this] { return static_cast<QDialog*>(Form->CloneForm()); },
                  [&](QDialog* dialog) {
                      auto* form = static_cast<TCloneForm*>(dialog);
                      ran = true;
                      // The window is expected to list the three other devices; any other count
                      // skips the apply and leaves the result checks below to fail.
                      if (form->DeviceTable()->rowCount() == 3) {
                          form->SetChecked(idOf(2), true);
                          form->SetChecked(idOf(3), true);
                          form->CheckWrite()->setChecked(true);
                          form->ButtonApply()->click();
                      }
                      QTableWidget* table = form->ResultTable();
                      for (int row = 0; row < table->rowCount(); ++row) {
                          QStringList cells;
                          for (int column = 0; column < table->columnCount(); ++column)
                              cells << table->item(row, column)->text();
                          results << cells.join(QStringLiteral(" | "));
                      }
                      form->reject();
                  });
        FindAction(Form.get(), "MenuItemClone")->trigger();
        QVERIFY(ran);
        using namespace rs_history;
        // One result row per chosen device: address 2 first, then 3.
        QCOMPARE(results.size(), 2);
        QVERIFY2(results[0].startsWith(QStringLiteral("[ 2 ]")), qPrintable(results[0]));
        QVERIFY2(results[0].endsWith(" | " + rsok.Text() + " | " + rsok.Text()),
                 qPrintable(results[0]));
        QVERIFY2(results[1].startsWith(QStringLiteral("[ 3 ]")), qPrintable(results[1]));
        // Device 3 is marked as not answering.
        QVERIFY2(results[1].contains(QStringLiteral(" | ") + rsnein.Text() + " | " +
                                     rskeinantwort.Text()),
                 qPrintable(results[1]));
        QCOMPARE(Value(Db, "SELECT value FROM mb_parameter" + SettingOf(2)), QStringLiteral("55"));
        // Device 3's row in the database also holds 55, even though writing to it got no answer.
        QCOMPARE(Value(Db, "SELECT value FROM mb_parameter" + SettingOf(3)), QStringLiteral("55"));
        QCOMPARE(Value(Db, "SELECT value FROM mb_parameter" + SettingOf(4)), fourth);
        QCOMPARE(Register(1001, 2), 55);
        // Device 4 is untouched, both on the device and in the database.
        QVERIFY(Register(1001, 4) != 55);
        // Each device keeps its own address and identification.
        QCOMPARE(Value(Db, QStringLiteral("SELECT rfid FROM mb_node WHERE id=%1").arg(idOf(2))),
                 QStringLiteral("SN1002"));
    }
};

int main(int argc, char** argv) {
    // Must come before the application object, so that the environment is in place when Qt starts
    // up.
    PrepareGuiTestProcess();
    QApplication app(argc, argv);
    // Test mode is set before any fixture exists; each fixture's constructor sets it again.
    TDialogService::Instance().SetTestMode(true);
    THistoryTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "history_guitest.moc"
