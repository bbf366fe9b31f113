/*
 * Shows a device's diagnostic values in a fixed-size dialog. Once the window is shown, a queued
 * call runs FormShow through the command guard. FormShow builds a TDeviceDiagnostics from the
 * context, info and sources given by SetDevice and starts it. On success it lays out one caption
 * per row, with a value label for plain rows and a read-only memo for bit-set rows, and starts
 * Timer1, whose ticks write Refresh results into those controls. Hiding stops the timer, closes
 * the device link and removes the row controls. A hide arriving while FormShow or a tick is still
 * running is only marked in HidePending_ and finished once that work returns.
 */
#include "app/device_diag_form.h"

#include "app/command_guard.h"

#include "i18n/strings_devicediag.h"
#include "params/decimal_text.h"

#include <QCoreApplication>
#include <QFrame>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>

namespace {

// Pixel sizes of the layout; kNarrowWidth is the window's width while no rows are known.
constexpr int kBevelLeft = 8;
constexpr int kValueHeight = 24;
constexpr int kButtonWidth = 100;
constexpr int kButtonHeight = 28;
constexpr int kNarrowWidth = 282;
constexpr int kCaptionWidth = 120;
constexpr int kValueWidth = 120;
constexpr int kMemoWidth = 220;

QFont TitleFont() {
    QFont font(QStringLiteral("Arial"));
    font.setPixelSize(21);
    font.setBold(true);
    return font;
}

QLabel* NewLabel(QWidget* parent, const QString& name) {
    auto* label = new QLabel(parent);
    label->setObjectName(name);
    return label;
}

} // namespace

TDeviceDiagForm::TDeviceDiagForm(QWidget* parent) : TTranslatedDialog("devicediag", parent) {
    setObjectName(QStringLiteral("DeviceDiagForm"));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                   Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    Timer1_.setObjectName(QStringLiteral("Timer1"));
    // A failed tick (the device or a database gave an error) ends the window with the error.
    connect(&Timer1_, &QTimer::timeout, this, [this] {
        // Ticks go through the command guard like the showing; a false result means the tick
        // failed.
        if (!TCommandGuard::Instance().Run(this, [this] { Timer1Timer(); }))
            FailedCommand();
    });

    TitleLabel_ = NewLabel(this, QStringLiteral("TitleLabel"));
    TitleLabel_->setFont(TitleFont());
    TitleLabel_->setGeometry(16, 8, 480, 30);
    FirmwareCaption_ = NewLabel(this, QStringLiteral("FirmwareCaption"));
    FirmwareLabel_ = NewLabel(this, QStringLiteral("FirmwareLabel"));
    MessstellenCaption_ = NewLabel(this, QStringLiteral("MessstellenCaption"));
    MessstellenLabel_ = NewLabel(this, QStringLiteral("MessstellenLabel"));
    Bevel1_ = new QFrame(this);
    Bevel1_->setObjectName(QStringLiteral("Bevel1"));
    Bevel1_->setFrameShape(QFrame::HLine);
    Bevel1_->setFrameShadow(QFrame::Sunken);
    CloseButton_ = new QPushButton(this);
    CloseButton_->setObjectName(QStringLiteral("CloseButton"));
    CloseButton_->setDefault(true);
    connect(CloseButton_, &QPushButton::clicked, this, &QDialog::accept);
    ResetLayout();
    ApplyTexts();
}

TDeviceDiagForm::~TDeviceDiagForm() = default;

void TDeviceDiagForm::ResetLayout() {
    FirmwareCaption_->setGeometry(16, 46, kCaptionWidth, 18);
    FirmwareLabel_->setGeometry(146, 46, 350, 18);
    MessstellenCaption_->setGeometry(16, 68, kCaptionWidth, 18);
    MessstellenLabel_->setGeometry(146, 68, 350, 18);
    // The bevel keeps a kBevelLeft margin on each side: 282 - 2*8 = 266 wide.
    Bevel1_->setGeometry(kBevelLeft, 94, kNarrowWidth - 2 * kBevelLeft, 2);
    // Centred button: (282 - 100) / 2 = 91; the window is then 106 + 28 + 10 = 144 high.
    CloseButton_->setGeometry((kNarrowWidth - kButtonWidth) / 2, 106, kButtonWidth, kButtonHeight);
    setFixedSize(kNarrowWidth, 106 + kButtonHeight + 10);
}

void TDeviceDiagForm::SetDevice(TDeviceContext* context, TDeviceInfo* info,
                                TDeviceDiagSources sources) {
    Context_ = context;
    Info_ = info;
    Sources_ = std::move(sources);
}

void TDeviceDiagForm::ApplyTexts() {
    // A caption set in Caption_ wins over the translated default title.
    setWindowTitle(Caption_.isEmpty() ? rs_devicediag::rsgeraetediagn.Text() : Caption_);
    TitleLabel_->setText(rs_devicediag::rsgeraetediagn.Text());
    FirmwareCaption_->setText(rs_devicediag::rsfirmware.Text());
    MessstellenCaption_->setText(rs_devicediag::rsmessstellenn.Text());
    CloseButton_->setText(rs_devicediag::rsschliessen.Text());
}

void TDeviceDiagForm::showEvent(QShowEvent* event) {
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

void TDeviceDiagForm::hideEvent(QHideEvent* event) {
    FormHide();
    TTranslatedDialog::hideEvent(event);
}

void TDeviceDiagForm::FormShow() {
    // Without every source the showing does nothing, and the window stays with empty labels.
    if (!isVisible() || !Context_ || !Info_ || !Sources_.TemplateQuery || !Sources_.OptionLists)
        return;
    FirmwareLabel_->clear();
    MessstellenLabel_->clear();
    // Events are handled while the window asks the device: a closing then is finished once the
    // showing has let go of the device, and nothing is started for a window that is gone.
    InShow_ = true;
    // A hide delivered here only sets HidePending_, because InShow_ is true.
    QCoreApplication::processEvents();
    // Stays ddNoDevice when a hide came in, so no diagnostics object is built for a closing
    // window.
    TDeviceDiagStart started = ddNoDevice;
    if (!HidePending_) {
        Context_->Texts.NoDeviceFound = rs_devicediag::rsnodevicefoun.Text();
        Diagnostics_ = std::make_unique<TDeviceDiagnostics>(
            *Context_, *Info_, *Sources_.OptionLists, Sources_.LookupText);
        Diagnostics_->NotAvailableText = rs_devicediag::rsdiagnosefunk.Text();
        Diagnostics_->BitWords = {rs_devicediag::rsaktiv.Text(), rs_devicediag::rsinaktiv.Text()};
        Diagnostics_->OnIdentified = [this] { ShowIdentification(); };
        started = Diagnostics_->Start(*Sources_.TemplateQuery);
    }
    InShow_ = false;
    // InShow_ is clear now, so this FormHide does not defer again and finishes the hide.
    if (HidePending_ || !isVisible()) {
        FormHide();
        return;
    }
    // Any start result other than ddStarted closes the dialog as cancelled.
    if (started != ddStarted) {
        Diagnostics_.reset();
        reject();
        return;
    }
    // Rows from an earlier showing are removed first, so a second showing does not stack controls.
    RemoveRowControls();
    BuildRowControls();
    Timer1_.setInterval(TDeviceDiagnostics::IntervalMs);
    Timer1_.start();
}

void TDeviceDiagForm::ShowIdentification() {
    TitleLabel_->setText(rs_devicediag::rsgeraetediagn.Text() + QLatin1Char(' ') +
                         Info_->DeviceName);
    FirmwareLabel_->setText(FirmwareText(Info_->SoftwareVersion));
    MessstellenLabel_->setText(Info_->MeasuringPoint.trimmed());
}

// Reads Diagnostics_->Rows(), so it is only valid after a successful Start.
int TDeviceDiagForm::CaptionWidth() const {
    // Translated captions may be longer than the designed column: the column grows with them.
    int width = kCaptionWidth;
    const QFontMetrics metrics(font());
    for (const QLabel* caption : {FirmwareCaption_, MessstellenCaption_})
        width = std::max(width, metrics.horizontalAdvance(caption->text()) + 4);
    for (const TDiagRow& row : Diagnostics_->Rows())
        if (!row.IsBitSet() && Sources_.LookupText)
            width = std::max(
                width, metrics.horizontalAdvance(Sources_.LookupText(row.Register.textID)) + 4);
    return width;
}

int TDeviceDiagForm::MemoWidth() const {
    // Every line of a list with its state word shows whole: the memo does not wrap them.
    int width = kMemoWidth;
    const QFontMetrics metrics(font());
    const TBitWords& words = Diagnostics_->BitWords;
    // The state column is as wide as the wider of the two bit words.
    const int state =
        std::max(metrics.horizontalAdvance(words.On), metrics.horizontalAdvance(words.Off));
    for (const TDiagRow& row : Diagnostics_->Rows()) {
        const TOptionList* list = row.IsBitSet() ? Diagnostics_->OptionListOf(row) : nullptr;
        if (!list || !Sources_.LookupText)
            continue;
        // Each line is measured as "■ name: " plus the state word, with 16 px of slack for frame
        // and margins.
        for (const TOptionEntry& option : list->Options)
            width = std::max(width, metrics.horizontalAdvance(QStringLiteral("■ ") +
                                                              Sources_.LookupText(option.textID) +
                                                              QStringLiteral(": ")) +
                                        state + 16);
    }
    return width;
}

void TDeviceDiagForm::BuildRowControls() {
    // With the default caption width 120: valueLeft = 16+120+10 = 146, which matches the label
    // column of ResetLayout, and memoLeft = 146+120+10 = 276.
    const int valueLeft = 16 + CaptionWidth() + 10;
    const int memoLeft = valueLeft + kValueWidth + 10;
    const int memoWidth = MemoWidth();
    // Captions end 10 px before the value column (146 - 26 = 120 by default).
    FirmwareCaption_->resize(valueLeft - 26, FirmwareCaption_->height());
    MessstellenCaption_->resize(valueLeft - 26, MessstellenCaption_->height());
    FirmwareLabel_->move(valueLeft, FirmwareLabel_->y());
    MessstellenLabel_->move(valueLeft, MessstellenLabel_->y());
    const int top = Bevel1_->geometry().bottom() + 10;
    int y = top;
    // Two columns grow on their own: y for plain rows on the left, y2 for bit-set lists on the
    // right.
    int y2 = top;
    for (const TDiagRow& row : Diagnostics_->Rows()) {
        // Names count from 1 in row order, because Captions_ gains one entry per row.
        const QString index = QString::number(Captions_.size() + 1);
        QLabel* caption = NewLabel(this, QStringLiteral("CaptionLabel") + index);
        caption->setText(Sources_.LookupText ? Sources_.LookupText(row.Register.textID)
                                             : QString());
        Captions_.push_back(caption);
        if (!row.IsBitSet()) {
            caption->setGeometry(16, y + 4, valueLeft - 26, 18);
            QLabel* value = NewLabel(this, QStringLiteral("ValueLabel") + index);
            value->setFont(TitleLabel_->font());
            value->setGeometry(valueLeft, y, kValueWidth, kValueHeight);
            Values_.push_back(value);
            y += kValueHeight + 6;
            continue;
        }
        caption->setGeometry(memoLeft, y2, memoWidth, 18);
        y2 += 18;
        // The memo's height comes from the row's option list.
        const int height = BitListHeight(Diagnostics_->OptionListOf(row));
        auto* memo = new QPlainTextEdit(this);
        memo->setObjectName(QStringLiteral("Memo") + QString::number(Memos_.size() + 1));
        memo->setReadOnly(true);
        memo->setFocusPolicy(Qt::NoFocus);
        memo->setFrameShape(QFrame::StyledPanel);
        QPalette palette = memo->palette();
        palette.setColor(QPalette::Base, palette.color(QPalette::Button));
        memo->setPalette(palette);
        memo->document()->setDocumentMargin(2);
        memo->setLineWrapMode(QPlainTextEdit::NoWrap);
        memo->setGeometry(memoLeft, y2, memoWidth, height);
        Memos_.push_back(memo);
        // A null entry keeps Values_ aligned with the row order, so Timer1Timer can index it by
        // value.Index and skip bit-set rows.
        Values_.push_back(nullptr);
        y2 += height + 6;
    }
    // The button sits below whichever column ends lower.
    const int buttonTop = std::max(y, y2);
    // With no memos the window ends 16 px after the value column; otherwise it ends 16 px after
    // the memo column.
    const int width = Memos_.empty() ? valueLeft + kValueWidth + 16 : memoLeft + memoWidth + 16;
    setFixedSize(width, buttonTop + kButtonHeight + 10);
    CloseButton_->move((width - kButtonWidth) / 2, buttonTop);
    Bevel1_->resize(width - 2 * kBevelLeft, Bevel1_->height());
    // Controls created after the window was shown stay hidden until shown explicitly.
    for (QWidget* w : findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        w->show();
    // The window was centred for its size before the rows were known.
    if (QWidget* owner = parentWidget())
        move(owner->geometry().center() - rect().center());
}

// Deletes every row control and restores the narrow layout of a window without rows.
void TDeviceDiagForm::RemoveRowControls() {
    for (QLabel* label : Captions_)
        delete label;
    for (QLabel* label : Values_)
        delete label;
    for (QPlainTextEdit* memo : Memos_)
        delete memo;
    Captions_.clear();
    Values_.clear();
    Memos_.clear();
    ResetLayout();
}

// The flags are cleared before reject, so the hide it causes runs FormHide in full instead of
// deferring it.
void TDeviceDiagForm::FailedCommand() {
    Timer1_.stop();
    InTimer_ = false;
    InShow_ = false;
    reject();
    // A hide marked before the failure is finished here.
    if (HidePending_)
        FormHide();
}

void TDeviceDiagForm::FormHide() {
    // The timer stops even when the rest of the hide is deferred.
    Timer1_.stop();
    // Hidden from within a tick (a message box of a failed read) or while the showing asks the
    // device: that finishes first, and lets go of the device then.
    if (InTimer_ || InShow_) {
        HidePending_ = true;
        return;
    }
    HidePending_ = false;
    // The link to the device is closed only here, after the showing or the tick has let go of it.
    if (Context_)
        Context_->Link.CloseConnection();
    // Dropping Diagnostics_ makes any later tick return at once.
    Diagnostics_.reset();
    RemoveRowControls();
}

void TDeviceDiagForm::Timer1Timer() {
    // A request may process events while it waits; a tick arriving then is skipped.
    if (InTimer_ || !Diagnostics_)
        return;
    InTimer_ = true;
    // Values are formatted with the current decimal separator.
    const QChar point = QLatin1Char(DecimalSeparator());
    for (const TDiagValue& value : Diagnostics_->Refresh(point)) {
        // A negative BitIndex marks a plain value; a bit-set list is rewritten only when it
        // changed.
        if (value.BitIndex < 0) {
            if (QLabel* label = Values_.at(static_cast<size_t>(value.Index)))
                label->setText(value.Text);
        } else if (value.Changed) {
            // BitIndex counts bit-set rows in order, matching the order in which memos were
            // created.
            Memos_.at(static_cast<size_t>(value.BitIndex))->setPlainText(value.Text);
        }
    }
    // The flag is cleared before the pending check, so this FormHide runs in full.
    InTimer_ = false;
    if (HidePending_)
        FormHide();
}
