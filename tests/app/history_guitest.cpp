// The parameter history in the window against the device simulator over Modbus TCP: snapshots of
// read, write and read compared, a device changed behind the program's back found by the compare
// with the device, a snapshot restored into the database, and the parameter file commands
// (export, import with its summary before anything is stored, report).
#include "gui_fixture.h"

#include "app/address_form.h"
#include "app/app_windows.h"
#include "app/dialog_service.h"
#include "app/history_form.h"
#include "app/settings_form.h"
#include "devsim_process.h"
#include "i18n/strings_history.h"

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
#include <SQLiteCpp/SQLiteCpp.h>
#include <modbus.h>

#include <functional>

namespace {

QString UserDb(const TGuiFixture& f) {
    return f.DataHome() + QStringLiteral("/KOLVANE/RERUDADadivod/kolvanebus.db");
}

QString Value(const QString& path, const QString& sql) {
    SQLite::Database db(path.toStdString(), SQLite::OPEN_READONLY);
    SQLite::Statement q(db, sql.toStdString());
    return q.executeStep() ? QString::fromUtf8(q.getColumn(0).getText()) : QStringLiteral("<none>");
}

void Execute(const QString& path, const QString& sql) {
    SQLite::Database db(path.toStdString(), SQLite::OPEN_READWRITE);
    db.exec(sql.toStdString());
}

// Works a window once it shows, while the command waits in it; get names the window, which the
// command may make only when it runs.
void WhenShown(std::function<QDialog*()> get, std::function<void(QDialog*)> work) {
    auto* timer = new QTimer;
    timer->setInterval(10);
    QObject::connect(timer, &QTimer::timeout, [timer, get, work] {
        QDialog* dialog = get();
        if (!dialog || !dialog->isVisible())
            return;
        timer->stop();
        timer->deleteLater();
        work(dialog);
    });
    timer->start();
}

// The texts of the difference table, one line per row, cells joined by " | ".
QStringList DifferenceLines(THistoryForm* form) {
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

class THistoryTest : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<TGuiFixture> F;
    std::unique_ptr<TDevsimProcess> Sim;
    std::unique_ptr<TMainForm> Form;
    int Port = -1;
    QString Db;
    QString Setting; // where: the device's sub-node row of register 41002, a number of 0..600

    void StartAndRead() {
        F = std::make_unique<TGuiFixture>();
        QVERIFY(QFile::copy(QStringLiteral(PARSETTA_DEVICES_DB), F->InCwd("devices.db")));
        Sim = std::make_unique<TDevsimProcess>(
            PARSETTA_DEVSIM, PARSETTA_DEVICES_DB,
            std::vector<std::string>{"--tcp", "127.0.0.1:0", "--device", "000D@1"});
        Port = Sim->Port();
        QVERIFY(Port > 0);
        Form = F->Start({});
        Form->DeviceConnection().SetSettleMs(20);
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
        Read();
        Db = UserDb(*F);
        Setting = QStringLiteral(" WHERE modreg=41002 AND pid IN (SELECT id FROM mb_node WHERE "
                                 "parentID=(SELECT id FROM mb_node WHERE parentID=0))");
        TDialogService::Instance().ClearMessages();
    }

    void Read() {
        QTreeWidget* tree = Form->NodeTreeView();
        tree->setCurrentItem(tree->topLevelItem(0));
        WhenShown([] { return AppWindows().AddressForm; },
                  [](QDialog* dialog) {
                      static_cast<TAddressForm*>(dialog)->SpinEditAddress()->setValue(1);
                      dialog->accept();
                  });
        FindAction(Form.get(), "MenuItemReadFromDevice")->trigger();
    }

    QString Stored() { return Value(Db, "SELECT value FROM mb_parameter" + Setting); }
    void Store(const QString& value) {
        Execute(Db, "UPDATE mb_parameter SET value='" + value + "'" + Setting);
    }

    // Opens the history of the selected device, runs work in it, and closes it again.
    void InHistory(const std::function<void(THistoryForm*)>& work) {
        bool ran = false;
        WhenShown([this] { return static_cast<QDialog*>(Form->HistoryForm()); },
                  [&](QDialog* dialog) {
                      auto* form = static_cast<THistoryForm*>(dialog);
                      work(form);
                      ran = true;
                      form->reject();
                  });
        FindAction(Form.get(), "MenuItemHistory")->trigger();
        QVERIFY(ran);
    }

    // An independent master changes a register of the device.
    void WriteBehindTheProgram(int address, uint16_t value) {
        modbus_t* ctx = modbus_new_tcp("127.0.0.1", Port);
        modbus_set_slave(ctx, 1);
        QCOMPARE(modbus_connect(ctx), 0);
        QCOMPARE(modbus_write_register(ctx, address, value), 1);
        modbus_close(ctx);
        modbus_free(ctx);
    }

private slots:
    void cleanup() {
        Form.reset();
        Sim.reset();
        F.reset();
        TDialogService::Instance().ClearMessages();
    }

    void readEditWriteReadAreThreeSnapshotsAndTheEditShowsBetweenFirstAndLast() {
        StartAndRead();
        const QString before = Stored();
        Store(QStringLiteral("123"));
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
            QVERIFY2(list->item(2, 2)->text().contains(QString::number(Port)),
                     qPrintable(list->item(2, 2)->text()));
            QVERIFY(!form->ButtonCompare()->isEnabled());
            list->selectRow(0);
            list->selectionModel()->select(list->model()->index(2, 0),
                                           QItemSelectionModel::Select | QItemSelectionModel::Rows);
            QVERIFY(form->ButtonCompare()->isEnabled());
            form->ButtonCompare()->click();
            const QStringList lines = DifferenceLines(form);
            QCOMPARE(lines.size(), 1);
            QVERIFY2(lines[0].endsWith(" | " + before + " | 123"), qPrintable(lines[0]));
            QVERIFY(form->SummaryLabel()->text().contains(QStringLiteral("1")));
            // The last read and the database agree.
            list->selectRow(0);
            form->ButtonCompareDatabase()->click();
            QCOMPARE(form->DifferenceTable()->rowCount(), 0);
            QCOMPARE(form->SummaryLabel()->text(), rsgleich.Text());
        });
    }

    void deviceChangedBehindTheProgramIsFoundByTheCompareWithTheDevice() {
        StartAndRead();
        const QString before = Stored();
        QVERIFY(before != QStringLiteral("77"));
        WriteBehindTheProgram(1001, 77);
        InHistory([&](THistoryForm* form) {
            form->SnapshotTable()->selectRow(0);
            form->ButtonCompareDevice()->click();
            const QStringList lines = DifferenceLines(form);
            QCOMPARE(lines.size(), 1);
            QVERIFY2(lines[0].endsWith(" | " + before + " | 77"), qPrintable(lines[0]));
            QCOMPARE(form->DifferenceTable()->horizontalHeaderItem(3)->text(),
                     rs_history::rsgeraet.Text());
        });
        // The device was read into memory only, and the window's address stayed.
        QCOMPARE(Stored(), before);
        QCOMPARE(Value(Db, "SELECT count(*) FROM mb_history"), QStringLiteral("1"));
        QCOMPARE(TDialogService::Instance().Messages(), QStringList());
    }

    void snapshotRestoredIntoTheDatabaseAfterAQuestion() {
        StartAndRead();
        const QString before = Stored();
        Store(QStringLiteral("321"));
        const auto restore = [this] {
            InHistory([](THistoryForm* form) {
                form->SnapshotTable()->selectRow(0);
                form->ButtonRestore()->click();
            });
        };
        TDialogService::Instance().QueueAnswer(false);
        restore();
        QCOMPARE(Stored(), QStringLiteral("321"));
        TDialogService::Instance().QueueAnswer(true);
        restore();
        QCOMPARE(Stored(), before);
        QCOMPARE(Value(Db, "SELECT kind FROM mb_history ORDER BY id DESC"),
                 QStringLiteral("import"));
        QCOMPARE(TDialogService::Instance().Messages().size(), 2);
        QVERIFY(TDialogService::Instance().Messages()[0].startsWith(QStringLiteral("1 ")));
    }

    void importShowsItsSummaryBeforeStoringAndExportAndReportWriteFiles() {
        StartAndRead();
        TDialogService& dialogs = TDialogService::Instance();
        const QString before = Stored();
        const QString file = F->InCwd(QStringLiteral("device.json"));
        dialogs.QueueFileName(file);
        FindAction(Form.get(), "MenuItemExportParameters")->trigger();
        QVERIFY(QFile::exists(file));
        QCOMPARE(dialogs.Messages(), QStringList());

        // The file's value comes back over an edit; nothing is stored before the answer.
        Store(QStringLiteral("42"));
        dialogs.QueueFileName(file);
        dialogs.QueueAnswer(false);
        FindAction(Form.get(), "MenuItemImportParameters")->trigger();
        QCOMPARE(dialogs.Messages().size(), 1);
        QVERIFY2(dialogs.Messages()[0].contains(file), qPrintable(dialogs.Messages()[0]));
        QCOMPARE(Stored(), QStringLiteral("42"));
        dialogs.QueueFileName(file);
        dialogs.QueueAnswer(true);
        FindAction(Form.get(), "MenuItemImportParameters")->trigger();
        QCOMPARE(Stored(), before);
        QCOMPARE(Value(Db, "SELECT connection FROM mb_history ORDER BY id DESC"), file);

        // A file that is no parameter file is refused with its reason, nothing asked.
        const QString bad = F->InCwd(QStringLiteral("bad.json"));
        QFile out(bad);
        QVERIFY(out.open(QIODevice::WriteOnly));
        out.write("{ \"format\": ");
        out.close();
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
        QCOMPARE(dialogs.OpenedUrls().value(dialogs.OpenedUrls().size() - 1),
                 QUrl::fromLocalFile(report));
    }
};

int main(int argc, char** argv) {
    PrepareGuiTestProcess();
    QApplication app(argc, argv);
    TDialogService::Instance().SetTestMode(true);
    THistoryTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "history_guitest.moc"
