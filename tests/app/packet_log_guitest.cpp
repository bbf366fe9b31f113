// The packet log page of the real main window (service mode) against the device simulator over
// Modbus TCP: the lines of each request in order, nothing while the page is hidden, the station
// and errors-only filters, pause, and save.
#include "gui_fixture.h"

#include "../tools/devsim_process.h"
#include "app/dialog_service.h"
#include "app/packet_log_page.h"
#include "i18n/strings_packetlog.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QStackedWidget>
#include <QTableView>
#include <QTest>

namespace {

// Path of a built file: the configured path when it is set and not empty, otherwise name in the
// bin directory next to the test's own directory, e.g. <app dir>/../bin/devices.db.
QString BuiltFile(const char* configured, const QString& name) {
    if (configured && *configured)
        return QString::fromUtf8(configured);
    return QCoreApplication::applicationDirPath() + QStringLiteral("/../bin/") + name;
}

#ifdef PARSETTA_DEVSIM
// Without the macro the pointer is null, and BuiltFile falls back to the bin directory.
const char* const kDevsim = PARSETTA_DEVSIM;
#else
const char* const kDevsim = nullptr;
#endif
#ifdef PARSETTA_DEVICES_DB
const char* const kDevicesDb = PARSETTA_DEVICES_DB;
#else
const char* const kDevicesDb = nullptr;
#endif

} // namespace

// QTest calls cleanup after each test slot, so each test builds its own fixture, simulator and
// window in StartAll.
class TPacketLogTest : public QObject {
    Q_OBJECT

private:
    // Made in StartAll in the order fixture, simulator, form; cleanup destroys them in reverse.
    std::unique_ptr<TGuiFixture> F;
    std::unique_ptr<TDevsimProcess> Sim;
    std::unique_ptr<TMainForm> Form;
    // Taken from Form in StartAll and used only while Form exists.
    TPacketLogPage* Page = nullptr;

    // The window in service mode, connected over Modbus TCP to a UT10 at 1 and an AI4 at 3.
    void StartAll() {
        const QString devsim = BuiltFile(kDevsim, QStringLiteral("parsetta-devsim"));
        const QString db = BuiltFile(kDevicesDb, QStringLiteral("devices.db"));
        if (!QFileInfo::exists(devsim) || !QFileInfo::exists(db))
            QSKIP("the device simulator is not built");
        F = std::make_unique<TGuiFixture>();
        // The form reads devices.db from the fixture's working directory, so the same database is
        // copied there.
        QVERIFY(QFile::copy(db, F->InCwd("devices.db")));
        // Port 0 lets the simulator pick a free port, read back with Port(). It serves two
        // devices, at stations 1 and 3.
        Sim = std::make_unique<TDevsimProcess>(devsim.toStdString(), db.toStdString(),
                                               std::vector<std::string>{"--tcp", "127.0.0.1:0",
                                                                        "--device", "000D@1",
                                                                        "--device", "0006@3"});
        const int port = Sim->Port();
        QVERIFY(port > 0);
        Form = F->Start({QStringLiteral("/KOLVANE")});
        QCOMPARE(Form->MainTimerTag(), 0);
        // A short settle time keeps the repeated reads of the tests quick.
        Form->DeviceConnection().SetSettleMs(20);
        TModbusSetting s;
        s.Protocol = ProtocolTCP;
        s.Host = QStringLiteral("127.0.0.1");
        s.Port = port;
        s.Timeout = 500;
        s.Address = 1;
        Form->ApplyConnectionSettings(s);
        Page = Form->PacketLogPage();
        QVERIFY(Page);
    }
    // One read of two registers at 3000; true when the device answered.
    bool Read(int station) {
        TDeviceConnection& c = Form->DeviceConnection();
        std::vector<uint16_t> registers;
        // The connection is opened before every read; ReadBlock must return ioOk for the read to
        // count as answered.
        return c.OpenConnection() && c.ReadBlock(station, 3000, 2, registers) == ioOk;
    }
    void ShowPage() {
        QAction* item = FindAction(Form.get(), "MenuItemPacketLog");
        QVERIFY(item->isVisible());
        item->trigger();
        QCOMPARE(Form->Notebook1()->currentWidget(), Page);
        QVERIFY(Page->Attached());
    }
    // Cell texts of one row of the page's model, indexed by the pc* columns.
    QStringList Row(int row) const { return Page->Model()->Cells(row); }
    int Rows() const { return Page->Model()->rowCount(); }

private slots:
    // Form goes first, then the simulator it talks to, then the fixture and its files; queued
    // dialog messages are cleared for the next test.
    void cleanup() {
        Form.reset();
        Sim.reset();
        F.reset();
        TDialogService::Instance().ClearMessages();
    }

    void showsEachRequestBeforeItsAnswerAndFilters() {
        StartAll();
        // Nothing is collected while the page is not shown.
        QVERIFY(Read(1));
        ShowPage();
        QVERIFY(Read(1));
        QVERIFY(Read(3));
        QVERIFY(!Read(9)); // no device there: the simulator answers exception 11
        // Lines reach the model later, so QTRY waits for them. Six rows come from three requests
        // and three answers; the read before ShowPage added none.
        QTRY_COMPARE(Rows(), 6);
        using namespace rs_packetlog;
        const QString function = QStringLiteral("03 Read Holding Registers");
        const int stations[] = {1, 3, 9};
        for (int i = 0; i < 3; ++i) {
            const QStringList sent = Row(2 * i);
            const QStringList received = Row(2 * i + 1);
            QCOMPARE(sent[pcDirection], rsgesendet.Text());
            QCOMPARE(received[pcDirection], rsempfangen.Text());
            for (const QStringList& row : {sent, received}) {
                QCOMPARE(row[pcStation], QString::number(stations[i]));
                QCOMPARE(row[pcFunction], function);
            }
            // The MBAP header's unit identifier is the station; the request reads 2 at 3000.
            QVERIFY2(sent[pcBytes].endsWith(QStringLiteral(" 00 06 %1 03 0B B8 00 02")
                                                .arg(stations[i], 2, 16, QLatin1Char('0'))
                                                .toUpper()),
                     qPrintable(sent[pcBytes]));
            // Time cells are compared as strings.
            QVERIFY(sent[pcTime] <= received[pcTime]);
        }
        QCOMPARE(Row(1)[pcResult], rsok.Text());
        // Row 5 is station 9's answer, carrying exception code 0B.
        QCOMPARE(Row(5)[pcResult], rsausnahme.Text().arg(QStringLiteral("0B")));
        QVERIFY(Row(5)[pcBytes].endsWith(QStringLiteral("09 83 0B")));

        Page->StationBox()->setValue(3);
        QCOMPARE(Rows(), 2);
        QCOMPARE(Row(0)[pcStation], QStringLiteral("3"));
        QCOMPARE(Row(1)[pcStation], QStringLiteral("3"));
        // Station 0 removes the station filter.
        Page->StationBox()->setValue(0);
        Page->ErrorsBox()->setChecked(true);
        QCOMPARE(Rows(), 2);
        QCOMPARE(Row(0)[pcStation], QStringLiteral("9"));
        QCOMPARE(Row(1)[pcResult], rsausnahme.Text().arg(QStringLiteral("0B")));
        // A new failed exchange joins the filtered view, a good one does not.
        QVERIFY(Read(1));
        QVERIFY(!Read(9));
        // Filtered to errors, the new failed request and its answer add two rows; the good read
        // adds none.
        QTRY_COMPARE(Rows(), 4);
        QCOMPARE(Row(3)[pcStation], QStringLiteral("9"));

        // Leaving the page detaches it: the next request is not collected.
        Form->Notebook1()->setCurrentIndex(0);
        QVERIFY(!Page->Attached());
        Page->ErrorsBox()->setChecked(false);
        const int before = Rows();
        QVERIFY(Read(3));
        // Processes any queued lines now, so the unchanged count really means nothing was
        // collected.
        Page->TakeQueued();
        QCOMPARE(Rows(), before);
    }

    void pauseHoldsLinesBackAndSaveWritesWhatIsShown() {
        StartAll();
        ShowPage();
        QVERIFY(Read(1));
        QTRY_COMPARE(Rows(), 2);
        Page->PauseButton()->setChecked(true);
        QVERIFY(Read(3));
        // While paused, lines are held back rather than shown; the count label reports 2 in each
        // of its three fields.
        Page->TakeQueued();
        QCOMPARE(Rows(), 2);
        const QString two = QStringLiteral("2");
        QCOMPARE(Page->CountLabel()->text(), rs_packetlog::rsangehalten.Text().arg(two, two, two));
        Page->PauseButton()->setChecked(false);
        // Unpausing shows the held lines, the station 3 pair at rows 2 and 3.
        QCOMPARE(Rows(), 4);
        QCOMPARE(Row(2)[pcStation], QStringLiteral("3"));

        Page->StationBox()->setValue(3);
        const QString path = F->InCwd("packets.txt");
        TDialogService::Instance().QueueFileName(path);
        QTest::mouseClick(Page->SaveButton(), Qt::LeftButton);
        // The file holds a tab-separated header line and then only the rows currently shown, here
        // station 3's two: three lines in all, each ended by a newline.
        QStringList expected{Page->Model()->Texts().Columns.join(QLatin1Char('\t'))};
        for (int row = 0; row < Rows(); ++row)
            expected << Row(row).join(QLatin1Char('\t'));
        QCOMPARE(ReadText(path), expected.join(QLatin1Char('\n')) + QLatin1Char('\n'));
        QCOMPARE(expected.size(), 3);

        QTest::mouseClick(Page->ClearButton(), Qt::LeftButton);
        QCOMPARE(Rows(), 0);
        Page->StationBox()->setValue(0);
        // After Clear, dropping the filter brings no rows back.
        QCOMPARE(Rows(), 0);
    }
};

int main(int argc, char* argv[]) {
    // The process is prepared before the QApplication is built; qExec then runs every slot of the
    // test object with the command-line options.
    PrepareGuiTestProcess();
    QApplication application(argc, argv);
    TPacketLogTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "packet_log_guitest.moc"
