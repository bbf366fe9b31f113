/*
 * Shows a Modbus bus diagnosis with a 16x16 address map, three telegram counters and a second tab
 * with link quality. After showEvent, a queued FormShow creates a TModbusDiagnostics object,
 * starts it, reads the bus settings and starts Timer1_; each tick asks the object for counters and
 * redraws the map and icons. InShow_, InTimer_ and HidePending_ make a hide that arrives during a
 * device call wait until the call returns; FormHide then closes the connection and drops the
 * diagnostics. SetDevice or SetLinkOnly chooses the mode before showing, and a guarded call that
 * fails ends the dialog through FailedCommand.
 */
#include "app/modbus_diag_form.h"

#include "app/command_guard.h"
#include "app/link_quality_panel.h"

#include "i18n/strings_link.h"
#include "i18n/strings_modbusdiag.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QTabWidget>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {

// Sixteen by sixteen cells: the row is the high hex digit of an address and the column the low
// one.
constexpr int kCells = 16;
constexpr int kCellWidth = 31;
constexpr int kCellHeight = 22;
constexpr int kMargin = 12;
// Grey marks reserved addresses, kOwn marks the device's own address, and kSeen marks addresses
// the diagnostics report as seen.
const QColor kGrey(204, 204, 204);
const QColor kOwn(0, 153, 160);
const QColor kSeen(117, 235, 156);

QFont TitleFont() {
    QFont font(QStringLiteral("Arial"));
    font.setPixelSize(21);
    font.setBold(true);
    return font;
}

QLabel* NewLabel(QWidget* parent, const char* name, bool bold = false) {
    auto* label = new QLabel(parent);
    label->setObjectName(QLatin1String(name));
    if (bold) {
        QFont font = label->font();
        font.setBold(true);
        label->setFont(font);
    }
    return label;
}

QLabel* NewCounter(QWidget* parent, const char* name) {
    QLabel* label = NewLabel(parent, name);
    label->setFont(TitleFont());
    label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    label->setFrameShape(QFrame::StyledPanel);
    return label;
}

// Station address 0 (broadcast) and 248 to 255 (reserved) cannot be device addresses.
bool Reserved(int address) {
    // For example, 0 and 248 to 255 give true, and 1 to 247 give false.
    return address == 0 || address >= 248;
}

} // namespace

TModbusDiagForm::TModbusDiagForm(QWidget* parent) : TTranslatedDialog("modbusdiag", parent) {
    setObjectName(QStringLiteral("ModbusDiagForm"));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                   Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    Timer1_.setObjectName(QStringLiteral("Timer1"));
    // A failed tick (the device or a database gave an error) ends the window with the error.
    connect(&Timer1_, &QTimer::timeout, this, [this] {
        // When the guarded tick fails, FailedCommand stops the timer and closes the dialog.
        if (!TCommandGuard::Instance().Run(this, [this] { Timer1Timer(); }))
            FailedCommand();
    });
    BuildWidgets();
    FormCreate();
    ApplyTexts();
}

TModbusDiagForm::~TModbusDiagForm() = default;

void TModbusDiagForm::BuildWidgets() {
    // The bus page keeps its fixed places; the link-quality page beside it lays itself out.
    BusPage_ = new QWidget;
    BusPage_->setObjectName(QStringLiteral("BusPage"));
    QWidget* page = BusPage_;
    // Seventeen columns of 31 pixels (the 16 cells and the header column) plus 2 for the frame:
    // 529.
    const int gridSize = (kCells + 1) * kCellWidth + 2;
    TitleLabel_ = NewLabel(page, "TitleLabel");
    TitleLabel_->setFont(TitleFont());
    TitleLabel_->setGeometry(kMargin, 8, gridSize, 30);
    SettingsCaption_ = NewLabel(page, "SettingsLabel", true);
    SettingsCaption_->setGeometry(kMargin, 44, gridSize, 18);
    ModbusBaudLabel_ = NewLabel(page, "ModbusBaudLabel");
    ModbusBaudLabel_->setGeometry(kMargin, 62, gridSize, 18);
    MapCaption_ = NewLabel(page, "AdrMapLabel", true);
    MapCaption_->setGeometry(kMargin, 88, gridSize, 18);

    AdrMapStringGrid_ = new QTableWidget(kCells, kCells, page);
    AdrMapStringGrid_->setObjectName(QStringLiteral("AdrMapStringGrid"));
    AdrMapStringGrid_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    AdrMapStringGrid_->setSelectionMode(QAbstractItemView::NoSelection);
    AdrMapStringGrid_->setFocusPolicy(Qt::NoFocus);
    AdrMapStringGrid_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    AdrMapStringGrid_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    AdrMapStringGrid_->setShowGrid(true);
    AdrMapStringGrid_->horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    AdrMapStringGrid_->horizontalHeader()->setDefaultSectionSize(kCellWidth);
    AdrMapStringGrid_->horizontalHeader()->setMinimumSectionSize(kCellWidth);
    AdrMapStringGrid_->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    AdrMapStringGrid_->verticalHeader()->setDefaultSectionSize(kCellHeight);
    AdrMapStringGrid_->verticalHeader()->setMinimumSectionSize(kCellHeight);
    AdrMapStringGrid_->verticalHeader()->setFixedWidth(kCellWidth);
    AdrMapStringGrid_->horizontalHeader()->setFixedHeight(kCellHeight);
    // Seventeen rows of 22 pixels plus 2: 376.
    const int gridHeight = (kCells + 1) * kCellHeight + 2;
    AdrMapStringGrid_->setGeometry(kMargin, 108, gridSize, gridHeight);

    // The counters start 10 pixels below the grid: 108 + 376 + 10 = 494.
    const int countersTop = 108 + gridHeight + 10;
    // Three equal columns with margins between them: (529 - 24) / 3 = 168 by integer division.
    const int third = (gridSize - 2 * kMargin) / 3;
    TeleCaption_ = NewLabel(page, "TeleLabel");
    TeleSumCaption_ = NewLabel(page, "TeleSumLabel");
    ErrorCaption_ = NewLabel(page, "ErrorLabel");
    CounterTele_ = NewCounter(page, "CounterTele");
    CounterTeleSum_ = NewCounter(page, "CounterTeleSum");
    CounterError_ = NewCounter(page, "CounterError");
    const std::array<QLabel*, 3> captions{TeleCaption_, TeleSumCaption_, ErrorCaption_};
    const std::array<QLabel*, 3> counters{CounterTele_, CounterTeleSum_, CounterError_};
    for (size_t i = 0; i < 3; ++i) {
        // This gives left edges of 12, 192 and 372.
        const int left = kMargin + static_cast<int>(i) * (third + kMargin);
        captions[i]->setGeometry(left, countersTop, third, 18);
        counters[i]->setGeometry(left, countersTop + 18, third, 30);
    }

    // 494 + 18 + 30 + 12 = 554.
    const int bottom = countersTop + 18 + 30 + 12;
    RestImage_ = NewLabel(page, "RestImage");
    RefreshImage_ = NewLabel(page, "RefreshImage");
    RestImage_->setPixmap(style()->standardIcon(QStyle::SP_DriveNetIcon).pixmap(32, 32));
    RefreshImage_->setPixmap(style()->standardIcon(QStyle::SP_BrowserReload).pixmap(32, 32));
    // Both images share one place, and only one of them is shown at a time; Timer1Timer swaps them
    // through the tick's ShowRefresh and HideRefresh.
    for (QLabel* image : {RestImage_, RefreshImage_})
        image->setGeometry(kMargin, bottom, 32, 32);
    RefreshImage_->hide();

    // The page is fixed at 553 by 598 pixels (554 + 32 + 12).
    BusPage_->setFixedSize(gridSize + 2 * kMargin, bottom + 32 + kMargin);

    LinkPanel_ = new TLinkQualityPanel;
    Pages_ = new QTabWidget(this);
    Pages_->setObjectName(QStringLiteral("DiagPages"));
    Pages_->addTab(BusPage_, QString());
    Pages_->addTab(LinkPanel_, QString());
    CloseButton_ = new QPushButton(this);
    CloseButton_->setObjectName(QStringLiteral("CloseButton"));
    CloseButton_->setDefault(true);
    connect(CloseButton_, &QPushButton::clicked, this, &QDialog::accept);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(CloseButton_);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(Pages_);
    layout->addLayout(buttons);
    // SetFixedSize keeps the dialog at its layout's size hint, so the user cannot resize it.
    layout->setSizeConstraint(QLayout::SetFixedSize);
}

void TModbusDiagForm::FormCreate() {
    for (int i = 0; i < kCells; ++i) {
        // Column headers read "x0" to "xF" and row headers "0x" to "Fx". For example, address 92
        // (0x5C) is in row 5, column 12.
        const QString digit = QString::number(i, 16).toUpper();
        AdrMapStringGrid_->setHorizontalHeaderItem(i,
                                                   new QTableWidgetItem(QLatin1Char('x') + digit));
        AdrMapStringGrid_->setVerticalHeaderItem(i, new QTableWidgetItem(digit + QLatin1Char('x')));
    }
    // One item is created for each station address; AdrMapStringGridDrawCell expects an item for
    // every address below StationCount.
    for (int address = 0; address < StationCount; ++address) {
        auto* item = new QTableWidgetItem;
        item->setTextAlignment(Qt::AlignCenter);
        AdrMapStringGrid_->setItem(address / kCells, address % kCells, item);
    }
}

void TModbusDiagForm::SetDevice(TDeviceContext* context, TDeviceInfo* info) {
    Context_ = context;
    Info_ = info;
    // Device mode shows the bus tab again and selects it.
    LinkOnly_ = false;
    Pages_->setTabVisible(0, true);
    Pages_->setCurrentIndex(0);
}

void TModbusDiagForm::SetLinkOnly() {
    LinkOnly_ = true;
    // In link-only mode the bus tab is hidden, FormShow returns at once and FormHide leaves the
    // connection open.
    Pages_->setTabVisible(0, false);
    Pages_->setCurrentIndex(1);
}

void TModbusDiagForm::SetLinkQuality(TLinkQuality* quality, const QString& way) {
    LinkPanel_->SetQuality(quality, way);
}

void TModbusDiagForm::ApplyTexts() {
    // A non-empty Caption_ replaces the default window title.
    setWindowTitle(Caption_.isEmpty() ? rs_modbusdiag::rsmodbusdiagno.Text() : Caption_);
    TitleLabel_->setText(rs_modbusdiag::rsmodbusdiagno.Text());
    SettingsCaption_->setText(rs_modbusdiag::rsmodbuseinste.Text() + QLatin1Char(':'));
    MapCaption_->setText(rs_modbusdiag::rsadressmap.Text());
    TeleCaption_->setText(rs_modbusdiag::rstelegramme.Text());
    TeleSumCaption_->setText(rs_modbusdiag::rsgesamteteleg.Text());
    ErrorCaption_->setText(rs_modbusdiag::rsfehler.Text());
    CloseButton_->setText(rs_modbusdiag::rsschliessen.Text());
    Pages_->setTabText(0, rs_modbusdiag::rsmodbusdiagno.Text());
    Pages_->setTabText(1, rs_link::rsverbqualitaet.Text());
    LinkPanel_->ApplyTexts();
}

// These localized texts are passed to TModbusDiagnostics, which uses them in the settings line and
// messages it builds.
TModbusDiagTexts TModbusDiagForm::Texts() const {
    using namespace rs_modbusdiag;
    TModbusDiagTexts texts;
    texts.Address = rsadresse.Text();
    texts.Baud = rsbaud.Text();
    texts.ParityEven = rsparityeven.Text();
    texts.ParityOdd = rsparityodd.Text();
    texts.ParityNone = rsparitynone.Text();
    texts.Stopbits1 = rsstoppbits1.Text();
    texts.Stopbits2 = rsstoppbits2.Text();
    texts.ResponseDelay = rsresponsedela.Text();
    texts.Error = rsfehler.Text();
    texts.NoDeviceFound = rsnodevicefoun.Text();
    texts.NotAvailable = rsdiagnosefunk.Text();
    return texts;
}

void TModbusDiagForm::showEvent(QShowEvent* event) {
    TTranslatedDialog::showEvent(event);
    // The device is asked once the window is up, so a message about it has a window to close.
    QMetaObject::invokeMethod(
        this,
        [this] {
            if (!TCommandGuard::Instance().Run(this, [this] { FormShow(); }))
                FailedCommand();
        },
        Qt::QueuedConnection);
}

void TModbusDiagForm::hideEvent(QHideEvent* event) {
    // FormHide runs before the base hide and stops the timer first.
    FormHide();
    TTranslatedDialog::hideEvent(event);
}

void TModbusDiagForm::FormShow() {
    // Returns when the dialog is link-only, was hidden before the queued call ran, or was given no
    // device.
    if (LinkOnly_ || !isVisible() || !Context_ || !Info_)
        return;
    RefreshImage_->hide();
    RestImage_->show();
    // The counters show 0 and the map is cleared before the device is asked.
    for (QLabel* counter : {CounterTele_, CounterTeleSum_, CounterError_})
        counter->setText(QStringLiteral("0"));
    ModbusBaudLabel_->clear();
    ClearMap();
    // Events are handled while the window asks the device: a closing then is finished once the
    // showing has let go of the device, and nothing is started for a window that is gone.
    InShow_ = true;
    Diagnostics_ = std::make_unique<TModbusDiagnostics>(*Context_, *Info_, Texts());
    const bool started = Diagnostics_->Start() == bdStarted;
    // The settings are not read when Start failed or a hide arrived during Start.
    const QString settings = started && !HidePending_ ? Diagnostics_->ReadSettings() : QString();
    InShow_ = false;
    // A hide that was deferred during Start or ReadSettings is carried out now: the connection is
    // closed and the diagnostics are dropped.
    if (HidePending_ || !isVisible()) {
        FormHide();
        return;
    }
    // When the start fails, the diagnostics are dropped and the dialog is rejected; rejecting
    // hides the dialog, which runs FormHide through hideEvent.
    if (!started) {
        Diagnostics_.reset();
        reject();
        return;
    }
    ModbusBaudLabel_->setText(settings);
    ClearMap();
    // Only the first tick uses FirstIntervalMs; each tick then sets the next interval.
    Timer1_.setInterval(TModbusDiagnostics::FirstIntervalMs);
    Timer1_.start();
}

void TModbusDiagForm::FailedCommand() {
    // The guarded call ended with an error, so its flags are cleared here; the hide caused by
    // reject can then run FormHide at once. A deferred hide that is still pending is carried out
    // afterwards.
    Timer1_.stop();
    InTimer_ = false;
    InShow_ = false;
    reject();
    if (HidePending_)
        FormHide();
}

void TModbusDiagForm::FormHide() {
    // The timer stops first so that no new tick starts while the device is released.
    Timer1_.stop();
    // Hidden from within a tick (a message box of a failed read) or while the showing asks the
    // device: that finishes first, and lets go of the device then.
    if (InTimer_ || InShow_) {
        HidePending_ = true;
        return;
    }
    // Clears the pending flag before releasing, so the deferred hide runs only once.
    HidePending_ = false;
    if (Context_ && !LinkOnly_)
        Context_->Link.CloseConnection();
    Diagnostics_.reset();
}

void TModbusDiagForm::Timer1Timer() {
    // A request may process events while it waits; a tick arriving then is skipped.
    if (InTimer_ || !Diagnostics_)
        return;
    InTimer_ = true;
    const TBusTick tick = Diagnostics_->Tick();
    // The tick itself decides how long to wait before the next one.
    Timer1_.setInterval(tick.NextIntervalMs);
    if (tick.ShowRefresh) {
        RestImage_->hide();
        RefreshImage_->show();
    }
    if (tick.HideRefresh) {
        RefreshImage_->hide();
        RestImage_->show();
    }
    // New counters redraw the map; without counters, a tick with Read set clears the map.
    if (tick.Counters)
        ShowCounters(*tick.Counters);
    else if (tick.Read)
        ClearMap();
    // InTimer_ is cleared before the pending check so FormHide does not defer again.
    InTimer_ = false;
    if (HidePending_)
        FormHide();
}

void TModbusDiagForm::ShowCounters(const TBusCounters& counters) {
    CounterTele_->setText(QString::number(counters.Telegrams));
    CounterTeleSum_->setText(QString::number(counters.TotalTelegrams));
    CounterError_->setText(QString::number(counters.Errors));
    for (int address = 0; address < StationCount; ++address)
        AdrMapStringGridDrawCell(address, counters.Seen[static_cast<size_t>(address)]
                                              ? QString::number(address)
                                              : QString());
}

void TModbusDiagForm::ClearMap() {
    for (int address = 0; address < StationCount; ++address)
        AdrMapStringGridDrawCell(address, QString());
}

void TModbusDiagForm::AdrMapStringGridDrawCell(int address, const QString& text) {
    QTableWidgetItem* item = AdrMapStringGrid_->item(address / kCells, address % kCells);
    // The font is reset on every call, so a cell drawn bold before returns to normal once it is no
    // longer the device's own address.
    QFont font = AdrMapStringGrid_->font();
    QBrush background;
    QBrush foreground;
    QString shown = text;
    // Checks run in order: reserved addresses are grey first, then the own address (only while
    // diagnostics exist), then seen addresses, and otherwise the cell gets empty brushes. For
    // example, own address 17 always shows "17" in bold white on kOwn, even when it was not seen.
    if (Reserved(address)) {
        background = kGrey;
    } else if (Info_ && address == Info_->Address && Diagnostics_) {
        // The device's own address is marked whether or not it has seen itself on the bus.
        background = kOwn;
        foreground = QColor(Qt::white);
        font.setBold(true);
        shown = QString::number(address);
    } else if (!text.isEmpty()) {
        background = kSeen;
    }
    item->setText(shown);
    item->setBackground(background);
    item->setForeground(foreground);
    item->setFont(font);
}
