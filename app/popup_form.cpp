/*
 * Shows progress for the progress sink. StartProgress centres the window on its parent and shows
 * it. Each step or detail restarts the watchdog timer, and if none arrives within
 * WatchdogInterval_, the timer calls FinishProgress itself. Each call runs processEvents, so the
 * window repaints and a Cancel click is delivered while the pass keeps the thread busy.
 */
#include "app/popup_form.h"

#include "i18n/strings_main.h"

#include <QApplication>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QThread>
#include <QVBoxLayout>

// A frameless tool window that stays above the others.
TPopupForm::TPopupForm(QWidget* parent)
    : QDialog(parent, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint),
      LabelCaption_(new QLabel(this)), Balken_(new QProgressBar(this)),
      LabelDetail_(new QLabel(this)), CancelButton_(new QPushButton(this)) {
    setObjectName(QStringLiteral("PopupForm"));
    LabelCaption_->setObjectName(QStringLiteral("LabelCaption"));
    Balken_->setObjectName(QStringLiteral("Balken"));
    LabelDetail_->setObjectName(QStringLiteral("LabelDetail"));
    LabelDetail_->setTextFormat(Qt::PlainText);
    LabelDetail_->hide();
    CancelButton_->setObjectName(QStringLiteral("CancelButton"));
    CancelButton_->hide();
    // A click only sets the flag. The button is disabled so further clicks change nothing until
    // SetCancellable resets it.
    connect(CancelButton_, &QPushButton::clicked, this, [this] {
        CancelRequested_ = true;
        CancelButton_->setEnabled(false);
    });
    Timer1_.setObjectName(QStringLiteral("Timer1"));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(LabelCaption_);
    layout->addWidget(Balken_);
    layout->addWidget(LabelDetail_);
    layout->addWidget(CancelButton_, 0, Qt::AlignRight);
    resize(360, 70);
    Timer1_.setSingleShot(false);
    connect(&Timer1_, &QTimer::timeout, this, &TPopupForm::Timer1Timer);
}

void TPopupForm::StartProgress(const QString& caption, int maximum) {
    Timer1_.start(WatchdogInterval_);
    // A negative maximum becomes 0; a 0..0 range makes QProgressBar show its busy indicator.
    Balken_->setRange(0, std::max(0, maximum));
    Balken_->setValue(0);
    LabelCaption_->setText(caption);
    if (parentWidget())
        move(parentWidget()->geometry().center() - rect().center());
    show();
    QApplication::processEvents();
}

void TPopupForm::SetCancellable(bool on) {
    // Each call clears a Cancel left over from the last pass.
    CancelRequested_ = false;
    CancelButton_->setText(rs_main::rscancel.Text());
    CancelButton_->setEnabled(true);
    CancelButton_->setVisible(on);
    adjustSize();
}

void TPopupForm::ShowDetail(const QString& text) {
    Timer1_.start(WatchdogInterval_);
    // Elided in the middle to 340 px. An empty text hides the label.
    LabelDetail_->setText(fontMetrics().elidedText(text, Qt::ElideMiddle, 340));
    LabelDetail_->setVisible(!text.isEmpty());
    QApplication::processEvents();
}

void TPopupForm::StepProgress(int position) {
    Timer1_.start(WatchdogInterval_);
    // Clamped to the range: 150 on a 0..100 bar shows 100.
    Balken_->setValue(std::clamp(position, Balken_->minimum(), Balken_->maximum()));
    QApplication::processEvents();
}

void TPopupForm::FinishProgress() {
    // Stopped first, so the watchdog cannot fire again during the 1.2 s wait.
    Timer1_.stop();
    Balken_->setValue(Balken_->maximum());
    // Keep the full bar in view for about 1.2 s so the user sees the pass has ended.
    for (int round = 0; round < 12; ++round) {
        QApplication::processEvents();
        QThread::msleep(100);
    }
    hide();
    LabelDetail_->clear();
    LabelDetail_->hide();
}

void TPopupForm::Timer1Timer() {
    FinishProgress();
}
