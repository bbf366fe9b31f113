// "Apply to other devices": the chosen device's parameter values copied onto devices of its
// template in the inventory, each written afterwards when asked, with a result line per device.
#include "app/main_form.h"

#include "app/app_windows.h"
#include "app/clone_form.h"
#include "app/dialog_service.h"
#include "app/popup_form.h"
#include "app/shell_texts.h"
#include "db/device_list.h"
#include "devcomm/device_clone.h"
#include "i18n/strings_history.h"
#include "params/import_plan.h"

#include <QAction>
#include <QApplication>
#include <QMenu>

namespace {

// Fills the placeholders in order, since each QString::arg call replaces the lowest-numbered one
// left. For example, a text "%1 of %2" with args {"3", "5"} becomes "3 of 5".
QString Arg(const TResourceString& text, const QStringList& args) {
    QString result = text.Text();
    for (const QString& arg : args)
        result = result.arg(arg);
    return result;
}

// Maps an outcome's problem to its result text. Problems that carry a Detail put it into the text.
// Any problem not listed, cpNone among them, falls to the default and reads as rsok.
QString ProblemText(const TCloneOutcome& o) {
    using namespace rs_history;
    switch (o.Problem) {
    case cpOtherTemplate:
        return rsanderevorlage.Text();
    case cpNotStored:
        return Arg(rsnichtgesp, {o.Detail});
    case cpNoAddress:
        return rskeineadresse.Text();
    case cpNoDevice:
        return rskeinantwort.Text();
    case cpTypeMismatch:
        return Arg(rsfalschertyp, {o.Detail});
    case cpOtherDevice:
        return Arg(rsanderesgeraet, {o.Detail});
    case cpWriteFailed:
        // The first placeholder is the number of rows that did not make it onto the device. For
        // example, 2 failed plus 1 not written gives "3", and the Detail goes into the second
        // placeholder.
        return Arg(rsschreibfehl,
                   {QString::number(o.Counts.RowsFailed + o.Counts.RowsNotWritten), o.Detail});
    default:
        return rsok.Text();
    }
}

// Builds the four cells of one result line: the device, the stored column (rsja with the stored
// row count, or rsnein), the written column, and the problem text. A write that was never tried
// shows rsnichtversucht rather than rsnein.
QStringList ResultCells(const QString& device, const TCloneOutcome& o) {
    using namespace rs_history;
    const QString stored = o.Stored ? Arg(rsja, {QString::number(o.RowsStored)}) : rsnein.Text();
    const QString written =
        !o.WriteTried ? rsnichtversucht.Text() : (o.Written ? rsok.Text() : rsnein.Text());
    return {device, stored, written, ProblemText(o)};
}

// For example, address 5 and name "Pump" give "[ 5 ] Pump". The same caption is used in the device
// list, the source label and the result lines.
QString DeviceCaption(const TDeviceRow& row) {
    return QStringLiteral("[ %1 ] %2").arg(row.Address).arg(row.Name);
}

} // namespace

// Adds the command to the Device menu and to the tree's pop-up menu. Both trigger
// MenuItemCloneClick; fromPopup decides whether the command uses the tree item under the mouse or
// the current one.
void TMainForm::BuildCloneCommands() {
    QMenu* device = findChild<QMenu*>(QStringLiteral("MenuItemDevice"));
    AddItem(device, "MenuItemClone", QStringLiteral("Auf andere Geräte anwenden ..."));
    // The pop-up's actions are taken before the new action exists, so the insert position counts
    // only the original entries.
    const QList<QAction*> popup = PopupMenuNode_->actions();
    auto* clone = new QAction(QStringLiteral("Auf andere Geräte anwenden ..."), PopupMenuNode_);
    clone->setObjectName(QStringLiteral("PopupItemClone"));
    // The new action goes ahead of the last two entries. For example, with 5 actions it lands
    // before index 3. If there are fewer than two entries, value() yields a null action and
    // insertAction appends instead.
    PopupMenuNode_->insertAction(popup.value(popup.size() - 2), clone);
    OnCommand(FindHistoryAction("MenuItemClone"), &QAction::triggered,
              [this] { MenuItemCloneClick(false); });
    OnCommand(clone, &QAction::triggered, [this] { MenuItemCloneClick(true); });
}

TCloneForm* TMainForm::CloneForm() const {
    return CloneForm_.data();
}

void TMainForm::MenuItemCloneClick(bool fromPopup) {
    const int sourceId = CommandDeviceId(fromPopup);
    if (!BeginCommand())
        return;
    const std::optional<TParameterSet> source = CommandDeviceSet(sourceId);
    if (!source)
        return;
    std::vector<TCloneDeviceTexts> devices;
    std::map<int, TDeviceRow> rows;
    // Candidates are the other devices of the current segment whose stored parameter set has the
    // same template as the source. A device whose set cannot be read is left out.
    for (const TDeviceRow& row : ListDevices(*Db_, CurrentSegmentId_)) {
        if (row.Id == sourceId)
            continue;
        const std::optional<TParameterSet> other = ReadNodeParameterSet(*Db_, row.Id, {});
        if (!other || !SameTemplate(source->Header, other->Header))
            continue;
        // rows keeps each candidate's device row by id, so CloneApply can look up segment and
        // address from the ids the form reports back.
        rows[row.Id] = row;
        devices.push_back(
            {row.Id, {DeviceCaption(row), QString::number(row.Address), row.Rfid.trimmed()}});
    }
    // The form is created once and reused. ClearResults drops the result lines of an earlier run.
    if (!CloneForm_)
        CloneForm_ = new TCloneForm(this);
    TCloneForm* form = CloneForm_;
    const std::optional<TDeviceRow> sourceRow = DeviceOfNode(*Db_, sourceId);
    form->SetSource(sourceRow ? DeviceCaption(*sourceRow) : QString());
    form->ShowDevices(devices);
    form->ClearResults();
    // rows is captured by value, so the copy lives as long as the form's OnApply callback. The
    // inner lambda refers to that copy.
    form->OnApply = [this, sourceId, rows] {
        Guarded([this, sourceId, &rows] { CloneApply(sourceId, rows); });
    };
    // exec blocks until the form closes. Apply may run any number of times before that.
    form->exec();
    // Values stored on other devices change what their grids show, not this one's.
    BuildTree(CurrentSegmentId_);
    ReselectNode(sourceId);
}

void TMainForm::CloneApply(int sourceId, const std::map<int, TDeviceRow>& rows) {
    TCloneForm* form = CloneForm_;
    const std::vector<int> chosen = form->CheckedDevices();
    // With nothing checked, only a message is shown: nothing is stored and nothing is written.
    if (chosen.empty()) {
        TDialogService::Instance().ShowMessage(form, ProgName(),
                                               rs_history::rskeinegewaehlt.Text());
        return;
    }
    std::vector<TCloneTarget> targets;
    for (int id : chosen) {
        // at() throws std::out_of_range for an id that is not among the candidates collected for
        // this form.
        const TDeviceRow& row = rows.at(id);
        targets.push_back({id, row.SegmentId, row.Address});
    }
    form->ClearResults();
    PrepareDeviceContext();
    TCloneOptions options;
    options.Write = form->WriteAfterwards();
    options.ProgName = ProgName();
    const std::optional<TDeviceRow> source = DeviceOfNode(*Db_, sourceId);
    options.SourceLabel =
        (source ? DeviceCaption(*source) : QString::number(sourceId)).toStdString();
    TDeviceClone clone(*Db_, Connection_, DeviceContext_.Texts, ServiceMode());
    TPopupForm* progress = AppWindows().PopupForm;
    // The progress window is used only when the run also writes to devices; storing alone runs
    // without it.
    clone.SetProgress(options.Write ? progress : nullptr);
    // Each device's line is added as its outcome arrives. processEvents lets the line appear while
    // the run goes on.
    clone.OnOutcome = [form, &rows](const TCloneOutcome& outcome) {
        form->AddResult(ResultCells(DeviceCaption(rows.at(outcome.DeviceId)), outcome));
        QApplication::processEvents();
    };
    std::vector<TCloneOutcome> outcomes;
    {
        // The pass lock and the wait cursor cover the whole run. If Run throws, the catch restores
        // the cursor before rethrowing, so the wait cursor never outlives a failed run.
        // FinishProgress runs only on a normal return.
        const TPassLock lock(*this);
        QApplication::setOverrideCursor(Qt::WaitCursor);
        try {
            outcomes = clone.Run(sourceId, targets, options);
        } catch (...) {
            QApplication::restoreOverrideCursor();
            throw;
        }
        QApplication::restoreOverrideCursor();
        if (progress)
            progress->FinishProgress();
    }
    // Each total counts devices, not rows. A device can count as stored and as failed at once, for
    // example when its values were stored but writing them failed.
    int stored = 0, written = 0, failed = 0;
    for (const TCloneOutcome& o : outcomes) {
        stored += o.Stored ? 1 : 0;
        written += o.Written ? 1 : 0;
        failed += o.Problem != cpNone ? 1 : 0;
    }
    const QString summary =
        Arg(rs_history::rsklonsumme,
            {QString::number(static_cast<int>(outcomes.size())), QString::number(stored),
             QString::number(written), QString::number(failed)});
    form->ShowSummary(summary);
    // The summary goes to the status bar and the log. With no problem and no cancel text,
    // ShowPassSummary shows no message.
    ShowPassSummary(TPassEnd{summary, {}, {}, {}});
}
