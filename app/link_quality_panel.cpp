/*
 * Shows the per-station figures of a TLinkQuality in a read-only table whose rows Refresh rebuilds
 * from LinkPanelRows on every call. SetQuality swaps the figures and the way, retitles and redraws
 * at once. A timer at RefreshMs calls Refresh only between showEvent and hideEvent, so a hidden
 * panel reads nothing. ApplyTexts sets every label, button and column caption from the rs_link
 * unit. The reset button zeroes the figures through TLinkQuality::Reset and redraws.
 */
#include "app/link_quality_panel.h"

#include "devcomm/link_figures.h"
#include "i18n/format_pattern.h"
#include "i18n/strings_link.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {

// A station with requests that got no usable answer.
const QColor kTroubled(255, 214, 204);
constexpr int kMinimumWidth = 820;

} // namespace

TLinkQualityPanel::TLinkQualityPanel(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("LinkQualityPanel"));
    WayLabel_ = new QLabel(this);
    WayLabel_->setObjectName(QStringLiteral("LinkWayLabel"));
    WindowLabel_ = new QLabel(this);
    WindowLabel_->setObjectName(QStringLiteral("LinkWindowLabel"));
    EmptyLabel_ = new QLabel(this);
    EmptyLabel_->setObjectName(QStringLiteral("LinkEmptyLabel"));
    // The grid has lcColumnCount columns, and ApplyTexts supplies one caption for each.
    Grid_ = new QTableWidget(0, lcColumnCount, this);
    Grid_->setObjectName(QStringLiteral("LinkQualityGrid"));
    Grid_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    Grid_->setSelectionMode(QAbstractItemView::NoSelection);
    Grid_->verticalHeader()->hide();
    // Columns follow their contents, so widths adjust to the longest figure after each Refresh.
    Grid_->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    ResetButton_ = new QPushButton(this);
    ResetButton_->setObjectName(QStringLiteral("LinkResetButton"));
    connect(ResetButton_, &QPushButton::clicked, this, &TLinkQualityPanel::ResetButtonClick);
    RefreshTimer_.setObjectName(QStringLiteral("LinkRefreshTimer"));
    // Only the interval is set here; the timer starts in showEvent.
    RefreshTimer_.setInterval(RefreshMs);
    connect(&RefreshTimer_, &QTimer::timeout, this, &TLinkQualityPanel::Refresh);

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(EmptyLabel_);
    buttons->addStretch(1);
    buttons->addWidget(ResetButton_);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(WayLabel_);
    layout->addWidget(WindowLabel_);
    layout->addWidget(Grid_, 1);
    layout->addLayout(buttons);
    // Room for every column at once.
    setMinimumWidth(kMinimumWidth);
    // Captions exist before any SetQuality; until then the way label formats the still empty Way_.
    ApplyTexts();
}

// The pointer is stored as given and never deleted here, so the figures must stay alive while set,
// or be replaced by null first.
void TLinkQualityPanel::SetQuality(TLinkQuality* quality, const QString& way) {
    Quality_ = quality;
    Way_ = way;
    // ApplyTexts runs again so the way label shows the new way.
    ApplyTexts();
    Refresh();
}

void TLinkQualityPanel::ApplyTexts() {
    using namespace rs_link;
    WayLabel_->setText(FormatResource(rsverbweg.Text(), {Way_}));
    WindowLabel_->setText(
        FormatResource(rsverbfenster.Text(), {QString::number(TLinkQuality::SampleWindow)}));
    EmptyLabel_->setText(rskeineanfr.Text());
    ResetButton_->setText(rszuruecksetzen.Text());
    // The caption order must match the cell order of the rows LinkPanelRows builds.
    const TResourceString* headers[lcColumnCount] = {
        &rsstation, &rsanfragen, &rsantworten, &rszeitueber, &rspruefeld, &rsausnahmen,
        &rsandere,  &rsmin,      &rsmittel,    &rsp95,       &rsmax};
    QStringList captions;
    for (const TResourceString* header : headers)
        captions << header->Text();
    Grid_->setHorizontalHeaderLabels(captions);
}

void TLinkQualityPanel::Refresh() {
    // Without figures the row list is empty, which clears the grid and shows the empty label.
    const std::vector<TLinkPanelRow> rows =
        Quality_ ? LinkPanelRows(*Quality_) : std::vector<TLinkPanelRow>{};
    // Surplus rows go with their items; cells of kept rows are reused below rather than made anew.
    Grid_->setRowCount(static_cast<int>(rows.size()));
    for (int r = 0; r < static_cast<int>(rows.size()); ++r) {
        const TLinkPanelRow& row = rows[static_cast<size_t>(r)];
        for (int c = 0; c < lcColumnCount; ++c) {
            QTableWidgetItem* item = Grid_->item(r, c);
            // Items are made only for cells that have none yet, right aligned for the numbers.
            if (!item) {
                item = new QTableWidgetItem;
                item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
                Grid_->setItem(r, c, item);
            }
            // value gives an empty string for a column the row has no cell for, so a short row
            // leaves blanks.
            item->setText(row.Cells.value(c));
            // An empty brush clears the highlight, so a station that recovers loses its colour.
            item->setBackground(row.Troubled ? QBrush(kTroubled) : QBrush());
        }
    }
    // Shown only when there are no rows, including when no figures are set.
    EmptyLabel_->setVisible(rows.empty());
    // Reset is disabled while there are no figures to reset.
    ResetButton_->setEnabled(Quality_ != nullptr);
}

// Refresh runs with or without figures so the grid matches the current state.
void TLinkQualityPanel::ResetButtonClick() {
    if (Quality_)
        Quality_->Reset();
    Refresh();
}

// Refreshes at once instead of waiting a full interval after becoming visible.
void TLinkQualityPanel::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    Refresh();
    RefreshTimer_.start();
}

void TLinkQualityPanel::hideEvent(QHideEvent* event) {
    // Stopped before the base handler so a hidden panel no longer reads figures.
    RefreshTimer_.stop();
    QWidget::hideEvent(event);
}
