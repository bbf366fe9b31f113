#pragma once

#include <QDialog>

class QLabel;
class QPushButton;
class TLinkTrendPlot;

// The link history of one device: the plot of its last passes and a line on what it shows.
class TLinkTrendForm : public QDialog {
    Q_OBJECT
public:
    explicit TLinkTrendForm(QWidget* parent = nullptr);

    TLinkTrendPlot* Plot() const { return Plot_; }
    QLabel* InfoLabel() const { return InfoLabel_; }
    QPushButton* CloseButton() const { return CloseButton_; }

private:
    TLinkTrendPlot* Plot_ = nullptr;
    QLabel* InfoLabel_ = nullptr;
    QPushButton* CloseButton_ = nullptr;
};
