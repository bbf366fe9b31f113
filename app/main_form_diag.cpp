// The Diagnostic menu: the device diagnostics window and the Modbus diagnostics window of a
// device's service interface, both shown modally over the main window.
#include "app/main_form.h"

#include "app/app_windows.h"
#include "app/device_diag_form.h"
#include "app/modbus_diag_form.h"

#include <QAction>
#include <QTreeWidget>

void TMainForm::SetupDiagnosticCommands() {
    if (QAction* device = findChild<QAction*>(QStringLiteral("MenuItemDiagDevice")))
        OnCommand(device, &QAction::triggered, &TMainForm::MenuItemDiagDeviceClick);
    OnCommand(MenuItemDiagModbus_, &QAction::triggered, &TMainForm::MenuItemDiagModbusClick);
}

bool TMainForm::PrepareDiagnostics() {
    if (!BeginCommand())
        return false;
    TModbusSetting& setting = Settings_.Modbus;
    if (AddressesStations(setting.Protocol)) {
        // The selected device's address is proposed, as the read command does.
        QTreeWidgetItem* item = NodeTreeView_->currentItem();
        const std::optional<int> address =
            AskAddress(item ? ProposedAddress(item->text(0), setting.Address) : setting.Address);
        if (!address)
            return false;
        setting.Address = *address;
        Connection_.SetAddress(*address);
    }
    SelectNodeByAddress(setting.Address);
    PrepareDeviceContext();
    return true;
}

void TMainForm::MenuItemDiagDeviceClick() {
    TDeviceDiagForm* form = AppWindows().DeviceDiagForm;
    if (!form || !PrepareDiagnostics())
        return;
    TDeviceDiagSources sources;
    sources.TemplateQuery = &Db_->SQLQueryTpl;
    sources.OptionLists = &OptionListTable_;
    sources.LookupText = [this](int id) { return LookupText(id); };
    form->SetDevice(&DeviceContext_, &DeviceInfo_, std::move(sources));
    form->SetCaption(windowTitle());
    // Modal without a nested event loop: the window's timer and the device requests run in the
    // program's own loop.
    form->setWindowModality(Qt::ApplicationModal);
    form->show();
}

void TMainForm::MenuItemDiagModbusClick() {
    TModbusDiagForm* form = AppWindows().ModbusDiagForm;
    if (!form || !PrepareDiagnostics())
        return;
    form->SetDevice(&DeviceContext_, &DeviceInfo_);
    form->SetLinkQuality(&Connection_.WayLinkQuality(), WayText());
    form->SetCaption(windowTitle());
    form->setWindowModality(Qt::ApplicationModal);
    form->show();
}
