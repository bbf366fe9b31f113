/*
 * Builds and runs the main window. The constructor wires the database hooks, builds widgets and
 * commands, reads the command line, brand and settings, and takes the user database lock before it
 * arms a short start timer. The timer's start tick runs RunStartSequence, which opens the template
 * and user databases, loads texts and builds the device tree; a std::exception there ends the
 * start with an error dialog. Commands run through TCommandGuard, whose cleanup rolls back the
 * user connection. Closing is refused while a pass runs and stores nothing after a refused start;
 * otherwise it saves settings and closes the databases, the lock and the connection.
 */
#include "app/main_form.h"

#include "app/about_form.h"
#include "app/app_windows.h"
#include "app/brand_resources.h"
#include "app/bundled_manual.h"
#include "app/database_page.h"
#include "app/dialog_service.h"
#include "app/program_log.h"
#include "app/settings_store.h"
#include "app/shell_texts.h"
#include "db/segment_tree.h"
#include "db/template_locator.h"
#include "db/user_database.h"
#include "db/user_db_lock.h"
#include "i18n/format_pattern.h"
#include "i18n/strings_main.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QLocale>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QTableWidget>
#include <QTextStream>
#include <QToolButton>
#include <QTreeWidget>
#include <QUrl>
#include <utility>

namespace {
// Tag value that marks the pending start tick of MainTimer_.
constexpr int kStartTag = 4;
// The delay lets main show the window and enter the event loop before the databases open.
constexpr int kStartDelayMs = 800;
constexpr const char* kLogFileName = "Parsetta.log";
constexpr const char* kSqlLogFileName = "sql.log";
} // namespace

TMainForm::TMainForm(const TStartEnvironment& env, QWidget* parent)
    : QMainWindow(parent), Env_(env), OemInfo_(std::make_unique<TOemInfo>()) {
    setObjectName(QStringLiteral("MainForm"));
    // The hooks must be set before the database set, which is given their address.
    ConnectDatabaseHooks();
    Db_ = std::make_unique<TDatabaseSet>(&Hooks_);
    // The node manager works on the database set, so Db_ is made first.
    NodeManager_ = std::make_unique<TNodeManager>(*Db_);
    NodeManager_->SetReplaceTags(
        [this](const QString& text) { return OemInfo_->ReplaceTags(text); });
    BuildLayout();
    SetupDeviceCommands();
    SetupDiagnosticCommands();
    // Stays true through the start; RunStartSequence clears it on its failure paths.
    TreeBuilding_ = true;
    // The brand values read below (icon, templateDB, prog_name) follow the brand chosen here.
    ParseSwitchesAndSelectBrand(env);
    SetupCommandGuard();
    // Reset to a default TAppSettings before LoadSettings fills it.
    Settings_ = TAppSettings();
    LoadSettings();
    const QIcon icon = BrandIcon(OemInfo_->GetValue(QStringLiteral("company_icon")));
    QApplication::setWindowIcon(icon);
    setWindowIcon(icon);
    ApplyBrandToMenus();
    SettleLanguage();
    RefreshInProgress_ = false;
    SelectedNodeId_ = -1;
    CurrentSegmentId_ = 1;
    // Only service mode writes a log file; otherwise an empty path is passed.
    SetLogFile(ServiceMode() ? LogFilePath(QLatin1String(kLogFileName)) : QString());
    DatabaseSpeedButton_->setVisible(ServiceMode());
    DeviceInfoSpeedButton_->setVisible(ServiceMode());
    PageToggleButton_->setVisible(ServiceMode());
    MenuItemPacketLog_->setVisible(ServiceMode());
    PendingEdit_ = false;
    LogLine(QStringLiteral("EditActive false: INIT"));
    NodeLabel_->clear();
    // The bare template name plus ".db"; OpenTemplateDatabase later replaces it with the path it
    // finds.
    TemplateDbPath_ = OemInfo_->GetValue(QStringLiteral("templateDB")) + QStringLiteral(".db");
    UserDbPath_ = BrandUserDatabasePath(*OemInfo_, Settings_);
    SetupParameterGrid();
    // Where IsOnScreen says no, the window goes to 10, 10.
    if (!IsOnScreen())
        move(10, 10);
    RefreshRecentFiles();
    ApplyConnectionSettings(Settings_.Modbus);
    MainTimer_.setObjectName(QStringLiteral("MainTimer"));
    // With another holder the timer never starts, so the start sequence never runs and main ends
    // on StartRefused.
    if (!AcquireUserDbLock())
        return;
    MainTimerTag_ = kStartTag;
    MainTimer_.setInterval(kStartDelayMs);
    connect(&MainTimer_, &QTimer::timeout, this, &TMainForm::MainTimerTimer);
    MainTimer_.start();
}

TMainForm::~TMainForm() {
    // The cleanup captures this; clearing it keeps a later command from calling into a destroyed
    // window.
    TCommandGuard::Instance().SetCleanup({});
    // The pages read through the database set, which goes before the window's widgets do. The
    // notebook reports each page taken out as a page change: no handler may see a page half gone.
    PageControl_->disconnect();
    // The pages go before Db_, through which they read; exchange nulls each member before it is
    // deleted.
    delete std::exchange(UserDatabasePage_, nullptr);
    delete std::exchange(TemplateDatabasePage_, nullptr);
    MainTimer_.stop();
    Db_->CloseAll();
}

void TMainForm::ParseSwitchesAndSelectBrand(const TStartEnvironment& env) {
    Options_ = ParseCommandLine(env.Arguments, *OemInfo_, &LogFolderExists);
#ifdef Q_OS_WIN
    // Tells ProgramNameFromPath which form of path to expect.
    const bool windows = true;
#else
    const bool windows = false;
#endif
    SelectBrand(*OemInfo_, ProgramNameFromPath(env.ProgramPath, windows));
    // SQL logging only with the switch; its file goes to the same folder as the program log.
    if (Options_.SqlLogEnabled)
        Db_->SetSqlLog(std::make_shared<TSqlLog>(LogFilePath(QLatin1String(kSqlLogFileName))));
}

QString TMainForm::LogFilePath(const QString& name) const {
    // Without a base folder the name stays relative to the current folder.
    if (Env_.LogBaseFolder.isEmpty())
        return name;
    // The folder is base/company short name/program name, so each brand logs to its own folder.
    const QString folder = Env_.LogBaseFolder + u'/' +
                           OemInfo_->GetValue(QStringLiteral("prog_company_short")) + u'/' +
                           OemInfo_->GetValue(QStringLiteral("prog_name"));
    // mkpath creates every missing level of the folder.
    QDir().mkpath(folder);
    return QDir(folder).filePath(name);
}

void TMainForm::ConnectDatabaseHooks() {
    Hooks_.TraceExec = [this](const QString& sql, int n) { TraceExec(sql, n); };
    Hooks_.TraceQuery = [this](const QString& name, const QString& sql, int n) {
        TraceQuery(name, sql, n);
    };
    Hooks_.LogLine = [](const QString& line) { LogLine(line); };
    // Unlike TraceExec and TraceQuery, memo lines reach the memo in every mode.
    Hooks_.MemoLine = [this](const QString& line) { Memo1_->appendPlainText(line); };
    // Long database work keeps the window responsive, and other handlers can run in the middle of
    // it.
    Hooks_.ProcessEvents = [] { QApplication::processEvents(); };
}

void TMainForm::ApplyBrandToMenus() {
    // Entries 0, 1 and 2 are German, English and French, each shown only when the brand allows it.
    LanguageItems_[0]->setVisible(OemInfo_->GetFlag(QStringLiteral("lang_de")));
    LanguageItems_[1]->setVisible(OemInfo_->GetFlag(QStringLiteral("lang_en")));
    LanguageItems_[2]->setVisible(OemInfo_->GetFlag(QStringLiteral("lang_fr")));
    MenuItemWebsite_->setVisible(OemInfo_->GetFlag(QStringLiteral("website_in_menu")));
    MenuManual_->setVisible(OemInfo_->GetFlag(QStringLiteral("manual_in_menu")));
    MenuItemAbout_->setText(QStringLiteral("Ueber Parsetta ") +
                            OemInfo_->GetValue(QStringLiteral("prog_name")) +
                            QStringLiteral(" ..."));
}

void TMainForm::SetupParameterGrid() {
    // widths holds columns 2 to 5 in order; column 4, the access column, gets at least the width
    // of "RW" plus 12.
    const int widths[] = {40, 120, 25, 100};
    // The access column is widened where the style's cell margins would cut its title short.
    const int rwWidth =
        ParameterStringGrid_->fontMetrics().horizontalAdvance(QStringLiteral("RW")) + 12;
    for (int column = 2; column <= 5; ++column) {
        ParameterStringGrid_->setColumnWidth(column, column == 4 ? std::max(widths[2], rwWidth)
                                                                 : widths[column - 2]);
        // Columns 2 to 5 are shown only in service mode.
        ParameterStringGrid_->setColumnHidden(column, !ServiceMode());
    }
    // Column 0 takes its width from the stored settings.
    ParameterStringGrid_->setColumnWidth(0, Settings_.ParaView);
}

void TMainForm::TraceQuery(const QString& queryName, const QString& sqlText, int n) {
    // Tracing is for service mode only; otherwise the query is neither shown nor logged.
    if (!ServiceMode())
        return;
    const QString line =
        queryName + QLatin1Char('[') + QString::number(n) + QStringLiteral("]: ") + sqlText;
    // One trailing newline is dropped for the memo, which starts each appended text on a new line;
    // the log gets the line unchanged.
    Memo1_->appendPlainText(line.endsWith(QLatin1Char('\n')) ? line.chopped(1) : line);
    LogLine(line);
}

void TMainForm::TraceExec(const QString& sql, int n) {
    if (!ServiceMode())
        return;
    const QString line =
        QStringLiteral("Execute[") + QString::number(n) + QStringLiteral("]: ") + sql;
    Memo1_->appendPlainText(line);
    LogLine(line);
}

void TMainForm::SetCaption() {
    QString caption = OemInfo_->GetValue(QStringLiteral("prog_name"));
    // The company name is appended only when the brand's add_company flag is set.
    if (OemInfo_->GetFlag(QStringLiteral("add_company")))
        caption += QStringLiteral(" :: ") + OemInfo_->GetValue(QStringLiteral("prog_company"));
    setWindowTitle(caption);
}

void TMainForm::MainTimerTimer() {
    // A tick other than the start tick only clears the tag; the start runs once because the tag is
    // cleared and the timer stopped before RunStartSequence.
    if (MainTimerTag_ != kStartTag) {
        MainTimerTag_ = 0;
        return;
    }
    LogLine(QStringLiteral("START"));
    MainTimerTag_ = 0;
    MainTimer_.stop();
    RunStartSequence();
}

bool TMainForm::OpenTemplateDatabase() {
    // Looks for the template by name in the environment's folders; a found path replaces the bare
    // name.
    const TTemplateLookup lookup = FindTemplateDatabase(TemplateDbPath_, Env_.TemplateFolders);
    if (!lookup.Found()) {
        LogLine(TemplateNotFoundMessage(lookup));
        TDialogService::Instance().ShowError(this, OemInfo_->GetValue(QStringLiteral("prog_name")),
                                             TemplateNotFoundMessage(lookup));
        return false;
    }
    TemplateDbPath_ = lookup.Path;
    Db_->SQLite3ConTpl.SetDatabaseName(TemplateDbPath_);
    Db_->SQLite3ConTpl.Open(false);
    return true;
}

void TMainForm::RunStartSequence() {
    // Reported first, before any database work can fail.
    ReportReplacedSettings();
    try {
        if (!OpenTemplateDatabase()) {
            TreeBuilding_ = false;
            return;
        }
        LoadTexts();
        LoadOptionLists();
        // Texts and option lists come from the template, so the language is applied only after
        // they have loaded.
        SetLanguage(Language_);
        TranslateMainWindow(&MainTimer_);
        Db_->SQLite3Con.SetDatabaseName(UserDbPath_);
        const TUserDbOpening opening = OpenUserDatabase(*Db_, UserDbPath_);
        // CurrentSegmentId_, 1 from the constructor, goes in, and the segment to show comes back.
        CurrentSegmentId_ = FirstSegmentId(*Db_, CurrentSegmentId_);
        BuildTree(CurrentSegmentId_);
        SelectNodeByAddress(-1);
        // udRepaired means common parameter rows were added from the template; the user is told
        // after the tree is built.
        if (opening == udRepaired)
            TDialogService::Instance().ShowMessage(this, ProgName(),
                                                   rs_main::rsdergemeinsame.Text());
    } catch (const std::exception& e) {
        TreeBuilding_ = false;
        TDialogService::Instance().ShowError(this, OemInfo_->GetValue(QStringLiteral("prog_name")),
                                             QString::fromUtf8(e.what()));
        return;
    }
    // The about window opens at start only while the stored setting asks for it.
    if (Settings_.StartInfo)
        MenuItemAboutClick();
}

void TMainForm::MenuItemAboutClick() {
    // Without an about window the command does nothing.
    TAboutForm* about = AppWindows().AboutForm;
    if (!about)
        return;
    about->Fill(*OemInfo_, Settings_.StartInfo, Language_);
    // Earlier connections from this window are dropped so repeated opens do not stack finished
    // handlers.
    about->disconnect(this);
    connect(about, &QDialog::finished, this,
            [this, about] { Settings_.StartInfo = about->StartInfoChecked(); });
    about->open();
}

void TMainForm::MenuItemWebsiteClick() {
    if (!OemInfo_->GetFlag(QStringLiteral("website_in_menu")))
        return;
    TDialogService::Instance().OpenUrl(QUrl(OemInfo_->GetValue(QStringLiteral("website"))));
}

void TMainForm::MenuManualClick() {
    if (!OemInfo_->GetFlag(QStringLiteral("manual_in_menu")))
        return;
    // The brand's manual lies relative to the current folder, as the brand table names it; where
    // it is not, the manual that comes with the program opens in the window's language.
    const QString manual =
        QDir::current().absoluteFilePath(OemInfo_->GetValue(QStringLiteral("manual_pdf")));
    // The brand's file wins where it exists; otherwise the bundled lookup, which may come back
    // empty.
    const QString bundled =
        QFileInfo(manual).isFile() ? manual : FindBundledManual(Env_.TemplateFolders, Language_);
    if (bundled.isEmpty()) {
        // The message names the brand's path, even though the bundled lookup failed too.
        TDialogService::Instance().ShowError(
            this, ProgName(), FormatResource(rs_main::rshandbuchfehlt.Text(), {manual}));
        return;
    }
    TDialogService::Instance().OpenUrl(QUrl::fromLocalFile(bundled));
}

void TMainForm::Guarded(const std::function<void()>& handler) {
    // Every guarded handler runs through the one guard instance, which holds the caption and
    // cleanup set in SetupCommandGuard.
    TCommandGuard::Instance().Run(this, handler);
}

void TMainForm::SetupCommandGuard() {
    TCommandGuard& guard = TCommandGuard::Instance();
    guard.SetCaption(ProgName());
    // A command that failed half way stores nothing of what it left open.
    guard.SetCleanup([this] {
        // Only the user connection is rolled back, and only while it is connected.
        if (Db_->SQLite3Con.Connected())
            Db_->SQLite3Con.Rollback();
    });
}

bool TMainForm::AcquireUserDbLock() {
    // The lock follows the user database path and lives as long as the window, until closeEvent
    // drops it.
    UserDbLock_ = std::make_unique<TUserDbLock>(UserDbPath_);
    const TUserDbLock::TResult result = UserDbLock_->TryLock();
    if (result == TUserDbLock::lrNotPossible) {
        // Where no lock file can be made, no database can be either: the start goes on and
        // opening the database reports what is wrong.
        LogLine(UserDbLock_->ErrorText());
        return true;
    }
    // lrLocked means this process now holds the lock.
    if (result == TUserDbLock::lrLocked)
        return true;
    // Any other result means another holder, so the start is refused.
    StartRefused_ = true;
    // The language is applied first so the message uses the chosen language.
    SetLanguage(Language_);
    const QString text = UserDbInUseText(UserDbPath_, UserDbLock_->Holder());
    LogLine(text);
    // The text also goes to standard error.
    QTextStream(stderr) << text << Qt::endl;
    TDialogService::Instance().ShowError(this, ProgName(), text);
    return false;
}

void TMainForm::closeEvent(QCloseEvent* event) {
    // A refused start has nothing of its own to store, and must not overwrite the settings of
    // the program that holds the database.
    if (StartRefused_) {
        event->accept();
        return;
    }
    // A pass still owns the databases and the port.
    if (PassRunning()) {
        event->ignore();
        return;
    }
    // A pending grid edit is stored through the guard, whose cleanup rolls back an edit that
    // fails.
    Guarded([this] { CommitParameterEdit(); });
    TreeBuilding_ = true;
    SaveSettings();
    Db_->CloseAll();
    // The lock is released only after the databases are closed.
    UserDbLock_.reset();
    CloseConnection();
    event->accept();
}
