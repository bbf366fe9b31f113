#pragma once

#include "db/progress_sink.h"

#include <QDialog>
#include <QTimer>

class QLabel;
class QProgressBar;
class QPushButton;

// The shared progress window of long passes. Shown by StartProgress; every step rearms a
// watchdog, and a window that gets no step for its interval (10 s) finishes and hides itself.
// A maximum of 0 shows a busy bar (work whose amount is not known yet). A cancellable pass gets
// a Cancel button; the pass asks CancelRequested between its requests.
class TPopupForm : public QDialog, public TProgressSink {
    Q_OBJECT
public:
    explicit TPopupForm(QWidget* parent = nullptr);

    void StartProgress(const QString& caption, int maximum) override;
    void StepProgress(int position) override;
    void FinishProgress() override;
    void ShowDetail(const QString& text) override;
    bool CancelRequested() const override { return CancelRequested_; }
    // The next pass can be stopped: the window shows a Cancel button until the pass ends and
    // switches it off (a pass may show several progress runs, adding a node among them).
    void SetCancellable(bool on);

    QLabel* LabelCaption() const { return LabelCaption_; }
    QProgressBar* Balken() const { return Balken_; }
    QLabel* LabelDetail() const { return LabelDetail_; }
    QPushButton* CancelButton() const { return CancelButton_; }
    QTimer& Timer1() { return Timer1_; }

    int WatchdogInterval() const { return WatchdogInterval_; }
    void SetWatchdogInterval(int ms) { WatchdogInterval_ = ms; }

private:
    void Timer1Timer();

    QLabel* LabelCaption_;
    QProgressBar* Balken_;
    QLabel* LabelDetail_;
    QPushButton* CancelButton_;
    bool CancelRequested_ = false;
    QTimer Timer1_;
    int WatchdogInterval_ = 10000;
};
