// The parameter history of a device in the window, and its parameter files: the history view
// (snapshots compared with each other, with the database and with the device, one restored into
// the database), export, import with its summary before anything is stored, compare with a file
// and the service report.
#include "app/main_form.h"

#include "app/app_windows.h"
#include "app/dialog_service.h"
#include "app/history_form.h"
#include "app/popup_form.h"
#include "app/shell_texts.h"
#include "db/device_list.h"
#include "devcomm/device_snapshot.h"
#include "i18n/strings_history.h"
#include "i18n/translate_unit.h"
#include "params/db_option_source.h"
#include "params/grid_rules.h"
#include "params/history_view.h"
#include "params/parameter_diff.h"
#include "params/parameter_file.h"
#include "params/report/report_source.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QMenu>
#include <QSaveFile>
#include <QStandardPaths>
#include <QStatusBar>
#include <QTableWidget>
#include <QTreeWidget>
#include <QUrl>

namespace {

// Item data role that holds the database id of a tree node; CommandDeviceId reads the device id
// from column 0 under this role.
constexpr int kIdRole = Qt::UserRole;
// A grid row whose value differs from the device's last known state carries true here.
constexpr int kChangedRole = Qt::UserRole + 2;
// Passed unchanged to every TDbOptionCatalog built in this file, so history, restore, import and
// compare all decode option values the same way.
constexpr int kTraceOption = 64;
// Refused rows listed in the import's summary; the rest are counted only.
constexpr int kListedRefusals = 12;

// fromStdString reads the bytes as UTF-8.
QString Q(const std::string& text) {
    return QString::fromStdString(text);
}

// Each arg() call fills the lowest-numbered placeholder still left, so the list fills %1, %2, … in
// order: "%1 (%2)" with {"A", "B"} gives "A (B)".
QString Arg(const TResourceString& text, const QStringList& args) {
    QString result = text.Text();
    for (const QString& arg : args)
        result = result.arg(arg);
    return result;
}

// A menu caption without its mnemonic, as a dialog's title.
QString Plain(const TResourceString& text) {
    // Every '&' is removed, so "&Export ..." becomes "Export ...".
    QString caption = text.Text();
    return caption.remove(QLatin1Char('&'));
}

// Any kind other than write or import, including one this switch does not name, is shown as a
// read.
QString KindText(TSnapshotKind kind) {
    switch (kind) {
    case skWrite:
        return rs_history::rsschreiben.Text();
    case skImport:
        return rs_history::rsimport.Text();
    default:
        return rs_history::rslesen.Text();
    }
}

// Converts to local time first, so the user sees the time on their own clock; the fixed numeric
// format sorts the same way as the times it shows.
QString TimeText(const QDateTime& time) {
    return time.toLocalTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

// The resource text takes the time as %1 and the kind as %2.
QString SnapshotCaption(const TSnapshotInfo& info) {
    return Arg(rs_history::rsstand, {TimeText(info.Time), KindText(info.Kind)});
}

// A value as the difference table shows it: the display value with the stored value beside it
// where they differ.
QString Shown(const std::string& display, const std::string& value, bool present) {
    // A row missing on this side shows the "missing" text instead of a value. With display "On"
    // and value "1" the cell reads "On (1)"; with an empty display or a display of "1" it reads
    // just "1".
    if (!present)
        return rs_history::rsfehlt.Text();
    if (display.empty() || display == value)
        return Q(value);
    return Q(display) + QStringLiteral(" (") + Q(value) + QLatin1Char(')');
}

// The four header fields named here get translated labels; any other field name is shown as it
// stands.
QString FieldText(const std::string& field) {
    using namespace rs_history;
    if (field == "address")
        return rsfeldadresse.Text();
    if (field == "identification")
        return rsfeldkennung.Text();
    if (field == "measuring_point")
        return rsfeldmessst.Text();
    if (field == "firmware")
        return rsfeldfirmware.Text();
    return Q(field);
}

// Header differences come first, all grouped under the device-data caption, then one row per
// differing parameter. Each row holds four texts: group, caption, first side, second side.
std::vector<TDifferenceTexts> DifferenceRows(const TParameterDiff& diff) {
    std::vector<TDifferenceTexts> rows;
    for (const THeaderDiff& h : diff.Header) {
        // The device read into memory names no template; the type code says enough.
        if (h.Field == "template")
            continue;
        rows.push_back(
            {{rs_history::rsgeraetedaten.Text(), FieldText(h.Field), Q(h.First), Q(h.Second)}});
    }
    // A side counts as present unless the row's kind says only the other set has it, so a row with
    // dkOnlySecond shows "missing" on the left.
    for (const TDiffRow& r : diff.Rows)
        rows.push_back({{Q(r.NodeCaption), Q(r.Caption),
                         Shown(r.FirstDisplay, r.FirstValue, r.Kind != dkOnlySecond),
                         Shown(r.SecondDisplay, r.SecondValue, r.Kind != dkOnlyFirst)}});
    return rows;
}

// Formats an import item as "node / caption: new value" for the list of refused rows.
QString ItemText(const TImportItem& item) {
    return Q(item.NodeCaption) + QStringLiteral(" / ") + Q(item.Caption) + QStringLiteral(": ") +
           Q(item.NewValue);
}

} // namespace

// Adds the history commands to the device menu with German captions; TranslateHistoryCommands
// later sets each action it finds by object name to the text of the current language.
void TMainForm::BuildHistoryCommands() {
    QMenu* device = findChild<QMenu*>(QStringLiteral("MenuItemDevice"));
    AddSeparator(device);
    AddItem(device, "MenuItemWriteChanged", QStringLiteral("Geänderte Werte zum Gerät schreiben"));
    AddItem(device, "MenuItemHistory", QStringLiteral("Verlauf ..."));
    AddItem(device, "MenuItemCompareFile", QStringLiteral("Mit Datei vergleichen ..."));
    AddItem(device, "MenuItemExportParameters", QStringLiteral("Parameter exportieren ..."));
    AddItem(device, "MenuItemImportParameters", QStringLiteral("Parameter importieren ..."));
    AddItem(device, "MenuItemServiceReport", QStringLiteral("Servicebericht ..."));
    // The pop-up menu ends with its separator and Cancel: the history goes before them.
    const QList<QAction*> popup = PopupMenuNode_->actions();
    auto* history = new QAction(QStringLiteral("Verlauf ..."), PopupMenuNode_);
    history->setObjectName(QStringLiteral("PopupItemHistory"));
    // Inserts before the second-to-last action, which is the separator, so the order ends with
    // history, separator, Cancel. On a menu with fewer than two actions value() yields null, and
    // Qt then appends the action instead.
    PopupMenuNode_->insertAction(popup.value(popup.size() - 2), history);

    BuildCloneCommands();
    // Both history commands run the same handler; the flag tells CommandDeviceId whether to take
    // the node from the pop-up menu's item or from the main selection.
    OnCommand(FindHistoryAction("MenuItemHistory"), &QAction::triggered,
              [this] { MenuItemHistoryClick(false); });
    OnCommand(history, &QAction::triggered, [this] { MenuItemHistoryClick(true); });
    OnCommand(FindHistoryAction("MenuItemWriteChanged"), &QAction::triggered,
              &TMainForm::MenuItemWriteChangedClick);
    OnCommand(FindHistoryAction("MenuItemCompareFile"), &QAction::triggered,
              &TMainForm::MenuItemCompareFileClick);
    OnCommand(FindHistoryAction("MenuItemExportParameters"), &QAction::triggered,
              &TMainForm::MenuItemExportParametersClick);
    OnCommand(FindHistoryAction("MenuItemImportParameters"), &QAction::triggered,
              &TMainForm::MenuItemImportParametersClick);
    OnCommand(FindHistoryAction("MenuItemServiceReport"), &QAction::triggered,
              &TMainForm::MenuItemServiceReportClick);
}

// findChild searches the whole object tree below the form and gives nullptr when no action has
// this name.
QAction* TMainForm::FindHistoryAction(const char* name) const {
    return findChild<QAction*>(QLatin1String(name));
}

// Loads the three translation units before any resource string is read, so the captions below
// already come in the chosen language.
void TMainForm::TranslateHistoryCommands() {
    TranslateUnit(QStringLiteral("history"), Language_);
    TranslateUnit(QStringLiteral("cli"), Language_);
    TranslateUnit(QStringLiteral("report"), Language_);
    using namespace rs_history;
    const std::pair<const char*, const TResourceString*> captions[] = {
        {"MenuItemWriteChanged", &rsnuraenderungen}, {"MenuItemHistory", &rsverlaufmenu},
        {"PopupItemHistory", &rsverlaufmenu},        {"MenuItemCompareFile", &rsvergldatei},
        {"MenuItemExportParameters", &rsexportmenu}, {"MenuItemImportParameters", &rsimportmenu},
        {"MenuItemServiceReport", &rsbericht},       {"MenuItemClone", &rsanwendenmenu},
        {"PopupItemClone", &rsanwendenmenu}};
    for (const auto& [name, text] : captions) {
        // Actions that do not exist are skipped, so the table can also name clone items.
        if (QAction* action = FindHistoryAction(name))
            action->setText(text->Text());
    }
}

// Top-level items (segments) name no device and give 0. An item two or more levels down is taken
// to be below a device, so its parent is used. Tracing segment → device → group: the group's
// parent (the device) has a parent, so the device's id is returned; for the device itself the
// segment has no parent, so the device's own id is returned.
int TMainForm::CommandDeviceId(bool fromPopup) const {
    QTreeWidgetItem* item = CommandItem(fromPopup);
    if (!item || !item->parent())
        return 0;
    QTreeWidgetItem* device = item->parent()->parent() ? item->parent() : item;
    return device->data(0, kIdRole).toInt();
}

// The lookup lambda captures this, so a context must not be used after the form is gone.
TSetSourceContext TMainForm::SetContext() const {
    TSetSourceContext context;
    context.LookupText = [this](int32_t id) { return LookupText(id).toStdString(); };
    context.Brand = ProgName().toStdString();
    context.Language = Language_.toStdString();
    const QDateTime now = QDateTime::currentDateTime();
    // Pinning the current UTC offset makes ISODate print it explicitly, for example ending in
    // "+02:00" rather than in nothing.
    context.Time = now.toOffsetFromUtc(now.offsetFromUtc()).toString(Qt::ISODate).toStdString();
    return context;
}

// The device of a command, with its node set; nothing (and said) when no device is chosen.
std::optional<TParameterSet> TMainForm::CommandDeviceSet(int deviceId) {
    // An id of 0 or below skips the database and shows the same "node not found" message as an
    // unknown id.
    std::optional<TParameterSet> set =
        deviceId > 0 ? ReadNodeParameterSet(*Db_, deviceId, SetContext()) : std::nullopt;
    if (!set)
        TDialogService::Instance().ShowMessage(this, ProgName(),
                                               TranslatedDeviceTexts().NodeNotFound);
    return set;
}

// The set is read only to check that the device exists; it is discarded here, and HistoryCompare
// and HistoryRestore read it again.
void TMainForm::MenuItemHistoryClick(bool fromPopup) {
    const int deviceId = CommandDeviceId(fromPopup);
    if (!BeginCommand() || !CommandDeviceSet(deviceId))
        return;
    OpenHistory(deviceId, {});
}

// One history form is created on first use and then reused. Each call replaces all four handlers
// so they capture this device's id. The optional callback runs after the list is filled and before
// the modal exec(), which lets compare-with-file put its differences in first.
void TMainForm::OpenHistory(int deviceId, const std::function<void(THistoryForm*)>& first) {
    if (!HistoryForm_)
        HistoryForm_ = new THistoryForm(this);
    THistoryForm* form = HistoryForm_;
    const std::optional<TDeviceRow> device = DeviceOfNode(*Db_, deviceId);
    form->SetDevice(device ? device->Name : QString());
    ShowHistoryList(deviceId);
    form->ClearDifferences();
    form->OnCompare = [this, deviceId] {
        Guarded([this, deviceId] { HistoryCompare(deviceId, hcTwo); });
    };
    form->OnCompareDatabase = [this, deviceId] {
        Guarded([this, deviceId] { HistoryCompare(deviceId, hcDatabase); });
    };
    form->OnCompareDevice = [this, deviceId] {
        Guarded([this, deviceId] { HistoryCompare(deviceId, hcDevice); });
    };
    form->OnRestore = [this, deviceId] { Guarded([this, deviceId] { HistoryRestore(deviceId); }); };
    if (first)
        first(form);
    form->exec();
}

// The failure count column stays blank when no rows failed.
void TMainForm::ShowHistoryList(int deviceId) {
    std::vector<THistoryRowTexts> rows;
    for (const TSnapshotInfo& info : ListSnapshots(*Db_, deviceId))
        rows.push_back({info.Id,
                        {TimeText(info.Time), KindText(info.Kind), Q(info.Connection),
                         info.Failed > 0 ? QString::number(info.Failed) : QString()}});
    HistoryForm_->ShowSnapshots(rows);
}

// The count in the status text includes header rows, so a changed address alone reports one
// difference.
void TMainForm::ShowDifference(const QString& first, const QString& second, const TParameterSet& a,
                               const TParameterSet& b) {
    const TParameterDiff diff = DiffParameterSets(a, b);
    const std::vector<TDifferenceTexts> rows = DifferenceRows(diff);
    HistoryForm_->ShowDifferences(
        first, second, rows,
        rows.empty()
            ? rs_history::rsgleich.Text()
            : Arg(rs_history::rsunterschiede, {QString::number(static_cast<int>(rows.size()))}));
}

// The node set is read again for each compare, so "database" means the current stored values. With
// nothing selected the compare does nothing. With one selection in two-snapshot mode, front and
// back are the same id, so the snapshot is compared with itself and shows as equal.
void TMainForm::HistoryCompare(int deviceId, THistoryCompare mode) {
    const std::vector<int> chosen = HistoryForm_->SelectedSnapshots();
    const std::optional<TParameterSet> node = CommandDeviceSet(deviceId);
    if (!node || chosen.empty())
        return;
    // The catalog and lookup turn the snapshot's stored values back into display texts, so both
    // sides of a diff are decoded alike.
    TDbOptionCatalog options(Db_->SQLQueryTpl, kTraceOption);
    const TTextLookup lookup = SetContext().LookupText;
    // The list is newest first: the older snapshot goes on the left.
    const int older = chosen.back();
    const std::optional<TParameterSet> first =
        SnapshotParameterSet(*Db_, older, *node, options, lookup);
    const std::optional<TSnapshotInfo> firstInfo = FindSnapshot(*Db_, older);
    if (!first || !firstInfo) {
        TDialogService::Instance().ShowError(HistoryForm_, ProgName(), rs_history::rsdefekt.Text());
        return;
    }
    const QString caption = SnapshotCaption(*firstInfo);
    if (mode == hcDatabase) {
        ShowDifference(caption, rs_history::rsdatenbank.Text(), *first, *node);
        return;
    }
    if (mode == hcTwo) {
        const std::optional<TParameterSet> second =
            SnapshotParameterSet(*Db_, chosen.front(), *node, options, lookup);
        const std::optional<TSnapshotInfo> secondInfo = FindSnapshot(*Db_, chosen.front());
        if (!second || !secondInfo) {
            TDialogService::Instance().ShowError(HistoryForm_, ProgName(),
                                                 rs_history::rsdefekt.Text());
            return;
        }
        ShowDifference(caption, SnapshotCaption(*secondInfo), *first, *second);
        return;
    }
    // Device mode reads the live device; a failed or refused read has already told the user, so
    // this just returns.
    std::optional<TParameterSet> device = ReadDeviceIntoMemory(deviceId, *node);
    if (!device)
        return;
    // The read set gets its display texts from the template, as a snapshot does, so display
    // differences do not show up as false changes.
    RefreshDisplays(*device, options, lookup);
    ShowDifference(caption, rs_history::rsgeraet.Text(), *first, *device);
}

// Decides whether a station address is needed: with a bus protocol, a device without a stored
// address greater than 0 is refused before anything is sent.
std::optional<TParameterSet> TMainForm::ReadDeviceIntoMemory(int deviceId,
                                                             const TParameterSet& node) {
    const std::optional<TDeviceRow> row = DeviceOfNode(*Db_, deviceId);
    const bool stationed = Settings_.Modbus.Protocol != ProtocolDevice;
    if (stationed && (!row || row->Address <= 0)) {
        TDialogService::Instance().ShowMessage(HistoryForm_, ProgName(),
                                               rs_history::rsgeraetfehlt.Text());
        return std::nullopt;
    }
    PrepareDeviceContext();
    TPopupForm* progress = AppWindows().PopupForm;
    TDeviceSnapshot snapshot;
    {
        // The lock and the wait cursor span only the read. The connection's address is put back to
        // the configured one on both the normal and the exception path, so a failed read leaves
        // the connection as it was.
        const TPassLock lock(*this);
        QApplication::setOverrideCursor(Qt::WaitCursor);
        // The device's own station for this read only; the chosen address stays as it was.
        if (stationed)
            Connection_.SetAddress(row->Address);
        try {
            snapshot = ReadDeviceSnapshot(DeviceContext_, DeviceInfo_, node, progress);
        } catch (...) {
            Connection_.SetAddress(Settings_.Modbus.Address);
            QApplication::restoreOverrideCursor();
            throw;
        }
        Connection_.SetAddress(Settings_.Modbus.Address);
        QApplication::restoreOverrideCursor();
        // The progress pop-up may not exist, and is only finished when it does.
        if (progress)
            progress->FinishProgress();
    }
    // A type mismatch gets its own message, then falls through to the not-done return.
    if (snapshot.Outcome == soTypeMismatch)
        DeviceMessages_.ShowMessage(DeviceContext_.Texts.TypeMismatch);
    if (snapshot.Outcome != soDone)
        return std::nullopt;
    // A read that is done but missed some values still returns the set, after telling how many
    // failed.
    if (snapshot.Failed > 0)
        TDialogService::Instance().ShowMessage(
            HistoryForm_, ProgName(),
            Arg(rs_history::rslesefehler, {QString::number(snapshot.Failed)}));
    return std::move(snapshot.Set);
}

// Exactly one snapshot must be selected; none or several return without a message.
void TMainForm::HistoryRestore(int deviceId) {
    const std::vector<int> chosen = HistoryForm_->SelectedSnapshots();
    const std::optional<TParameterSet> node = CommandDeviceSet(deviceId);
    const std::optional<TSnapshotInfo> info =
        chosen.size() == 1 ? FindSnapshot(*Db_, chosen[0]) : std::nullopt;
    if (!node || !info)
        return;
    TDbOptionCatalog options(Db_->SQLQueryTpl, kTraceOption);
    // The plan compares the snapshot with the current node; only its store items are written, and
    // zero of them ends with an "already equal" message, so nothing is stored and no history entry
    // is added.
    const std::optional<TImportPlan> plan = PlanSnapshotRestore(*Db_, info->Id, *node, options);
    TDialogService& dialogs = TDialogService::Instance();
    if (!plan) {
        dialogs.ShowError(HistoryForm_, ProgName(), rs_history::rsdefekt.Text());
        return;
    }
    const int stored = plan->Count(iaStore);
    if (stored == 0) {
        dialogs.ShowMessage(HistoryForm_, ProgName(), rs_history::rsuebernnichts.Text());
        return;
    }
    const QString caption = SnapshotCaption(*info);
    if (!dialogs.Question(HistoryForm_, ProgName(),
                          Arg(rs_history::rsuebernfrage, {QString::number(stored), caption})))
        return;
    // The label built from the snapshot records where the values came from; the list is then read
    // again so it shows the state after this store.
    ApplyImportWithHistory(*Db_, *plan, CurrentSegmentId_, deviceId, RestoreSourceLabel(*info));
    ShowHistoryList(deviceId);
    ShowSavedValues(deviceId, Arg(rs_history::rsuebernommen, {QString::number(stored), caption}));
}

// After values were stored: the grid shows them, the status bar says what was done.
void TMainForm::ShowSavedValues(int deviceId, const QString& summary) {
    // The grid is reloaded only when the main selection is this device; the status bar message is
    // shown in either case.
    if (CommandDeviceId(false) == deviceId)
        NodeTreeViewSelectionChanged();
    ShowPassSummary(TPassEnd{summary, {}, {}, {}});
}

// The suggested name joins the template name, with its whitespace collapsed and spaces made
// underscores, and the address: "Flow  Meter" at address 5 gives "Flow_Meter-5.json". The format
// follows the extension of the path the user picks.
void TMainForm::MenuItemExportParametersClick() {
    const int deviceId = CommandDeviceId(false);
    if (!BeginCommand())
        return;
    const std::optional<TParameterSet> set = CommandDeviceSet(deviceId);
    if (!set)
        return;
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    const QString name = QStringLiteral("%1-%2.json")
                             .arg(Q(set->Header.TemplateName).simplified().replace(' ', '_'))
                             .arg(set->Header.Address);
    const QString path = TDialogService::Instance().SaveFileName(
        this, Plain(rs_history::rsexportmenu), QDir(folder).filePath(name),
        rs_history::rsdateifilter.Text());
    if (path.isEmpty())
        return;
    const QByteArray content =
        QByteArray::fromStdString(WriteParameterFile(*set, FileFormatOfName(path)));
    // QSaveFile writes to a temporary file and commit() puts it in place; a failed open, a short
    // write or a failed commit returns without committing, which leaves any existing file
    // untouched.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(content) != content.size() ||
        !file.commit()) {
        TDialogService::Instance().ShowError(
            this, ProgName(), Arg(rs_history::rsschreibfehler, {path, file.errorString()}));
        return;
    }
    ShowPassSummary(TPassEnd{Arg(rs_history::rsexportiert,
                                 {QString::number(static_cast<int>(set->Entries.size())), path}),
                             {},
                             {},
                             {}});
}

// The file the user chose, read; nothing (and said why) when it is no parameter file.
std::optional<TParameterSet> TMainForm::ChooseParameterFile(const QString& title) {
    // A cancelled dialog returns nothing without a message; LastParameterFile_ changes only for a
    // file that read correctly, and later captions and source labels rely on that.
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    const QString path = TDialogService::Instance().OpenFileName(this, title, folder,
                                                                 rs_history::rsdateifilter.Text());
    if (path.isEmpty())
        return std::nullopt;
    TFileReadResult read = ReadParameterFileAt(path);
    if (!read.Ok()) {
        TDialogService::Instance().ShowError(this, ProgName(),
                                             ParameterFileProblemText(path, read));
        return std::nullopt;
    }
    LastParameterFile_ = path;
    return std::move(read.Set);
}

// A file of a different template or type code is refused before any plan is made, and the message
// shows both template / type pairs.
void TMainForm::MenuItemImportParametersClick() {
    const int deviceId = CommandDeviceId(false);
    if (!BeginCommand())
        return;
    const std::optional<TParameterSet> node = CommandDeviceSet(deviceId);
    if (!node)
        return;
    const std::optional<TParameterSet> file = ChooseParameterFile(Plain(rs_history::rsimportmenu));
    if (!file)
        return;
    TDialogService& dialogs = TDialogService::Instance();
    if (!SameTemplate(file->Header, node->Header)) {
        dialogs.ShowError(
            this, ProgName(),
            Arg(rs_history::rsandererstyp,
                {Q(file->Header.TemplateName) + QStringLiteral(" / ") + Q(file->Header.TypeCode),
                 Q(node->Header.TemplateName) + QStringLiteral(" / ") + Q(node->Header.TypeCode)}));
        return;
    }
    TDbOptionCatalog options(Db_->SQLQueryTpl, kTraceOption);
    const TImportPlan plan = PlanImport(*file, *node, options);
    const int store = plan.Count(iaStore);
    // Items that could not be stored count as refused, identity, read-only and hidden rows count
    // as skipped, and unchanged is the number of file entries that produced no plan item. For a
    // file of 40 entries whose plan has 6 store, 2 refused, 1 no-such-row and 1 read-only items,
    // the summary reads store 6, unchanged 30, skipped 1, refused 3.
    const int refused = plan.Count(iaRefused) + plan.Count(iaNoSuchRow);
    const int skipped = plan.Count(iaKeepIdentity) + plan.Count(iaReadOnly) + plan.Count(iaHidden);
    const int unchanged =
        static_cast<int>(file->Entries.size()) - static_cast<int>(plan.Items.size());
    QString summary = Arg(rs_history::rsimportsumme,
                          {LastParameterFile_, QString::number(store), QString::number(unchanged),
                           QString::number(skipped), QString::number(refused)});
    QStringList refusals;
    // Only the first twelve refused items are listed by name; the count above still includes all
    // of them.
    for (const TImportItem& item : plan.Items) {
        if ((item.Action == iaRefused || item.Action == iaNoSuchRow) &&
            refusals.size() < kListedRefusals)
            refusals << ItemText(item);
    }
    if (!refusals.isEmpty())
        summary += QStringLiteral("\n\n") + rs_history::rsabgewiesen.Text() + QStringLiteral("\n") +
                   refusals.join(QLatin1Char('\n'));
    // The summary comes before anything is stored; nothing to store ends with it.
    if (store == 0) {
        dialogs.ShowMessage(this, ProgName(), summary);
        return;
    }
    if (!dialogs.Question(this, ProgName(),
                          summary + QStringLiteral("\n\n") +
                              Arg(rs_history::rsimportfrage, {QString::number(store)})))
        return;
    // The absolute path of the file is recorded as the source of the stored values.
    ApplyImportWithHistory(*Db_, plan, CurrentSegmentId_, deviceId,
                           QFileInfo(LastParameterFile_).absoluteFilePath().toStdString());
    ShowSavedValues(deviceId,
                    Arg(rs_history::rsimportiert, {QString::number(store), LastParameterFile_}));
}

// The file goes on the left and the current database values on the right. The lambda captures
// locals by reference, which holds because exec() is modal and returns before this function does.
void TMainForm::MenuItemCompareFileClick() {
    const int deviceId = CommandDeviceId(false);
    if (!BeginCommand())
        return;
    const std::optional<TParameterSet> node = CommandDeviceSet(deviceId);
    if (!node)
        return;
    std::optional<TParameterSet> file = ChooseParameterFile(Plain(rs_history::rsvergldatei));
    if (!file)
        return;
    // Display values of the template: a file's own may be stale after its values were edited.
    TDbOptionCatalog options(Db_->SQLQueryTpl, kTraceOption);
    RefreshDisplays(*file, options, SetContext().LookupText);
    const QString caption = Arg(rs_history::rsdatei, {QFileInfo(LastParameterFile_).fileName()});
    OpenHistory(deviceId, [&](THistoryForm*) {
        ShowDifference(caption, rs_history::rsdatenbank.Text(), *file, *node);
    });
}

// Brand fields come from the OEM settings. A report that cannot be built returns without a
// message.
void TMainForm::MenuItemServiceReportClick() {
    const int deviceId = CommandDeviceId(false);
    if (!BeginCommand() || !CommandDeviceSet(deviceId))
        return;
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    const QString path = TDialogService::Instance().SaveFileName(
        this, Plain(rs_history::rsbericht), QDir(folder).filePath(QStringLiteral("report.pdf")),
        rs_history::rsberichtfilter.Text());
    if (path.isEmpty())
        return;
    TReportBrand brand;
    brand.Company = OemInfo_->GetValue(QStringLiteral("prog_company"));
    brand.Program = ProgName();
    brand.LogoResource = OemInfo_->GetValue(QStringLiteral("company_logo"));
    brand.DeviceImage = OemInfo_->GetValue(QStringLiteral("device_image"));
    const std::optional<TServiceReport> report =
        BuildServiceReport(*Db_, deviceId, SetContext(), brand);
    if (!report)
        return;
    const QString suffix = QFileInfo(path).suffix().toLower();
    // The suffix is compared case-insensitively; any suffix other than html or htm, or none,
    // writes a PDF.
    const bool html = suffix == u"html" || suffix == u"htm";
    QString error;
    const TReportTexts texts = TranslatedReportTexts();
    const bool written = html ? WriteServiceReportHtml(path, *report, texts, error)
                              : WriteServiceReportPdf(path, *report, texts, error);
    if (!written) {
        TDialogService::Instance().ShowError(this, ProgName(),
                                             Arg(rs_history::rsschreibfehler, {path, error}));
        return;
    }
    ShowPassSummary(TPassEnd{Arg(rs_history::rsberichtfertig, {path}), {}, {}, {}});
    // After a successful write the file is opened with the system's handler for its type.
    TDialogService::Instance().OpenUrl(QUrl::fromLocalFile(path));
}

// Null until OpenHistory first creates the form.
THistoryForm* TMainForm::HistoryForm() const {
    return HistoryForm_.data();
}

// The node and level are kept so MenuItemWriteChangedClick can mark the same grid again. Level 0
// is the segment's common rows, so there is no device and no changed map, and every row not edited
// since the last pass is unmarked.
void TMainForm::MarkChangedRows(int nodeId, int level) {
    GridNodeId_ = nodeId;
    GridLevel_ = level;
    // The segment's common rows belong to no device.
    const std::optional<TDeviceRow> device = level > 0 ? DeviceOfNode(*Db_, nodeId) : std::nullopt;
    const std::optional<std::map<int, std::string>> changed =
        device ? RowsChangedSinceLastRead(*Db_, device->Id) : std::nullopt;
    QTableWidget* grid = ParameterStringGrid_;
    for (int row = 0; row < grid->rowCount(); ++row) {
        const QTableWidgetItem* id = grid->item(row, gcId);
        // Rows without an id are not parameter rows and keep their look.
        if (!id || id->text().isEmpty())
            continue;
        // When there is no map the iterator is default-built and is never dereferenced, because
        // mark is then false.
        const auto found = changed ? changed->find(id->text().toInt()) : decltype(changed->end()){};
        const bool mark = changed && found != changed->end();
        // A row edited since the last pass keeps the edit's own mark.
        if (!mark && EditedSinceLastPass(id->text().toInt()))
            continue;
        // Bold font and the changed role are set together on caption and display, and are also
        // cleared together, so a row that is no longer changed loses both.
        for (int column : {int(gcCaption), int(gcDisplay)}) {
            QTableWidgetItem* item = grid->item(row, column);
            QFont font = item->font();
            font.setBold(mark);
            item->setFont(font);
            item->setData(kChangedRole, mark);
        }
        // A marked row's tooltip shows the device's last known value; an unmarked row's tooltip
        // goes back to its caption.
        grid->item(row, gcCaption)
            ->setToolTip(mark ? Arg(rs_history::rsgeaendert, {Q(found->second)})
                              : grid->item(row, gcCaption)->text());
    }
}

// No map means no read of the device has been stored yet; an empty map means nothing differs from
// it. The two cases get different messages.
void TMainForm::MenuItemWriteChangedClick() {
    const int deviceId = CommandDeviceId(false);
    if (!BeginCommand() || !CommandDeviceSet(deviceId))
        return;
    const std::optional<std::map<int, std::string>> changed =
        RowsChangedSinceLastRead(*Db_, deviceId);
    if (!changed || changed->empty()) {
        TDialogService::Instance().ShowMessage(this, ProgName(),
                                               changed ? rs_history::rsnichtsgeaendert.Text()
                                                       : rs_history::rskeinstand.Text());
        return;
    }
    std::set<int> rows;
    for (const auto& [id, value] : *changed)
        rows.insert(id);
    // Only the ids of changed rows are passed on, so the write sends those rows alone.
    SpeedButtonWriteToDeviceClick(false, rows);
    // What was written is now the device's known state: the marks go.
    if (GridNodeId_ > 0)
        MarkChangedRows(GridNodeId_, GridLevel_);
}
