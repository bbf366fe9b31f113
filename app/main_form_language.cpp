// Languages of the main window: the template texts, the option lists, the resource strings and
// the captions they give the menus, buttons and grid.
#include "app/main_form.h"

#include "app/database_page.h"
#include "app/settings_store.h"
#include "i18n/format_pattern.h"
#include "i18n/language.h"
#include "i18n/mnemonics.h"
#include "i18n/strings_main.h"
#include "params/db_option_source.h"

#include <QAction>
#include <QLocale>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QTableWidget>
#include <QToolButton>

namespace {

struct TCaption {
    const char* ObjectName;
    const TResourceString* Text;
};

// Menu items and pop-up items whose caption is one resource string of the main unit.
const TCaption kActionCaptions[] = {
    {"MenuItemOpen", &rs_main::rsffnen},
    {"MenuItemSave", &rs_main::rsspeichern},
    {"MenuItemPrint", &rs_main::rsdrucken},
    {"MenuItemExportPDF", &rs_main::rsexportalspdf},
    {"MenuItemBackup", &rs_main::rsdatensicheru},
    {"MenuItemRestore", &rs_main::rsrcksicherung},
    {"MenuItemExit", &rs_main::rsbeenden},
    {"MenuItemAddNode", &rs_main::rsaddnode},
    {"MenuItemDelNode", &rs_main::rsdelnode},
    {"MenuItemReadFromDevice", &rs_main::rsreadfromdevi},
    {"MenuItemWriteToDevice", &rs_main::rswritetodevic},
    {"MenuItemChangeAddress", &rs_main::rschangeaddres},
    {"MenuItemScanBus", &rs_main::rsbusabsuchen},
    {"MenuItemRefresh", &rs_main::rsaktualisieren},
    {"MenuItemDiagDevice", &rs_main::rsgertediagnos},
    {"MenuItemDiagModbus", &rs_main::rsmodbusdiagno},
    {"MenuItemLangDE", &rs_main::rsdeutsch},
    {"MenuItemLangEN", &rs_main::rsenglish},
    {"MenuItemLangFR", &rs_main::rsfranais},
    {"MenuItemCommunication", &rs_main::rskommunikatio},
    {"MenuItemOnlineHelp", &rs_main::rsonlinehilfe},
    {"MenuItemWebsite", &rs_main::rswebsite},
    {"MenuManual", &rs_main::rsmodbusmanual},
    {"MenuItemUpdates", &rs_main::rsnachupdatess},
    {"PopupItemAddNode", &rs_main::rsaddnode},
    {"PopupItemDelNode", &rs_main::rsdelnode},
    {"PopupItemReadFromDevice", &rs_main::rsreadfromdevi},
    {"PopupItemWriteToDevice", &rs_main::rswritetodevic},
    {"PopupItemChangeAddress", &rs_main::rschangeaddres},
    {"PopupItemScanBus", &rs_main::rsbusabsuchen},
    {"PopupItemCancel", &rs_main::rscancel},
};

const TCaption kMenuTitles[] = {
    {"MenuItemFile", &rs_main::rsdatei},          {"MenuItemDevice", &rs_main::rsdevice},
    {"MenuItemDiagnostic", &rs_main::rsdiagnose}, {"MenuItemSettings", &rs_main::rseinstellunge},
    {"MenuItemHelp", &rs_main::rshilfe},
};

const TCaption kButtonHints[] = {
    {"SpeedButtonReadFromDevice", &rs_main::rsreadfromdevi},
    {"SpeedButtonWriteToDevice", &rs_main::rswritetodevic},
    {"SpeedButtonAddNode", &rs_main::rsaddnode},
    {"SpeedButtonScanBus", &rs_main::rsbusabsuchen},
    {"DatabaseSpeedButton", &rs_main::rsdatenbankseiten},
    {"DeviceInfoSpeedButton", &rs_main::rsgeraeteinfo},
};

// Marks the visible items of one menu (or the menu bar) with mnemonics of their own.
void MarkMnemonics(const QList<QAction*>& actions) {
    QList<QAction*> shown;
    QStringList captions;
    for (QAction* action : actions) {
        if (action->isSeparator() || !action->isVisible())
            continue;
        shown << action;
        captions << action->text();
    }
    const QStringList marked = WithMnemonics(captions);
    for (qsizetype i = 0; i < shown.size(); ++i)
        shown[i]->setText(marked[i]);
}

} // namespace

void TMainForm::SettleLanguage() {
    SetLanguageCode(
        ::SettleLanguage(Language_, QLocale::system().name(), LanguageOfferOf(*OemInfo_)));
}

// Language and the brand's language index change together, so that placeholders resolved while
// the texts are reloaded already take the new language.
void TMainForm::SetLanguageCode(const QString& code) {
    Language_ = code;
    OemInfo_->SetLanguageIndex(LanguageIndexOf(code));
}

void TMainForm::SetLanguage(const QString& code) {
    SetLanguageCode(code);
    HelpBase_ = ::SetLanguage(code, OemInfo_->GetValue(QStringLiteral("webhelp_url")));
}

void TMainForm::LoadTexts() {
    // The list changes only once every row is read, so a failed read keeps the texts shown.
    std::vector<TTextRow> rows;
    TDbQuery& q = Db_->SQLQueryTpl;
    q.Open(LoadTextsSql(Language_), 30);
    for (; !q.Eof(); q.Next()) {
        const QStringList fields = q.FieldNames();
        rows.push_back({q.FieldAsInteger(fields.value(0)), q.FieldAsString(fields.value(1))});
    }
    q.Close();
    TextList_.Load(rows, [this](const QString& text) { return OemInfo_->ReplaceTags(text); });
}

void TMainForm::LoadOptionLists() {
    TDbOptionListSource source(Db_->SQLQueryTpl);
    OptionListTable_.Load(source, [this](const std::string& line) {
        Memo1_->appendPlainText(QString::fromStdString(line));
    });
}

void TMainForm::MenuItemLangClick(int tag) {
    if (!BeginCommand()) {
        // The click checked the item already: the mark goes back to the language shown.
        LanguageItems_[std::clamp(LanguageIndex(), 0, 2)]->setChecked(true);
        return;
    }
    const QString previous = Language_;
    const TTextList previousTexts = TextList_;
    try {
        SetLanguageCode(LanguageOfMenuTag(tag));
        LoadTexts();
        SetLanguage(Language_);
        TranslateMainWindow(LanguageItems_[std::clamp(tag, 0, 2)]);
    } catch (const std::exception& e) {
        // A switch that cannot finish keeps the language the window shows; the tree was not
        // touched, since it is only rebuilt once its rows are read.
        TextList_ = previousTexts;
        SetLanguage(previous);
        TranslateMainWindow(&MainTimer_);
        throw std::runtime_error(
            FormatResource(rs_main::rsdiespracheko.Text(), {QString::fromUtf8(e.what())})
                .toStdString());
    }
}

void TMainForm::TranslateMainWindow(const QObject* sender) {
    for (const TCaption& c : kMenuTitles) {
        if (auto* menu = findChild<QMenu*>(QLatin1String(c.ObjectName)))
            menu->setTitle(c.Text->Text());
    }
    for (const TCaption& c : kActionCaptions) {
        for (QAction* action : findChildren<QAction*>(QLatin1String(c.ObjectName)))
            action->setText(c.Text->Text());
    }
    for (const TCaption& c : kButtonHints) {
        if (auto* button = findChild<QToolButton*>(QLatin1String(c.ObjectName)))
            button->setToolTip(c.Text->Text());
    }
    MenuItemAbout_->setText(rs_main::rsberparsetta.Text() + QLatin1Char(' ') + ProgName() +
                            QStringLiteral(" ..."));
    ParameterStringGrid_->horizontalHeaderItem(0)->setText(rs_main::rsparameter.Text());
    ParameterStringGrid_->horizontalHeaderItem(1)->setText(rs_main::rswert.Text());
    ParameterStringGrid_->horizontalHeaderItem(3)->setText(rs_main::rsspaltetyp.Text());
    ParameterStringGrid_->horizontalHeaderItem(5)->setText(rs_main::rsspalterohwert.Text());
    LanguageItems_[std::clamp(LanguageIndex(), 0, 2)]->setChecked(true);
    ShowPageToggleCaption();
    UserDatabasePage_->Translate(Language_);
    TemplateDatabasePage_->Translate(Language_);
    ShowConnectionStatus();
    TranslateHistoryCommands();
    TranslatePacketLog();
    TranslateLinkCommands();
    AssignMnemonics();
    ShowDisabledReasons();
    if (sender != &MainTimer_)
        BuildTree(CurrentSegmentId_);
}

void TMainForm::AssignMnemonics() {
    MarkMnemonics(menuBar()->actions());
    for (QAction* title : menuBar()->actions())
        if (QMenu* menu = title->menu())
            MarkMnemonics(menu->actions());
    MarkMnemonics(PopupMenuNode_->actions());
}

void TMainForm::ShowDisabledReasons() {
    MenuItemDiagModbus_->setToolTip(
        MenuItemDiagModbus_->isEnabled() ? QString() : rs_main::rsnurservice.Text());
    const std::pair<QAction*, QToolButton*> commands[] = {
        {MenuItemReadFromDevice_, SpeedButtonReadFromDevice_},
        {MenuItemWriteToDevice_, SpeedButtonWriteToDevice_}};
    const TResourceString* hints[] = {&rs_main::rsreadfromdevi, &rs_main::rswritetodevic};
    for (size_t i = 0; i < std::size(commands); ++i) {
        const auto& [action, button] = commands[i];
        // While a pass runs every command is locked, and the pass says what it does.
        const bool why = !action->isEnabled() && !PassRunning();
        action->setToolTip(why ? rs_main::rserstgeraet.Text() : QString());
        button->setToolTip(why ? hints[i]->Text() + QLatin1Char('\n') + rs_main::rserstgeraet.Text()
                               : hints[i]->Text());
    }
}

void TMainForm::ShowPageToggleCaption() {
    // The caption names the page the next click leads to.
    PageToggleButton_->setText(PageControl_->currentIndex() == 1 ? rs_main::rsparameter.Text()
                                                                 : rs_main::rsdiagnose.Text());
}

QString TMainForm::ProgName() const {
    return OemInfo_->GetValue(QStringLiteral("prog_name"));
}
