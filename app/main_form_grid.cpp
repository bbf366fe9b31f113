// The parameter grid: filling it from the selected node's rows, cell selection, the in-place
// editor and the option list, and storing an edited value. The rules are those of
// params/grid_rules.h; this file moves texts between them, the cells and the databases.
#include "app/main_form.h"

#include "app/option_combo_box.h"
#include "app/parameter_grid_delegate.h"
#include "app/program_log.h"
#include "i18n/strings_grid.h"
#include "params/db_option_source.h"
#include "params/edit_hints.h"
#include "params/grid_rules.h"
#include "params/option_display_text.h"

#include <QApplication>
#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTableWidget>
#include <QTreeWidget>
#include <map>

namespace {

constexpr int kGridRows = 49;
// The value column's item keeps the value the row was filled with or last stored.
constexpr int kShownValueRole = Qt::UserRole + 1;
// The value column's item keeps the row's rules (limits, factory setting, how to edit).
constexpr int kRulesRole = Qt::UserRole + 2;
constexpr int kStoredRowTrace = 5;
constexpr int kCommonRowsTrace = 15;
constexpr int kNodeRowsTrace = 16;
constexpr int kOptionCaptionTrace = 17;
constexpr int kOptionItemsTrace = 21;
constexpr int kOptionChoiceTrace = 22;

QString Q(const std::string& text) {
    return QString::fromStdString(text);
}

std::string S(const QString& text) {
    return text.toStdString();
}

TRuleTexts RuleTexts() {
    TRuleTexts t;
    t.Range = S(rs_grid::rsbereich.Text());
    t.From = S(rs_grid::rsmindestens.Text());
    t.UpTo = S(rs_grid::rshoechstens.Text());
    t.Length = S(rs_grid::rszeichen.Text());
    t.Factory = S(rs_grid::rswerkseinst.Text());
    t.ReadOnly = S(rs_grid::rsnurlesbar.Text());
    t.Choice = S(rs_grid::rsauswahl.Text());
    t.Edit = S(rs_grid::rsbearbeiten.Text());
    t.Corrected = S(rs_grid::rskorrigiert.Text());
    return t;
}

QString ParameterRowsQuery(int nodeId, int level) {
    const int pid = level > 0 ? nodeId : 0;
    return QStringLiteral("SELECT * FROM mb_parameter WHERE pid=%1 ORDER BY sorting").arg(pid);
}

} // namespace

QString TMainForm::CellText(int column, int row) const {
    const QTableWidgetItem* item = ParameterStringGrid_->item(row, column);
    return item ? item->text() : QString();
}

void TMainForm::SetCellText(int column, int row, const QString& text) {
    QTableWidgetItem* item = ParameterStringGrid_->item(row, column);
    if (!item) {
        item = new QTableWidgetItem;
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
        ParameterStringGrid_->setItem(row, column, item);
    }
    item->setText(text);
    if (column <= gcDisplay)
        item->setToolTip(text);
}

TGridRow TMainForm::GridRowAt(int row) const {
    return {S(CellText(gcCaption, row)), S(CellText(gcDisplay, row)), S(CellText(gcId, row)),
            S(CellText(gcType, row)),    S(CellText(gcRW, row)),      S(CellText(gcValue, row))};
}

void TMainForm::SetupGridWidgets() {
    QTableWidget* grid = ParameterStringGrid_;
    GridDelegate_ = new TParameterGridDelegate(gcDisplay, gcRW, grid);
    grid->setItemDelegate(GridDelegate_);
    grid->setSelectionMode(QAbstractItemView::SingleSelection);
    grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    grid->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    grid->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    grid->setWordWrap(false);
    grid->verticalHeader()->setDefaultSectionSize(grid->fontMetrics().height() + 6);
    grid->horizontalHeader()->setHighlightSections(false);
    // The value column follows the viewport, which changes after the grid's own resize event.
    grid->viewport()->installEventFilter(this);
    OnCommand(grid, &QTableWidget::currentCellChanged,
              [this](int row, int column) { ParameterStringGridSelectCell(column, row); });
    // A click on an option value opens its list, also on a row the press has just selected.
    OnCommand(grid, &QTableWidget::cellClicked, [this](int row, int column) {
        if (row == CurrentRow_ && column == gcDisplay)
            OpenOptionList();
    });
    OnCommand(GridDelegate_, &QAbstractItemDelegate::closeEditor,
              [this] { EditingDoneAt(GridDelegate_->EditorRow()); });
    connect(grid->horizontalHeader(), &QHeaderView::sectionResized, this, [this](int column) {
        if (column != gcDisplay)
            ParameterStringGridResize();
    });
    OnCommand(SelectComboBox_, &QComboBox::activated, &TMainForm::SelectComboBoxChange);
    // The list closed without a choice: the keyboard goes back to the grid, so that the next
    // arrow key moves through the rows. Queued, so that a choice reported right after the
    // closing is stored first.
    connect(static_cast<TOptionComboBox*>(SelectComboBox_), &TOptionComboBox::PopupHidden, this,
            [this] {
                QMetaObject::invokeMethod(
                    this,
                    [this] {
                        if (focusWidget() == SelectComboBox_ && ParameterStringGrid_->isVisible())
                            ParameterStringGrid_->setFocus();
                    },
                    Qt::QueuedConnection);
            });
    grid->installEventFilter(this);
}

void TMainForm::ClearParameterGrid() {
    const QSignalBlocker quiet(ParameterStringGrid_);
    SelectComboBox_->hide();
    ParameterStringGrid_->setCurrentCell(-1, -1);
    ParameterStringGrid_->clearContents();
    ParameterStringGrid_->setRowCount(kGridRows);
    ParameterStringGrid_->verticalScrollBar()->setValue(0);
}

std::vector<TParameterRow> TMainForm::ReadParameterRows(int nodeId, int level) {
    TDbQuery& query = Db_->SQLQuery1;
    query.Open(ParameterRowsQuery(nodeId, level), level > 0 ? kNodeRowsTrace : kCommonRowsTrace);
    std::vector<TParameterRow> rows;
    for (; !query.Eof(); query.Next())
        rows.push_back(ParameterRowOf(query));
    query.Close();
    return rows;
}

void TMainForm::FillParameterGrid(int nodeId, int level) {
    ClearParameterGrid();
    // An open edit was stored when its editor closed; it does not carry over to other rows.
    PendingEdit_ = false;
    const std::vector<TParameterRow> rows = ReadParameterRows(nodeId, level);
    const TRefreshScope filling(FillingGrid_);
    if (!rows.empty()) {
        TDbOptionCatalog options(Db_->SQLQueryTpl, kOptionCaptionTrace);
        const TGridFill fill =
            FillParameterRows(rows, options, [this](int32_t id) { return S(LookupText(id)); },
                              {&OptionListTable_, S(rs_grid::rskeinbit.Text())});
        for (const std::string& line : fill.MemoLines)
            Memo1_->appendPlainText(Q(line));
        // Nodes with more visible rows than the grid's design size get more rows.
        ParameterStringGrid_->setRowCount(std::max<int>(kGridRows, fill.Rows.size()));
        std::map<std::string, const TParameterRow*> byId;
        for (const TParameterRow& row : rows)
            byId[std::to_string(row.id)] = &row;
        const TRuleTexts texts = RuleTexts();
        const auto lookup = [this](int32_t id) { return S(LookupText(id)); };
        for (size_t r = 0; r < fill.Rows.size(); ++r) {
            const auto found = byId.find(fill.Rows[r].Id);
            QString rules;
            if (found != byId.end()) {
                const TParameterRow& row = *found->second;
                const std::string factory =
                    IsSelectType(row.type)
                        ? OptionDisplayText(row.type, row.factory, OptionListTable_, lookup).Caption
                        : row.factory;
                rules = Q(RowRulesText(row, texts, factory));
            }
            ShowGridRow(static_cast<int>(r), fill.Rows[r], rules);
        }
        for (const int32_t symbol : fill.NodeSymbols)
            SetNodeIcon(nodeId, symbol);
    }
    MarkChangedRows(nodeId, level);
    ParameterStringGrid_->setCurrentCell(0, gcDisplay);
    OldRowValue_ = CellText(gcValue, 0);
    LogLine(QStringLiteral("OldRowValue.2 = ") + OldRowValue_);
    if (ParameterStringGrid_->isVisible() && ParameterStringGrid_->isEnabled())
        ParameterStringGrid_->setFocus();
}

void TMainForm::ShowGridRow(int row, const TGridRow& cells, const QString& rules) {
    const std::string* texts[] = {&cells.Caption, &cells.Display, &cells.Id,
                                  &cells.Type,    &cells.RW,      &cells.Value};
    for (int column = 0; column < 6; ++column)
        SetCellText(column, row, Q(*texts[column]));
    SetShownValue(row, Q(cells.Value));
    ParameterStringGrid_->item(row, gcValue)->setData(kRulesRole, rules);
    for (int column : {gcCaption, gcDisplay}) {
        QTableWidgetItem* item = ParameterStringGrid_->item(row, column);
        if (!rules.isEmpty())
            item->setToolTip(item->text() + QLatin1Char('\n') + rules);
    }
    if (EditedIds_.count(Q(cells.Id).toInt()) > 0)
        MarkEditedRow(row);
    // Only typed values are edited in the cell; options go through the list.
    if (IsEditableCell(gcDisplay, cells) && !IsSelectType(cells.Type)) {
        QTableWidgetItem* value = ParameterStringGrid_->item(row, gcDisplay);
        value->setFlags(value->flags() | Qt::ItemIsEditable);
    }
}

void TMainForm::ParameterStringGridSelectCell(int column, int row) {
    if (row < 0)
        return;
    // Text typed into the editor belongs to the row it was typed in, whichever the grid reports
    // first: the end of the edit or the new cell.
    const int editorRow = GridDelegate_->CommitOpenEditor() ? GridDelegate_->EditorRow() : -1;
    if (PendingEdit_) {
        EditingDoneAt(editorRow >= 0 ? editorRow : CurrentRow_);
        PendingEdit_ = false;
        // A store that rebuilt the tree refilled the grid, which reported its own selection.
        if (ParameterStringGrid_->currentRow() != row ||
            ParameterStringGrid_->currentColumn() != column)
            return;
    }
    SelectComboBox_->hide();
    OptionRow_ = -1;
    CurrentRow_ = row;
    OldRowValue_ = CellText(gcValue, row);
    LogLine(QStringLiteral("OldRowValue.3 = ") + OldRowValue_);
    if (!FillingGrid_)
        ShowRowRules(row);
    const TGridRow cells = GridRowAt(row);
    if (!IsEditableCell(column, cells)) {
        ParameterStringGrid_->setEditTriggers(QAbstractItemView::NoEditTriggers);
        return;
    }
    PendingEdit_ = true;
    if (!IsSelectType(cells.Type)) {
        ParameterStringGrid_->setEditTriggers(QAbstractItemView::DoubleClicked |
                                              QAbstractItemView::EditKeyPressed |
                                              QAbstractItemView::AnyKeyPressed);
        return;
    }
    ParameterStringGrid_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    ShowOptionList(row, cells);
}

void TMainForm::ShowOptionList(int row, const TGridRow& cells) {
    const QSignalBlocker quiet(SelectComboBox_);
    SelectComboBox_->clear();
    std::vector<std::string> values;
    TDbQuery& query = Db_->SQLQueryTpl;
    query.Open(Q(OptionItemsQuery(cells.Type)), kOptionItemsTrace);
    for (; !query.Eof(); query.Next()) {
        values.push_back(S(query.FieldAsString(QStringLiteral("value"))));
        SelectComboBox_->addItem(LookupText(query.FieldAsInteger(QStringLiteral("textID"))));
    }
    query.Close();
    SelectComboBox_->setCurrentIndex(SelectedOptionIndex(values, cells.Value));
    const QRect cell =
        ParameterStringGrid_->visualRect(ParameterStringGrid_->model()->index(row, gcDisplay));
    SelectComboBox_->setGeometry(cell);
    // Laid over the cell, but the keyboard stays with the grid: arrow keys go on moving through
    // the rows, and only a click, Return, F2, F4, Space or Alt+Down opens the list.
    SelectComboBox_->show();
    SelectComboBox_->raise();
    OptionRow_ = row;
}

bool TMainForm::CurrentCellHoldsOption() const {
    const int row = ParameterStringGrid_->currentRow();
    return row >= 0 && row == CurrentRow_ && IsSelectType(S(CellText(gcType, row))) &&
           IsEditableCell(gcDisplay, GridRowAt(row));
}

void TMainForm::OpenOptionList() {
    const int row = ParameterStringGrid_->currentRow();
    if (!CurrentCellHoldsOption())
        return;
    if (OptionRow_ != row || !SelectComboBox_->isVisible())
        ShowOptionList(row, GridRowAt(row));
    SelectComboBox_->setFocus();
    SelectComboBox_->showPopup();
}

void TMainForm::SelectComboBoxChange() {
    // The choice belongs to the row the list was opened for, whatever closing the list does to
    // the grid's current cell.
    const int row = OptionRow_;
    const int index = SelectComboBox_->currentIndex();
    // The grid takes the keyboard before the list goes: hiding a focused list would pass the
    // focus on, and the grid would take that as a step to its next cell.
    if (ParameterStringGrid_->isVisible())
        ParameterStringGrid_->setFocus();
    SelectComboBox_->hide();
    OptionRow_ = -1;
    if (index < 0 || row < 0 || CellText(gcId, row).isEmpty())
        return;
    SetCellText(gcDisplay, row, SelectComboBox_->itemText(index));
    TDbQuery& query = Db_->SQLQueryTpl;
    query.Open(Q(OptionChoiceQuery(S(CellText(gcType, row)), index)), kOptionChoiceTrace);
    if (!query.Eof()) {
        SetCellText(gcValue, row, query.FieldAsString(QStringLiteral("value")));
        const int symbol = query.FieldAsInteger(QStringLiteral("symbol"));
        if (symbol >= 0)
            SetNodeIcon(SelectedNodeId_, symbol);
    }
    query.Close();
    EditingDoneAt(row);
}

TParameterRow TMainForm::StoredParameterRow(const QString& id) {
    TDbQuery& query = Db_->SQLQuery1;
    query.Open(QStringLiteral("SELECT * FROM mb_parameter WHERE id=") + id +
                   QStringLiteral(" LIMIT 0,1"),
               kStoredRowTrace);
    TParameterRow row;
    if (!query.Eof())
        row = ParameterRowOf(query);
    query.Close();
    return row;
}

void TMainForm::ParameterStringGridEditingDone() {
    EditingDoneAt(CurrentRow_);
}

void TMainForm::EditingDoneAt(int row) {
    // Only a writable value cell holds an edit; a read-only cell may show a name for its value
    // (a bit set's names, a firmware version), which is never taken for a value.
    if (RefreshInProgress_ || row < 0 || !IsEditableCell(gcDisplay, GridRowAt(row)))
        return;
    if (!IsSelectType(S(CellText(gcType, row))))
        SetCellText(gcValue, row, CellText(gcDisplay, row));
    // A row the user left as it was shown is no edit: it is neither checked nor corrected, so
    // passing over a value a failed read left ("Error") never stores a limit in its place.
    if (Q(EditedValueText(GridRowAt(row))) == ShownValue(row))
        return;
    const QString id = CellText(gcId, row);
    LogLine(QStringLiteral("EditingDone id=") + id);
    const TParameterRow stored = StoredParameterRow(QString::number(id.toInt()));
    // Compared with the value the row showed when it was filled or last stored: an edit is
    // stored once, whichever row the grid reports as current meanwhile, and a row the user did
    // not change is never written back over what a command stored since.
    const TEditStore edit = EvaluateEdit(stored, EditedValueText(GridRowAt(row)),
                                         S(ShownValue(row)), CurrentSegmentId_);
    if (edit.Check.Corrected) {
        // The cell shows the corrected value; the status bar says what became of the typed one.
        const QString typed = Q(EditedValueText(GridRowAt(row)));
        SetCellText(gcDisplay, row, Q(edit.Check.Value));
        SetCellText(gcValue, row, Q(edit.Check.Value));
        StatusPanels_[0]->setText(
            Q(CorrectionText(stored, RuleTexts(), S(typed), edit.Check.Value)));
        StatusPanels_[0]->setToolTip(StatusPanels_[0]->text());
    }
    if (!edit.Store)
        return;
    SetShownValue(row, Q(edit.Check.Value));
    EditedIds_.insert(id.toInt());
    StoreEdit(edit);
    MarkChangedRows(GridNodeId_, GridLevel_);
    if (CellText(gcId, row) == id)
        MarkEditedRow(row);
    // A label decides which rows apply and which pictures show: both follow at once.
    if (!QString::fromStdString(stored.label).trimmed().isEmpty() && edit.Refresh != rkTree)
        RefillAfterLabelChange();
}

void TMainForm::RefillAfterLabelChange() {
    const QTreeWidgetItem* item = NodeTreeView_->currentItem();
    if (!item || SelectedNodeId_ < 0)
        return;
    int level = 0;
    for (const QTreeWidgetItem* up = item->parent(); up; up = up->parent())
        ++level;
    // The user stays on the row the grid has moved to (by its parameter id), not on its index.
    const int current = ParameterStringGrid_->currentRow();
    const QString currentId = current >= 0 ? CellText(gcId, current) : QString();
    const int column = std::max(ParameterStringGrid_->currentColumn(), 0);
    {
        const TRefreshScope refreshing(RefreshInProgress_);
        FillParameterGrid(SelectedNodeId_, level);
        showBeschaltung();
    }
    for (int row = 0; !currentId.isEmpty() && row < ParameterStringGrid_->rowCount(); ++row) {
        if (CellText(gcId, row) == currentId) {
            ParameterStringGrid_->setCurrentCell(row, column);
            break;
        }
    }
}

void TMainForm::ShowRowRules(int row) {
    const QTableWidgetItem* item = ParameterStringGrid_->item(row, gcValue);
    const QString rules = item ? item->data(kRulesRole).toString() : QString();
    if (rules.isEmpty())
        return;
    StatusPanels_[0]->setText(rules);
    StatusPanels_[0]->setToolTip(rules);
}

void TMainForm::MarkEditedRow(int row) {
    for (int column : {gcCaption, gcDisplay}) {
        QTableWidgetItem* item = ParameterStringGrid_->item(row, column);
        if (!item)
            continue;
        QFont font = ParameterStringGrid_->font();
        font.setBold(true);
        item->setFont(font);
    }
    if (QTableWidgetItem* caption = ParameterStringGrid_->item(row, gcCaption))
        caption->setToolTip(caption->text() + QLatin1Char('\n') + rs_grid::rsgeaendert.Text());
}

QString TMainForm::ShownValue(int row) const {
    const QTableWidgetItem* item = ParameterStringGrid_->item(row, gcValue);
    return item ? item->data(kShownValueRole).toString() : QString();
}

void TMainForm::SetShownValue(int row, const QString& value) {
    if (QTableWidgetItem* item = ParameterStringGrid_->item(row, gcValue))
        item->setData(kShownValueRole, value);
}

void TMainForm::CommitParameterEdit() {
    // Text still in the cell editor goes into its cell and is stored as the editor closes.
    GridDelegate_->FinishOpenEditor();
    if (PendingEdit_)
        EditingDoneAt(CurrentRow_);
}

void TMainForm::StoreEdit(const TEditStore& edit) {
    // The first log lines belong to the statements, one each, in order.
    size_t line = 0;
    for (const TTracedStatement& statement : edit.Statements) {
        if (line < edit.LogLines.size())
            LogLine(Q(edit.LogLines[line++]));
        Db_->SQLite3Con.Execute(Q(statement.Sql), statement.Trace);
    }
    OldRowValue_ = Q(edit.Check.Value);
    for (; line < edit.LogLines.size(); ++line)
        LogLine(Q(edit.LogLines[line]));
    if (edit.Refresh == rkNone)
        return;
    const TRefreshScope refreshing(RefreshInProgress_);
    if (edit.Refresh == rkWiring)
        showBeschaltung();
    else
        BuildTree(CurrentSegmentId_);
    QApplication::processEvents();
}

void TMainForm::ParameterStringGridResize() {
    QTableWidget* grid = ParameterStringGrid_;
    int rest = grid->viewport()->width() - grid->columnWidth(gcCaption);
    for (int column = gcId; column <= gcValue; ++column) {
        grid->setColumnHidden(column, !ServiceMode());
        if (ServiceMode())
            rest -= grid->columnWidth(column);
    }
    grid->setColumnWidth(gcDisplay, std::max(rest, 20));
}
