/*
 * Builds the history window and fills it with texts its caller prepares. Each snapshot cell
 * carries the snapshot id in its user-role data, which SelectedSnapshots and SelectSnapshots read
 * back from column 0. The four command buttons call the public std::function members when clicked,
 * and UpdateCommands enables them by how many snapshot rows are chosen. ShowDifferences stores the
 * two side captions so that ApplyTexts can put them into the difference table's header.
 */
#include "app/history_form.h"

#include "i18n/strings_history.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QSplitter>
#include <QTableWidget>
#include <QVBoxLayout>
#include <set>

namespace {

// Role under which every snapshot cell stores its snapshot's id.
constexpr int kIdRole = Qt::UserRole;

// A read-only table that selects whole rows and shows no row numbers; its columns fit their
// contents and the last one fills the rest.
QTableWidget* Table(const char* name, int columns, QAbstractItemView::SelectionMode mode) {
    auto* table = new QTableWidget(0, columns);
    table->setObjectName(QLatin1String(name));
    table->verticalHeader()->setVisible(false);
    table->setSelectionBehavior(QAbstractItemView::SelectRows);
    table->setSelectionMode(mode);
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    table->horizontalHeader()->setStretchLastSection(true);
    return table;
}

QPushButton* Button(const char* name) {
    auto* button = new QPushButton;
    button->setObjectName(QLatin1String(name));
    return button;
}

} // namespace

THistoryForm::THistoryForm(QWidget* parent) : TTranslatedDialog("history", parent) {
    setObjectName(QStringLiteral("HistoryForm"));
    BuildLayout();
    // Each button paired with a pointer to the member holding its handler.
    const std::pair<QPushButton*, std::function<void()> THistoryForm::*> commands[] = {
        {ButtonCompare_, &THistoryForm::OnCompare},
        {ButtonCompareDatabase_, &THistoryForm::OnCompareDatabase},
        {ButtonCompareDevice_, &THistoryForm::OnCompareDevice},
        {ButtonRestore_, &THistoryForm::OnRestore}};
    for (const auto& [button, handler] : commands) {
        // The member is read at click time, so a handler assigned after construction is used; an
        // empty one makes the click do nothing.
        connect(button, &QPushButton::clicked, this, [this, handler = handler] {
            if (this->*handler)
                (this->*handler)();
        });
    }
    connect(ButtonClose_, &QPushButton::clicked, this, &THistoryForm::reject);
    connect(SnapshotTable_, &QTableWidget::itemSelectionChanged, this,
            &THistoryForm::UpdateCommands);
    resize(900, 620);
    // Needs the widgets BuildLayout made; UpdateCommands then disables all four commands while the
    // list is empty.
    ApplyTexts();
    UpdateCommands();
}

void THistoryForm::BuildLayout() {
    DeviceLabel_ = new QLabel;
    DeviceLabel_->setObjectName(QStringLiteral("HistoryDeviceLabel"));
    SnapshotTable_ = Table("HistorySnapshotTable", 4, QAbstractItemView::ExtendedSelection);
    DifferenceTable_ = Table("HistoryDifferenceTable", 4, QAbstractItemView::SingleSelection);
    SummaryLabel_ = new QLabel;
    SummaryLabel_->setObjectName(QStringLiteral("HistorySummaryLabel"));
    ButtonCompare_ = Button("HistoryButtonCompare");
    ButtonCompareDatabase_ = Button("HistoryButtonCompareDatabase");
    ButtonCompareDevice_ = Button("HistoryButtonCompareDevice");
    ButtonRestore_ = Button("HistoryButtonRestore");
    ButtonClose_ = Button("HistoryButtonClose");

    // Only the four commands; Close sits in its own row below the splitter.
    auto* commands = new QHBoxLayout;
    for (QPushButton* button :
         {ButtonCompare_, ButtonCompareDatabase_, ButtonCompareDevice_, ButtonRestore_})
        commands->addWidget(button);
    commands->addStretch();
    auto* top = new QWidget;
    auto* topLayout = new QVBoxLayout(top);
    topLayout->setContentsMargins(0, 0, 0, 0);
    topLayout->addWidget(DeviceLabel_);
    topLayout->addWidget(SnapshotTable_);
    topLayout->addLayout(commands);
    auto* bottom = new QWidget;
    auto* bottomLayout = new QVBoxLayout(bottom);
    bottomLayout->setContentsMargins(0, 0, 0, 0);
    bottomLayout->addWidget(SummaryLabel_);
    bottomLayout->addWidget(DifferenceTable_);
    // Lets the user share the height between the snapshot part and the difference part.
    auto* splitter = new QSplitter(Qt::Vertical);
    splitter->addWidget(top);
    splitter->addWidget(bottom);
    auto* close = new QHBoxLayout;
    close->addStretch();
    close->addWidget(ButtonClose_);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(splitter);
    layout->addLayout(close);
}

void THistoryForm::ApplyTexts() {
    using namespace rs_history;
    setWindowTitle(rsverlauf.Text());
    SnapshotTable_->setHorizontalHeaderLabels(
        {rszeit.Text(), rsart.Text(), rsquelle.Text(), rsfehler.Text()});
    // The last two headers are the captions ShowDifferences stored, empty until the first
    // comparison.
    DifferenceTable_->setHorizontalHeaderLabels(
        {rsknoten.Text(), rsparameter.Text(), FirstCaption_, SecondCaption_});
    ButtonCompare_->setText(rsvergleichen.Text());
    ButtonCompare_->setToolTip(rszweiwaehlen.Text());
    ButtonCompareDatabase_->setText(rsmitdb.Text());
    ButtonCompareDevice_->setText(rsmitgeraet.Text());
    ButtonRestore_->setText(rsuebernehmen.Text());
    // All three commands that work on one snapshot share the same hint.
    for (QPushButton* button : {ButtonCompareDatabase_, ButtonCompareDevice_, ButtonRestore_})
        button->setToolTip(rseinenwaehlen.Text());
    ButtonClose_->setText(rsschliessen.Text());
}

void THistoryForm::SetDevice(const QString& name) {
    DeviceLabel_->setText(name);
}

void THistoryForm::ShowSnapshots(const std::vector<THistoryRowTexts>& rows) {
    SnapshotTable_->clearContents();
    // Rows beyond rows.size() disappear; Cells.value(c) gives an empty text when a row has fewer
    // cells than the table has columns.
    SnapshotTable_->setRowCount(static_cast<int>(rows.size()));
    for (int r = 0; r < static_cast<int>(rows.size()); ++r) {
        const THistoryRowTexts& row = rows[static_cast<size_t>(r)];
        for (int c = 0; c < SnapshotTable_->columnCount(); ++c) {
            auto* item = new QTableWidgetItem(row.Cells.value(c));
            item->setData(kIdRole, row.Id);
            SnapshotTable_->setItem(r, c, item);
        }
    }
    // An empty list shows the note that no history exists; otherwise any summary left from an
    // earlier comparison is cleared.
    SummaryLabel_->setText(rows.empty() ? rs_history::rskeinverlauf.Text() : QString());
    // The new rows may have changed the selection, so the buttons are brought up to date.
    UpdateCommands();
}

std::vector<int> THistoryForm::SelectedSnapshots() const {
    // A std::set orders the rows, so the ids follow the list's order: rows 3 and 0 chosen give row
    // 0's id, then row 3's.
    std::set<int> rows;
    for (const QModelIndex& index : SnapshotTable_->selectionModel()->selectedRows())
        rows.insert(index.row());
    std::vector<int> ids;
    for (int row : rows)
        ids.push_back(SnapshotTable_->item(row, 0)->data(kIdRole).toInt());
    return ids;
}

void THistoryForm::SelectSnapshots(const std::vector<int>& ids) {
    // Ids not in the list are ignored; each matching row is added to the selection as a whole row.
    SnapshotTable_->clearSelection();
    for (int row = 0; row < SnapshotTable_->rowCount(); ++row) {
        const int id = SnapshotTable_->item(row, 0)->data(kIdRole).toInt();
        if (std::find(ids.begin(), ids.end(), id) != ids.end())
            SnapshotTable_->selectionModel()->select(SnapshotTable_->model()->index(row, 0),
                                                     QItemSelectionModel::Select |
                                                         QItemSelectionModel::Rows);
    }
}

void THistoryForm::ShowDifferences(const QString& first, const QString& second,
                                   const std::vector<TDifferenceTexts>& rows,
                                   const QString& summary) {
    FirstCaption_ = first;
    SecondCaption_ = second;
    DifferenceTable_->clearContents();
    DifferenceTable_->setRowCount(static_cast<int>(rows.size()));
    for (int r = 0; r < static_cast<int>(rows.size()); ++r) {
        for (int c = 0; c < DifferenceTable_->columnCount(); ++c)
            DifferenceTable_->setItem(
                r, c, new QTableWidgetItem(rows[static_cast<size_t>(r)].Cells.value(c)));
    }
    SummaryLabel_->setText(summary);
    // Sets all texts again so the new captions reach the difference table's header.
    ApplyTexts();
}

void THistoryForm::ClearDifferences() {
    // Empties both captions, the rows and the summary line.
    ShowDifferences(QString(), QString(), {}, QString());
}

void THistoryForm::UpdateCommands() {
    // Compare needs exactly two chosen snapshots, the other commands exactly one.
    const size_t chosen = SelectedSnapshots().size();
    ButtonCompare_->setEnabled(chosen == 2);
    ButtonCompareDatabase_->setEnabled(chosen == 1);
    ButtonCompareDevice_->setEnabled(chosen == 1);
    ButtonRestore_->setEnabled(chosen == 1);
}
