/*
 * Shows the traffic of the connection's ports as a live table. Showing the page hands the
 * connection a queue, and a timer drains it every DrainIntervalMs. The decoder turns the raw
 * traffic into lines, the buffer keeps every line, and the model holds only those that pass the
 * filter. While paused, new lines reach the buffer but not the model. Resuming, changing the
 * filter or a buffer that drops lines rebuilds the model from Buffer_.Shown. Saving writes the
 * model's lines, so the file holds what the table shows, in the current language.
 */
#include "app/packet_log_page.h"

#include "app/dialog_service.h"
#include "devcomm/device_connection.h"
#include "i18n/strings_packetlog.h"

#include <QCheckBox>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QScrollBar>
#include <QSpinBox>
#include <QStandardPaths>
#include <QTableView>
#include <QVBoxLayout>

namespace {

// Collects the column titles and result words of the current language; Translate builds a fresh
// set each time and hands it to the model.
TPacketLogTexts PacketLogTexts() {
    using namespace rs_packetlog;
    TPacketLogTexts t;
    t.Columns = {rszeit.Text(),     rsrichtung.Text(), rsstation.Text(),
                 rsfunktion.Text(), rsergebnis.Text(), rsbytes.Text()};
    t.Sent = rsgesendet.Text();
    t.Received = rsempfangen.Text();
    t.Ok = rsok.Text();
    t.TimeOut = rszeitueberschr.Text();
    t.PortError = rsportfehler.Text();
    t.CheckField = rspruefsumme.Text();
    t.Exception = rsausnahme.Text();
    t.Broken = rsfremd.Text();
    t.Unasked = rsungefragt.Text();
    return t;
}

} // namespace

// A flat table: a valid parent would be a child level, which has no rows.
int TPacketLineModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(Lines_.size());
}

int TPacketLineModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : pcCount;
}

// Cells are rendered from the line and the texts on each request, so a language change needs only
// a model reset. A failed line is dark red in every column, and the bytes column uses the
// fixed-pitch system font so the byte groups line up from row to row.
QVariant TPacketLineModel::data(const QModelIndex& index, int role) const {
    // Guards against an index that outlived a reset.
    if (!index.isValid() || index.row() >= rowCount())
        return {};
    const TPacketLine& line = Lines_[static_cast<std::size_t>(index.row())];
    if (role == Qt::DisplayRole)
        return PacketLineCells(line, Texts_).value(index.column());
    if (role == Qt::ForegroundRole && line.Failed)
        return QColor(Qt::darkRed);
    if (role == Qt::FontRole && index.column() == pcBytes)
        return QFontDatabase::systemFont(QFontDatabase::FixedFont);
    return {};
}

QVariant TPacketLineModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole)
        return Texts_.Columns.value(section);
    return QAbstractTableModel::headerData(section, orientation, role);
}

// A full reset rather than dataChanged, so the views fetch the headers and every cell again in the
// new language.
void TPacketLineModel::SetTexts(const TPacketLogTexts& texts) {
    beginResetModel();
    Texts_ = texts;
    endResetModel();
}

// Takes the lines by value so a rebuilt list from the buffer can be moved in whole.
void TPacketLineModel::Reset(std::vector<TPacketLine> lines) {
    beginResetModel();
    Lines_ = std::move(lines);
    endResetModel();
}

// An empty batch returns before beginInsertRows, which would otherwise get last = first - 1.
// Example: with 10 rows, 3 new lines insert rows 10 to 12.
void TPacketLineModel::Append(const std::vector<TPacketLine>& lines) {
    if (lines.empty())
        return;
    const int first = rowCount();
    beginInsertRows({}, first, first + static_cast<int>(lines.size()) - 1);
    Lines_.insert(Lines_.end(), lines.begin(), lines.end());
    endInsertRows();
}

// The page starts detached; the ports get its queue only in showEvent. Translate runs last,
// because it sets every text and the model's texts once the widgets exist.
TPacketLogPage::TPacketLogPage(TDeviceConnection& connection, QWidget* parent)
    : QWidget(parent), Connection_(connection) {
    setObjectName(QStringLiteral("PacketLogPage"));
    Model_ = new TPacketLineModel(this);
    View_ = new QTableView(this);
    View_->setObjectName(QStringLiteral("PacketLogView"));
    View_->setModel(Model_);
    View_->setSelectionBehavior(QAbstractItemView::SelectRows);
    View_->verticalHeader()->setVisible(false);
    // Rows are the font's height plus 6 px, so rows stay the same height without measuring each
    // one.
    View_->verticalHeader()->setDefaultSectionSize(View_->fontMetrics().height() + 6);
    View_->setWordWrap(false);
    View_->horizontalHeader()->setStretchLastSection(true);
    StationLabel_ = new QLabel(this);
    StationBox_ = new QSpinBox(this);
    StationBox_->setObjectName(QStringLiteral("PacketLogStation"));
    // Station 0 is the minimum and shows the special value text set in Translate.
    StationBox_->setRange(0, 255);
    ErrorsBox_ = new QCheckBox(this);
    ErrorsBox_->setObjectName(QStringLiteral("PacketLogErrorsOnly"));
    PauseButton_ = new QPushButton(this);
    PauseButton_->setObjectName(QStringLiteral("PacketLogPause"));
    PauseButton_->setCheckable(true);
    ClearButton_ = new QPushButton(this);
    ClearButton_->setObjectName(QStringLiteral("PacketLogClear"));
    SaveButton_ = new QPushButton(this);
    SaveButton_->setObjectName(QStringLiteral("PacketLogSave"));
    CountLabel_ = new QLabel(this);
    CountLabel_->setObjectName(QStringLiteral("PacketLogCount"));

    auto* bar = new QHBoxLayout;
    bar->addWidget(StationLabel_);
    bar->addWidget(StationBox_);
    bar->addWidget(ErrorsBox_);
    bar->addStretch(1);
    bar->addWidget(PauseButton_);
    bar->addWidget(ClearButton_);
    bar->addWidget(SaveButton_);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addLayout(bar);
    layout->addWidget(View_, 1);
    layout->addWidget(CountLabel_);

    // Either filter control rebuilds the model from the buffer.
    connect(StationBox_, &QSpinBox::valueChanged, this, [this] { FilterChanged(); });
    connect(ErrorsBox_, &QCheckBox::toggled, this, [this] { FilterChanged(); });
    connect(PauseButton_, &QPushButton::toggled, this, [this](bool on) { PauseToggled(on); });
    connect(ClearButton_, &QPushButton::clicked, this, [this] { ClearClick(); });
    connect(SaveButton_, &QPushButton::clicked, this, [this] { SaveClick(); });
    Timer_.setInterval(DrainIntervalMs);
    connect(&Timer_, &QTimer::timeout, this, [this] { TakeQueued(); });
    Translate();
}

// Detaching here leaves the connection with no pointer to this page's queue once the page is gone.
TPacketLogPage::~TPacketLogPage() {
    Attach(false);
}

void TPacketLogPage::Translate() {
    using namespace rs_packetlog;
    StationLabel_->setText(rsstation.Text());
    StationBox_->setSpecialValueText(rsallestationen.Text());
    ErrorsBox_->setText(rsnurfehler.Text());
    PauseButton_->setText(rsanhalten.Text());
    ClearButton_->setText(rsleeren.Text());
    SaveButton_->setText(rsspeichern.Text());
    SaveButton_->setToolTip(rsspeicherhinweis.Text());
    Model_->SetTexts(PacketLogTexts());
    ShowCount();
}

void TPacketLogPage::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    Attach(true);
}

void TPacketLogPage::hideEvent(QHideEvent* event) {
    Attach(false);
    QWidget::hideEvent(event);
}

// Repeated show or hide events return early, so the connection's queue is set only when the state
// really changes. Attaching restarts the decoder and the timer. Detaching stops the timer and then
// drains the queue a last time.
void TPacketLogPage::Attach(bool on) {
    if (on == Attached_)
        return;
    Attached_ = on;
    Connection_.SetPacketQueue(on ? &Queue_ : nullptr);
    if (on) {
        // An answer half taken when the page was last hidden belongs to no request seen now.
        Decoder_ = TPacketDecoder();
        Timer_.start();
        return;
    }
    Timer_.stop();
    // What the ports queued before they were detached still belongs on the page.
    TakeQueued();
}

// Every queued traffic item is decoded in arrival order by the same decoder, so an answer spread
// over several items can be joined. The shown lines are picked before the buffer takes the batch;
// while paused, none are picked and the lines wait in the buffer.
void TPacketLogPage::TakeQueued() {
    std::vector<TPacketLine> lines;
    for (const TPortTraffic& traffic : Queue_.Take()) {
        std::vector<TPacketLine> decoded = Decoder_.Decode(traffic);
        std::move(decoded.begin(), decoded.end(), std::back_inserter(lines));
    }
    // Nothing decoded: the model and the count stay as they are.
    if (lines.empty())
        return;
    std::vector<TPacketLine> shown;
    if (!Buffer_.Paused()) {
        for (const TPacketLine& line : lines) {
            if (Filter_.Matches(line))
                shown.push_back(line);
        }
    }
    // The buffer takes every line, matched or not, so a later filter change can still show it.
    // When Append reports dropped lines, the model is rebuilt from the buffer's filtered lines
    // instead of being appended to.
    const std::size_t dropped = Buffer_.Append(std::move(lines));
    DroppedLines_ += dropped;
    QScrollBar* scroll = View_->verticalScrollBar();
    // Read before the model changes: only a view already at the bottom follows the new lines, and
    // a user who scrolled up keeps their place.
    const bool atEnd = scroll->value() == scroll->maximum();
    if (dropped > 0)
        Model_->Reset(Buffer_.Shown(Filter_));
    else
        Model_->Append(shown);
    // The columns take the width of the first lines' texts once; later lines keep them steady.
    if (!ColumnsSized_ && Model_->rowCount() > 0) {
        View_->resizeColumnsToContents();
        ColumnsSized_ = true;
    }
    if (atEnd)
        View_->scrollToBottom();
    ShowCount();
}

void TPacketLogPage::FilterChanged() {
    Filter_.Station = StationBox_->value();
    Filter_.ErrorsOnly = ErrorsBox_->isChecked();
    Model_->Reset(Buffer_.Shown(Filter_));
    ShowCount();
}

// Pausing leaves the model as it stands. Resuming rebuilds it so the lines collected in the
// meantime appear.
void TPacketLogPage::PauseToggled(bool paused) {
    Buffer_.SetPaused(paused);
    if (!paused)
        Model_->Reset(Buffer_.Shown(Filter_));
    ShowCount();
}

// Clearing also resets the dropped count, so the label loses its dropped suffix.
void TPacketLogPage::ClearClick() {
    Buffer_.Clear();
    DroppedLines_ = 0;
    Model_->Reset({});
    ShowCount();
}

// The paused text takes three arguments (total, shown, held), the running text two. The dropped
// suffix is added only while DroppedLines_ is above 0.
void TPacketLogPage::ShowCount() {
    using namespace rs_packetlog;
    const QString total = QString::number(Buffer_.Lines().size());
    const QString shown = QString::number(Model_->rowCount());
    QString text = Buffer_.Paused()
                       ? rsangehalten.Text().arg(total, shown, QString::number(Buffer_.Held()))
                       : rszeilen.Text().arg(total, shown);
    if (DroppedLines_ > 0)
        text += rsverworfen.Text().arg(DroppedLines_);
    CountLabel_->setText(text);
}

// Offers the documents folder. An empty path means the dialog was cancelled, and nothing happens.
// The file gets the model's lines and texts, so it holds the filtered lines as shown. On success,
// the count label reports the saved row count and path until the next ShowCount replaces it.
void TPacketLogPage::SaveClick() {
    using namespace rs_packetlog;
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    const QString path =
        TDialogService::Instance().SaveFileName(this, rspaketlog.Text(), folder, rsfilter.Text());
    if (path.isEmpty())
        return;
    QString error;
    if (!SavePacketLog(path, Model_->Lines(), Model_->Texts(), error)) {
        TDialogService::Instance().ShowError(this, rspaketlog.Text(),
                                             rsnichtgespeichert.Text().arg(path, error));
        return;
    }
    CountLabel_->setText(rsgespeichert.Text().arg(Model_->rowCount()).arg(path));
}
