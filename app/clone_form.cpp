/*
 * Builds a dialog that lists candidate devices with tick boxes and collects a result line per
 * device as the work proceeds. ShowDevices fills the device table; CheckedDevices and SetChecked
 * work on it through the node id each cell carries. The result table only grows through AddResult
 * until ClearResults empties it. The dialog does none of the work itself: Apply calls whatever
 * OnApply holds, and Close rejects.
 */
#include "app/clone_form.h"

#include "i18n/strings_history.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {

// Every cell of a device row carries the device's node id under this role; CheckedDevices and
// SetChecked read it from column 0.
constexpr int kIdRole = Qt::UserRole;

// The table is created without a parent; adding it to the dialog's layout in BuildLayout gives it
// one.
QTableWidget* Table(const char* name, int columns) {
    auto* table = new QTableWidget(0, columns);
    table->setObjectName(QLatin1String(name));
    table->verticalHeader()->setVisible(false);
    table->setSelectionBehavior(QAbstractItemView::SelectRows);
    table->setSelectionMode(QAbstractItemView::SingleSelection);
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    table->horizontalHeader()->setStretchLastSection(true);
    return table;
}

} // namespace

TCloneForm::TCloneForm(QWidget* parent) : TTranslatedDialog("history", parent) {
    setObjectName(QStringLiteral("CloneForm"));
    // BuildLayout must run before the connections and ApplyTexts, which use the widgets it
    // creates.
    BuildLayout();
    connect(ButtonApply_, &QPushButton::clicked, this, [this] {
        // Without a handler set, a click on Apply does nothing.
        if (OnApply)
            OnApply();
    });
    connect(ButtonClose_, &QPushButton::clicked, this, &TCloneForm::reject);
    resize(760, 520);
    ApplyTexts();
}

void TCloneForm::BuildLayout() {
    SourceLabel_ = new QLabel;
    DeviceTable_ = Table("CloneDeviceTable", 3);
    CheckWrite_ = new QCheckBox;
    CheckWrite_->setObjectName(QStringLiteral("CloneCheckWrite"));
    ButtonApply_ = new QPushButton;
    ButtonApply_->setObjectName(QStringLiteral("CloneButtonApply"));
    ResultTable_ = Table("CloneResultTable", 4);
    SummaryLabel_ = new QLabel;
    SummaryLabel_->setWordWrap(true);
    ButtonClose_ = new QPushButton;
    ButtonClose_->setObjectName(QStringLiteral("CloneButtonClose"));
    auto* apply = new QHBoxLayout;
    apply->addWidget(CheckWrite_);
    apply->addStretch();
    apply->addWidget(ButtonApply_);
    auto* close = new QHBoxLayout;
    close->addWidget(SummaryLabel_, 1);
    close->addWidget(ButtonClose_);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(SourceLabel_);
    layout->addWidget(DeviceTable_, 1);
    layout->addLayout(apply);
    layout->addWidget(ResultTable_, 1);
    layout->addLayout(close);
}

void TCloneForm::ApplyTexts() {
    using namespace rs_history;
    setWindowTitle(rsanwenden.Text());
    DeviceTable_->setHorizontalHeaderLabels(
        {rsgeraetname.Text(), rsfeldadresse.Text(), rsfeldkennung.Text()});
    ResultTable_->setHorizontalHeaderLabels(
        {rsgeraetname.Text(), rsgespeichert.Text(), rsgeschrieben.Text(), rsergebnis.Text()});
    CheckWrite_->setText(rsauchschreiben.Text());
    ButtonApply_->setText(rsstarten.Text());
    ButtonClose_->setText(rsschliessen.Text());
}

void TCloneForm::SetSource(const QString& name) {
    SourceLabel_->setText(name);
}

void TCloneForm::ShowDevices(const std::vector<TCloneDeviceTexts>& devices) {
    // Setting the row count replaces the previous list. A device with fewer cells than columns
    // gets empty cells, since value returns an empty string past the end.
    DeviceTable_->setRowCount(static_cast<int>(devices.size()));
    for (int r = 0; r < static_cast<int>(devices.size()); ++r) {
        const TCloneDeviceTexts& device = devices[static_cast<size_t>(r)];
        for (int c = 0; c < DeviceTable_->columnCount(); ++c) {
            auto* item = new QTableWidgetItem(device.Cells.value(c));
            item->setData(kIdRole, device.Id);
            // Nothing is ticked beforehand: every device to be changed is chosen by hand.
            if (c == 0)
                item->setCheckState(Qt::Unchecked);
            DeviceTable_->setItem(r, c, item);
        }
    }
    // With no devices, Apply is disabled and the summary says so; otherwise an earlier summary is
    // cleared.
    ButtonApply_->setEnabled(!devices.empty());
    SummaryLabel_->setText(devices.empty() ? rs_history::rskeingleiches.Text() : QString());
}

std::vector<int> TCloneForm::CheckedDevices() const {
    std::vector<int> ids;
    for (int row = 0; row < DeviceTable_->rowCount(); ++row) {
        const QTableWidgetItem* item = DeviceTable_->item(row, 0);
        // Relies on ShowDevices having put an item in column 0 of every row.
        if (item->checkState() == Qt::Checked)
            ids.push_back(item->data(kIdRole).toInt());
    }
    return ids;
}

void TCloneForm::SetChecked(int deviceId, bool checked) {
    for (int row = 0; row < DeviceTable_->rowCount(); ++row) {
        QTableWidgetItem* item = DeviceTable_->item(row, 0);
        // Every row with that id changes, so duplicates are ticked or cleared together; an unknown
        // id changes nothing.
        if (item->data(kIdRole).toInt() == deviceId)
            item->setCheckState(checked ? Qt::Checked : Qt::Unchecked);
    }
}

bool TCloneForm::WriteAfterwards() const {
    return CheckWrite_->isChecked();
}

void TCloneForm::ClearResults() {
    ResultTable_->setRowCount(0);
    SummaryLabel_->clear();
}

void TCloneForm::AddResult(const QStringList& cells) {
    const int row = ResultTable_->rowCount();
    // Rows are appended in call order; missing cells stay empty and extra cells are ignored.
    ResultTable_->insertRow(row);
    for (int c = 0; c < ResultTable_->columnCount(); ++c)
        ResultTable_->setItem(row, c, new QTableWidgetItem(cells.value(c)));
}

void TCloneForm::ShowSummary(const QString& text) {
    SummaryLabel_->setText(text);
}
