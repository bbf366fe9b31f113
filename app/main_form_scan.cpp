// "Scan bus": the scan dialog over the current connection, the result held against the segment,
// and the found devices read into the inventory or shown in the tree.
#include "app/main_form.h"

#include "app/app_windows.h"
#include "app/popup_form.h"
#include "app/scan_bus_form.h"
#include "devcomm/device_read_pass.h"
#include "devcomm/found_devices.h"
#include "i18n/strings_main.h"
#include "i18n/strings_scanbus.h"
#include "modbus/modbus_driver.h"

#include <QApplication>
#include <QPlainTextEdit>
#include <algorithm>

namespace {

// Formats a value as at least four upper-case hex digits with leading zeros; for example 0x1A3
// gives "01A3".
QString Hex4(int value) {
    return QStringLiteral("%1").arg(value, 4, 16, QLatin1Char('0')).toUpper();
}

// The result as the user reads it: by address, a missing device where it ought to be.
std::vector<TInventoryEntry> ByAddress(std::vector<TInventoryEntry> entries) {
    // The stable sort keeps entries that share an address in the order ClassifyScan gave them.
    std::stable_sort(
        entries.begin(), entries.end(),
        [](const TInventoryEntry& a, const TInventoryEntry& b) { return a.Address < b.Address; });
    return entries;
}

// ioCommError reads as a checksum failure, and every other result reads as an incomplete answer.
QString GarbledText(TProtocolIOResult result) {
    return result == ioCommError ? rs_scanbus::rspruefsumme.Text()
                                 : rs_scanbus::rsunvollstaendig.Text();
}

// The dialog leaves its scanning state however the scan ends.
class TScanScope {
public:
    explicit TScanScope(TScanBusForm* form) : Form_(form) {}
    // ScanFinished is called only while the dialog is still scanning. If the command ends before a
    // summary is set, the summary stays empty.
    ~TScanScope() {
        if (Form_->Scanning())
            Form_->ScanFinished(Summary);
    }
    TScanScope(const TScanScope&) = delete;
    TScanScope& operator=(const TScanScope&) = delete;
    QString Summary;

private:
    TScanBusForm* Form_;
};

// The read command's frame around a read pass: wait cursor, progress window closed at the end.
class TReadScope {
public:
    // A null progress window is allowed; only the wait cursor is then set and restored.
    explicit TReadScope(TPopupForm* progress) : Progress_(progress) {
        QApplication::setOverrideCursor(Qt::WaitCursor);
    }
    ~TReadScope() {
        if (Progress_)
            Progress_->FinishProgress();
        QApplication::restoreOverrideCursor();
    }
    TReadScope(const TReadScope&) = delete;
    TReadScope& operator=(const TReadScope&) = delete;

private:
    TPopupForm* Progress_;
};

} // namespace

// Clears the last result, prepares the shared dialog with the protocol and line settings, and runs
// it modally. Each of the three callbacks runs under Guarded.
void TMainForm::MenuItemScanBusClick() {
    TScanBusForm* form = AppWindows().ScanBusForm;
    if (!form || !BeginCommand())
        return;
    const TModbusSetting& setting = Settings_.Modbus;
    LastScan_ = TBusScanResult();
    LastEntries_.clear();
    form->Prepare(setting.Protocol, {setting.BaudRate, setting.Parity});
    form->OnStart = [this, form] { Guarded([&] { ScanBusStart(form); }); };
    form->OnAdd = [this, form] { Guarded([&] { ScanBusAdd(form); }); };
    form->OnShow = [this, form] { Guarded([&] { ScanBusShow(form); }); };
    form->exec();
    // The callbacks capture this, so they are cleared once the dialog closes and nothing calls
    // back into this form afterwards.
    form->OnStart = form->OnAdd = form->OnShow = nullptr;
}

void TMainForm::ScanBusStart(TScanBusForm* form) {
    const TPassLock lock(*this);
    PrepareDeviceContext();
    const TScanOptions options = form->Options();
    // Expected probes equal the addresses times the line settings. For example, addresses 1 to 10
    // tried with 3 RTU line settings give 30 probes, while TCP counts a single line.
    const int stations = options.To - options.From + 1;
    const int lines =
        Settings_.Modbus.Protocol == ProtocolRTU ? static_cast<int>(options.Lines.size()) : 1;
    LastScan_ = TBusScanResult();
    LastEntries_.clear();
    // The scope exists before ScanStarted, so the dialog leaves its scanning state on every way
    // out of this method.
    TScanScope scope(form);
    form->ScanStarted(stations * lines);
    TBusScan scan(Connection_, options);
    // The window's events are handled before every probe: the progress shows, Cancel is seen.
    scan.OnProgress = [form](const TScanProgress& progress) {
        form->ShowProgress(progress);
        QApplication::processEvents();
    };
    scan.OnFound = [this, form](const TScanStation& station) {
        form->ShowFound(ScanStationCells(station, nullptr));
    };
    // The scan polls this after each step; a true result stops it, and the result is marked as
    // cancelled.
    scan.CancelRequested = [form] { return form->CancelRequested(); };
    LastScan_ = scan.Run();
    // On a port failure the summary names the host and port for TCP, or the COM port and the
    // failed line setting otherwise.
    if (LastScan_.PortFailed) {
        const QString where =
            OverTcp(Settings_.Modbus.Protocol)
                ? Settings_.Modbus.Host + QLatin1Char(':') + QString::number(Settings_.Modbus.Port)
                : Settings_.Modbus.COMPort + QStringLiteral(", ") +
                      LineSettingText(LastScan_.FailedLine);
        scope.Summary = rs_scanbus::rsportfehler.Text().arg(where);
    } else {
        const QString& text =
            LastScan_.Cancelled ? rs_scanbus::rsabgebrochen.Text() : rs_scanbus::rsfertig.Text();
        // The summary shows the number of stations found and of garbled answers.
        scope.Summary = text.arg(LastScan_.Stations.size()).arg(LastScan_.Garbled.size());
    }
    // Dialog rows are built from LastEntries_ in order, so a row number from the dialog indexes
    // LastEntries_ directly in ScanBusAdd and ScanBusShow.
    LastEntries_ = ByAddress(ClassifyScan(*Db_, CurrentSegmentId_, LastScan_));
    ShowScanResult(form);
}

QStringList TMainForm::ScanStationCells(const TScanStation& station,
                                        const TInventoryEntry* entry) const {
    const TDeviceInfo& info = station.Info;
    const QString line =
        OverTcp(Settings_.Modbus.Protocol) ? QStringLiteral("TCP") : LineSettingText(station.Line);
    // The inventory's full name is preferred, and the device's own reported name is used when that
    // text is empty.
    QString name = entry && entry->FullNameId ? LookupText(entry->FullNameId) : QString();
    if (name.isEmpty())
        name = info.DeviceName.trimmed();
    // An unidentified station shows a dash for its type and leaves its last three cells empty.
    if (!station.Identified)
        return {QString::number(station.Address), line, QStringLiteral("-"), name, {}, {}, {}};
    return {QString::number(entry ? entry->Address : station.Address),
            line,
            DeviceTypeCode(info),
            name,
            VersionText(info),
            info.Rfid.trimmed(),
            info.MeasuringPoint.trimmed()};
}

std::vector<TScanRowTexts> TMainForm::ScanRows() const {
    using namespace rs_scanbus;
    std::vector<TScanRowTexts> rows;
    for (const TInventoryEntry& entry : LastEntries_) {
        TScanRowTexts row;
        // An entry with a station is shown from the probe. Without one, as for a device missing
        // from the bus, the row comes from the inventory with a dash for the line.
        if (entry.StationIndex >= 0) {
            const TScanStation& station =
                LastScan_.Stations[static_cast<size_t>(entry.StationIndex)];
            row.Cells = ScanStationCells(station, &entry);
        } else {
            row.Cells = {QString::number(entry.Address),
                         QStringLiteral("-"),
                         entry.InventoryType,
                         LookupText(entry.FullNameId),
                         entry.InventoryFirmware >= 0 ? Hex4(entry.InventoryFirmware) : QString(),
                         entry.InventoryRfid,
                         entry.InventoryTag};
        }
        // The eighth cell states the entry's status.
        switch (entry.Status) {
        case isInInventory:
            row.Cells << rsiminventar.Text();
            break;
        case isNew:
            row.Cells << rsneu.Text();
            break;
        case isMoved:
            row.Cells << rsverschoben.Text().arg(entry.InventoryAddress);
            break;
        case isFirmwareChanged:
            row.Cells << rsfirmwaregeaendert.Text().arg(Hex4(entry.InventoryFirmware));
            break;
        case isUnknownType: {
            const TScanStation& station =
                LastScan_.Stations[static_cast<size_t>(entry.StationIndex)];
            // An identified station of unknown type reads as unknown. An unidentified one shows
            // its Modbus exception code when that code is non-zero, and otherwise reads as not
            // recognized.
            const int code = ModbusExceptionCode(station.ProbeResult);
            row.Cells << (station.Identified ? rsunbekannt.Text()
                          : code             ? rsausnahme.Text().arg(code)
                                             : rsnichterkannt.Text());
            break;
        }
        case isMissing:
            row.Cells << rsfehlt.Text();
            break;
        }
        // Reading a device into the inventory adds a new one, and brings a moved one or one with
        // new firmware up to date; new ones are chosen from the start.
        row.Choosable =
            entry.Status == isNew || entry.Status == isMoved || entry.Status == isFirmwareChanged;
        row.Chosen = entry.Status == isNew;
        // Only rows with a node in the tree can be shown through ScanBusShow.
        row.InTree = entry.NodeId != 0;
        rows.push_back(row);
    }
    return rows;
}

void TMainForm::ShowScanResult(TScanBusForm* form) {
    std::vector<QStringList> garbled;
    for (const TScanGarbled& answer : LastScan_.Garbled)
        garbled.push_back({QString::number(answer.Address),
                           OverTcp(Settings_.Modbus.Protocol) ? QStringLiteral("TCP")
                                                              : LineSettingText(answer.Line),
                           GarbledText(answer.Result)});
    form->ShowResult(ScanRows(), garbled);
}

// Reads every chosen station into the inventory, rebuilds the tree, selects the last node read and
// classifies the scan again, so the statuses reflect the new inventory.
void TMainForm::ScanBusAdd(TScanBusForm* form) {
    const TPassLock lock(*this);
    PrepareDeviceContext();
    TPopupForm* progress = AppWindows().PopupForm;
    int lastNode = -1;
    int done = 0;
    for (int row : form->ChosenRows()) {
        const TInventoryEntry& entry = LastEntries_.at(static_cast<size_t>(row));
        // Chosen rows without a station, such as missing devices, have nothing to read and are
        // skipped.
        if (entry.StationIndex < 0)
            continue;
        const TScanStation& station =
            LastScan_.Stations.at(static_cast<size_t>(entry.StationIndex));
        TReadPassResult result;
        {
            // Each station gets its own scope, so the wait cursor and progress window close after
            // every read, even one that fails.
            TReadScope scope(progress);
            NodeManager_->SetCurrentSegmentId(CurrentSegmentId_);
            NodeManager_->SetProgress(progress);
            NodeManager_->SetProgressCaption(rs_main::rsaddnode.Text());
            TDeviceReadPass pass(*Db_, *NodeManager_, DeviceContext_, DeviceInfo_);
            pass.SetProgress(progress);
            pass.OnClearMemo = [this] { Memo1_->clear(); };
            result = ReadFoundStation(pass, Connection_, station);
        }
        // Only roDone counts toward the message and decides which node is selected afterwards.
        if (result.Outcome == roDone) {
            ++done;
            lastNode = result.NodeId;
        }
    }
    {
        // No grid edit is stored while the tree is rebuilt, and a failed rebuild lets go too.
        const TRefreshScope refresh(RefreshInProgress_);
        BuildTree(CurrentSegmentId_);
        if (lastNode > 0)
            ReselectNode(lastNode);
        QApplication::processEvents();
    }
    LastEntries_ = ByAddress(ClassifyScan(*Db_, CurrentSegmentId_, LastScan_));
    ShowScanResult(form);
    form->ShowMessage(rs_scanbus::rsaufgenommen.Text().arg(done));
}

void TMainForm::ScanBusShow(TScanBusForm* form) {
    // A selection outside the list, or a row without a node, does nothing.
    const int row = form->SelectedRow();
    if (row < 0 || row >= static_cast<int>(LastEntries_.size()))
        return;
    const int node = LastEntries_[static_cast<size_t>(row)].NodeId;
    if (node == 0)
        return;
    // accept() ends the dialog's exec() in MenuItemScanBusClick before the node is selected in the
    // tree.
    form->accept();
    ReselectNode(node);
}
