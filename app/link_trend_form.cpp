/*
 * Builds the dialog that holds a link trend plot above a row with an info label and a close button
 * that accepts the dialog. The form sets no data and no texts itself; callers fill the plot, the
 * label and the button through the accessors.
 */
#include "app/link_trend_form.h"

#include "app/link_trend_plot.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

TLinkTrendForm::TLinkTrendForm(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("LinkTrendForm"));
    Plot_ = new TLinkTrendPlot(this);
    InfoLabel_ = new QLabel(this);
    InfoLabel_->setObjectName(QStringLiteral("LinkTrendInfo"));
    CloseButton_ = new QPushButton(this);
    CloseButton_->setObjectName(QStringLiteral("CloseButton"));
    CloseButton_->setDefault(true);
    connect(CloseButton_, &QPushButton::clicked, this, &QDialog::accept);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(InfoLabel_, 1);
    buttons->addWidget(CloseButton_);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(Plot_, 1);
    layout->addLayout(buttons);
}
