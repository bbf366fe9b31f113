// "Scan bus" on the real window against the device simulator over Modbus TCP: the result held
// against a prepared inventory, the chosen new devices read into the tree, a found device shown
// in the tree, and Cancel taking effect before the next probe.
#include "gui_fixture.h"

#include "app/app_windows.h"
#include "app/dialog_service.h"
#include "app/scan_bus_form.h"
#include "devsim_process.h"
#include "i18n/strings_scanbus.h"

#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QSpinBox>
#include <QTableWidget>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>
#include <SQLiteCpp/SQLiteCpp.h>

#include <functional>

namespace {

QString Value(const QString& path, const QString& sql) {
    SQLite::Database db(path.toStdString(), SQLite::OPEN_READONLY);
    SQLite::Statement q(db, sql.toStdString());
    return q.executeStep() ? QString::fromUtf8(q.getColumn(0).getText()) : QStringLiteral("<none>");
}

// Works the scan dialog once it shows, while the command waits in it; closes it afterwards
// whatever the work did, so a failed check cannot leave the test waiting.
void WhenScanDialogShows(std::function<void(TScanBusForm*)> work) {
    TScanBusForm* form = AppWindows().ScanBusForm;
    auto* timer = new QTimer(form);
    timer->setInterval(10);
    QObject::connect(timer, &QTimer::timeout, form, [timer, form, work] {
        if (!form->isVisible())
            return;
        timer->stop();
        timer->deleteLater();
        work(form);
        if (form->isVisible())
            form->reject();
    });
    timer->start();
}

QStringList Column(const QTableWidget* table, int column) {
    QStringList texts;
    for (int row = 0; row < table->rowCount(); ++row)
        texts << (table->item(row, column) ? table->item(row, column)->text() : QString());
    return texts;
}

int RowOf(const QTableWidget* table, const QString& address) {
    return static_cast<int>(Column(table, 0).indexOf(address));
}

} // namespace

class TScanBusTest : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<TGuiFixture> F;
    std::unique_ptr<TDevsimProcess> Sim;
    std::unique_ptr<TMainForm> Form;

    void StartAll(const std::vector<std::string>& devices) {
        F = std::make_unique<TGuiFixture>();
        QVERIFY(QFile::copy(QStringLiteral(PARSETTA_DEVICES_DB), F->InCwd("devices.db")));
        std::vector<std::string> args{"--tcp", "127.0.0.1:0"};
        args.insert(args.end(), devices.begin(), devices.end());
        Sim = std::make_unique<TDevsimProcess>(PARSETTA_DEVSIM, PARSETTA_DEVICES_DB, args);
        const int port = Sim->Port();
        QVERIFY(port > 0);
        Form = F->Start({});
        QCOMPARE(Form->MainTimerTag(), 0);
        Form->DeviceConnection().SetSettleMs(20);
        TModbusSetting setting;
        setting.Protocol = ProtocolTCP;
        setting.Host = QStringLiteral("127.0.0.1");
        setting.Port = port;
        setting.Timeout = 400;
        Form->ApplyConnectionSettings(setting);
        TDialogService::Instance().ClearMessages();
    }

    // An inventory device from the template, at an address with an identification text.
    int AddInventoryDevice(int templateId, int address, const QString& rfid) {
        const int id = Form->NodeManager().AddNodeFromTemplate(templateId);
        Form->Db().SQLite3Con.Execute(QStringLiteral("UPDATE mb_node SET addr=%1, rfid='%2' "
                                                     "WHERE id=%3")
                                          .arg(address)
                                          .arg(rfid)
                                          .arg(id),
                                      0);
        return id;
    }

private slots:
    void cleanup() {
        Form.reset();
        Sim.reset();
        F.reset();
    }

    void scanClassifiesAddsAndShowsDevices() {
        StartAll(
            {"--device", "000D@1", "--device", "0008@7,rfid=DI4-MOVED", "--device", "0006@200"});
        const int moved = AddInventoryDevice(1, 3, QStringLiteral("DI4-MOVED"));
        AddInventoryDevice(8, 5, QStringLiteral("DO4-GONE"));
        Form->BuildTree(Form->CurrentSegmentId());

        QStringList addresses, statuses, afterAdd, garbled, progress;
        bool addEnabled = false;
        WhenScanDialogShows([&](TScanBusForm* form) {
            // Over TCP there are no line settings to try; the whole range is offered.
            QVERIFY(!form->ListBaudRates()->isEnabled());
            QCOMPARE(form->SpinEditTo()->value(), 247);
            form->ButtonStart()->click();
            progress << form->LabelProgress()->text();
            addresses = Column(form->TableFound(), 0);
            statuses = Column(form->TableFound(), 7);
            garbled = Column(form->TableGarbled(), 0);
            addEnabled = form->ButtonAdd()->isEnabled();
            form->ButtonAdd()->click();
            afterAdd = Column(form->TableFound(), 7);
            progress << form->LabelProgress()->text();
            form->TableFound()->selectRow(RowOf(form->TableFound(), QStringLiteral("7")));
            form->ButtonShow()->click();
        });
        FindAction(Form.get(), "MenuItemScanBus")->trigger();

        using namespace rs_scanbus;
        // By address, the missing device among the found ones.
        QCOMPARE(addresses, (QStringList{"1", "5", "7", "200"}));
        QCOMPARE(statuses, (QStringList{rsneu.Text(), rsfehlt.Text(), rsverschoben.Text().arg(3),
                                        rsneu.Text()}));
        QCOMPARE(garbled, QStringList()); // the units without device answered exception 11
        QCOMPARE(progress.value(0), rsfertig.Text().arg(3).arg(0));
        QVERIFY(addEnabled);
        // The two new devices were read into the inventory and are in it now.
        QCOMPARE(afterAdd, (QStringList{rsiminventar.Text(), rsfehlt.Text(),
                                        rsverschoben.Text().arg(3), rsiminventar.Text()}));
        QCOMPARE(progress.value(1), rsaufgenommen.Text().arg(2));
        const QString db = UserDb(*F);
        for (const char* type : {"000D", "0006"}) {
            const QString id = Value(db, QStringLiteral("SELECT id FROM mb_node WHERE parentID=0 "
                                                        "AND devid='%1'")
                                             .arg(QLatin1String(type)));
            QVERIFY2(id != QStringLiteral("<none>"), type);
            QVERIFY(!Value(db, "SELECT rfid FROM mb_node WHERE id=" + id).isEmpty());
            QCOMPARE(Value(db, "SELECT count(*) FROM mb_parameter p JOIN mb_node n ON p.pid=n.id "
                               "WHERE (n.id=" +
                                   id + " OR n.parentID=" + id +
                                   ") AND (p.access & 1)=1 AND p.value='Error'"),
                     QStringLiteral("0"));
        }
        QCOMPARE(TDialogService::Instance().Messages(), QStringList());
        // "Show in tree" closed the dialog on the moved device's node.
        QVERIFY(!AppWindows().ScanBusForm->isVisible());
        QTreeWidgetItem* current = Form->NodeTreeView()->currentItem();
        QVERIFY(current);
        QCOMPARE(current->data(0, Qt::UserRole).toInt(), moved);
        // The connection has its own settings back.
        QCOMPARE(Form->DeviceConnection().Setting(), Form->Settings().Modbus);
    }

    void cancelTakesEffectBeforeTheNextProbe() {
        StartAll({"--device", "000D@1"});
        int cancelledAt = -1;
        TBusScanResult result;
        WhenScanDialogShows([&](TScanBusForm* form) {
            // The scan handles the window's events before every probe: the click lands there.
            QTimer watch;
            QObject::connect(&watch, &QTimer::timeout, form, [&] {
                if (cancelledAt < 0 && form->ProgressBar()->value() >= 20) {
                    cancelledAt = form->ProgressBar()->value();
                    form->ButtonCancel()->click();
                }
            });
            watch.start(0);
            form->ButtonStart()->click();
            result = Form->LastScan();
            QCOMPARE(form->LabelProgress()->text(), rs_scanbus::rsabgebrochen.Text().arg(1).arg(0));
            QVERIFY(form->ButtonStart()->isEnabled());
        });
        Form->findChild<QToolButton*>(QStringLiteral("SpeedButtonScanBus"))->click();
        QVERIFY(cancelledAt >= 20);
        QVERIFY(result.Cancelled);
        // The probe under way when Cancel came was the last.
        QVERIFY(result.Probes <= cancelledAt + 1);
        QVERIFY(result.Probes >= cancelledAt);
    }
};

int main(int argc, char* argv[]) {
    PrepareGuiTestProcess();
    QApplication application(argc, argv);
    TScanBusTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "scan_bus_guitest.moc"
