// Adding and deleting devices, backing up and restoring the user database.
#include "app/main_form.h"

#include "app/add_form.h"
#include "app/app_windows.h"
#include "app/dialog_service.h"
#include "app/popup_form.h"
#include "app/program_log.h"
#include "db/backup_restore.h"
#include "i18n/format_pattern.h"
#include "i18n/strings_main.h"

#include <QApplication>
#include <QFileInfo>
#include <QTreeWidget>

namespace {

// Restores the normal cursor however the command ends.
class TWaitCursor {
public:
    TWaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~TWaitCursor() { QApplication::restoreOverrideCursor(); }
    // Copying is forbidden so that each wait cursor set is paired with exactly one restore on Qt's
    // override-cursor stack.
    TWaitCursor(const TWaitCursor&) = delete;
    TWaitCursor& operator=(const TWaitCursor&) = delete;
};

// A name without a suffix gets ".dbb" ("save" becomes "save.dbb"), while "save.bak" is kept as it
// is.
QString WithBackupExtension(const QString& file) {
    return QFileInfo(file).suffix().isEmpty() ? file + QStringLiteral(".dbb") : file;
}

// A target that is the open database itself gets its own text without detail. Any other failure
// shows the library's detail inside the general text.
QString BackupFailureText(const TBackupResult& result) {
    if (result.Error == beTargetIsDatabase)
        return rs_main::rsdiesicherung.Text();
    return FormatResource(rs_main::rsdatensicheru2.Text(), {result.Detail});
}

// A file that is not a database is named in the message. Missing tables, a database in use and
// every other error show the detail text instead.
QString RestoreFailureText(const TBackupResult& result, const QString& file) {
    switch (result.Error) {
    case beNotADatabase:
        return FormatResource(rs_main::rsdiedateiistk.Text(), {file});
    case beMissingTables:
        return FormatResource(rs_main::rsinderdateife.Text(), {result.Detail});
    case beInUse:
        return FormatResource(rs_main::rsderuecksicherung.Text(), {result.Detail});
    default:
        return FormatResource(rs_main::rsrcksicherung2.Text(), {result.Detail});
    }
}

} // namespace

void TMainForm::MenuItemAddNodeClick() {
    TAddForm* add = AppWindows().AddForm;
    if (!add || !BeginCommand())
        return;
    // The template list depends on the OEM "devices" value and the current language.
    add->Fill(NodeManager_->AddNodeList(OemInfo_->GetValue(QStringLiteral("devices")), Language_));
    // Drops the connections this form made to the dialog when it was opened before, so
    // AddFormFinished runs once for each closing.
    add->disconnect(this);
    OnCommand(add, &QDialog::finished, [this](int result) { AddFormFinished(result); });
    // open() returns at once, and the answer arrives later through finished.
    add->open();
}

void TMainForm::AddFormFinished(int result) {
    TAddForm* add = AppWindows().AddForm;
    if (result != QDialog::Accepted || !add || !BeginCommand())
        return;
    // Locals are destroyed in reverse order, so the cursor is restored before the pass lock is
    // released. The manager gets its segment, progress window and caption before the template is
    // added.
    const TPassLock lock(*this);
    TWaitCursor wait;
    NodeManager_->SetCurrentSegmentId(CurrentSegmentId_);
    NodeManager_->SetProgress(AppWindows().PopupForm);
    NodeManager_->SetProgressCaption(rs_main::rsaddnode.Text());
    NodeManager_->AddNodeFromTemplate(add->Tag());
    BuildTree(CurrentSegmentId_);
}

void TMainForm::MenuItemDelNodeClick(bool fromPopup) {
    QTreeWidgetItem* item = CommandItem(fromPopup);
    // Top-level items are segments and cannot be deleted this way.
    if (!item || !item->parent() || !BeginCommand())
        return;
    // An item below a device is lifted to its device, so the delete always hits a second-level
    // item, whose user data holds the device id.
    if (item->parent()->parent())
        item = item->parent();
    const QString question =
        rs_main::rsdeleteentry.Text() + QLatin1Char(' ') + item->text(0) + QLatin1Char('?');
    if (!TDialogService::Instance().Question(this, ProgName(), question))
        return;
    const TPassLock lock(*this);
    NodeManager_->DeleteDevice(item->data(0, Qt::UserRole).toInt());
    // A deleted selection passes to the next device, else the one before, else the segment, so
    // the panel never shows a node that is gone.
    QTreeWidgetItem* current = NodeTreeView_->currentItem();
    if (current == item || (current && current->parent() == item)) {
        QTreeWidgetItem* segment = item->parent();
        const int index = segment->indexOfChild(item);
        // child() gives nullptr past the end. Deleting the last of three devices (index 2)
        // therefore selects index 1, and deleting the only device selects the segment.
        QTreeWidgetItem* neighbour = segment->child(index + 1);
        if (!neighbour)
            neighbour = index > 0 ? segment->child(index - 1) : segment;
        // Blocking the tree's signals keeps selection handlers from running for this short-lived
        // selection before the rebuild.
        const QSignalBlocker quiet(NodeTreeView_);
        NodeTreeView_->setCurrentItem(neighbour);
    }
    BuildTree(CurrentSegmentId_);
}

void TMainForm::MenuItemBackupClick() {
    if (!BeginCommand())
        return;
    // Both queries are closed before the backup touches the database file.
    Db_->SQLQuery1.Close();
    Db_->SQLQuery2.Close();
    const QString chosen = TDialogService::Instance().SaveFileName(
        this, rs_main::rsbackupsichern.Text(), Settings_.BackupPath,
        rs_main::rsbackupfilter.Text());
    if (chosen.isEmpty())
        return;
    const QString file = WithBackupExtension(chosen);
    const TPassLock lock(*this);
    const TBackupResult result = BackupUserDatabase(*Db_, file);
    if (!result.Ok()) {
        TDialogService::Instance().ShowError(this, ProgName(), BackupFailureText(result));
        return;
    }
    // Only a successful backup moves the start folder of the next file dialog.
    Settings_.BackupPath = QFileInfo(file).absolutePath();
}

void TMainForm::MenuItemRestoreClick() {
    if (!BeginCommand())
        return;
    Db_->SQLQuery1.Close();
    Db_->SQLQuery2.Close();
    TDialogService& dialogs = TDialogService::Instance();
    if (!dialogs.Question(this, ProgName(), rs_main::rsrestoreerset.Text()))
        return;
    const QString file = dialogs.OpenFileName(this, rs_main::rsbackupzurueck.Text(),
                                              Settings_.BackupPath, rs_main::rsbackupfilter.Text());
    if (file.isEmpty())
        return;
    const TPassLock lock(*this);
    const TBackupResult result = RestoreUserDatabase(*Db_, file);
    // The tree is rebuilt even when the restore fails, so it always shows the database as it now
    // stands.
    if (!result.Ok())
        dialogs.ShowError(this, ProgName(), RestoreFailureText(result, file));
    LogLine(QStringLiteral("REFRESH NodeTree"));
    const TRefreshScope refreshing(RefreshInProgress_);
    BuildTree(CurrentSegmentId_);
    // Lets pending events, such as painting the rebuilt tree, run before the command returns.
    QApplication::processEvents();
}
