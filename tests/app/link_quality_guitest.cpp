// The link figures in the window against the simulator behind a simulated serial device server
// (--rtu-tcp): the link-quality page matches the device's own telegram counters, a time-out and
// an exception show under their kind, and each pass leaves its line in the info panel and its row
// in the user database, which the device's plot shows.
#include "gui_fixture.h"
#include "sql_file.h"

#include "app/address_form.h"
#include "app/app_windows.h"
#include "app/dialog_service.h"
#include "app/link_quality_panel.h"
#include "app/link_trend_form.h"
#include "app/link_trend_plot.h"
#include "app/modbus_diag_form.h"
#include "devcomm/link_figures.h"
#include "devsim_process.h"
#include "i18n/format_pattern.h"
#include "i18n/strings_link.h"

#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTableWidget>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

#include <functional>

namespace {

constexpr int kCounterReset = 1201;
constexpr int kCounters = 1210; // telegrams for the device, all telegrams, errors

// Works the next modal dialog of the given kind once it shows, while the command waits in it.
template <typename TDialog> void WhenShown(std::function<void(TDialog*)> work) {
    auto* timer = new QTimer(qApp);
    timer->setInterval(10);
    QObject::connect(timer, &QTimer::timeout, qApp, [timer, work] {
        auto* dialog = qobject_cast<TDialog*>(QApplication::activeModalWidget());
        if (!dialog || !dialog->isVisible())
            return;
        timer->stop();
        timer->deleteLater();
        work(dialog);
    });
    timer->start();
}

// The panel's cells of a station, empty when it has no row.
QStringList StationCells(TLinkQualityPanel* panel, int station) {
    QTableWidget* grid = panel->Grid();
    for (int r = 0; r < grid->rowCount(); ++r) {
        if (grid->item(r, lcStation)->text() != QString::number(station))
            continue;
        QStringList cells;
        for (int c = 0; c < grid->columnCount(); ++c)
            cells << grid->item(r, c)->text();
        return cells;
    }
    return {};
}

// The line of a pass up to the first figure not given.
QString LinePrefix(const TResourceString& pattern, QStringList figures) {
    const QString end = QStringLiteral("\x01");
    while (figures.size() < 3)
        figures << end;
    const QString line = FormatResource(pattern.Text(), figures);
    return line.left(line.indexOf(end));
}

} // namespace

class TLinkQualityTest : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<TGuiFixture> F;
    std::unique_ptr<TDevsimProcess> Sim;
    std::unique_ptr<TMainForm> Form;

    void StartAll() {
        F = std::make_unique<TGuiFixture>();
        QVERIFY(QFile::copy(QStringLiteral(PARSETTA_DEVICES_DB), F->InCwd("devices.db")));
        Sim = std::make_unique<TDevsimProcess>(
            PARSETTA_DEVSIM, PARSETTA_DEVICES_DB,
            std::vector<std::string>{"--rtu-tcp", "127.0.0.1:0", "--device", "000D@1"});
        const int port = Sim->Port();
        QVERIFY(port > 0);
        Form = F->Start({});
        QCOMPARE(Form->MainTimerTag(), 0);
        Form->DeviceConnection().SetSettleMs(20);
        TModbusSetting s;
        s.Protocol = ProtocolRtuOverTcp;
        s.Host = QStringLiteral("127.0.0.1");
        s.Port = port;
        s.Timeout = 1500; // roomy: no test here waits it out but the silent station's
        s.Address = 1;
        Form->ApplyConnectionSettings(s);
        TDialogService::Instance().ClearMessages();
    }
    void Read(int address) {
        QTreeWidget* tree = Form->NodeTreeView();
        if (!tree->currentItem())
            tree->setCurrentItem(tree->topLevelItem(0));
        WhenShown<TAddressForm>([address](TAddressForm* form) {
            form->SpinEditAddress()->setValue(address);
            form->accept();
        });
        FindAction(Form.get(), "MenuItemReadFromDevice")->trigger();
        QCOMPARE(TDialogService::Instance().Messages().join("|"), QString());
    }
    TLinkQualityPanel* OpenLinkQuality() {
        FindAction(Form.get(), "MenuItemLinkQuality")->trigger();
        TModbusDiagForm* form = AppWindows().ModbusDiagForm;
        return form->isVisible() ? form->LinkPanel() : nullptr;
    }
    // The connection open and connected (the TCP port connects in a thread of its own).
    bool Open() {
        TDeviceConnection& link = Form->DeviceConnection();
        return link.OpenConnection() &&
               QTest::qWaitFor([&link] { return link.TCPport.IsPortReady(); }, 5000);
    }
    TProtocolIOResult Request(int station, int memAddress, int count, int timeoutMs = 0) {
        TDeviceConnection& link = Form->DeviceConnection();
        if (!Open())
            return ioNullDriver;
        link.PLCBlockIdent.SetRequestTimeoutMs(timeoutMs);
        std::vector<uint16_t> registers;
        const TProtocolIOResult result = link.ReadBlock(station, memAddress, count, registers);
        link.PLCBlockIdent.SetRequestTimeoutMs(0);
        return result;
    }
    QString InfoValue(const QString& label) const {
        const QStringList labels = Form->MemoInfoLabel()->toPlainText().split('\n');
        const QStringList values =
            Form->findChild<QPlainTextEdit*>("MemoInfoValue")->toPlainText().split('\n');
        const int i = labels.indexOf(label);
        return i >= 0 ? values.value(i) : QString();
    }

private slots:
    void cleanup() {
        if (AppWindows().ModbusDiagForm)
            AppWindows().ModbusDiagForm->hide();
        Form.reset();
        Sim.reset();
        F.reset();
    }

    // From a reset on both sides the master counts as many requests to the device as the device
    // counts telegrams, and the read pass left its line and row.
    void panelMatchesTheDevicesOwnCounters() {
        StartAll();
        TDeviceConnection& link = Form->DeviceConnection();
        QVERIFY(Open());
        QCOMPARE(link.WriteBlock(1, 6, kCounterReset, {0}), ioOk);
        TLinkQualityPanel* panel = OpenLinkQuality();
        QVERIFY(panel);
        QVERIFY(!AppWindows().ModbusDiagForm->Pages()->isTabVisible(0));
        QVERIFY(panel->WayLabel()->text().contains(QStringLiteral("127.0.0.1")));
        panel->ResetButton()->click();
        AppWindows().ModbusDiagForm->hide();

        Read(1);
        std::vector<uint16_t> counters;
        QVERIFY(Open());
        QCOMPARE(link.ReadBlock(1, kCounters, 3, counters), ioOk);
        panel = OpenLinkQuality();
        QVERIFY(panel);
        const QStringList cells = StationCells(panel, 1);
        QVERIFY2(cells.size() == lcColumnCount, qPrintable(cells.join(' ')));
        QCOMPARE(cells[lcRequests], QString::number(counters[0]));
        QCOMPARE(cells[lcRequests], QString::number(counters[1]));
        QCOMPARE(counters[2], uint16_t{0});
        QCOMPARE(cells[lcAnswers], cells[lcRequests]);
        QCOMPARE(cells[lcTimeOuts], QStringLiteral("0"));
        QVERIFY(cells[lcP95] != QStringLiteral("-"));

        // The pass's own figures: its requests, all answered.
        const QString db = UserDb(*F);
        const QStringList passes = RowsOf(
            db, "SELECT kind, requests, answers, timeouts, checkfield, othererrors, p95_us > 0, "
                "connection FROM mb_linkpass");
        QCOMPARE(passes.size(), 1);
        const QStringList pass = passes[0].split('|');
        QCOMPARE(pass[0], QStringLiteral("read"));
        QVERIFY(pass[1].toInt() > 5 && pass[1].toInt() < cells[lcRequests].toInt());
        QCOMPARE(pass[2], pass[1]);
        QCOMPARE(pass.mid(3, 4), QStringList({"0", "0", "0", "1"}));
        QCOMPARE(pass[7], QStringLiteral("Modbus RTU over TCP - 127.0.0.1 : %1 @1")
                              .arg(Form->Settings().Modbus.Port));
        const QString line = InfoValue(rs_link::rsverbindung.Text());
        QVERIFY2(line.startsWith(LinePrefix(rs_link::rsleselinie, {pass[1], "0"})),
                 qPrintable(line));

        // scripts/link_quality_shot.sh takes the README's picture here, with a silent station.
        const QString shot = qEnvironmentVariable("PARSETTA_LINK_SHOT");
        if (!shot.isEmpty()) {
            AppWindows().ModbusDiagForm->hide();
            FindAction(Form.get(), "MenuItemLangEN")->trigger();
            QCOMPARE(Request(7, 5009, 1, 100), ioEmptyPacket);
            panel = OpenLinkQuality();
            QVERIFY(panel);
            QVERIFY(AppWindows().ModbusDiagForm->grab().save(shot));
        }
    }

    void timeOutAndExceptionShowUnderTheirKind() {
        StartAll();
        QCOMPARE(Request(7, 5009, 1, 100), ioEmptyPacket);
        QCOMPARE(Request(1, 9999, 1), ioIllegalRegAddress);
        QCOMPARE(Request(1, 5009, 1), ioOk);
        TLinkQualityPanel* panel = OpenLinkQuality();
        QVERIFY(panel);
        const QStringList silent = StationCells(panel, 7);
        QCOMPARE(silent.mid(lcRequests, 3), QStringList({"1", "0", "1"}));
        QCOMPARE(silent[lcP95], QStringLiteral("-"));
        // Stations in order: the device's row stays plain, the silent station's is marked.
        QCOMPARE(panel->Grid()->item(0, lcStation)->background().style(), Qt::NoBrush);
        QCOMPARE(panel->Grid()->item(1, lcStation)->background().color(), QColor(255, 214, 204));
        const QStringList device = StationCells(panel, 1);
        QCOMPARE(device.mid(lcRequests, 5), QStringList({"2", "2", "0", "0", "2: 1"}));
        QCOMPARE(device[lcOtherErrors], QStringLiteral("0"));
        // The page follows new requests while it is open.
        QCOMPARE(Request(1, 5009, 1), ioOk);
        QTRY_COMPARE_WITH_TIMEOUT(StationCells(panel, 1).value(lcRequests), QStringLiteral("3"),
                                  3000);
    }

    // Each pass adds a point to the device's plot; a write pass says "write".
    void writePassAddsItsPointToThePlot() {
        StartAll();
        Read(1);
        FindAction(Form.get(), "MenuItemWriteToDevice")->trigger();
        QCOMPARE(TDialogService::Instance().Messages().join("|"), QString());
        const QString line = InfoValue(rs_link::rsverbindung.Text());
        QVERIFY2(line.startsWith(LinePrefix(rs_link::rsschreiblinie, {})), qPrintable(line));
        const QStringList kinds = RowsOf(UserDb(*F), "SELECT kind FROM mb_linkpass ORDER BY id");
        QCOMPARE(kinds, QStringList({"read", "write"}));

        int points = -1;
        QString info;
        WhenShown<TLinkTrendForm>([&](TLinkTrendForm* form) {
            points = static_cast<int>(form->Plot()->Points().size());
            info = form->InfoLabel()->text();
            form->accept();
        });
        FindAction(Form.get(), "MenuItemLinkTrend")->trigger();
        QCOMPARE(points, 2);
        QVERIFY2(info.contains(QStringLiteral("2")), qPrintable(info));
    }
};

int main(int argc, char* argv[]) {
    PrepareGuiTestProcess();
    QApplication application(argc, argv);
    TLinkQualityTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "link_quality_guitest.moc"
