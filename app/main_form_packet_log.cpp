// The packet log page of the notebook (service mode) and the menu item that leads to it.
#include "app/main_form.h"
#include "app/packet_log_page.h"
#include "i18n/strings_packetlog.h"

#include <QAction>
#include <QStackedWidget>

void TMainForm::SetupPacketLogPage() {
    PacketLogPage_ = new TPacketLogPage(Connection_);
    PageControl_->addWidget(PacketLogPage_);
}

void TMainForm::MenuItemPacketLogClick() {
    if (PageControl_->currentWidget() == PacketLogPage_)
        PageControl_->setCurrentIndex(0);
    else
        PageControl_->setCurrentWidget(PacketLogPage_);
}

void TMainForm::TranslatePacketLog() {
    MenuItemPacketLog_->setText(rs_packetlog::rspaketlogmenu.Text());
    PacketLogPage_->Translate();
}
