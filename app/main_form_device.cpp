// The device commands: connection settings, reading from and writing to a device, changing its
// station address.
#include "app/main_form.h"

#include "app/address_form.h"
#include "app/app_windows.h"
#include "app/dialog_service.h"
#include "app/image_list_icon16.h"
#include "app/popup_form.h"
#include "app/program_log.h"
#include "app/settings_form.h"
#include "app/shell_texts.h"
#include "devcomm/address_change.h"
#include "devcomm/connection_test.h"
#include "devcomm/device_read_pass.h"
#include "devcomm/device_write_pass.h"
#include "i18n/format_pattern.h"
#include "i18n/strings_address.h"
#include "i18n/strings_main.h"
#include "i18n/strings_settings.h"

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QMenu>
#include <QPlainTextEdit>
#include <QSpinBox>
#include <QStackedWidget>
#include <QToolButton>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>

namespace {

// Tree items keep their node id under this role. PassCaptions and ReselectNode read it, and so do
// the write command and its refill.
constexpr int kIdRole = Qt::UserRole;

// Restores the normal cursor and closes the progress window however a pass ends.
class TPassScope {
public:
    // Sets the wait cursor for the lifetime of the scope. A null progress window means only the
    // cursor is handled.
    explicit TPassScope(TPopupForm* progress) : Progress_(progress) {
        QApplication::setOverrideCursor(Qt::WaitCursor);
    }
    // Runs however the block ends, an exception included. It closes the progress window, turns its
    // cancel button off and restores the cursor once.
    ~TPassScope() {
        if (Progress_) {
            Progress_->FinishProgress();
            Progress_->SetCancellable(false);
        }
        QApplication::restoreOverrideCursor();
    }
    // A copy would restore the override cursor a second time, so copying is not allowed.
    TPassScope(const TPassScope&) = delete;
    TPassScope& operator=(const TPassScope&) = delete;

private:
    TPopupForm* Progress_;
};

// The device item of a tree item: a sub-node's parent; none for the segment item.
QTreeWidgetItem* DeviceItemOf(QTreeWidgetItem* item) {
    // A null item and a top-level (segment) item have no device.
    if (!item || !item->parent())
        return nullptr;
    // An item with a grandparent is a sub-node, so its parent is the device. An item directly
    // under the segment is the device itself.
    return item->parent()->parent() ? item->parent() : item;
}

} // namespace

void TMainForm::SetupDeviceCommands() {
    // Connects every action with the given object name, since findChildren finds each copy.
    // fromPopup makes the handler use the tree item under the mouse instead of the current one.
    const auto on = [this](const char* name, void (TMainForm::*handler)(bool), bool fromPopup) {
        for (QAction* action : findChildren<QAction*>(QLatin1String(name)))
            OnCommand(action, &QAction::triggered,
                      [this, handler, fromPopup] { (this->*handler)(fromPopup); });
    };
    on("MenuItemReadFromDevice", &TMainForm::SpeedButtonReadFromDeviceClick, false);
    on("PopupItemReadFromDevice", &TMainForm::SpeedButtonReadFromDeviceClick, true);
    on("MenuItemWriteToDevice", &TMainForm::SpeedButtonWriteToDeviceClick, false);
    on("PopupItemWriteToDevice", &TMainForm::SpeedButtonWriteToDeviceClick, true);
    on("MenuItemChangeAddress", &TMainForm::MenuItemChangeAddrClick, false);
    on("PopupItemChangeAddress", &TMainForm::MenuItemChangeAddrClick, true);
    OnCommand(SpeedButtonReadFromDevice_, &QToolButton::clicked,
              [this] { SpeedButtonReadFromDeviceClick(false); });
    OnCommand(SpeedButtonWriteToDevice_, &QToolButton::clicked,
              [this] { SpeedButtonWriteToDeviceClick(false); });
    for (const char* name : {"MenuItemScanBus", "PopupItemScanBus"})
        for (QAction* action : findChildren<QAction*>(QLatin1String(name)))
            OnCommand(action, &QAction::triggered, &TMainForm::MenuItemScanBusClick);
    OnCommand(SpeedButtonScanBus_, &QToolButton::clicked, &TMainForm::MenuItemScanBusClick);
    if (QAction* communication = findChild<QAction*>(QStringLiteral("MenuItemCommunication")))
        OnCommand(communication, &QAction::triggered, &TMainForm::MenuItemCommunicationClick);
    // Connection errors appear as an error dialog with the program name as caption.
    Connection_.OnError = [this](const QString& text) {
        TDialogService::Instance().ShowError(this, ProgName(), text);
    };
}

// Every device command starts here. While a pass runs, the command is refused with a beep and a
// log line.
bool TMainForm::BeginCommand() {
    if (PassRunning()) {
        // The pass owns the port and the open transaction; a second command would close the
        // one and commit the other.
        LogLine(QStringLiteral("Befehl abgewiesen: ein Vorgang laeuft noch"));
        QApplication::beep();
        return false;
    }
    // Any open grid edit is stored first, so the command works with the stored values.
    CommitParameterEdit();
    return true;
}

void TMainForm::LockCommands() {
    // The recorded states are replaced, so UnlockCommands restores the states from the latest
    // lock.
    LockedCommands_.clear();
    const auto lock = [this](QObject* object, bool enabled) {
        LockedCommands_.emplace_back(object, enabled);
    };
    for (const char* name : {"MenuItemFile", "MenuItemDevice", "MenuItemDiagnostic",
                             "MenuItemSettings", "PopupMenuNode"}) {
        if (auto* menu = findChild<QMenu*>(QLatin1String(name)))
            for (QAction* action : menu->actions())
                lock(action, action->isEnabled());
    }
    // The left panel and the notebook are disabled as whole widgets, not control by control.
    for (QWidget* widget : {static_cast<QWidget*>(PanelLeft_), static_cast<QWidget*>(PageControl_)})
        lock(widget, widget->isEnabled());
    // Disabling happens only after all states are recorded, so each entry keeps the state it had
    // before the lock.
    for (auto& [object, enabled] : LockedCommands_) {
        if (auto* action = qobject_cast<QAction*>(object))
            action->setEnabled(false);
        else if (auto* widget = qobject_cast<QWidget*>(object))
            widget->setEnabled(false);
    }
}

void TMainForm::UnlockCommands() {
    // Each object gets back exactly the enabled state recorded for it, not a blanket enable.
    for (const auto& [object, enabled] : LockedCommands_) {
        if (auto* action = qobject_cast<QAction*>(object.data()))
            action->setEnabled(enabled);
        else if (auto* widget = qobject_cast<QWidget*>(object.data()))
            widget->setEnabled(enabled);
    }
    LockedCommands_.clear();
    ShowDisabledReasons();
}

void TMainForm::ApplyConnectionSettings(const TModbusSetting& setting) {
    Settings_.Modbus = setting;
    // An empty path is passed when packet logging is off.
    Connection_.SetPacketLogPath(PacketLogEnabled() ? ServiceLogPath() : QString());
    const TConnectionStatus status =
        Connection_.ApplyConnectionSettings(setting, rs_main::rsdevice.Text());
    // The second status panel shows the connection text. The Modbus diagnostics entry takes its
    // enabled state and icon from the same status, and its image index is kept as a property.
    StatusPanels_[1]->setText(status.Text);
    MenuItemDiagModbus_->setEnabled(status.ModbusDiagEnabled);
    MenuItemDiagModbus_->setIcon(TImageListIcon16::Instance().Icon(status.ModbusDiagImage));
    MenuItemDiagModbus_->setProperty("imageIndex", status.ModbusDiagImage);
    ShowDisabledReasons();
}

void TMainForm::CloseConnection() {
    Connection_.CloseConnection();
}

void TMainForm::ShowConnectionStatus() {
    // The text is computed from the stored settings alone; the connection is not touched.
    StatusPanels_[1]->setText(ConnectionStatusText(Settings_.Modbus, rs_main::rsdevice.Text()));
}

QString TMainForm::StatusPanelText(int panel) const {
    // at() throws std::out_of_range for a panel number outside StatusPanels_.
    return StatusPanels_.at(static_cast<size_t>(panel))->text();
}

void TMainForm::MenuItemCommunicationClick() {
    TSettingsForm* form = AppWindows().SettingsForm;
    if (!form || !BeginCommand())
        return;
    // The caption is the prog_name value, followed by " - " and prog_company when the add_company
    // flag is set.
    QString caption = OemInfo_->GetValue(QStringLiteral("prog_name"));
    if (OemInfo_->GetFlag(QStringLiteral("add_company")))
        caption += QStringLiteral(" - ") + OemInfo_->GetValue(QStringLiteral("prog_company"));
    form->SetCaption(caption);
    form->Fill(Settings_.Modbus, SerialPortItems(ListSerialPorts()));
    // A connection test uses the dialog's current, unsaved choice on top of the stored settings.
    // Its result text is logged and handed back to the dialog.
    form->OnTestConnection = [this](const TSettingsDialogChoice& choice) {
        const TConnectionTestResult test =
            TestConnection(Connection_, SettingsFromDialog(Settings_.Modbus, choice),
                           TranslatedDeviceTexts(), rs_settings::rstestok.Text());
        LogLine(test.Text);
        return test.Text;
    };
    const int result = form->exec();
    // The shared form's callback and caption are reset once it closes, whatever button closed it.
    form->OnTestConnection = nullptr;
    form->SetCaption(QString());
    // Only an accepted dialog changes the connection and saves the settings.
    if (result != QDialog::Accepted)
        return;
    ApplyConnectionSettings(SettingsFromDialog(Settings_.Modbus, form->Choice()));
    SaveSettings();
}

QTreeWidgetItem* TMainForm::CommandItem(bool fromPopup) const {
    // The pop-up menu acts on the item under the last mouse position, which may be null. Other
    // commands act on the current item.
    return fromPopup ? NodeTreeView_->itemAt(LastMousePos_) : NodeTreeView_->currentItem();
}

// Returns no address when there is no address form or the dialog is cancelled. The one-field
// layout shows only the station field, preset to the proposed address.
std::optional<int> TMainForm::AskAddress(int proposed) {
    TAddressForm* form = AppWindows().AddressForm;
    if (!form)
        return std::nullopt;
    form->SetLayoutHeight(TAddressForm::kOneFieldHeight);
    form->SpinEditAddress()->setEnabled(true);
    form->SpinEditAddress()->setValue(proposed);
    if (form->exec() != QDialog::Accepted)
        return std::nullopt;
    return form->SpinEditAddress()->value();
}

// Texts and service mode are taken again before each pass, so a change of language or mode made
// since the last pass applies.
void TMainForm::PrepareDeviceContext() {
    DeviceContext_.Texts = TranslatedDeviceTexts();
    DeviceContext_.ServiceMode = ServiceMode();
    DeviceMessages_.SetCaption(ProgName());
}

void TMainForm::SpeedButtonReadFromDeviceClick(bool fromPopup) {
    QTreeWidgetItem* item = CommandItem(fromPopup);
    if (!item || !BeginCommand())
        return;
    TModbusSetting& setting = Settings_.Modbus;
    // Except with ProtocolDevice, the station address is asked for first. The answer goes into the
    // settings and the connection, and a cancel ends the command with nothing read.
    if (setting.Protocol != ProtocolDevice) {
        const std::optional<int> address =
            AskAddress(ProposedAddress(item->text(0), setting.Address));
        if (!address)
            return;
        setting.Address = *address;
        Connection_.SetAddress(*address);
    }
    PrepareDeviceContext();
    TPopupForm* progress = AppWindows().PopupForm;
    TReadPassResult result;
    // The meter is created before the pass. RecordLinkPass runs after the inner block, once the
    // cursor is restored and the progress window closed.
    const TLinkPassMeter meter(Connection_);
    {
        const TPassLock lock(*this);
        TPassScope scope(progress);
        StartPassProgress(progress, rs_main::rsreaddevice.Text());
        // The node manager gets the segment, the progress window and its caption before the pass
        // is constructed.
        NodeManager_->SetCurrentSegmentId(CurrentSegmentId_);
        NodeManager_->SetProgress(progress);
        NodeManager_->SetProgressCaption(rs_main::rsaddnode.Text());
        TDeviceReadPass pass(*Db_, *NodeManager_, DeviceContext_, DeviceInfo_);
        pass.SetProgress(progress);
        pass.Captions = PassCaptions();
        pass.OnClearMemo = [this] { Memo1_->clear(); };
        result = pass.Run();
    }
    RecordLinkPass(meter, result.NodeId, QStringLiteral("read"));
    // Only a pass that ended with roDone refreshes the tree and shows a summary. Every outcome is
    // still recorded by RecordLinkPass.
    if (result.Outcome != roDone)
        return;
    // The grid's marks of edited rows last until the next pass.
    EditedIds_.clear();
    {
        // The refresh scope keeps the grid's refill from being taken for an edit.
        const TRefreshScope refreshing(RefreshInProgress_);
        BuildTree(CurrentSegmentId_);
        ReselectNode(result.NodeId);
        QApplication::processEvents();
    }
    TPassEnd end;
    end.Summary = FormatResource(rs_main::rslesesumme.Text(), {QString::number(result.RowsRead),
                                                               QString::number(result.RowsFailed)});
    end.FirstProblem = result.FirstProblem;
    end.FailedNode = result.FailedNode;
    // A cancelled read reports rows handled against the total. For example, 12 read and 3 failed
    // of 40 give "15" and "40".
    if (result.Cancelled)
        end.Cancelled = FormatResource(rs_main::rslesenabgebr.Text(),
                                       {QString::number(result.RowsRead + result.RowsFailed),
                                        QString::number(result.RowsTotal)});
    ShowPassSummary(end);
}

void TMainForm::StartPassProgress(TPopupForm* progress, const QString& caption) {
    if (!progress)
        return;
    // Something shows at once: identifying the device takes the settle waits and may take the
    // time-out several times over before the amount of work is known.
    progress->SetCancellable(true);
    // A maximum of 0 starts the progress before the amount of work is known.
    progress->StartProgress(caption + QStringLiteral(" ..."), 0);
    QString where = ConnectionStatusText(Settings_.Modbus, rs_main::rsdevice.Text()).trimmed();
    // Protocols other than ProtocolDevice also name the Modbus address in the connecting detail.
    if (Settings_.Modbus.Protocol != ProtocolDevice)
        where += QStringLiteral(", ") + rs_main::rsmodbusadress.Text() + QLatin1Char(' ') +
                 QString::number(Settings_.Modbus.Address);
    progress->ShowDetail(FormatResource(rs_main::rsverbinde.Text(), {where}));
}

TPassCaptions TMainForm::PassCaptions() {
    TPassCaptions captions;
    captions.Node = [this](int nodeId) {
        // Takes the first item with the node id that is not a top-level item. If there is no such
        // item, the id itself serves as the caption.
        for (QTreeWidgetItemIterator it(NodeTreeView_); *it; ++it)
            if ((*it)->data(0, kIdRole).toInt() == nodeId && (*it)->parent())
                return (*it)->text(0).trimmed();
        return QString::number(nodeId);
    };
    captions.Row = [this](const TParameterRow& row) {
        const QString caption = LookupText(row.textID).trimmed();
        // A row whose text is empty is named by its register number instead.
        return caption.isEmpty() ? QString::number(row.modreg) : caption;
    };
    return captions;
}

void TMainForm::ShowPassSummary(const TPassEnd& end) {
    // The status panel prefers the cancel text, while its tooltip and the log always get the
    // summary.
    const QString status = end.Cancelled.isEmpty() ? end.Summary : end.Cancelled;
    StatusPanels_[0]->setText(status);
    StatusPanels_[0]->setToolTip(end.Summary);
    LogLine(end.Summary);
    // A pass with no problem and no cancel ends here, without a message.
    if (end.FirstProblem.isEmpty() && end.Cancelled.isEmpty())
        return;
    // Whatever the mode: a pass that ended early or left something undone says so where it
    // cannot be missed.
    QStringList lines;
    if (!end.Cancelled.isEmpty())
        lines << end.Cancelled;
    lines << end.Summary;
    if (!end.FirstProblem.isEmpty()) {
        lines << FormatResource(rs_main::rsersterfehler.Text(), {end.FirstProblem});
        if (!end.FailedNode.isEmpty())
            lines << FormatResource(rs_main::rsbetrknoten.Text(), {end.FailedNode});
    }
    DeviceMessages_.ShowMessage(lines.join(QLatin1Char('\n')));
}

void TMainForm::ReselectNode(int nodeId) {
    // Only devices directly under the first top-level item are searched. With no match, the
    // selection stays as it is.
    QTreeWidgetItem* segment = NodeTreeView_->topLevelItem(0);
    for (int i = 0; segment && i < segment->childCount(); ++i) {
        QTreeWidgetItem* device = segment->child(i);
        if (device->data(0, kIdRole).toInt() != nodeId)
            continue;
        // Making the already-current item current again reports no change, so the selection
        // handler is called directly to refill the views.
        if (NodeTreeView_->currentItem() == device)
            NodeTreeViewSelectionChanged();
        else
            NodeTreeView_->setCurrentItem(device);
        return;
    }
}

void TMainForm::SpeedButtonWriteToDeviceClick(bool fromPopup) {
    // Without a row filter, every row of the device is written.
    SpeedButtonWriteToDeviceClick(fromPopup, std::nullopt);
}

void TMainForm::SpeedButtonWriteToDeviceClick(bool fromPopup,
                                              const std::optional<std::set<int>>& onlyRows) {
    if (!BeginCommand())
        return;
    QTreeWidgetItem* device = DeviceItemOf(CommandItem(fromPopup));
    // The device texts are prepared first, because the message for a missing device comes from
    // them.
    PrepareDeviceContext();
    // A command from the segment item, or from no item, finds no device.
    if (!device) {
        DeviceMessages_.ShowMessage(DeviceContext_.Texts.NodeNotFound);
        return;
    }
    TPopupForm* progress = AppWindows().PopupForm;
    TDeviceWritePass pass(*Db_, DeviceContext_, DeviceInfo_);
    TWriteOutcome outcome = woNoDevice;
    const TLinkPassMeter meter(Connection_);
    {
        const TPassLock lock(*this);
        TPassScope scope(progress);
        StartPassProgress(progress, rs_main::rswritedevice.Text());
        pass.SetProgress(progress);
        pass.Captions = PassCaptions();
        pass.SetProgName(ProgName());
        pass.SetOnlyRows(onlyRows);
        outcome = pass.Run(device->data(0, kIdRole).toInt());
    }
    RecordLinkPass(meter, device->data(0, kIdRole).toInt(), QStringLiteral("write"));
    // Only a finished write clears the edit marks and refills the grid.
    if (outcome != woDone)
        return;
    EditedIds_.clear();
    if (QTreeWidgetItem* current = NodeTreeView_->currentItem(); current && current->parent()) {
        const TRefreshScope refreshing(RefreshInProgress_);
        // The grid is refilled at level 2 when the current item has a grandparent (a sub-node),
        // and at level 1 otherwise.
        FillParameterGrid(SelectedNodeId_, current->parent()->parent() ? 2 : 1);
    }
    const TWriteCounts& counts = pass.Counts;
    TPassEnd end;
    end.Summary =
        FormatResource(rs_main::rsschreibsumme.Text(),
                       {QString::number(counts.RowsWritten), QString::number(counts.RowsFailed),
                        QString::number(counts.RowsNotWritten)});
    end.FirstProblem = counts.FirstProblem;
    end.FailedNode = counts.FailedNode;
    // A cancelled write reports written, failed and not-written rows together against the total,
    // for example 5 + 1 + 2 = "8" of 20.
    if (counts.Cancelled)
        end.Cancelled = FormatResource(
            rs_main::rsschreibabgebr.Text(),
            {QString::number(counts.RowsWritten + counts.RowsFailed + counts.RowsNotWritten),
             QString::number(counts.RowsTotal)});
    ShowPassSummary(end);
}

void TMainForm::MenuItemChangeAddrClick(bool fromPopup) {
    TAddressForm* form = AppWindows().AddressForm;
    if (!form || !BeginCommand())
        return;
    TModbusSetting& setting = Settings_.Modbus;
    // The selected device's address, whether the command came from the menu, the tool bar or
    // the pop-up menu; the settings' address when no device is chosen.
    int proposed = setting.Address;
    if (QTreeWidgetItem* item = CommandItem(fromPopup))
        proposed = ProposedAddress(item->text(0), setting.Address);
    // The two-field layout shows the current and the new address, both preset to the proposed one.
    form->SetLayoutHeight(TAddressForm::kTwoFieldHeight);
    form->SpinEditAddress()->setValue(proposed);
    form->SpinEditNewAddress()->setValue(proposed);
    // The service interface answers at its own station whatever address the device has.
    form->SpinEditAddress()->setEnabled(AddressesStations(setting.Protocol));
    if (form->exec() != QDialog::Accepted)
        return;
    const QString from = QString::number(form->SpinEditAddress()->value());
    const QString to = QString::number(form->SpinEditNewAddress()->value());
    // The user confirms the change from the current address to the new one before anything is
    // sent.
    if (!TDialogService::Instance().Question(
            this, ProgName(), FormatResource(rs_address::rsfrageaend.Text(), {from, to})))
        return;
    PrepareDeviceContext();
    TAddressOutcome outcome = aoNoDevice;
    {
        const TPassLock lock(*this);
        // A null progress window gives the wait cursor only.
        TPassScope scope(nullptr);
        outcome =
            ChangeDeviceAddress(*Db_, DeviceContext_, DeviceInfo_, form->SpinEditAddress()->value(),
                                form->SpinEditNewAddress()->value());
    }
    // The settings take the connection's address before the outcome is checked, so they match the
    // connection even when the change fails.
    setting.Address = Connection_.Setting().Address;
    if (outcome != aoDone)
        return;
    const QString done = FormatResource(rs_address::rsadrgeaendert.Text(), {from, to});
    StatusPanels_[0]->setText(done);
    StatusPanels_[0]->setToolTip(done);
    LogLine(done);
    // The tree is rebuilt and events processed before the device is selected by its current
    // address.
    BuildTree(CurrentSegmentId_);
    QApplication::processEvents();
    SelectNodeByAddress(setting.Address);
}
