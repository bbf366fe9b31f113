#pragma once

#include "app/app_settings.h"
#include "app/command_guard.h"
#include "app/command_line.h"
#include "app/device_info.h"
#include "app/dialog_device_messages.h"
#include "app/modbus_setting.h"
#include "app/oem_info.h"
#include "app/qt_ui_thread.h"
#include "app/start_environment.h"
#include "db/database_set.h"
#include "db/node_manager.h"
#include "db/node_selection.h"
#include "devcomm/bus_inventory.h"
#include "devcomm/device_connection.h"
#include "devcomm/device_context.h"
#include "devcomm/device_read_pass.h"
#include "devcomm/link_figures.h"
#include "i18n/text_list.h"
#include "params/grid_rules.h"
#include "params/option_list_table.h"
#include "params/parameter_set_source.h"
#include "params/wiring_rules.h"

#include <QHash>
#include <QIcon>
#include <QMainWindow>
#include <QPointer>
#include <QTimer>
#include <array>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <utility>
#include <vector>

class QAction;
class QLabel;
class QMenu;
class QPlainTextEdit;
class QPushButton;
class QSplitter;
class QStackedWidget;
class QTableWidget;
class QComboBox;
class QToolButton;
class QTreeWidget;
class QTreeWidgetItem;
class TDatabasePage;
class TPacketLogPage;
class TLinkTrendForm;
class TParameterGridDelegate;
class TPopupForm;
class TScanBusForm;
class THistoryForm;
class TCloneForm;
struct TDeviceRow;
struct TScanRowTexts;
class TUserDbLock;

// Holds a flag true for its lifetime: RefreshInProgress keeps the grid from storing while the
// tree or the wiring view is rebuilt, and must end however the rebuild ends.
class TRefreshScope {
public:
    explicit TRefreshScope(bool& flag) : Flag_(flag) { Flag_ = true; }
    ~TRefreshScope() { Flag_ = false; }
    TRefreshScope(const TRefreshScope&) = delete;
    TRefreshScope& operator=(const TRefreshScope&) = delete;

private:
    bool& Flag_;
};

// The main window: owns the brand accessor, both databases, the node tree, the info panel and the
// notebook for the whole run, runs the delayed start sequence and the orderly shutdown.
class TMainForm : public QMainWindow {
    Q_OBJECT
public:
    explicit TMainForm(const TStartEnvironment& env, QWidget* parent = nullptr);
    ~TMainForm() override;

    // Start-up state.
    bool ServiceMode() const { return Options_.ServiceMode; }
    bool SqlLogEnabled() const { return Options_.SqlLogEnabled; }
    bool PacketLogEnabled() const { return Options_.PacketLogEnabled; }
    const QString& ServiceLogPath() const { return Options_.ServiceLogPath; }
    bool TreeBuilding() const { return TreeBuilding_; }
    const QString& Language() const { return Language_; }
    int LanguageIndex() const { return LanguageIndexOf(Language_); }
    const QString& TemplateDbPath() const { return TemplateDbPath_; }
    const QString& UserDbPath() const { return UserDbPath_; }
    // Another program held the user database: the window ends without starting.
    bool StartRefused() const { return StartRefused_; }
    int CurrentSegmentId() const { return CurrentSegmentId_; }
    int SelectedNodeId() const { return SelectedNodeId_; }
    TModbusSetting& ModbusSetting() { return Settings_.Modbus; }
    const TAppSettings& Settings() const { return Settings_; }
    bool StartInfo() const { return Settings_.StartInfo; }
    TOemInfo& OemInfo() { return *OemInfo_; }
    TDatabaseSet& Db() { return *Db_; }

    // Service-mode trace of every query and statement, with the caller's number.
    void TraceQuery(const QString& queryName, const QString& sqlText, int n);
    void TraceExec(const QString& sql, int n);

    // Settings store and window state.
    void LoadSettings();
    void SaveSettings();
    void RefreshRecentFiles();
    void FormResize();
    bool IsOnScreen() const;
    void SetCaption();

    // Languages: the template texts of the current language, the resource strings of the main
    // window and its captions.
    void LoadTexts();
    QString LookupText(int id) const { return TextList_.LookupText(id); }
    void LoadOptionLists();
    const TOptionListTable& OptionListTable() const { return OptionListTable_; }
    void SetLanguage(const QString& code);
    void TranslateMainWindow(const QObject* sender);
    // Gives every menu's items mnemonics of their own, in the current language.
    void AssignMnemonics();
    // Tooltips of greyed-out commands say why they are greyed out.
    void ShowDisabledReasons();
    void ShowPageToggleCaption();
    const QString& HelpBase() const { return HelpBase_; }

    // Node tree.
    void BuildTree(int segmentId);
    // Reads tree and grid again from the database (F5), keeping the selection.
    void MenuItemRefreshClick();
    void SelectNodeByAddress(int address);
    void SetNodeIcon(int nodeId, int imageIndex);
    void NodeTreeViewSelectionChanged();
    void NodeTreeViewCollapsed(QTreeWidgetItem* item);
    void NodeTreeViewExpanded(QTreeWidgetItem* item);
    void DeviceInfoSpeedButtonClick();
    TDeviceInfo& DeviceInfo() { return DeviceInfo_; }
    const QString& SelectedDeviceName() const { return SelectedDeviceName_; }
    bool RefreshInProgress() const { return RefreshInProgress_; }

    // Parameter grid.
    void FillParameterGrid(int nodeId, int level);
    void ParameterStringGridSelectCell(int column, int row);
    void ParameterStringGridEditingDone();
    void ParameterStringGridResize();
    void SelectComboBoxChange();
    // Opens the option list of the current cell, when it holds a writable option.
    void OpenOptionList();
    // Stores an edit still open in the grid (text in the cell editor, a pending value); every
    // command that leaves the grid or its node runs it first.
    void CommitParameterEdit();
    int CurrentRow() const { return CurrentRow_; }
    // Parameter rows edited in the grid since the last read or write pass; the grid marks them.
    bool EditedSinceLastPass(int parameterId) const { return EditedIds_.count(parameterId) > 0; }
    const QString& OldRowValue() const { return OldRowValue_; }
    bool PendingEdit() const { return PendingEdit_; }

    // Wiring view.
    void showBeschaltung();

    // Adding, deleting, backing up and restoring.
    void MenuItemAddNodeClick();
    void AddFormFinished(int result);
    // The Device menu deletes the selected device, the pop-up menu the one under the mouse.
    void MenuItemDelNodeClick(bool fromPopup = false);
    void MenuItemBackupClick();
    void MenuItemRestoreClick();
    TNodeManager& NodeManager() { return *NodeManager_; }

    // Device communication: the connection settings applied to the ports, drivers and status
    // bar; the device commands (fromPopup: the tree item under the last mouse press).
    void ApplyConnectionSettings(const TModbusSetting& setting);
    void CloseConnection();
    void MenuItemCommunicationClick();
    void SpeedButtonReadFromDeviceClick(bool fromPopup = false);
    void SpeedButtonWriteToDeviceClick(bool fromPopup = false);
    // onlyRows: write only these rows (those changed since the last read); nothing: every row.
    void SpeedButtonWriteToDeviceClick(bool fromPopup,
                                       const std::optional<std::set<int>>& onlyRows);
    // "Write changed values to device": the rows the grid marks as changed since the last read.
    void MenuItemWriteChangedClick();
    void MenuItemChangeAddrClick(bool fromPopup = false);
    TDeviceConnection& DeviceConnection() { return Connection_; }
    // "Scan bus": the scan dialog over the current connection, held against the segment.
    void MenuItemScanBusClick();
    const TBusScanResult& LastScan() const { return LastScan_; }
    QString StatusPanelText(int panel) const;
    // The connection in the status bar, in the current language.
    void ShowConnectionStatus();

    // While a pass runs (a device pass, adding, deleting, backing up or restoring), the device
    // and database commands, the tree and the grid are disabled; a command arriving anyway is
    // refused. BeginCommand is the first step of every such command: false refuses it, true
    // has stored any edit still open in the grid.
    bool PassRunning() const { return PassDepth_ > 0; }
    bool BeginCommand();
    class TPassLock;

    // The parameter history and the parameter files of the chosen device: the history view,
    // compare with a file, export, import (its summary before anything is stored) and the
    // service report (fromPopup: the tree item under the last mouse press).
    void MenuItemHistoryClick(bool fromPopup = false);
    void MenuItemCompareFileClick();
    void MenuItemExportParametersClick();
    void MenuItemImportParametersClick();
    void MenuItemServiceReportClick();
    THistoryForm* HistoryForm() const;
    // "Apply to other devices ...": the chosen device's values onto devices of its template.
    void MenuItemCloneClick(bool fromPopup = false);
    TCloneForm* CloneForm() const;

    // Database pages (service mode): the database button, the page toggle button, the two
    // "Template-Datenbank" boxes.
    void DatabaseSpeedButtonClick();
    void Button1Click();
    void CheckBox2Change(bool checked);
    void CheckBox1Change(bool checked);
    TDatabasePage* UserDatabasePage() const { return UserDatabasePage_; }
    TDatabasePage* TemplateDatabasePage() const { return TemplateDatabasePage_; }
    QStackedWidget* Notebook1() const { return PageControl_; }

    // Diagnostic menu: the two diagnostics windows.
    void MenuItemDiagDeviceClick();
    void MenuItemDiagModbusClick();
    // "Packet log" (service mode): shows the packet log page, or leads back from it.
    void MenuItemPacketLogClick();
    TPacketLogPage* PacketLogPage() const { return PacketLogPage_; }
    // The link-quality page alone, for the current way's figures.
    void MenuItemLinkQualityClick();
    // The plot of the chosen device's last passes.
    void MenuItemLinkTrendClick(bool fromPopup = false);
    // The info panel's line of a pass ("read 212 requests, 0 time-outs, p95 18 ms").
    QString LinkPassText(const TLinkPassRow& row) const;

    // The one-shot start sequence armed by the constructor.
    QTimer& MainTimer() { return MainTimer_; }
    int MainTimerTag() const { return MainTimerTag_; }
    void MainTimerTimer();

    void MenuItemAboutClick();
    void MenuItemLangClick(int tag);
    void MenuItemWebsiteClick();
    void MenuManualClick();

    QTreeWidget* NodeTreeView() const { return NodeTreeView_; }
    QPlainTextEdit* Memo1() const { return Memo1_; }
    QLabel* NodeLabel() const { return NodeLabel_; }
    QPlainTextEdit* MemoInfoLabel() const { return MemoInfoLabel_; }
    QPlainTextEdit* MemoInfoValue() const { return MemoInfoValue_; }
    QTableWidget* ParameterStringGrid() const { return ParameterStringGrid_; }
    QComboBox* SelectComboBox() const { return SelectComboBox_; }
    QWidget* PanelBESCHALTUNG() const { return PanelBESCHALTUNG_; }
    QLabel* WiringImage(int place) const { return WiringImages_.at(static_cast<size_t>(place)); }
    QLabel* LabelDEVICE() const { return LabelDEVICE_; }

protected:
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void ParseSwitchesAndSelectBrand(const TStartEnvironment& env);
    // The file a log of the given name is written to: the current folder, or the brand's state
    // folder when the start environment says the current one takes no logs.
    QString LogFilePath(const QString& name) const;
    void ApplyBrandToMenus();
    void SettleLanguage();
    void SetLanguageCode(const QString& code);
    void ConnectCommands();
    void ConnectTree();
    QTreeWidgetItem* AddTreeItem(QTreeWidgetItem* parent, const TTreeItem& item);
    void SetItemImages(QTreeWidgetItem* item, int image, int selectedImage);
    void RestoreSelection(int rememberedId, bool segmentSelected);
    void ShowSelection(const TSelectionInfo& info);
    void ApplyCommandState(const TSelectionInfo& info);
    TInfoLabels InfoLabels() const;
    QString ProgName() const;
    // Runs a command handler through the command guard: a database or conversion error ends it
    // with an error box instead of unwinding into the event loop, and what it left open is
    // rolled back.
    void Guarded(const std::function<void()>& handler);
    void Guarded(void (TMainForm::*handler)()) {
        Guarded([this, handler] { (this->*handler)(); });
    }
    // Every command of the window is connected here, so none can miss the guard.
    template <typename Sender, typename Signal>
    void OnCommand(Sender* sender, Signal signal, void (TMainForm::*handler)()) {
        ConnectGuarded(sender, signal, this, [this, handler] { (this->*handler)(); });
    }
    template <typename Sender, typename Signal, typename Handler>
    void OnCommand(Sender* sender, Signal signal, Handler handler) {
        ConnectGuarded(sender, signal, this, std::move(handler));
    }
    void ConnectDatabaseHooks();
    void SetupCommandGuard();
    bool AcquireUserDbLock();
    void SetupDeviceCommands();
    void SetupDiagnosticCommands();
    bool PrepareDiagnostics();
    QTreeWidgetItem* CommandItem(bool fromPopup) const;
    std::optional<int> AskAddress(int proposed);
    void PrepareDeviceContext();
    void ReselectNode(int nodeId);
    void ScanBusStart(TScanBusForm* form);
    void ScanBusAdd(TScanBusForm* form);
    void ScanBusShow(TScanBusForm* form);
    void ShowScanResult(TScanBusForm* form);
    QStringList ScanStationCells(const TScanStation& station, const TInventoryEntry* entry) const;
    std::vector<TScanRowTexts> ScanRows() const;
    // How a pass ended: its summary in the status bar; a message when it was cancelled or
    // something failed, naming the first problem and its node.
    struct TPassEnd {
        QString Summary;
        QString Cancelled; // what a cancelled pass did; empty when it ran to its end
        QString FirstProblem;
        QString FailedNode;
    };
    void ShowPassSummary(const TPassEnd& end);
    // The progress window at once, busy while the device is identified, with Cancel.
    void StartPassProgress(TPopupForm* progress, const QString& caption);
    TPassCaptions PassCaptions();
    enum THistoryCompare { hcTwo, hcDatabase, hcDevice };
    void BuildHistoryCommands();
    void TranslateHistoryCommands();
    QAction* FindHistoryAction(const char* name) const;
    int CommandDeviceId(bool fromPopup) const;
    TSetSourceContext SetContext() const;
    std::optional<TParameterSet> CommandDeviceSet(int deviceId);
    void OpenHistory(int deviceId, const std::function<void(THistoryForm*)>& first);
    void ShowHistoryList(int deviceId);
    void ShowDifference(const QString& first, const QString& second, const TParameterSet& a,
                        const TParameterSet& b);
    void HistoryCompare(int deviceId, THistoryCompare mode);
    std::optional<TParameterSet> ReadDeviceIntoMemory(int deviceId, const TParameterSet& node);
    void HistoryRestore(int deviceId);
    void ShowSavedValues(int deviceId, const QString& summary);
    void BuildCloneCommands();
    void BuildLinkCommands();
    void TranslateLinkCommands();
    QString WayText() const;
    // After a pass of deviceId: the figures since the meter was made go into the program log,
    // the user database and the info panel.
    void RecordLinkPass(const TLinkPassMeter& meter, int deviceId, const QString& kind);
    void AddLinkInfoRow(TSelectionInfo& info);
    void ShowLinkInfoRow(const TLinkPassRow& row);
    void CloneApply(int sourceId, const std::map<int, TDeviceRow>& rows);
    // Marks the grid's rows of the node whose value differs from the device's last known state.
    void MarkChangedRows(int nodeId, int level);
    std::optional<TParameterSet> ChooseParameterFile(const QString& title);
    void SetupParameterGrid();
    void SetupGridWidgets();
    void ClearParameterGrid();
    std::vector<TParameterRow> ReadParameterRows(int nodeId, int level);
    void ShowGridRow(int row, const TGridRow& cells, const QString& rules);
    void ShowRowRules(int row);
    void MarkEditedRow(int row);
    void RefillAfterLabelChange();
    void ShowOptionList(int row, const TGridRow& cells);
    TParameterRow StoredParameterRow(const QString& id);
    void StoreEdit(const TEditStore& edit);
    void EditingDoneAt(int row);
    bool CurrentCellHoldsOption() const;
    QString ShownValue(int row) const;
    void SetShownValue(int row, const QString& value);
    QString CellText(int column, int row) const;
    void SetCellText(int column, int row, const QString& text);
    TGridRow GridRowAt(int row) const;
    QWidget* BuildWiringPanel(QWidget* parent);
    void RunStartSequence();
    bool OpenTemplateDatabase();
    void ApplySettingsToWindow();
    // The window size at which tree, info panel, wiring picture and a dozen grid rows fit.
    QSize LayoutNeeds() const;
    void LockCommands();
    void UnlockCommands();
    void GatherSettingsFromWindow();
    void ReportSettingsError(const QString& fileName);
    void ReportReplacedSettings();

    void SetupDatabasePages();
    void SetupPacketLogPage();
    void TranslatePacketLog();
    void NotebookPageChanged(int index);

    void BuildLayout();
    QWidget* BuildLeftPanel();
    QWidget* BuildInfoPanel();
    QWidget* BuildNotebook();
    void BuildStatusBar();
    void BuildMenus();
    void BuildFileMenu();
    void BuildDeviceMenu();
    void BuildDiagnosticMenu();
    void BuildSettingsMenu();
    void BuildHelpMenu();
    void BuildPopupMenu();
    QAction* AddItem(QMenu* menu, const char* objectName, const QString& caption);
    QAction* AddSeparator(QMenu* menu, const char* objectName = nullptr);
    QToolButton* AddSpeedButton(QWidget* parent, const char* objectName, const QIcon& icon);

    // The stack's user-interface thread exists before any port or driver and ends after them.
    TQtUIThread UIThread_;
    TDeviceConnection Connection_;
    TDialogDeviceMessages DeviceMessages_{this};
    TDeviceContext DeviceContext_{Connection_, DeviceMessages_, TDeviceTexts(), false, 16};
    TStartEnvironment Env_;
    TStartOptions Options_;
    std::unique_ptr<TOemInfo> OemInfo_;
    TDbHooks Hooks_;
    std::unique_ptr<TDatabaseSet> Db_;
    std::unique_ptr<TUserDbLock> UserDbLock_;
    bool StartRefused_ = false;
    TAppSettings Settings_;
    bool TreeBuilding_ = true;
    bool RefreshInProgress_ = false;
    int PassDepth_ = 0;
    std::vector<std::pair<QPointer<QObject>, bool>> LockedCommands_;
    bool PendingEdit_ = false;
    bool SettingsErrorReported_ = false;
    QString SettingsReplaced_; // stored settings replaced at start, until reported
    QString Language_;
    QString TemplateDbPath_;
    QString UserDbPath_;
    int CurrentSegmentId_ = 1;
    int SelectedNodeId_ = -1;
    QTimer MainTimer_;
    int MainTimerTag_ = 0;
    TTextList TextList_;
    TOptionListTable OptionListTable_;
    QString HelpBase_;
    std::unique_ptr<TNodeManager> NodeManager_;
    TNodeTree Tree_;
    TDeviceInfo DeviceInfo_;
    TBusScanResult LastScan_;
    std::vector<TInventoryEntry> LastEntries_;
    QString SelectedDeviceName_;
    QPointer<THistoryForm> HistoryForm_;
    QPointer<TCloneForm> CloneForm_;
    QPointer<TLinkTrendForm> LinkTrendForm_;
    QString LastParameterFile_;
    int GridNodeId_ = -1; // the node the grid shows, and its level in the tree
    int GridLevel_ = -1;
    QPoint LastMousePos_{-1, -1};
    int CurrentRow_ = 0;
    int OptionRow_ = -1;       // the row the option list was laid over, -1 while it is hidden
    bool FillingGrid_ = false; // a refill's own selection leaves the status bar as it is
    std::set<int> EditedIds_;
    QString OldRowValue_;

    // Widgets (owned by the window).
    QSplitter* SplitterMain_ = nullptr;
    QSplitter* SplitterRight_ = nullptr;
    QWidget* PanelLeft_ = nullptr;
    QWidget* PanelTreeHead_ = nullptr;
    QToolButton* DatabaseSpeedButton_ = nullptr;
    QToolButton* DeviceInfoSpeedButton_ = nullptr;
    QToolButton* SpeedButtonReadFromDevice_ = nullptr;
    QToolButton* SpeedButtonWriteToDevice_ = nullptr;
    QToolButton* SpeedButtonAddNode_ = nullptr;
    QToolButton* SpeedButtonScanBus_ = nullptr;
    QTreeWidget* NodeTreeView_ = nullptr;
    // The icon of each pair of normal and selected image the tree has shown: composing one
    // decodes its pictures, and a large segment has thousands of items but few pairs.
    QHash<QPair<int, int>, QIcon> TreeIcons_;
    QWidget* PanelInfo_ = nullptr;
    QLabel* NodeLabel_ = nullptr;
    QPlainTextEdit* MemoInfoLabel_ = nullptr;
    QPlainTextEdit* MemoInfoValue_ = nullptr;
    QWidget* PanelBESCHALTUNG_ = nullptr;
    std::array<QLabel*, kWiringPlaces> WiringImages_{};
    QLabel* LabelDEVICE_ = nullptr;
    QPushButton* PageToggleButton_ = nullptr;
    QStackedWidget* PageControl_ = nullptr;
    QTableWidget* ParameterStringGrid_ = nullptr;
    QComboBox* SelectComboBox_ = nullptr;
    TParameterGridDelegate* GridDelegate_ = nullptr;
    QPlainTextEdit* Memo1_ = nullptr;
    TDatabasePage* UserDatabasePage_ = nullptr;
    TDatabasePage* TemplateDatabasePage_ = nullptr;
    TPacketLogPage* PacketLogPage_ = nullptr;
    bool UserDatabaseChangedOnPage_ = false;
    std::array<QLabel*, 3> StatusPanels_{};

    QMenu* PopupMenuNode_ = nullptr;
    QAction* Ntrenn_ = nullptr;
    std::array<QAction*, 4> RecentFileItems_{};
    QAction* MenuItemReadFromDevice_ = nullptr;
    QAction* MenuItemWriteToDevice_ = nullptr;
    QAction* MenuItemAddNode_ = nullptr;
    QAction* MenuItemDelNode_ = nullptr;
    QAction* MenuItemBackup_ = nullptr;
    QAction* MenuItemRestore_ = nullptr;
    QAction* MenuItemDiagModbus_ = nullptr;
    QAction* MenuItemPacketLog_ = nullptr;
    std::array<QAction*, 3> LanguageItems_{};
    QAction* MenuItemWebsite_ = nullptr;
    QAction* MenuManual_ = nullptr;
    QAction* MenuItemAbout_ = nullptr;
};

// Marks a pass for its lifetime: the commands are locked by the outermost one and unlocked
// however the pass ends.
class TMainForm::TPassLock {
public:
    explicit TPassLock(TMainForm& form) : Form_(form) {
        if (Form_.PassDepth_++ == 0)
            Form_.LockCommands();
    }
    ~TPassLock() {
        if (--Form_.PassDepth_ == 0)
            Form_.UnlockCommands();
    }
    TPassLock(const TPassLock&) = delete;
    TPassLock& operator=(const TPassLock&) = delete;

private:
    TMainForm& Form_;
};
