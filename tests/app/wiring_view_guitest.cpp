// The wiring view on the real window over the bundled template: terminal numbers beside the
// pictures that have terminals, a relay that is switched on in the grid appears at once, and an
// RTD input read while its connection did not apply still shows its picture.
#include "gui_fixture.h"

#include "app/add_form.h"
#include "app/app_windows.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>
#include <QTreeWidget>
#include <SQLiteCpp/SQLiteCpp.h>

namespace {

void MakeBundledTemplate(const TGuiFixture& f) {
    SQLite::Database db(f.InCwd(QStringLiteral("devices.db")).toStdString(),
                        SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE);
    const QDir sources(QStringLiteral(PARSETTA_TEMPLATE_SQL_DIR));
    for (const QString& name :
         sources.entryList({QStringLiteral("*.sql")}, QDir::Files, QDir::Name)) {
        QFile file(sources.filePath(name));
        QVERIFY(file.open(QIODevice::ReadOnly));
        db.exec(file.readAll().toStdString());
    }
}

void AddDevice(TMainForm& form, const QString& text) {
    form.findChild<QAction*>(QStringLiteral("MenuItemAddNode"))->trigger();
    TAddForm* add = AppWindows().AddForm;
    QTRY_VERIFY(add->isVisible());
    const QList<QListWidgetItem*> hits = add->ListBoxAddNode()->findItems(text, Qt::MatchContains);
    QCOMPARE(hits.size(), 1);
    add->ListBoxAddNode()->setCurrentItem(hits[0]);
    QTest::mouseClick(add->ButtonAdd(), Qt::LeftButton);
}

QTreeWidgetItem* Device(TMainForm& form) {
    return form.NodeTreeView()->topLevelItem(0)->child(0);
}

QString Picture(TMainForm& form, int place) {
    return form.WiringImage(place)->property("picture").toString();
}

// The terminal numbers shown, with the height they are shown at, left side first.
QStringList ShownNumbers(TMainForm& form) {
    QStringList shown;
    for (int number = 1; number <= 8; ++number) {
        const QLabel* label =
            form.PanelBESCHALTUNG()->findChild<QLabel*>(QStringLiteral("TerminalNo%1").arg(number));
        if (label && label->isVisibleTo(form.PanelBESCHALTUNG()))
            shown << QStringLiteral("%1@%2").arg(label->text()).arg(label->geometry().center().y());
    }
    return shown;
}

} // namespace

class TWiringViewTest : public QObject {
    Q_OBJECT
private slots:
    void relayChosenInTheGridAppearsWithItsTerminals();
    void rtdReadWithoutConnectionShowsItsPicture();
};

void TWiringViewTest::relayChosenInTheGridAppearsWithItsTerminals() {
    TGuiFixture f;
    MakeBundledTemplate(f);
    auto form = f.Start({"/KOLVANE"});
    AddDevice(*form, "KUT 10 Universaltransmitter (ab");
    QVERIFY(Device(*form));
    form->NodeTreeView()->setCurrentItem(Device(*form)->child(2)); // relay 1
    QCOMPARE(Picture(*form, 4), QStringLiteral("OUT4_STROM_R"));
    // The input's four terminals on the left, the output's and the supply's on the right.
    QCOMPARE(ShownNumbers(*form),
             QStringList({"1@33", "2@55", "3@77", "4@99", "5@27", "6@48", "7@84", "8@105"}));

    QTableWidget* grid = form->ParameterStringGrid();
    grid->setCurrentCell(0, 1);
    QTest::keyClick(grid, Qt::Key_Down, Qt::AltModifier);
    QComboBox* list = form->SelectComboBox();
    QTRY_VERIFY(list->view()->isVisible());
    QTest::keyClick(list->view(), Qt::Key_Down); // "Off" → "Minimum alarm"
    QTest::keyClick(list->view(), Qt::Key_Return);
    QTRY_VERIFY(!list->view()->isVisible());
    QTRY_COMPARE(Picture(*form, 4), QStringLiteral("OUT4_RELAY_R"));
    QCOMPARE(ShownNumbers(*form).size(), 8);
}

void TWiringViewTest::rtdReadWithoutConnectionShowsItsPicture() {
    TGuiFixture f;
    MakeBundledTemplate(f);
    {
        auto form = f.Start({"/KOLVANE"});
        AddDevice(*form, "KUT 10 Universaltransmitter (ab");
        QVERIFY(Device(*form));
        form->close();
    }
    // As a read leaves it when the connection did not apply to the input type read: 0.
    {
        SQLite::Database db(UserDb(f).toStdString(), SQLite::OPEN_READWRITE);
        db.exec("UPDATE mb_parameter SET value='3' WHERE modreg=41001 AND label='IT'");
        db.exec("UPDATE mb_parameter SET value='0' WHERE modreg=41001 AND cond='IT'");
    }
    auto form = f.Start({"/KOLVANE"});
    form->NodeTreeView()->setCurrentItem(Device(*form)->child(0));
    QCOMPARE(Picture(*form, 1), QStringLiteral("IN1_RTD3_L"));
    QVERIFY(!form->WiringImage(1)->pixmap().isNull());
}

QTEST_MAIN(TWiringViewTest)
#include "wiring_view_guitest.moc"
