#pragma once

#include <QTimer>
#include <QWidget>

class QLabel;
class QPushButton;
class QTableWidget;
class TLinkQuality;

// The "Link quality" panel: per station of the current way what the master counted (requests,
// answers, time-outs, check-field errors, exceptions by code, other errors) and the response
// times over the last answers, refreshed every second while it is shown. The figures come from
// the stack, which counts on whatever thread runs a request; the panel only reads them.
class TLinkQualityPanel : public QWidget {
    Q_OBJECT
public:
    static constexpr int RefreshMs = 1000;

    explicit TLinkQualityPanel(QWidget* parent = nullptr);

    // The figures shown and the way they belong to; null shows none.
    void SetQuality(TLinkQuality* quality, const QString& way);
    void Refresh();
    void ApplyTexts();
    // Sets every figure of the way to zero.
    void ResetButtonClick();

    QTableWidget* Grid() const { return Grid_; }
    QLabel* WayLabel() const { return WayLabel_; }
    QLabel* EmptyLabel() const { return EmptyLabel_; }
    QPushButton* ResetButton() const { return ResetButton_; }
    QTimer& RefreshTimer() { return RefreshTimer_; }

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    TLinkQuality* Quality_ = nullptr;
    QString Way_;
    QTimer RefreshTimer_;
    QLabel* WayLabel_ = nullptr;
    QLabel* WindowLabel_ = nullptr;
    QLabel* EmptyLabel_ = nullptr;
    QTableWidget* Grid_ = nullptr;
    QPushButton* ResetButton_ = nullptr;
};
