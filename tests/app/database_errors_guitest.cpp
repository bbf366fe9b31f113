// Database errors in the window: no command lets one end the program, a language switch that
// cannot finish keeps the language.
#include "gui_fixture.h"

#include "app/app_windows.h"
#include "app/device_diag_form.h"
#include "app/dialog_service.h"
#include "app/modbus_diag_form.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QMenuBar>
#include <QProcess>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>
#include <SQLiteCpp/SQLiteCpp.h>
#include <csignal>

namespace {

// Walks the rows in display order: it starts at the first top-level item and follows itemBelow,
// which skips the children of collapsed items. An empty tree gives an empty list, because
// topLevelItem(0) is null.
QStringList TreeCaptions(const TMainForm& form) {
    QStringList captions;
    QTreeWidget* tree = form.NodeTreeView();
    for (QTreeWidgetItem* item = tree->topLevelItem(0); item; item = tree->itemBelow(item))
        captions << item->text(0);
    return captions;
}

// The program or the command-line program, started in the fixture's folders.
class TProgram {
public:
    // Points the XDG config and data folders at the fixture's folders, so the child process opens
    // the same user database as the window under test. The offscreen platform lets it run without
    // a display. waitForStarted blocks only until the process has started, not until it has opened
    // anything.
    TProgram(const TGuiFixture& f, const QString& program, const QStringList& arguments) {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("XDG_CONFIG_HOME", TGuiFixture::ConfigHome());
        env.insert("XDG_DATA_HOME", f.DataHome());
        env.insert("QT_QPA_PLATFORM", "offscreen");
        Process.setProcessEnvironment(env);
        Process.setWorkingDirectory(f.Cwd());
        Process.start(program, arguments);
        Process.waitForStarted();
    }
    // A child still running when the object goes out of scope is killed hard, so that a program
    // stuck in a message box cannot outlive the test. waitForFinished then reaps it.
    ~TProgram() {
        if (Process.state() != QProcess::NotRunning) {
            ::kill(static_cast<pid_t>(Process.processId()), SIGKILL);
            Process.waitForFinished();
        }
    }
    // Waits until standard error holds text.
    bool ErrorContains(const QString& text) {
        // readAllStandardError drains the pipe, so each poll appends to Error rather than
        // replacing it. After a timeout Error still holds everything read, for the failure
        // message. qWaitFor polls for at most 20000 ms and returns false when the text never
        // arrives.
        return QTest::qWaitFor(
            [&] {
                Error += QString::fromLocal8Bit(Process.readAllStandardError());
                return Error.contains(text);
            },
            20000);
    }

    QProcess Process;
    QString Error;
};

// Closes every dialog a command runs modally, so that a command run blindly cannot hang the
// test. The diagnostics windows are shown modally without a loop of their own; they are closed
// by the test once their start has ended.
class TModalCloser {
public:
    // The timer fires only while an event loop runs, for instance inside a modal exec or a
    // QTest::qWait. Every 20 ms it closes the active modal widget, unless that widget is one of
    // the two diagnostics forms.
    TModalCloser() {
        Timer_.setInterval(20);
        QObject::connect(&Timer_, &QTimer::timeout, [] {
            QWidget* modal = QApplication::activeModalWidget();
            if (modal && modal != AppWindows().ModbusDiagForm &&
                modal != AppWindows().DeviceDiagForm)
                modal->close();
        });
        Timer_.start();
    }

private:
    // The timer is a member, so destroying the closer stops it.
    QTimer Timer_;
};

} // namespace

class TDatabaseErrorsTest : public QObject {
    Q_OBJECT
private slots:
    void failedLanguageSwitchKeepsTheLanguage_data();
    void failedLanguageSwitchKeepsTheLanguage();
    void everyCommandSurvivesABrokenDatabase();
    void oneProgramPerUserDatabase();
    void startRepairsADatabaseWithoutCommonRows();
};

void TDatabaseErrorsTest::failedLanguageSwitchKeepsTheLanguage_data() {
    // Each row names a way to break the databases and a piece of text the refusal message must
    // contain.
    QTest::addColumn<QString>("breakage");
    QTest::addColumn<QString>("reason");
    QTest::newRow("template gone") << "gone"
                                   << "not connected";
    QTest::newRow("template without txt_fr") << "column"
                                             << "txt_fr";
    QTest::newRow("user database locked") << "locked"
                                          << "locked";
}

void TDatabaseErrorsTest::failedLanguageSwitchKeepsTheLanguage() {
    QFETCH(QString, breakage);
    QFETCH(QString, reason);
    TGuiFixture f;
    f.MakeTemplate();
    auto form = f.Start({});
    // A node from template 39 plus a rebuilt tree gives captions whose language would show if the
    // switch went through halfway.
    form->NodeManager().AddNodeFromTemplate(39);
    form->BuildTree(form->CurrentSegmentId());
    const QStringList before = TreeCaptions(*form);
    QCOMPARE(form->Language(), QStringLiteral("de"));

    std::unique_ptr<SQLite::Database> locker;
    if (breakage == "gone") {
        // The template connection is closed first so that the file can be removed underneath the
        // program.
        form->Db().SQLite3ConTpl.Close();
        QVERIFY(QFile::remove(f.InCwd("devices.db")));
    } else if (breakage == "column") {
        SQLite::Database tpl(f.InCwd("devices.db").toStdString(), SQLite::OPEN_READWRITE);
        tpl.exec("ALTER TABLE mb_text DROP COLUMN txt_fr");
    } else {
        // With a 50 ms busy timeout, the switch meets the exclusive lock almost at once instead of
        // waiting on it.
        form->Db().SQLite3Con.SetBusyTimeout(50);
        locker =
            std::make_unique<SQLite::Database>(UserDb(f).toStdString(), SQLite::OPEN_READWRITE);
        locker->exec("BEGIN EXCLUSIVE");
    }
    // Messages left by the start are dropped, so the count below sees only the switch's report.
    TDialogService::Instance().ClearMessages();

    FindAction(form.get(), "MenuItemLangFR")->trigger();

    QCOMPARE(form->Language(), QStringLiteral("de"));
    QCOMPARE(WithoutMnemonic(form->menuBar()->actions().first()->text()), QStringLiteral("Datei"));
    QCOMPARE(TreeCaptions(*form), before);
    const QStringList messages = TDialogService::Instance().Messages();
    // Exactly one message: the failed switch is reported once, not once per step that failed.
    QCOMPARE(messages.size(), 1);
    QVERIFY2(messages[0].startsWith("Die Sprache wurde nicht umgestellt: "),
             qPrintable(messages[0]));
    QVERIFY2(messages[0].contains(reason), qPrintable(messages[0]));
    // Releasing the lock removes the cause in the locked case; the other two breakages stay in the
    // files.
    locker.reset();
    // The window lives on: once the cause is gone, the switch works.
    if (breakage == "locked") {
        // Only the lock can be undone, so only that case checks that a later switch succeeds.
        FindAction(form.get(), "MenuItemLangEN")->trigger();
        QCOMPARE(form->Language(), QStringLiteral("en"));
        QCOMPARE(WithoutMnemonic(form->menuBar()->actions().first()->text()),
                 QStringLiteral("File"));
    }
}

void TDatabaseErrorsTest::everyCommandSurvivesABrokenDatabase() {
    TGuiFixture f;
    f.MakeTemplate();
    auto form = f.Start({"/KOLVANE"});
    form->NodeManager().AddNodeFromTemplate(39);
    form->BuildTree(form->CurrentSegmentId());
    QTreeWidget* tree = form->NodeTreeView();
    // Selects the first child of the first segment, so that commands working on a selected node
    // have one to act on.
    tree->setCurrentItem(tree->topLevelItem(0)->child(0));
    // With every connection closed, each command that touches a database has to fail.
    form->Db().CloseAll();
    TDialogService::Instance().ClearMessages();
    TModalCloser closer;

    int run = 0;
    // Skips separators, submenu holders and the exit command, which would end the window the test
    // keeps checking. Disabled actions are enabled first so that every command really runs.
    for (QAction* action : form->findChildren<QAction*>()) {
        if (action->isSeparator() || action->menu() ||
            action->objectName() == QLatin1String("MenuItemExit"))
            continue;
        action->setEnabled(true);
        action->trigger();
        // The short wait lets the closer and any queued work run before the diagnostics windows
        // are closed by hand.
        QTest::qWait(20);
        for (QWidget* window : {static_cast<QWidget*>(AppWindows().ModbusDiagForm),
                                static_cast<QWidget*>(AppWindows().DeviceDiagForm)})
            window->close();
        ++run;
    }
    for (QAbstractButton* button : form->findChildren<QAbstractButton*>()) {
        // The window's own buttons; Qt's (the menu bar's extension) open menus, no command.
        if (button->window() != form.get() || button->objectName().startsWith("qt_"))
            continue;
        button->setEnabled(true);
        button->click();
        ++run;
    }
    // F5 on the tree and a change of the current item are further paths into the database that no
    // action or button covers.
    QTest::keyClick(tree, Qt::Key_F5);
    tree->setCurrentItem(tree->topLevelItem(0));
    QTest::qWait(100);

    // The count guards against a run that found almost no commands and so proved nothing.
    QVERIFY(run > 20);
    QVERIFY(form->isVisible());
    // The commands that read or change the database said why they could not.
    QVERIFY(TDialogService::Instance().Messages().filter("not connected").size() >= 3);
}

void TDatabaseErrorsTest::oneProgramPerUserDatabase() {
    TGuiFixture f;
    f.MakeTemplate();
    // The lock lives next to the user database; its existence signals that a program holds that
    // database.
    const QString lockFile = UserDb(f) + ".lock";
    {
        // A first program holds the database; a second window is refused, naming it.
        TProgram first(f, PARSETTA_PROGRAM, {});
        // The first program must have taken the lock before the second start, or both would race
        // for it.
        QVERIFY(QTest::qWaitFor([&] { return QFile::exists(lockFile); }, 20000));
        auto refused = f.Start({});
        QVERIFY(refused->StartRefused());
        QVERIFY(!refused->MainTimer().isActive());
        const QStringList messages = TDialogService::Instance().Messages();
        QCOMPARE(messages.size(), 1);
        // The trailing space keeps a longer pid from matching. For example, pid 12 must not be
        // accepted when the message names process 123.
        QVERIFY2(messages[0].contains(QStringLiteral("Prozess %1 ").arg(first.Process.processId())),
                 qPrintable(messages[0]));
        QVERIFY(messages[0].contains(QDir::toNativeSeparators(UserDb(f))));
        refused.reset();
        // The first program is killed: its lock goes to the next start.
        ::kill(static_cast<pid_t>(first.Process.processId()), SIGKILL);
        first.Process.waitForFinished();
    }
    TDialogService::Instance().ClearMessages();
    // The killed program left its lock file behind, yet this start must not be refused.
    auto form = f.Start({});
    QVERIFY(!form->StartRefused());
    QCOMPARE(form->NodeTreeView()->topLevelItemCount(), 1);
    // f.Start runs the window inside this test process, so the holder named to others is this pid.
    const QString us = QString::number(QCoreApplication::applicationPid());

    // While this window runs, the command-line program refuses the database, and a second
    // window says so on standard error before its message box.
    TProgram cli(f, PARSETTA_CLI, {"--lang", "en", "list"});
    // The command-line program is expected to give up and exit with code 1 rather than wait for
    // the database.
    QVERIFY(cli.Process.waitForFinished(20000));
    QCOMPARE(cli.Process.exitCode(), 1);
    const QString cliError = QString::fromLocal8Bit(cli.Process.readAllStandardError());
    QVERIFY2(cliError.contains("is already in use by another program") &&
                 cliError.contains("(process " + us + " "),
             qPrintable(cliError));
    TProgram second(f, PARSETTA_PROGRAM, {});
    // The second window reports on standard error in German, the default language, before any
    // message box.
    QVERIFY2(second.ErrorContains("(Prozess " + us + " "), qPrintable(second.Error));

    form->close();
    form.reset();
    // Closing the window removes the lock, and a following command-line run then succeeds with
    // exit code 0.
    QVERIFY(!QFile::exists(lockFile));
    TProgram after(f, PARSETTA_CLI, {"--lang", "en", "list"});
    QVERIFY(after.Process.waitForFinished(20000));
    QCOMPARE(after.Process.exitCode(), 0);
}

void TDatabaseErrorsTest::startRepairsADatabaseWithoutCommonRows() {
    TGuiFixture f;
    f.MakeTemplate();
    // The first start creates the user database; it is closed again so the file can be damaged.
    f.Start({}).reset();
    {
        SQLite::Database db(UserDb(f).toStdString(), SQLite::OPEN_READWRITE);
        // Removes every row of pid 0, which are the common parameter rows the next start must
        // restore.
        db.exec("DELETE FROM mb_parameter WHERE pid=0");
    }
    TDialogService::Instance().ClearMessages();
    auto form = f.Start({});
    QCOMPARE(TDialogService::Instance().Messages(),
             QStringList({"Der Benutzerdatenbank fehlten die gemeinsamen Parameterzeilen; sie "
                          "wurden aus der Vorlage ergänzt."}));
    SQLite::Database db(UserDb(f).toStdString(), SQLite::OPEN_READONLY);
    // Two is the number of common rows the template built by MakeTemplate provides.
    QCOMPARE(db.execAndGet("SELECT count(*) FROM mb_parameter WHERE pid=0").getInt(), 2);
}

int main(int argc, char* argv[]) {
    // Runs before QApplication exists, so that whatever it sets up is in place when Qt starts.
    PrepareGuiTestProcess();
    QApplication application(argc, argv);
    TDatabaseErrorsTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "database_errors_guitest.moc"
