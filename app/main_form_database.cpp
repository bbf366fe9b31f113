// The database pages of the notebook and the service-mode controls that lead to them.
#include "app/database_page.h"
#include "app/main_form.h"
#include "app/program_log.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QStackedWidget>

namespace {

// These indices rely on the order of pages in PageControl_: the two pages that come first, then
// the user and template database pages appended by SetupDatabasePages.
constexpr int kParameterPage = 0;
constexpr int kDiagnosePage = 1;
constexpr int kUserDatabasePage = 2;
constexpr int kTemplateDatabasePage = 3;

// A hidden or disabled widget cannot take focus, so the call is skipped for it.
void FocusIfPossible(QWidget* widget) {
    if (widget->isVisible() && widget->isEnabled())
        widget->setFocus();
}

} // namespace

// Each database page's template box is wired to a handler that sets the other page's box, so both
// boxes show the same state. The user page's box leads to CheckBox2Change, and the template page's
// box leads to CheckBox1Change.
void TMainForm::SetupDatabasePages() {
    UserDatabasePage_ =
        new TDatabasePage(TDatabasePageSetup::User(), Db_->SQLite3Con, Db_->SQLQuery1);
    TemplateDatabasePage_ =
        new TDatabasePage(TDatabasePageSetup::TemplatePage(), Db_->SQLite3ConTpl, Db_->SQLQueryTpl);
    PageControl_->addWidget(UserDatabasePage_);
    PageControl_->addWidget(TemplateDatabasePage_);
    OnCommand(UserDatabasePage_, &TDatabasePage::TemplateBoxChanged,
              [this](bool checked) { CheckBox2Change(checked); });
    OnCommand(TemplateDatabasePage_, &TDatabasePage::TemplateBoxChanged,
              [this](bool checked) { CheckBox1Change(checked); });
    // A change only sets the flag here. The tree is rebuilt later, in NotebookPageChanged, once a
    // parameter or diagnose page is shown again.
    connect(UserDatabasePage_, &TDatabasePage::DatabaseChanged, this,
            [this] { UserDatabaseChangedOnPage_ = true; });
    OnCommand(PageControl_, &QStackedWidget::currentChanged,
              [this](int index) { NotebookPageChanged(index); });
}

// Toggles the view. From either database page it goes back to the parameter page; from any other
// page it opens the database page that the user page's template box selects.
void TMainForm::DatabaseSpeedButtonClick() {
    const int page = PageControl_->currentIndex();
    if (page == kUserDatabasePage || page == kTemplateDatabasePage)
        PageControl_->setCurrentIndex(kParameterPage);
    else
        PageControl_->setCurrentIndex(UserDatabasePage_->TemplateBox()->isChecked()
                                          ? kTemplateDatabasePage
                                          : kUserDatabasePage);
    FormResize();
}

void TMainForm::Button1Click() {
    PageControl_->setCurrentIndex(PageControl_->currentIndex() == kDiagnosePage ? kParameterPage
                                                                                : kDiagnosePage);
}

// Checking the box on the user page switches to the template page and puts the keyboard in its SQL
// terminal. Unchecking it leaves the page as it is.
void TMainForm::CheckBox2Change(bool checked) {
    if (checked) {
        PageControl_->setCurrentIndex(kTemplateDatabasePage);
        FocusIfPossible(TemplateDatabasePage_->SQLTerminalEdit());
    }
    TemplateDatabasePage_->TemplateBox()->setChecked(checked);
}

// Unchecking the box on the template page returns to the user page; checking it leaves the page as
// it is.
void TMainForm::CheckBox1Change(bool checked) {
    if (!checked) {
        PageControl_->setCurrentIndex(kUserDatabasePage);
        FocusIfPossible(UserDatabasePage_->SQLTerminalEdit());
    }
    UserDatabasePage_->TemplateBox()->setChecked(checked);
}

void TMainForm::NotebookPageChanged(int index) {
    // Leaving a database page drops its unposted edit; a page shown takes its query's latest
    // result.
    if (index != kUserDatabasePage)
        UserDatabasePage_->PageLeft();
    if (index != kTemplateDatabasePage)
        TemplateDatabasePage_->PageLeft();
    if (index == kUserDatabasePage)
        UserDatabasePage_->PageShown();
    if (index == kTemplateDatabasePage)
        TemplateDatabasePage_->PageShown();
    // The tree, the info panel and the parameter grid show what the user database holds again
    // after changes made on its page.
    if ((index == kParameterPage || index == kDiagnosePage) && UserDatabaseChangedOnPage_) {
        UserDatabaseChangedOnPage_ = false;
        LogLine(QStringLiteral("REFRESH NodeTree"));
        // While the scope is held, RefreshInProgress_ is set, and EditingDoneAt ignores anything
        // the grid reports during the rebuild.
        const TRefreshScope refreshing(RefreshInProgress_);
        BuildTree(CurrentSegmentId_);
    }
}
