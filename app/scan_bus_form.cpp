/*
 * Runs the dialog for scanning a bus. The user sets the address range and the probe timeout, and
 * on a serial line also the baud rates and framings to try. The host connects OnStart, OnAdd and
 * OnShow, and drives the form through ScanStarted, ShowProgress, ShowFound, ScanFinished and
 * ShowResult. Options turns the controls into TScanOptions. Scanning_ decides which commands
 * UpdateCommands enables. Cancel only sets CancelRequested_ for the host to read. Closing during a
 * scan waits for ScanFinished.
 */
#include "app/scan_bus_form.h"

#include "app/app_windows.h"
#include "app/main_form.h"
#include "devcomm/modbus_setting.h"
#include "i18n/strings_scanbus.h"
#include "i18n/strings_settings.h"
#include "i18n/translate_unit.h"

#include <QCloseEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QSpinBox>
#include <QTableWidget>
#include <QVBoxLayout>
#include <algorithm>

namespace {

// The framing list and kFramingCodes share their indices, as the rate list shares its indices with
// BaudRateValue; framing index 0, 8E1, is the fallback in Prepare.
constexpr int kRates = 10;
constexpr int kFramings = 4;
constexpr int kFoundColumns = 8;
// Each code gives data bits, parity (even, odd or none) and stop bits.
const char* const kFramingCodes[kFramings] = {"8E1", "8O1", "8N2", "8N1"};

// No selection: items change only by their check boxes.
QListWidget* CheckList(const char* name) {
    auto* list = new QListWidget;
    list->setObjectName(QLatin1String(name));
    list->setSelectionMode(QAbstractItemView::NoSelection);
    return list;
}

// Read-only tables that select one whole row at a time.
QTableWidget* ResultTable(const char* name, int columns) {
    auto* table = new QTableWidget(0, columns);
    table->setObjectName(QLatin1String(name));
    table->verticalHeader()->setVisible(false);
    table->setSelectionBehavior(QAbstractItemView::SelectRows);
    table->setSelectionMode(QAbstractItemView::SingleSelection);
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Columns as wide as their texts, titles included; the last takes the rest.
    table->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    table->horizontalHeader()->setStretchLastSection(true);
    return table;
}

void SetHeaders(QTableWidget* table, const QStringList& titles) {
    table->setHorizontalHeaderLabels(titles);
}

// The table takes ownership of the item once it is set.
QTableWidgetItem* Cell(const QString& text) {
    return new QTableWidgetItem(text);
}

} // namespace

TScanBusForm::TScanBusForm(QWidget* parent) : TTranslatedDialog("scanbus", parent) {
    setObjectName(QStringLiteral("ScanBusForm"));
    BuildLayout();
    connect(ButtonStart_, &QPushButton::clicked, this, &TScanBusForm::StartClick);
    // Only sets the flag; the host's scan checks it and ends.
    connect(ButtonCancel_, &QPushButton::clicked, this, [this] { CancelRequested_ = true; });
    connect(ButtonClose_, &QPushButton::clicked, this, &TScanBusForm::reject);
    connect(ButtonAdd_, &QPushButton::clicked, this, [this] {
        if (OnAdd)
            OnAdd();
    });
    connect(ButtonShow_, &QPushButton::clicked, this, [this] {
        if (OnShow)
            OnShow();
    });
    // itemChanged also fires when a check box is toggled, so Add is enabled as soon as a row is
    // ticked.
    connect(TableFound_, &QTableWidget::itemSelectionChanged, this, &TScanBusForm::UpdateCommands);
    connect(TableFound_, &QTableWidget::itemChanged, this, &TScanBusForm::UpdateCommands);
    // A double click does what Show does, and only when Show is enabled.
    connect(TableFound_, &QTableWidget::cellDoubleClicked, this, [this] {
        if (ButtonShow_->isEnabled() && OnShow)
            OnShow();
    });
    ApplyTexts();
    resize(1000, 640);
}

void TScanBusForm::BuildLayout() {
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(BuildSettings());
    auto* run = new QHBoxLayout;
    ButtonStart_ = new QPushButton;
    ButtonStart_->setObjectName(QStringLiteral("ButtonStart"));
    ButtonStart_->setDefault(true);
    ButtonCancel_ = new QPushButton;
    ButtonCancel_->setObjectName(QStringLiteral("ButtonCancel"));
    ProgressBar_ = new QProgressBar;
    ProgressBar_->setObjectName(QStringLiteral("ProgressBar"));
    ProgressBar_->setValue(0);
    run->addWidget(ButtonStart_);
    run->addWidget(ButtonCancel_);
    run->addWidget(ProgressBar_, 1);
    layout->addLayout(run);
    LabelProgress_ = new QLabel;
    LabelProgress_->setObjectName(QStringLiteral("LabelProgress"));
    layout->addWidget(LabelProgress_);
    layout->addWidget(BuildResults(), 1);
    auto* commands = new QHBoxLayout;
    ButtonAdd_ = new QPushButton;
    ButtonAdd_->setObjectName(QStringLiteral("ButtonAdd"));
    ButtonShow_ = new QPushButton;
    ButtonShow_->setObjectName(QStringLiteral("ButtonShow"));
    ButtonClose_ = new QPushButton;
    ButtonClose_->setObjectName(QStringLiteral("ButtonClose"));
    commands->addWidget(ButtonAdd_);
    commands->addWidget(ButtonShow_);
    commands->addStretch(1);
    commands->addWidget(ButtonClose_);
    layout->addLayout(commands);
}

QWidget* TScanBusForm::BuildSettings() {
    auto* panel = new QWidget;
    // Kept so that UpdateCommands can disable every setting at once while a scan runs.
    SettingsPanel_ = panel;
    auto* grid = new QGridLayout(panel);
    grid->setContentsMargins(0, 0, 0, 0);
    LabelRange_ = new QLabel;
    LabelFrom_ = new QLabel;
    LabelTo_ = new QLabel;
    LabelProbeTimeout_ = new QLabel;
    SpinEditFrom_ = new QSpinBox;
    SpinEditFrom_->setObjectName(QStringLiteral("SpinEditFrom"));
    SpinEditTo_ = new QSpinBox;
    SpinEditTo_->setObjectName(QStringLiteral("SpinEditTo"));
    for (QSpinBox* spin : {SpinEditFrom_, SpinEditTo_})
        spin->setRange(1, 247);
    SpinEditProbeTimeout_ = new QSpinBox;
    SpinEditProbeTimeout_->setObjectName(QStringLiteral("SpinEditProbeTimeout"));
    // 0 shows the "automatic" special text set in ApplyTexts.
    SpinEditProbeTimeout_->setRange(0, 5000);
    SpinEditProbeTimeout_->setSingleStep(10);
    SpinEditProbeTimeout_->setSuffix(QStringLiteral(" ms"));
    auto* range = new QHBoxLayout;
    for (QWidget* w :
         std::initializer_list<QWidget*>{LabelRange_, LabelFrom_, SpinEditFrom_, LabelTo_,
                                         SpinEditTo_, LabelProbeTimeout_, SpinEditProbeTimeout_})
        range->addWidget(w);
    range->addStretch(1);
    grid->addLayout(range, 0, 0, 1, 2);

    LabelLines_ = new QLabel;
    LabelBaudRates_ = new QLabel;
    LabelFramings_ = new QLabel;
    ListBaudRates_ = CheckList("ListBaudRates");
    ListBaudRates_->setFlow(QListView::LeftToRight);
    ListBaudRates_->setWrapping(true);
    ListBaudRates_->setMaximumHeight(64);
    // The rate items are all unchecked here; Prepare checks the connection's own rate.
    for (int index = 0; index < kRates; ++index) {
        auto* item = new QListWidgetItem(QString::number(BaudRateValue(index)), ListBaudRates_);
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable);
        item->setCheckState(Qt::Unchecked);
    }
    ListFramings_ = CheckList("ListFramings");
    ListFramings_->setMaximumHeight(88);
    for (int index = 0; index < kFramings; ++index) {
        auto* item = new QListWidgetItem(QLatin1String(kFramingCodes[index]), ListFramings_);
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable);
        item->setCheckState(Qt::Unchecked);
    }
    grid->addWidget(LabelLines_, 1, 0, 1, 2);
    grid->addWidget(LabelBaudRates_, 2, 0);
    grid->addWidget(LabelFramings_, 2, 1);
    grid->addWidget(ListBaudRates_, 3, 0);
    grid->addWidget(ListFramings_, 3, 1);
    grid->setColumnStretch(0, 3);
    grid->setColumnStretch(1, 2);
    return panel;
}

QWidget* TScanBusForm::BuildResults() {
    auto* panel = new QWidget;
    auto* layout = new QVBoxLayout(panel);
    layout->setContentsMargins(0, 0, 0, 0);
    TableFound_ = ResultTable("TableFound", kFoundColumns);
    layout->addWidget(TableFound_, 3);
    LabelGarbled_ = new QLabel;
    layout->addWidget(LabelGarbled_);
    TableGarbled_ = ResultTable("TableGarbled", 3);
    layout->addWidget(TableGarbled_, 1);
    return panel;
}

// Translates the "settings" unit first, in the main form's language, because the framing names
// come from rs_settings.
void TScanBusForm::ApplyTexts() {
    using namespace rs_scanbus;
    if (const TMainForm* main = AppWindows().MainForm)
        TranslateUnit(QStringLiteral("settings"), main->Language());
    setWindowTitle(rsbusabsuchen.Text());
    LabelRange_->setText(rsbereich.Text());
    LabelFrom_->setText(rsvon.Text());
    LabelTo_->setText(rsbis.Text());
    LabelProbeTimeout_->setText(QStringLiteral("   ") + rswartezeit.Text());
    SpinEditProbeTimeout_->setSpecialValueText(rsautomatisch.Text());
    LabelLines_->setText(rsleitungen.Text());
    LabelBaudRates_->setText(rsbaudraten.Text());
    LabelFramings_->setText(rsrahmen.Text());
    // The names are comma-separated in framing order. A missing part leaves empty parentheses
    // behind the code.
    const QStringList framings = rs_settings::rsparityeven1s.Text().split(QLatin1Char(','));
    for (int index = 0; index < kFramings; ++index)
        ListFramings_->item(index)->setText(QLatin1String(kFramingCodes[index]) +
                                            QStringLiteral("  (") + framings.value(index) +
                                            QLatin1Char(')'));
    ButtonStart_->setText(rsstarten.Text());
    ButtonCancel_->setText(rsabbrechen.Text());
    ButtonClose_->setText(rsschliessen.Text());
    ButtonAdd_->setText(rsaufnehmen.Text());
    ButtonShow_->setText(rsimbaum.Text());
    LabelGarbled_->setText(rsgestoert.Text());
    SetHeaders(TableFound_,
               {rsadresse.Text(), rsleitung.Text(), rstyp.Text(), rsgeraet.Text(),
                rsfirmware.Text(), rskennung.Text(), rsmessstelle.Text(), rsstatus.Text()});
    SetHeaders(TableGarbled_, {rsadresse.Text(), rsleitung.Text(), rsantwort.Text()});
    // Header and button changes do not touch Scanning_, but the enabled states are refreshed once
    // the texts are set.
    UpdateCommands();
}

// Resets the form for a new scan on the given protocol: default range, automatic timeout, empty
// results and an empty bar. For ProtocolDevice, ServiceLine replaces the given line, and OwnLine_
// keeps that line so Options can put it first.
void TScanBusForm::Prepare(int protocol, const TLineSetting& line) {
    Protocol_ = protocol;
    const TScanOptions defaults = DefaultScanOptions(protocol);
    SpinEditFrom_->setValue(defaults.From);
    SpinEditTo_->setValue(defaults.To);
    SpinEditProbeTimeout_->setValue(0);
    // The service interface has one station; only a serial bus has line settings to try.
    SpinEditFrom_->setEnabled(protocol != ProtocolDevice);
    SpinEditTo_->setEnabled(protocol != ProtocolDevice);
    const bool serial = protocol == ProtocolRTU;
    ListBaudRates_->setEnabled(serial);
    ListFramings_->setEnabled(serial);
    const TLineSetting own = protocol == ProtocolDevice ? ServiceLine : line;
    OwnLine_ = own;
    // Indices outside the lists mean 19200 and 8E1, as for the connection.
    const int rate = own.BaudIndex >= 0 && own.BaudIndex < kRates ? own.BaudIndex : 6;
    for (int index = 0; index < kRates; ++index)
        ListBaudRates_->item(index)->setCheckState(index == rate ? Qt::Checked : Qt::Unchecked);
    const int framing =
        own.FramingIndex >= 0 && own.FramingIndex < kFramings ? own.FramingIndex : 0;
    for (int index = 0; index < kFramings; ++index)
        ListFramings_->item(index)->setCheckState(index == framing ? Qt::Checked : Qt::Unchecked);
    // A 0..1 range at 0 shows an empty bar, not the busy indicator.
    ProgressBar_->setRange(0, 1);
    ProgressBar_->setValue(0);
    LabelProgress_->clear();
    ShowResult({}, {});
}

// A reversed range is swapped: From 20 and To 5 give 5 to 20. Only RTU gets lines, built as every
// checked rate paired with every checked framing, rate by rate. Example: rates 2 and 6 with
// framings 0 and 3 give (2,0), (2,3), (6,0), (6,3).
TScanOptions TScanBusForm::Options() const {
    TScanOptions options = DefaultScanOptions(Protocol_);
    options.From = std::min(SpinEditFrom_->value(), SpinEditTo_->value());
    options.To = std::max(SpinEditFrom_->value(), SpinEditTo_->value());
    if (Protocol_ == ProtocolDevice)
        options.From = options.To = ServiceStation;
    options.ProbeTimeoutMs = SpinEditProbeTimeout_->value();
    if (Protocol_ != ProtocolRTU)
        return options;
    for (int rate = 0; rate < kRates; ++rate)
        for (int framing = 0; framing < kFramings; ++framing)
            if (ListBaudRates_->item(rate)->checkState() == Qt::Checked &&
                ListFramings_->item(framing)->checkState() == Qt::Checked)
                options.Lines.push_back({rate, framing});
    // The connection's own line first: where the segment is expected to answer.
    const auto own = std::find(options.Lines.begin(), options.Lines.end(), OwnLine_);
    if (own != options.Lines.end())
        std::rotate(options.Lines.begin(), own, own + 1);
    return options;
}

void TScanBusForm::StartClick() {
    // Options is built here only to check that at least one rate and framing pair is ticked.
    if (Protocol_ == ProtocolRTU && Options().Lines.empty()) {
        ShowMessage(rs_scanbus::rskeineleitung.Text());
        return;
    }
    if (OnStart)
        OnStart();
}

// Clears the last results and resets both flags. The maximum is raised to at least 1 so that a
// maximum of 0 does not turn the bar into a busy indicator.
void TScanBusForm::ScanStarted(int maximum) {
    Scanning_ = true;
    CancelRequested_ = false;
    CloseAfterScan_ = false;
    ShowResult({}, {});
    ProgressBar_->setRange(0, std::max(maximum, 1));
    ProgressBar_->setValue(0);
    LabelProgress_->clear();
    UpdateCommands();
}

void TScanBusForm::ShowProgress(const TScanProgress& progress) {
    ProgressBar_->setValue(progress.Position);
    // Over TCP there is no line setting to show.
    const QString line =
        OverTcp(Protocol_) ? QStringLiteral("TCP") : LineSettingText(progress.Line);
    LabelProgress_->setText(
        rs_scanbus::rsfortschritt.Text().arg(progress.Address).arg(line).arg(progress.Found));
}

// Appends a live row without adding to Rows_, so the row has no check box and Show stays off for
// it until ShowResult rebuilds the table.
void TScanBusForm::ShowFound(const QStringList& cells) {
    const int row = TableFound_->rowCount();
    TableFound_->insertRow(row);
    for (int column = 0; column < cells.size() && column < kFoundColumns; ++column)
        TableFound_->setItem(row, column, Cell(cells[column]));
}

void TScanBusForm::ScanFinished(const QString& summary) {
    Scanning_ = false;
    ProgressBar_->setValue(ProgressBar_->maximum());
    LabelProgress_->setText(summary);
    UpdateCommands();
    // Closing was asked during the scan. QDialog::reject is called directly because this class's
    // reject would only cancel again.
    if (CloseAfterScan_)
        QDialog::reject();
}

void TScanBusForm::ShowMessage(const QString& text) {
    LabelProgress_->setText(text);
}

// Signals are blocked so that filling the cells does not call UpdateCommands for each one; a
// single call comes at the end. Rows_ is kept parallel to the table rows, because ChosenRows and
// UpdateCommands read it by row. setRowCount(0) first discards the old items, including the live
// rows from ShowFound.
void TScanBusForm::ShowResult(const std::vector<TScanRowTexts>& rows,
                              const std::vector<QStringList>& garbled) {
    const QSignalBlocker block(TableFound_);
    Rows_ = rows;
    TableFound_->setRowCount(0);
    TableFound_->setRowCount(static_cast<int>(rows.size()));
    for (int row = 0; row < static_cast<int>(rows.size()); ++row) {
        const TScanRowTexts& texts = rows[static_cast<size_t>(row)];
        for (int column = 0; column < kFoundColumns; ++column)
            TableFound_->setItem(row, column, Cell(texts.Cells.value(column)));
        // Only a choosable row gets a check box, on its first cell.
        if (texts.Choosable) {
            QTableWidgetItem* first = TableFound_->item(row, 0);
            first->setFlags(first->flags() | Qt::ItemIsUserCheckable);
            first->setCheckState(texts.Chosen ? Qt::Checked : Qt::Unchecked);
        }
    }
    TableGarbled_->setRowCount(static_cast<int>(garbled.size()));
    for (int row = 0; row < static_cast<int>(garbled.size()); ++row)
        for (int column = 0; column < 3; ++column)
            TableGarbled_->setItem(row, column,
                                   Cell(garbled[static_cast<size_t>(row)].value(column)));
    UpdateCommands();
}

// A row counts only if it is choosable and its first cell is checked. The loop stops at the
// shorter of the table and Rows_, and a row with no first item is skipped.
std::vector<int> TScanBusForm::ChosenRows() const {
    std::vector<int> chosen;
    for (int row = 0; row < TableFound_->rowCount() && row < static_cast<int>(Rows_.size()); ++row)
        if (Rows_[static_cast<size_t>(row)].Choosable && TableFound_->item(row, 0) &&
            TableFound_->item(row, 0)->checkState() == Qt::Checked)
            chosen.push_back(row);
    return chosen;
}

int TScanBusForm::SelectedRow() const {
    const QList<QTableWidgetItem*> selected = TableFound_->selectedItems();
    // The row of the first selected item; -1 when nothing is selected.
    return selected.isEmpty() ? -1 : selected.front()->row();
}

void TScanBusForm::UpdateCommands() {
    const bool idle = !Scanning_;
    ButtonStart_->setEnabled(idle);
    ButtonCancel_->setEnabled(Scanning_);
    ButtonClose_->setEnabled(idle);
    const int selected = SelectedRow();
    // Show needs an idle form and a selected row that Rows_ marks as in the tree.
    ButtonShow_->setEnabled(idle && selected >= 0 && selected < static_cast<int>(Rows_.size()) &&
                            Rows_[static_cast<size_t>(selected)].InTree);
    ButtonAdd_->setEnabled(idle && !ChosenRows().empty());
    SettingsPanel_->setEnabled(idle);
}

// Escape and the Close button both lead here.
void TScanBusForm::reject() {
    // Closing while the scan runs stops it first; the dialog closes when the scan has ended.
    if (Scanning_) {
        CancelRequested_ = true;
        CloseAfterScan_ = true;
        return;
    }
    QDialog::reject();
}
