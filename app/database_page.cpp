/*
 * Implements a notebook page for working on a database: a grid over a TQueryResultModel, a row of
 * navigator buttons, ready-query buttons and an SQL input with history. User actions reach the
 * model or the connection through guarded handlers. When something fails, Fail shows the message
 * in red on the page and throws; the command guard's cleanup and error box then take over, and the
 * rest of the handler is skipped. Model signals keep the buttons, the row-count label and the
 * grid's current row in step, and the Syncing_ flag stops grid and model from feeding row changes
 * back to each other.
 */
#include "app/database_page.h"

#include "app/command_guard.h"
#include "app/dialog_service.h"
#include "db/db_connection.h"
#include "db/db_query.h"
#include "i18n/strings_dbpage.h"
#include "i18n/translate_unit.h"

#include <QApplication>
#include <QCheckBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// ModelReset first sizes columns to their contents, then cuts them back to this width, so one long
// value cannot make the grid very wide.
constexpr int kMaxColumnWidth = 320;
constexpr int kIndicatorWidth = 18;

using TNav = TQueryResultModel::TNavigateBtn;

// A colour value of the form's designer: blue, green, red from the high byte down.
QColor DesignerColor(int value) {
    // Example: 0x0000FF gives red 255, and 0x00FF00 gives green 255.
    return QColor(value & 0xFF, (value >> 8) & 0xFF, (value >> 16) & 0xFF);
}

// One navigator button: its model action, its object name, the text shown (null means a style
// icon) and the tool-tip text that Translate sets.
struct TNavButton {
    TNav Button;
    const char* Name;
    const char* Glyph; // a style icon where the fonts have no glyph
    const TResourceString* Hint;
};

// NavButtons_ is indexed by each entry's Button value, so the order of this table only sets the
// buttons' order in the row.
const TNavButton kNavButtons[] = {
    {TQueryResultModel::nbFirst, "nbFirst", nullptr, &rs_dbpage::rserster},
    {TQueryResultModel::nbPrior, "nbPrior", "\u25C0", &rs_dbpage::rsvorheriger},
    {TQueryResultModel::nbNext, "nbNext", "\u25B6", &rs_dbpage::rsnaechster},
    {TQueryResultModel::nbLast, "nbLast", nullptr, &rs_dbpage::rsletzter},
    {TQueryResultModel::nbInsert, "nbInsert", "+", &rs_dbpage::rseinfuegen},
    {TQueryResultModel::nbDelete, "nbDelete", "\u2212", &rs_dbpage::rsloeschen},
    {TQueryResultModel::nbEdit, "nbEdit", "\u270E", &rs_dbpage::rsbearbeiten},
    {TQueryResultModel::nbPost, "nbPost", "\u2714", &rs_dbpage::rsspeichern},
    {TQueryResultModel::nbCancel, "nbCancel", "\u2716", &rs_dbpage::rsverwerfen},
    {TQueryResultModel::nbRefresh, "nbRefresh", "\u27F3", &rs_dbpage::rsaktualisieren},
};

} // namespace

// The values are positional: the object names of the page and its widgets, whether it is the
// template page, the grid's background colour and three trace values for the model and the
// connection.
TDatabasePageSetup TDatabasePageSetup::User() {
    // The pale yellow of tool tips and info panels.
    return {"Datenbank",
            "DBGrid1",
            "DBNavigator1",
            "SQLTerminalEdit",
            "SQLButton",
            "CheckBox2",
            false,
            QColor(0xFF, 0xFF, 0xE1),
            6,
            9,
            80};
}

// Template is true here, which adds the read-only box and the template-only ready queries, and
// lets ReadOnlyText name the template.
TDatabasePageSetup TDatabasePageSetup::TemplatePage() {
    return {"Page1",
            "DBGrid2",
            "DBNavigatorTpl",
            "SQLTerminalEditTpl",
            "SQLButtonTpl",
            "CheckBox1",
            true,
            DesignerColor(14811105),
            7,
            10,
            81};
}

// Does nothing unless a cell editor is open. With commit, the editor's text goes into the model
// before the editor closes; without it, the typed text is lost.
void TDbGrid::FinishEditing(bool commit) {
    if (state() != EditingState)
        return;
    QWidget* editor = indexWidget(currentIndex());
    if (!editor)
        return;
    if (commit)
        commitData(editor);
    closeEditor(editor, QAbstractItemDelegate::NoHint);
}

// Null is never contained; the grid itself and any widget inside it, such as an open cell editor,
// are.
bool TDbGrid::Contains(const QWidget* widget) const {
    return widget && (widget == this || isAncestorOf(widget));
}

void TDbGrid::keyPressEvent(QKeyEvent* event) {
    // The first Escape closes a cell editor (the view does that), the next drops the row's edit.
    if (event->key() == Qt::Key_Escape && state() != EditingState) {
        emit CancelRequested();
        event->accept();
        return;
    }
    QTableView::keyPressEvent(event);
}

// Only an editor that really opened raises EditingStarted, which the page turns into Model_.Edit;
// a refused edit leaves the model's state alone.
bool TDbGrid::edit(const QModelIndex& index, EditTrigger trigger, QEvent* event) {
    const bool opened = QTableView::edit(index, trigger, event);
    if (opened && state() == EditingState)
        emit EditingStarted();
    return opened;
}

// Model_ is built in the initializer from the same connection and query. Translate with an empty
// language only sets the tool tips and the result label; UpdateNavigator then enables the buttons
// for the model's initial state.
TDatabasePage::TDatabasePage(const TDatabasePageSetup& setup, TDbConnection& connection,
                             TDbQuery& query, QWidget* parent)
    : QWidget(parent), Connection_(connection), Query_(query), Setup_(setup),
      Model_(connection, query, setup.EditTrace) {
    setObjectName(QLatin1String(setup.PageName));
    Grid_ = new TDbGrid(this);
    Grid_->setObjectName(QLatin1String(setup.GridName));
    Result_ = new QLabel(this);
    Result_->setObjectName(QLatin1String(setup.GridName) + QStringLiteral("Result"));
    Message_ = new QLabel(this);
    Message_->setObjectName(QLatin1String(setup.GridName) + QStringLiteral("Message"));
    Message_->setWordWrap(true);
    Message_->setTextInteractionFlags(Qt::TextSelectableByMouse);

    auto* head = new QHBoxLayout;
    head->addWidget(BuildNavigator(setup.NavigatorName));
    head->addWidget(Result_, 1);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(2, 2, 2, 2);
    // The page takes the room the notebook has: its row of buttons must not widen the window.
    layout->setSizeConstraint(QLayout::SetNoConstraint);
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Ignored);
    layout->addLayout(head);
    layout->addWidget(Grid_, 1);
    layout->addWidget(BuildTerminal(setup));
    layout->addWidget(Message_);
    ConnectGrid();
    Translate(QString());
    UpdateNavigator();
}

QWidget* TDatabasePage::BuildNavigator(const char* name) {
    Navigator_ = new QWidget(this);
    Navigator_->setObjectName(QLatin1String(name));
    auto* layout = new QHBoxLayout(Navigator_);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(1);
    for (const TNavButton& b : kNavButtons) {
        auto* button = new QToolButton(Navigator_);
        button->setObjectName(QLatin1String(b.Name));
        if (b.Glyph)
            button->setText(QString::fromUtf8(b.Glyph));
        else
            button->setIcon(style()->standardIcon(b.Button == TQueryResultModel::nbFirst
                                                      ? QStyle::SP_MediaSkipBackward
                                                      : QStyle::SP_MediaSkipForward));
        // The grid keeps the focus, so a click neither closes its editor unseen nor counts as
        // leaving the grid.
        button->setFocusPolicy(Qt::NoFocus);
        button->setAutoRaise(true);
        button->setFixedSize(26, 24);
        NavButtons_[b.Button] = button;
        layout->addWidget(button);
        const TNav which = b.Button;
        // The click goes through the guard, so a Fail inside NavigatorClick ends in its error box.
        ConnectGuarded(button, &QToolButton::clicked, this,
                       [this, which] { NavigatorClick(which); });
    }
    return Navigator_;
}

QWidget* TDatabasePage::BuildTerminal(const TDatabasePageSetup& setup) {
    auto* panel = new QWidget(this);
    panel->setObjectName(QLatin1String(setup.Template ? "PanelTerminalTpl" : "PanelTerminal"));
    auto* buttons = new QHBoxLayout;
    for (const TReadyQuery& query : ReadyQueries()) {
        // The user page leaves out ready queries marked for the template only.
        if (query.TemplateOnly && !setup.Template)
            continue;
        auto* button = new QPushButton(QString::fromUtf8(query.Caption), panel);
        button->setObjectName(QStringLiteral("ReadyQuery_") + QString::fromUtf8(query.Caption));
        button->setToolTip(QString::fromUtf8(query.Sql));
        button->setAutoDefault(false);
        const QString sql = QString::fromUtf8(query.Sql);
        // The statement is captured by value; the button runs it through the input, as if it had
        // been typed.
        ConnectGuarded(button, &QPushButton::clicked, this, [this, sql] { RunReadyQuery(sql); });
        buttons->addWidget(button);
    }
    buttons->addStretch(1);

    Edit_ = new QLineEdit(panel);
    Edit_->setObjectName(QLatin1String(setup.EditName));
    // The filter switches the default button with the input's focus and takes Up and Down for the
    // history.
    Edit_->installEventFilter(this);
    SqlButton_ = new QPushButton(QStringLiteral("SQL"), panel);
    SqlButton_->setObjectName(QLatin1String(setup.ButtonName));
    SqlButton_->setAutoDefault(false);
    ConnectGuarded(SqlButton_, &QPushButton::clicked, this, [this] { SQLButtonClick(); });
    // Enter in the input runs it while the input makes "SQL" the default button.
    connect(Edit_, &QLineEdit::returnPressed, this, [this] {
        if (SqlButton_->isDefault())
            SqlButton_->click();
    });
    TemplateBox_ = new QCheckBox(QStringLiteral("Template-Datenbank"), panel);
    TemplateBox_->setObjectName(QLatin1String(setup.TemplateBoxName));
    TemplateBox_->setChecked(setup.Template);
    connect(TemplateBox_, &QCheckBox::toggled, this, &TDatabasePage::TemplateBoxChanged);
    auto* input = new QHBoxLayout;
    input->addWidget(Edit_, 1);
    input->addWidget(SqlButton_);
    input->addWidget(TemplateBox_);
    // Only the template page gets the read-only box, checked from the start; on the other page
    // ReadonlyBox_ stays null.
    if (setup.Template) {
        ReadonlyBox_ = new QCheckBox(QStringLiteral("Readonly"), panel);
        ReadonlyBox_->setObjectName(QStringLiteral("CheckBoxReadonly"));
        ReadonlyBox_->setChecked(true);
        ConnectGuarded(ReadonlyBox_, &QCheckBox::toggled, this,
                       [this](bool checked) { CheckBoxReadonlyChange(checked); });
        input->addWidget(ReadonlyBox_);
    }
    auto* layout = new QVBoxLayout(panel);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addLayout(buttons);
    layout->addLayout(input);
    return panel;
}

void TDatabasePage::ConnectGrid() {
    Grid_->setModel(&Model_);
    QPalette palette = Grid_->palette();
    palette.setColor(QPalette::Base, Setup_.GridColor);
    Grid_->setPalette(palette);
    Grid_->setSelectionMode(QAbstractItemView::SingleSelection);
    Grid_->setSelectionBehavior(QAbstractItemView::SelectItems);
    Grid_->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                           QAbstractItemView::AnyKeyPressed);
    Grid_->setWordWrap(false);
    QHeaderView* indicator = Grid_->verticalHeader();
    indicator->setSectionResizeMode(QHeaderView::Fixed);
    indicator->setDefaultSectionSize(Grid_->fontMetrics().height() + 6);
    indicator->setFixedWidth(kIndicatorWidth);
    indicator->setDefaultAlignment(Qt::AlignCenter);

    // Moving the grid's current row moves the model's, which may store a pending edit; a failure
    // ends in the guard.
    ConnectGuarded(Grid_->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
                   [this](const QModelIndex& current) { GridRowChanged(current.row()); });
    connect(Grid_, &TDbGrid::EditingStarted, this, [this] { Model_.Edit(); });
    ConnectGuarded(Grid_, &TDbGrid::CancelRequested, this,
                   [this] { NavigatorClick(TQueryResultModel::nbCancel); });
    connect(&Model_, &TQueryResultModel::StateChanged, this, [this] {
        UpdateNavigator();
        ShowResult();
    });
    connect(&Model_, &TQueryResultModel::CurrentRowChanged, this, &TDatabasePage::SyncGridToModel);
    // After a new result, the columns are sized and the grid's current row is set from the model.
    connect(&Model_, &QAbstractItemModel::modelReset, this, &TDatabasePage::ModelReset);
    connect(&Model_, &TQueryResultModel::FetchFailed, this, [this](const QString& message) {
        ShowMessage(rs_dbpage::rsnichtgelesen.Text().arg(message), true);
    });
    // The source query runs inside other commands: the grid follows once they are done.
    connect(
        &Model_, &TQueryResultModel::SourceOpened, this,
        [this] { TCommandGuard::Instance().Run(this, [this] { FollowIfShown(); }); },
        Qt::QueuedConnection);
    // The focus is watched across the whole application, so leaving the grid for another control
    // can drop an unposted edit.
    connect(qApp, &QApplication::focusChanged, this, &TDatabasePage::FocusChanged);
}

void TDatabasePage::Translate(const QString& language) {
    if (!language.isEmpty())
        TranslateUnit(QStringLiteral("dbpage"), language);
    for (const TNavButton& b : kNavButtons)
        NavButtons_[b.Button]->setToolTip(b.Hint->Text());
    ShowResult();
}

void TDatabasePage::SQLButtonClick() {
    const QString input = Edit_->text().trimmed();
    if (input.isEmpty())
        return;
    // The input enters the history before it runs, so a failing command can still be recalled with
    // Up.
    History_.Add(input);
    const TTerminalCommand command = TerminalCommand(input);
    if (command.IsQuery)
        RunQuery(command.Sql);
    else
        RunStatement(command.Sql);
}

void TDatabasePage::RunReadyQuery(const QString& sql) {
    // Putting the text into the input lets it enter the history and take the same path as a typed
    // command.
    Edit_->setText(sql);
    SQLButtonClick();
}

void TDatabasePage::RunQuery(const QString& sql) {
    try {
        Model_.Open(sql, Setup_.QueryTrace);
    } catch (const TTrailingStatementError& e) {
        Fail(rs_dbpage::rsnureineabfrage.Text().arg(e.Rest()));
    } catch (const std::exception& e) {
        Fail(rs_dbpage::rsabfragefehler.Text().arg(QString::fromUtf8(e.what())));
    }
    // Reached only when Open succeeded, since Fail throws; it clears an older message.
    ShowMessage(QString());
}

void TDatabasePage::RunStatement(const QString& sql) {
    // Without a connection the count starts at 0. Example: 10 changes before and 13 after give 3
    // in the message.
    const qint64 before = Connection_.Connected() ? Connection_.TotalChanges() : 0;
    try {
        Connection_.Execute(sql, Setup_.StatementTrace);
    } catch (const std::exception& e) {
        // The statement's transaction has been rolled back: nothing of the text is stored.
        Fail(rs_dbpage::rsanweisungfehler.Text().arg(QString::fromUtf8(e.what())));
    }
    // Reached only after a successful statement, since Fail throws.
    emit DatabaseChanged();
    QString text = rs_dbpage::rsausgefuehrt.Text().arg(Connection_.TotalChanges() - before);
    // The grid shows what the statement left.
    if (Model_.Active()) {
        try {
            Model_.Reopen();
        } catch (const std::exception& e) {
            // A failing reopen does not throw: the statement is already done, so its error only
            // joins the message.
            text += QLatin1Char(' ') +
                    rs_dbpage::rsabfragefehler.Text().arg(QString::fromUtf8(e.what()));
        }
    }
    ShowMessage(text);
}

void TDatabasePage::NavigatorClick(TNav button) {
    // A cancel discards the editor's text; every other button first takes it into the model.
    Grid_->FinishEditing(button != TQueryResultModel::nbCancel);
    // A button the model reports as disabled does nothing beyond closing the editor.
    if (!Model_.ButtonEnabled(button))
        return;
    if (button == TQueryResultModel::nbDelete &&
        !TDialogService::Instance().Question(
            this, TCommandGuard::Instance().Caption(),
            rs_dbpage::rsloeschenfrage.Text().arg(Model_.TableName())))
        return;
    // An explicit post stores an inserted row even when nothing was typed into it.
    const bool writes = button == TQueryResultModel::nbDelete ||
                        (button != TQueryResultModel::nbCancel &&
                         (Model_.Modified() || (button == TQueryResultModel::nbPost &&
                                                Model_.State() == TQueryResultModel::dsInsert)));
    try {
        Model_.Run(button);
    } catch (const std::exception& e) {
        Fail(WriteErrorText(e));
    }
    // Example: Next on a modified row writes and leaves no edit open, so the page reports it
    // stored; Edit on an unchanged row writes nothing. A row still being edited after Run counts
    // as not written.
    const bool written = writes && !Model_.Editing();
    if (written)
        emit DatabaseChanged();
    if (button == TQueryResultModel::nbDelete)
        ShowMessage(rs_dbpage::rsgeloescht.Text());
    else if (written)
        ShowMessage(rs_dbpage::rsgespeichert.Text());
    else
        ShowMessage(QString());
}

QString TDatabasePage::WriteErrorText(const std::exception& e) const {
    // A failed row write with 0 rows affected gets its own text, and any other count gets a text
    // with that count; other errors show their own message.
    if (const auto* write = dynamic_cast<const TRowWriteError*>(&e)) {
        return write->Affected() == 0 ? rs_dbpage::rsgeaendert.Text()
                                      : rs_dbpage::rsmehrdeutig.Text().arg(write->Affected());
    }
    return rs_dbpage::rsnichtgespeichert.Text().arg(QString::fromUtf8(e.what()));
}

void TDatabasePage::Fail(const QString& text) {
    // Callers rely on the throw: nothing after Fail runs, and the guard's cleanup and error box
    // follow the red message.
    ShowMessage(text, true);
    throw std::runtime_error(text.toStdString());
}

void TDatabasePage::GridRowChanged(int row) {
    // Syncing_ makes the page ignore row changes it makes itself; a negative row, or the model's
    // current row, needs nothing.
    if (Syncing_ || row < 0 || row == Model_.CurrentRow())
        return;
    // Read before the move: a modified row is stored by moving away, and the page reports that
    // afterwards.
    const bool modified = Model_.Modified();
    try {
        Model_.SetCurrentRow(row);
    } catch (const std::exception& e) {
        // The row that could not be stored stays current, with what was typed.
        QMetaObject::invokeMethod(
            this, [this] { SyncGridToModel(); }, Qt::QueuedConnection);
        Fail(WriteErrorText(e));
    }
    if (modified)
        emit DatabaseChanged();
    ShowMessage(modified ? rs_dbpage::rsgespeichert.Text() : QString());
}

void TDatabasePage::SyncGridToModel() {
    const int row = Model_.CurrentRow();
    const QModelIndex current = Grid_->currentIndex();
    if (row < 0 || (current.isValid() && current.row() == row))
        return;
    Syncing_ = true;
    // The grid keeps its column; with no current cell the column is -1, so column 0 is used.
    Grid_->setCurrentIndex(Model_.index(row, std::max(current.column(), 0)));
    Syncing_ = false;
}

void TDatabasePage::ModelReset() {
    Grid_->resizeColumnsToContents();
    QHeaderView* header = Grid_->horizontalHeader();
    for (int column = 0; column < header->count(); ++column) {
        if (header->sectionSize(column) > kMaxColumnWidth)
            header->resizeSection(column, kMaxColumnWidth);
    }
    SyncGridToModel();
}

void TDatabasePage::UpdateNavigator() {
    for (std::size_t i = 0; i < NavButtons_.size(); ++i)
        NavButtons_[i]->setEnabled(Model_.ButtonEnabled(static_cast<TNav>(i)));
}

void TDatabasePage::ShowMessage(const QString& text, bool error) {
    Message_->setText(text);
    Message_->setStyleSheet(error ? QStringLiteral("color: #b00000;") : QString());
}

void TDatabasePage::ShowResult() {
    if (!Model_.Active()) {
        Result_->clear();
        return;
    }
    // The count is the rows fetched so far; the second text is chosen while more rows remain to be
    // fetched.
    QString text = (Model_.AllFetched() ? rs_dbpage::rszeilen : rs_dbpage::rszeilenweitere)
                       .Text()
                       .arg(Model_.rowCount());
    if (!Model_.Editable())
        text += QStringLiteral("   ") + ReadOnlyText();
    Result_->setText(text);
}

QString TDatabasePage::ReadOnlyText() const {
    switch (Model_.ReadOnlyReason()) {
    case TQueryResultModel::roExpression:
        return rs_dbpage::rsnurlesenausdruck.Text();
    case TQueryResultModel::roSeveralTables:
        return rs_dbpage::rsnurlesentabellen.Text();
    case TQueryResultModel::roCompound:
        return rs_dbpage::rsnurlesenverbund.Text();
    case TQueryResultModel::roRepeatedColumn:
        return rs_dbpage::rsnurlesendoppelt.Text();
    case TQueryResultModel::roNoKey:
        return rs_dbpage::rsnurlesenschluessel.Text();
    case TQueryResultModel::roFileReadOnly:
        // The template page names its own read-only mode when the connection is read-only;
        // otherwise the file itself is reported.
        return Setup_.Template && Connection_.ReadOnly() ? rs_dbpage::rsnurlesenvorlage.Text()
                                                         : rs_dbpage::rsnurlesendatei.Text();
    case TQueryResultModel::roNone:
        break;
    }
    return QString();
}

void TDatabasePage::CheckBoxReadonlyChange(bool checked) {
    // An unposted edit is dropped and the query closed before the connection's mode changes.
    DropUnpostedEdit();
    Query_.Close();
    try {
        Connection_.SetReadOnly(checked);
    } catch (const std::exception& e) {
        // The template stays open as it was: read-only.
        try {
            Connection_.SetReadOnly(true);
            if (!Connection_.Connected())
                Connection_.Open(false);
        } catch (const std::exception&) {
        }
        const QSignalBlocker blocker(ReadonlyBox_);
        ReadonlyBox_->setChecked(true);
        Fail(QString::fromUtf8(e.what()));
    }
    try {
        Model_.Reopen();
    } catch (const std::exception& e) {
        Fail(rs_dbpage::rsabfragefehler.Text().arg(QString::fromUtf8(e.what())));
    }
    ShowResult();
}

void TDatabasePage::DropUnpostedEdit() {
    // Only an open row edit is dropped, and only then does the page say so.
    if (!Model_.Editing())
        return;
    Grid_->FinishEditing(false);
    Model_.Cancel();
    ShowMessage(rs_dbpage::rsverworfen.Text());
}

void TDatabasePage::FocusChanged(QWidget* old, QWidget* now) {
    // Leaving the grid for another control of the window drops an unposted edit; a message box
    // or another window taking the focus does not.
    if (!Grid_->Contains(old) || !now || Grid_->Contains(now) || now->window() != window())
        return;
    DropUnpostedEdit();
}

void TDatabasePage::PageShown() {
    // The grid takes the source query's new result: an edit not yet stored goes, and the page
    // says so.
    if (!Model_.SourceMoved())
        return;
    // Read before dropping: when an edit was dropped, its message stays; otherwise a successful
    // follow clears the old message.
    const bool dropped = Model_.Editing();
    DropUnpostedEdit();
    if (Model_.FollowSource() && !dropped)
        ShowMessage(QString());
}

void TDatabasePage::PageLeft() {
    DropUnpostedEdit();
}

void TDatabasePage::FollowIfShown() {
    if (isVisible())
        PageShown();
}

bool TDatabasePage::eventFilter(QObject* watched, QEvent* event) {
    if (watched != Edit_)
        return QWidget::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::FocusIn:
        // While the input has the focus, SQL is the default button, which the returnPressed
        // connection requires.
        SqlButton_->setDefault(true);
        break;
    case QEvent::FocusOut:
        SqlButton_->setDefault(false);
        break;
    case QEvent::KeyPress: {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Up) {
            Edit_->setText(History_.Older(Edit_->text()));
            // Returning true keeps the line edit from handling the arrow itself; Older receives
            // the current text.
            return true;
        }
        if (key == Qt::Key_Down) {
            Edit_->setText(History_.Newer());
            return true;
        }
        break;
    }
    default:
        break;
    }
    return QWidget::eventFilter(watched, event);
}
