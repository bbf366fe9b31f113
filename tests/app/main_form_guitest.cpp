/*
 * GUI tests for the main window, driven by Qt Test. Each test slot builds its own fixture and
 * usually writes a template database first. Some also seed the INI settings store before starting
 * the form with command-line switches and, optionally, a program path. The tests then check the
 * window, its menus, actions and tree, the messages collected by the dialog service, the log files
 * in the working directory, the user database, and the settings written back when the form closes.
 * Two helpers in the anonymous namespace read menus as caption lists and check mnemonics. main
 * prepares the process before QApplication exists and then hands the test object to QTest.
 */
#include "gui_fixture.h"
#include "sql_file.h"

#include "app/about_form.h"
#include "app/app_windows.h"
#include "app/dialog_service.h"
#include "i18n/strings_main.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QFile>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QSettings>
#include <QStackedWidget>
#include <QTabBar>
#include <QTest>
#include <QToolButton>
#include <QTreeWidget>
#include <SQLiteCpp/SQLiteCpp.h>

namespace {

// Visible captions of a menu in order, as shown (without mnemonic marks); separators as "-".
QStringList VisibleItems(QMenu* menu) {
    QStringList items;
    // Hidden actions drop out entirely, so a menu of Open, a hidden Save, a separator and Exit
    // gives {"Open", "-", "Exit"}.
    for (QAction* action : menu->actions()) {
        if (action->isVisible())
            items << (action->isSeparator() ? QStringLiteral("-")
                                            : WithoutMnemonic(action->text()));
    }
    return items;
}

// Every visible item of a menu (or of the menu bar) has a mnemonic, and no two the same.
void CheckMnemonics(const QList<QAction*>& actions, const QString& where) {
    // Each mnemonic letter maps to the first caption that used it, so a collision message can name
    // both items.
    QHash<QChar, QString> seen;
    for (QAction* action : actions) {
        // Separators and hidden items are skipped, so a hidden item may share a letter with a
        // visible one.
        if (action->isSeparator() || !action->isVisible())
            continue;
        const QChar letter = MnemonicOf(action->text());
        // A failing QVERIFY2 returns from this helper only; the test is marked failed, but the
        // calling loop goes on checking the other menus.
        QVERIFY2(!letter.isNull(), qPrintable(where + ": " + action->text()));
        QVERIFY2(!seen.contains(letter),
                 qPrintable(where + ": " + action->text() + " and " + seen.value(letter)));
        seen.insert(letter, action->text());
    }
}

QMenu* MenuNamed(TMainForm& form, const char* name) {
    // findChild searches all descendants and gives null when no menu has this object name.
    return form.findChild<QMenu*>(QLatin1String(name));
}

} // namespace

// QTest runs these private slots in declaration order. Each slot makes its own TGuiFixture, so
// settings stores and databases do not carry over from one test to the next.
class TMainFormTest : public QObject {
    Q_OBJECT
private slots:
    void firstStartInServiceModeCreatesTheUserDatabase();
    void secondStartRunsTheUpdateCheckAndKeepsWindowState();
    void brandByProgramNameHidesFrenchAndWritesNoLog();
    void storedFrenchUnderBrandWithoutFrenchStartsGerman();
    void missingTemplateIsReportedAndNotCreated();
    void unwritableSettingsAreReportedOnce();
    void sqlLogSwitchLogsBothConnections();
    void windowOffTheScreenStartsAtTenTen();
    void sizeLargerThanTheScreensIsReducedToFit();
    void clearedStartInfoSkipsTheAboutBox();
    void recentFilesShowWhatTheStoreHolds();
    void unusableStoredSettingsAreReplacedAtStart();
    void pageToggleNamesThePageItLeadsTo();
    void menusKeysAndHintsInEveryLanguage();
};

void TMainFormTest::menusKeysAndHintsInEveryLanguage() {
    TGuiFixture f;
    f.MakeTemplate();
    auto form = f.Start({"/KOLVANE"}); // service mode: every tool button shows
    const char* languages[] = {"MenuItemLangDE", "MenuItemLangEN", "MenuItemLangFR"};
    // Each pass switches the language through its menu action and repeats every check in that
    // language.
    for (int tag = 0; tag < 3; ++tag) {
        FindAction(form.get(), languages[tag])->trigger();
        // The language code prefixes the failure messages, so a bad mnemonic or tooltip names the
        // language it occurs in.
        const QString where = form->Language();
        // The language actions are exclusive: after triggering index tag, only that action is
        // checked.
        for (int other = 0; other < 3; ++other)
            QCOMPARE(FindAction(form.get(), languages[other])->isChecked(), other == tag);
        CheckMnemonics(form->menuBar()->actions(), where);
        for (QAction* title : form->menuBar()->actions())
            CheckMnemonics(title->menu()->actions(), where + " " + title->text());
        CheckMnemonics(MenuNamed(*form, "PopupMenuNode")->actions(), where + " pop-up");
        // Tooltips are checked in every language, so a hint missing from one catalogue fails here.
        for (QToolButton* button : form->findChildren<QToolButton*>()) {
            // Qt's own buttons (a tab bar's scroll arrows) are not the program's commands.
            if (!button->objectName().startsWith(QLatin1String("qt_")) &&
                !qobject_cast<QTabBar*>(button->parentWidget()))
                QVERIFY2(!button->toolTip().isEmpty(), qPrintable(button->objectName()));
        }
    }
    // Frequent commands have keys of their own.
    QHash<QKeySequence, QString> keys;
    // Uniqueness covers every QAction under the form, hidden ones included. It runs after the
    // loop, so the last language triggered is active.
    for (QAction* action : form->findChildren<QAction*>()) {
        if (action->shortcut().isEmpty())
            continue;
        QVERIFY2(!keys.contains(action->shortcut()), qPrintable(action->objectName()));
        keys.insert(action->shortcut(), action->objectName());
    }
    // keys.value gives an empty string when no action holds the key, so a missing shortcut shows
    // up as a mismatch against the expected object name.
    QCOMPARE(keys.value(QKeySequence(Qt::Key_F9)), QStringLiteral("MenuItemReadFromDevice"));
    QCOMPARE(keys.value(QKeySequence(Qt::SHIFT | Qt::Key_F9)),
             QStringLiteral("MenuItemWriteToDevice"));
    QCOMPARE(keys.value(QKeySequence(Qt::Key_F5)), QStringLiteral("MenuItemRefresh"));
    QCOMPARE(keys.value(QKeySequence(Qt::CTRL | Qt::Key_Comma)),
             QStringLiteral("MenuItemCommunication"));

    // Greyed-out commands say why: the segment cannot be written, Modbus diagnostics need the
    // service interface.
    QAction* write = FindAction(form.get(), "MenuItemWriteToDevice");
    // The start selects the segment node, which cannot be written, so the write command is off.
    QVERIFY(!write->isEnabled());
    // The action's tooltip is exactly the reason text, while the tool button's tooltip only has to
    // end with it and may carry a prefix.
    QCOMPARE(write->toolTip(), rs_main::rserstgeraet.Text());
    QVERIFY(form->findChild<QToolButton*>("SpeedButtonWriteToDevice")
                ->toolTip()
                .endsWith(rs_main::rserstgeraet.Text()));
    QAction* diag = FindAction(form.get(), "MenuItemDiagModbus");
    QVERIFY(diag->isEnabled());
    QVERIFY(diag->toolTip() != rs_main::rsnurservice.Text());
    // A copy of the current connection settings, switched to TCP and applied, takes away the
    // service interface that Modbus diagnostics need.
    TModbusSetting tcp = form->ModbusSetting();
    tcp.Protocol = ProtocolTCP;
    form->ApplyConnectionSettings(tcp);
    QVERIFY(!diag->isEnabled());
    QCOMPARE(diag->toolTip(), rs_main::rsnurservice.Text());
    // The diagnostics menu must show tooltips, or the reason on a greyed-out item would never
    // appear.
    QVERIFY(MenuNamed(*form, "MenuItemDiagnostic")->toolTipsVisible());

    // F5 reads tree and grid again: a segment name changed in the database shows.
    SQLite::Database db(form->UserDbPath().toStdString(), SQLite::OPEN_READWRITE);
    db.exec("UPDATE mb_segment SET caption='Halle 7'");
    // The shortcut reaches the form only while its window is active. QTRY_COMPARE polls until
    // activation has taken effect.
    form->activateWindow();
    QApplication::setActiveWindow(form.get());
    QTRY_COMPARE(QApplication::activeWindow(), form.get());
    // The key goes to the tree view and must still trigger the refresh command, not a
    // tree-specific F5 handling.
    QTest::keyClick(form->NodeTreeView(), Qt::Key_F5);
    QCOMPARE(form->NodeTreeView()->topLevelItem(0)->text(0), QStringLiteral("Halle 7"));
    // After the reload the first item is selected again.
    QCOMPARE(form->NodeTreeView()->currentItem(), form->NodeTreeView()->topLevelItem(0));
}

void TMainFormTest::firstStartInServiceModeCreatesTheUserDatabase() {
    TGuiFixture f;
    f.MakeTemplate();
    // Given the program path, the fixture's application name and organisation come from this path
    // rather than from a brand switch.
    auto form = f.Start({"/KOLVANE"}, "/opt/parsetta/parsetta", true);
    // Another test uses this same check as its sign that the start sequence ran to its end.
    QCOMPARE(form->MainTimerTag(), 0);

    QCOMPARE(form->windowTitle(), QStringLiteral("RERUDADadivod :: KOLVANE Messtechnik GmbH"));
    QTreeWidget* tree = form->NodeTreeView();
    QCOMPARE(tree->topLevelItemCount(), 1);
    QCOMPARE(tree->topLevelItem(0)->text(0), QStringLiteral("Modbus-Segment"));
    QCOMPARE(tree->currentItem(), tree->topLevelItem(0));
    QVERIFY(!form->TreeBuilding());
    // The about box appears after the start, not during it, so the check polls.
    QTRY_VERIFY(AppWindows().AboutForm->isVisible());
    QCOMPARE(AppWindows().AboutForm->windowTitle(),
             QStringLiteral("RERUDADadivod - KOLVANE Messtechnik GmbH"));
    // Rejecting closes the about box so that it does not affect the menu checks that follow.
    AppWindows().AboutForm->reject();

    QStringList menus;
    for (QAction* action : form->menuBar()->actions())
        menus << WithoutMnemonic(action->text());
    // The captions are the German catalogue's texts once the start sequence has run.
    QCOMPARE(menus, QStringList({"Datei", "Gerät", "Diagnose", "Einstellungen", "Hilfe"}));
    // With an empty settings store, no recent-file entries or their separator are visible, which
    // leaves four items.
    QCOMPARE(VisibleItems(MenuNamed(*form, "MenuItemFile")),
             QStringList({"Datensicherung", "Rücksicherung", "-", "Beenden"}));
    QCOMPARE(VisibleItems(MenuNamed(*form, "MenuItemDevice")),
             QStringList(
                 {"Gerät hinzufügen", "Gerät löschen", "-", "Daten vom Gerät lesen",
                  "Daten an Gerät übertragen", "-", "Modbus-Adresse ändern", "-",
                  "Bus absuchen ...", "Aktualisieren", "-", "Geänderte Werte zum Gerät schreiben",
                  "Verlauf ...", "Mit Datei vergleichen ...", "Parameter exportieren ...",
                  "Parameter importieren ...", "Servicebericht ...",
                  "Auf andere Geräte anwenden ...", "Verlauf der Verbindungsqualität ..."}));
    QCOMPARE(VisibleItems(MenuNamed(*form, "MenuItemSettings")),
             QStringList({"Deutsch", "English", "Français", "-", "Kommunikation ..."}));
    QCOMPARE(VisibleItems(MenuNamed(*form, "MenuItemHelp")),
             QStringList({"Website", "Modbus-Handbuch", "-", "Über RERUDADadivod ..."}));
    QCOMPARE(VisibleItems(MenuNamed(*form, "PopupMenuNode")),
             QStringList({"Gerät hinzufügen", "Gerät löschen", "-", "Daten vom Gerät lesen",
                          "Daten an Gerät übertragen", "-", "Modbus-Adresse ändern",
                          "Bus absuchen ...", "Verlauf ...", "Auf andere Geräte anwenden ...",
                          "Verlauf der Verbindungsqualität ...", "-", "Abbrechen"}));
    // The default protocol is the service interface, the one with Modbus diagnostics.
    QVERIFY(FindAction(form.get(), "MenuItemDiagModbus")->isEnabled());
    // The start selects the segment: it can be read, not written.
    QVERIFY(FindAction(form.get(), "MenuItemReadFromDevice")->isEnabled());
    // Reading and writing depend on the selected node; on a segment only reading is allowed.
    QVERIFY(!FindAction(form.get(), "MenuItemWriteToDevice")->isEnabled());
    QVERIFY(form->findChild<QWidget*>("DatabaseSpeedButton")->isVisible());
    QVERIFY(form->findChild<QWidget*>("PageToggleButton")->isVisible());
    // Without a stored size the window takes what its layout needs, within the screen.
    const QSize screen = QGuiApplication::primaryScreen()->availableGeometry().size();
    // The lower bounds show the layout sized the window; the upper bounds show it was kept within
    // the available screen area.
    QVERIFY2(form->width() > 600 && form->width() <= screen.width(),
             qPrintable(QString::number(form->width())));
    QVERIFY2(form->height() > 400 && form->height() <= screen.height(),
             qPrintable(QString::number(form->height())));

    // The log lies in the working directory, and these two lines must come first, before anything
    // the start sequence logs.
    const QString log = ReadText(f.InCwd("Parsetta.log"));
    QVERIFY(log.startsWith("EditActive false: INIT\nSTART\n"));
    // On a first start the user database is new, and the log says so; the second-start test checks
    // that this line is absent then.
    QVERIFY(log.contains("\nNeue Datenbank kolvanebus.db wird angelegt!\n"));
    QVERIFY(
        log.contains("Execute[17]: INSERT INTO mb_segment VALUES(1,0,0,'Modbus-Segment','');\n"));
    QVERIFY(log.contains("SQLQuery1[2]: SELECT id FROM mb_segment LIMIT 0,1\n"));
    // The same numbered Execute entries also appear in the form's memo.
    QVERIFY(form->Memo1()->toPlainText().contains("Execute[15]: DROP TABLE IF EXISTS mb_segment"));

    // The user database sits under the data home, in an organisation folder and an application
    // folder.
    const QString userDb = f.DataHome() + "/KOLVANE/RERUDADadivod/kolvanebus.db";
    QCOMPARE(form->UserDbPath(), userDb);
    QCOMPARE(RowsOf(userDb, "SELECT * FROM mb_segment"), QStringList({"1|0|0|Modbus-Segment|"}));
    // The parameter rows come back ordered by their sorting column; two rows are expected here.
    QCOMPARE(RowsOf(userDb, "SELECT pid, modreg FROM mb_parameter ORDER BY sorting"),
             QStringList({"0|45201", "0|45213"}));
    // The new user database contains exactly these six tables, by name.
    QCOMPARE(RowsOf(userDb, "SELECT name FROM sqlite_master WHERE type='table' ORDER BY name"),
             QStringList({"mb_history", "mb_historyvalue", "mb_linkpass", "mb_node", "mb_parameter",
                          "mb_segment"}));

    // Closing writes the settings store; everything below reads what the close left behind.
    form->close();
    QSettings store(TGuiFixture::SettingsFile("KOLVANE", "RERUDADadivod"), QSettings::IniFormat);
    QCOMPARE(store.value("Version").toString(), QStringLiteral("1.4.2"));
    QVERIFY(!store.contains("AppDataPath"));
    // The key count pins down the full set written at close, so an added or dropped key fails
    // here.
    QCOMPARE(store.allKeys().size(), 25);
    // The stored language is the one the form ends with.
    QCOMPARE(store.value("Language").toString(), form->Language());
}

void TMainFormTest::secondStartRunsTheUpdateCheckAndKeepsWindowState() {
    TGuiFixture f;
    f.MakeTemplate();
    {
        auto form = f.Start({"/KOLVANE"});
        // ModbusSetting() returns a reference, so this assignment changes the form's own settings,
        // which the close then stores.
        form->ModbusSetting() = TModbusSetting{2, "10.0.0.7", 1502, "", 9, 1, 800, 12};
        // Within the offscreen screen (800 x 600), so that the size is kept as it is.
        form->resize(780, 580);
        form->move(40, 30);
        form->close();
    }
    // Removing the first run's log leaves only the second start's lines to inspect.
    QFile::remove(f.InCwd("Parsetta.log"));
    // The brand switch is given in lower case here.
    auto form = f.Start({"/kolvane"});
    const QString log = ReadText(f.InCwd("Parsetta.log"));
    // An existing user database is updated, not created again.
    QVERIFY(log.contains("\nUpdateCheck Datenbank kolvanebus.db\n"));
    QVERIFY(!log.contains("Neue Datenbank"));
    QCOMPARE(form->width(), 780);
    QCOMPARE(form->height(), 580);
    // The stored position is restored; only x is compared.
    QCOMPARE(form->x(), 40);
    QCOMPARE(form->ModbusSetting(), (TModbusSetting{2, "10.0.0.7", 1502, "", 9, 1, 800, 12}));
    QCOMPARE(form->NodeTreeView()->topLevelItemCount(), 1);
}

void TMainFormTest::brandByProgramNameHidesFrenchAndWritesNoLog() {
    TGuiFixture f;
    f.MakeTemplate();
    // No switches: the brand is chosen from the program name alone.
    auto form = f.Start({}, "/usr/local/bin/Vantrel");
    QCOMPARE(form->OemInfo().Index(), 3);
    QCOMPARE(form->windowTitle(), QStringLiteral("Vantrel :: Quillon Instruments S.A.S."));
    QVERIFY(FindAction(form.get(), "MenuItemLangDE")->isVisible());
    QVERIFY(FindAction(form.get(), "MenuItemLangEN")->isVisible());
    QVERIFY(!FindAction(form.get(), "MenuItemLangFR")->isVisible());
    QVERIFY(FindAction(form.get(), "MenuItemWebsite")->isVisible());
    // This brand has no manual entry and no database tool button, while the website entry stays.
    QVERIFY(!FindAction(form.get(), "MenuManual")->isVisible());
    QVERIFY(!form->findChild<QWidget*>("DatabaseSpeedButton")->isVisible());
    QCOMPARE(form->UserDbPath(), f.DataHome() + "/Quillon/Vantrel/modbus.db");
    QCOMPARE(form->NodeTreeView()->topLevelItem(0)->text(0), QStringLiteral("Modbus-Segment"));
    // Under this brand the memo shows plain "SQL: " entries, without the numbered Execute form,
    // and no log file is written.
    QVERIFY(form->Memo1()->toPlainText().startsWith("SQL: INSERT INTO mb_parameter"));
    QVERIFY(!form->Memo1()->toPlainText().contains("Execute["));
    QVERIFY(!QFile::exists(f.InCwd("Parsetta.log")));
    form->close();
    // Settings are stored under this brand's organisation and application names.
    QVERIFY(QFile::exists(TGuiFixture::SettingsFile("Quillon", "Vantrel")));
}

void TMainFormTest::storedFrenchUnderBrandWithoutFrenchStartsGerman() {
    TGuiFixture f;
    f.MakeTemplate();
    {
        QSettings store(TGuiFixture::SettingsFile("Bexlund", "BEXLUNDmodbus"),
                        QSettings::IniFormat);
        // French is stored for a brand under which French is not offered.
        store.setValue("Language", "fr");
    }
    // The /OEM switch wins over the program name: the index differs from the one this program name
    // gives on its own.
    auto form = f.Start({"/OEM", "8"}, "/opt/parsetta/Vantrel");
    QCOMPARE(form->OemInfo().Index(), 1);
    // The stored French falls back to German, language index 0.
    QCOMPARE(form->Language(), QStringLiteral("de"));
    QCOMPARE(form->LanguageIndex(), 0);
    // The form is closed before the store is edited below, so its own write at close cannot
    // overwrite the new value.
    form->close();

    QSettings store(TGuiFixture::SettingsFile("Bexlund", "BEXLUNDmodbus"), QSettings::IniFormat);
    store.setValue("Language", "english");
    // sync writes the value out now, because this QSettings object stays alive during the second
    // start.
    store.sync();
    auto second = f.Start({"/OEM", "8"});
    // A full language word in the store is mapped to its two-letter code.
    QCOMPARE(second->Language(), QStringLiteral("en"));
}

void TMainFormTest::missingTemplateIsReportedAndNotCreated() {
    // No MakeTemplate here: the template database is absent.
    TGuiFixture f;
    auto form = f.Start({});
    const QStringList messages = TDialogService::Instance().Messages();
    // Exactly one message, naming the expected template path. The template is not created, the
    // tree stays empty and no user database appears.
    QCOMPARE(messages.size(), 1);
    QVERIFY(messages[0].contains(f.InCwd("devices.db")));
    QVERIFY(!QFile::exists(f.InCwd("devices.db")));
    QCOMPARE(form->NodeTreeView()->topLevelItemCount(), 0);
    QVERIFY(!QFile::exists(form->UserDbPath()));
}

void TMainFormTest::unwritableSettingsAreReportedOnce() {
    TGuiFixture f;
    f.MakeTemplate();
    // A folder where the settings file belongs cannot be written, not even by root.
    QDir().mkpath(TGuiFixture::SettingsFile("KOLVANE", "RERUDADadivod"));
    auto form = f.Start({});
    // The start still completes and builds the tree.
    QCOMPARE(form->NodeTreeView()->topLevelItemCount(), 1);
    form->close();
    // The report names the settings file, in whichever language the texts are at that moment.
    const QStringList reports = TDialogService::Instance().Messages().filter(
        TGuiFixture::SettingsFile("KOLVANE", "RERUDADadivod"));
    QCOMPARE(reports.size(), 1);
}

void TMainFormTest::sqlLogSwitchLogsBothConnections() {
    TGuiFixture f;
    f.MakeTemplate();
    // The /SQLLOG switch writes SQL traffic to its own file instead of the program log.
    auto form = f.Start({"/SQLLOG"});
    form->close();
    // SkipEmptyParts drops the empty piece after the final newline.
    const QStringList lines = ReadText(f.InCwd("sql.log")).split('\n', Qt::SkipEmptyParts);
    QVERIFY(!lines.isEmpty());
    // Every line starts with a tab-separated connection tag: USR for the user database, TPL for
    // the template.
    for (const QString& line : lines)
        QVERIFY2(line.startsWith("USR\t") || line.startsWith("TPL\t"), qPrintable(line));
    // At least one statement from each connection must appear.
    QVERIFY(!lines.filter("USR\tdetActualSQL\tSELECT id FROM mb_segment LIMIT 0,1").isEmpty());
    QVERIFY(!lines.filter("TPL\tdetActualSQL\tSELECT * FROM mb_parameter WHERE pid=0").isEmpty());
    QVERIFY(!QFile::exists(f.InCwd("Parsetta.log")));
}

void TMainFormTest::windowOffTheScreenStartsAtTenTen() {
    TGuiFixture f;
    f.MakeTemplate();
    {
        QSettings store(TGuiFixture::SettingsFile("KOLVANE", "RERUDADadivod"),
                        QSettings::IniFormat);
        // An x of 5000 lies outside the offscreen 800 x 600 screen. The window then starts at (10,
        // 10) on both axes, even though the stored y of 40 would fit.
        store.setValue("PosX", 5000);
        store.setValue("PosY", 40);
    }
    auto form = f.Start({});
    QCOMPARE(form->x(), 10);
    QCOMPARE(form->y(), 10);
}

void TMainFormTest::sizeLargerThanTheScreensIsReducedToFit() {
    TGuiFixture f;
    f.MakeTemplate();
    {
        QSettings store(TGuiFixture::SettingsFile("KOLVANE", "RERUDADadivod"),
                        QSettings::IniFormat);
        // A stored size far beyond any screen must be reduced at start.
        store.setValue("DimX", 2000000000);
        store.setValue("DimY", 2000000000);
    }
    // availableVirtualGeometry spans all screens, so this bounds the window by the whole desktop.
    const QSize desktop = QGuiApplication::primaryScreen()->availableVirtualGeometry().size();
    auto form = f.Start({});
    QVERIFY(form->width() <= desktop.width());
    QVERIFY(form->height() <= desktop.height());
    form->close();
    QSettings store(TGuiFixture::SettingsFile("KOLVANE", "RERUDADadivod"), QSettings::IniFormat);
    // The reduced size, not the stored one, is written back at close.
    QVERIFY(store.value("DimX").toInt() <= desktop.width());
    QVERIFY(store.value("DimY").toInt() <= desktop.height());
}

void TMainFormTest::clearedStartInfoSkipsTheAboutBox() {
    TGuiFixture f;
    f.MakeTemplate();
    {
        auto form = f.Start({}, "/opt/parsetta/parsetta", true);
        TAboutForm* about = AppWindows().AboutForm;
        QTRY_VERIFY(about->isVisible());
        // Clearing the start-info box before closing the dialog turns off the about box at later
        // starts.
        about->findChild<QCheckBox*>("CheckBoxStartinfo")->setChecked(false);
        about->reject();
        // The form takes the change over as soon as the dialog is rejected.
        QVERIFY(!form->StartInfo());
        form->close();
    }
    auto form = f.Start({}, "/opt/parsetta/parsetta", true);
    // The short wait lets a queued show happen before the check that the box stays hidden.
    QTest::qWait(50);
    QVERIFY(!AppWindows().AboutForm->isVisible());
    // The about box still opens from the menu, and its checkbox shows the stored off state.
    FindAction(form.get(), "MenuItemAbout")->trigger();
    QTRY_VERIFY(AppWindows().AboutForm->isVisible());
    QVERIFY(!AppWindows().AboutForm->findChild<QCheckBox*>("CheckBoxStartinfo")->isChecked());
}

void TMainFormTest::recentFilesShowWhatTheStoreHolds() {
    TGuiFixture f;
    f.MakeTemplate();
    {
        QSettings store(TGuiFixture::SettingsFile("KOLVANE", "RERUDADadivod"),
                        QSettings::IniFormat);
        // File1 and File3 are set and File2 is left empty, to test a gap in the list.
        store.setValue("File1", "/home/service/anlagen/halle3.db");
        store.setValue("File3", "/home/service/anlagen/halle7.db");
    }
    auto form = f.Start({});
    // The separator before the recent files shows once any file is stored.
    QVERIFY(FindAction(form.get(), "Ntrenn")->isVisible());
    QAction* first = FindAction(form.get(), "N1DateiAlt");
    QVERIFY(first->isVisible());
    // The caption shortens the folders in the middle: "/home/service/anlagen/halle3.db" shows as
    // "/ ... /halle3.db", and the tooltip keeps the full path.
    QCOMPARE(WithoutMnemonic(first->text()), QStringLiteral("/ ... /halle3.db"));
    QCOMPARE(first->toolTip(), QStringLiteral("/home/service/anlagen/halle3.db"));
    // Slots are not compacted: the empty File2 stays hidden, and File3 still appears as the third
    // entry.
    QVERIFY(!FindAction(form.get(), "N2DateiAlt")->isVisible());
    QVERIFY(FindAction(form.get(), "N3DateiAlt")->isVisible());
    QVERIFY(!FindAction(form.get(), "N4DateiAlt")->isVisible());
    form->close();
    QSettings store(TGuiFixture::SettingsFile("KOLVANE", "RERUDADadivod"), QSettings::IniFormat);
    // The close writes File3 back unchanged.
    QCOMPARE(store.value("File3").toString(), QStringLiteral("/home/service/anlagen/halle7.db"));
}

void TMainFormTest::unusableStoredSettingsAreReplacedAtStart() {
    // One row per stored value: the key, the value put in the store, the protocol stored with it,
    // the expected report text, the value expected in the store afterwards, and the expected
    // status text.
    const struct {
        QString Key;
        QVariant Stored;
        int Protocol;
        QString Report; // empty: nothing replaced
        QString Kept;
        QString Status;
    } cases[] = {
        {"Host", "plc.local", 2, "", "plc.local", "Modbus TCP - plc.local : 502 "},
        {"Host", "plc local", 2, "Host = plc local → \"\"", "", "Modbus TCP -  : 502 "},
        {"Port", 70000, 2, "Port = 70000 → 502", "502", "Modbus TCP -  : 502 "},
        {"BaudRate", 42, 1, "BaudRate = 42 → 6", "6", "Modbus RTU -  : 19200, 8 Even 1 "},
        // A serial port that is gone (an adapter unplugged) is said, and kept for its return.
        {"COMPort", "ttyGONE", 1, "ttyGONE", "ttyGONE", "Modbus RTU - ttyGONE : 19200, 8 Even 1 "},
    };
    // Each case gets a fresh fixture, so a value stored for one case cannot affect the next.
    for (const auto& c : cases) {
        TGuiFixture f;
        f.MakeTemplate();
        const QString file = TGuiFixture::SettingsFile("KOLVANE", "RERUDADadivod");
        {
            QSettings store(file, QSettings::IniFormat);
            // The protocol is stored too, so the status text shows the connection kind that the
            // value belongs to.
            store.setValue("Protocol", c.Protocol);
            store.setValue(c.Key, c.Stored);
        }
        auto form = f.Start({});
        // The start ran to its end: the tree of the first segment is there.
        QCOMPARE(form->MainTimerTag(), 0);
        QCOMPARE(form->NodeTreeView()->topLevelItemCount(), 1);
        // Status panel 1 shows the connection as in the table, including the trailing space. For
        // example, a port of 70000 gives "Modbus TCP -  : 502 ".
        QCOMPARE(form->StatusPanelText(1), c.Status);
        const QStringList reports = TDialogService::Instance().Messages();
        if (c.Report.isEmpty()) {
            QCOMPARE(reports, QStringList());
        } else {
            QCOMPARE(reports.size(), 1);
            // contains allows wording around the report text, such as the message's own sentence.
            QVERIFY2(reports[0].contains(c.Report), qPrintable(reports[0]));
        }
        QSettings store(file, QSettings::IniFormat);
        // The store is read without closing the form: the start itself has already written the
        // replacement back.
        QCOMPARE(store.value(c.Key).toString(), c.Kept);
    }
}

void TMainFormTest::pageToggleNamesThePageItLeadsTo() {
    TGuiFixture f;
    f.MakeTemplate();
    auto form = f.Start({"/KOLVANE"});
    auto* toggle = form->findChild<QPushButton*>(QStringLiteral("PageToggleButton"));
    auto* pages = form->findChild<QStackedWidget*>(QStringLiteral("PageControl1"));
    QVERIFY(toggle && pages);
    QCOMPARE(pages->currentIndex(), 0);
    // The button names the page the next click leads to, not the page that is shown.
    QCOMPARE(toggle->text(), rs_main::rsdiagnose.Text());
    toggle->click();
    QCOMPARE(pages->currentIndex(), 1);
    QCOMPARE(toggle->text(), rs_main::rsparameter.Text());
    // A language switch keeps naming the page the next click leads to.
    FindAction(form.get(), "MenuItemLangEN")->trigger();
    QCOMPARE(toggle->text(), rs_main::rsparameter.Text());
    toggle->click();
    QCOMPARE(pages->currentIndex(), 0);
    QCOMPARE(toggle->text(), rs_main::rsdiagnose.Text());
    // From the database pages the next click leads to the diagnostics page.
    pages->setCurrentIndex(2);
    QCOMPARE(toggle->text(), rs_main::rsdiagnose.Text());
    toggle->click();
    // From page 2 a click leads to page 1, the diagnostics page.
    QCOMPARE(pages->currentIndex(), 1);
}

int main(int argc, char* argv[]) {
    // This runs before the QApplication exists, so whatever it sets up is in place when Qt starts.
    PrepareGuiTestProcess();
    QApplication application(argc, argv);
    TMainFormTest test;
    // qExec returns the number of failed test functions, which becomes the process exit code.
    return QTest::qExec(&test, argc, argv);
}

#include "main_form_guitest.moc"
