// The link figures in the window: the link-quality page of the Modbus diagnostics window for
// the current way, the line and the row that every read and write pass leaves for its device,
// and the plot of a device's last passes.
#include "app/main_form.h"

#include "app/app_windows.h"
#include "app/dialog_service.h"
#include "app/link_quality_panel.h"
#include "app/link_trend_form.h"
#include "app/link_trend_plot.h"
#include "app/modbus_diag_form.h"
#include "app/program_log.h"
#include "app/shell_texts.h"
#include "db/device_list.h"
#include "devcomm/link_figures.h"
#include "i18n/format_pattern.h"
#include "i18n/strings_link.h"
#include "i18n/strings_main.h"
#include "i18n/strings_modbusdiag.h"
#include "i18n/translate_unit.h"

#include <QAction>
#include <QLabel>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextBlock>

namespace {

// Passes shown in a device's plot.
constexpr int kTrendPasses = 200;

// Strips every '&' accelerator mark from a resource text so it can serve as a plain title; for
// example "&Close" becomes "Close".
QString Plain(const TResourceString& text) {
    QString caption = text.Text();
    return caption.remove(QLatin1Char('&'));
}

} // namespace

// Adds the way's link-quality item to the diagnostic menu and the plot item to the device menu,
// each only if that menu is found by its object name, then wires all three plot and quality
// actions. The German captions last only until TranslateLinkCommands, which finds these actions by
// the same object names.
void TMainForm::BuildLinkCommands() {
    if (QMenu* diagnostic = findChild<QMenu*>(QStringLiteral("MenuItemDiagnostic")))
        AddItem(diagnostic, "MenuItemLinkQuality", QStringLiteral("Verbindungsqualitaet ..."));
    if (QMenu* device = findChild<QMenu*>(QStringLiteral("MenuItemDevice")))
        AddItem(device, "MenuItemLinkTrend",
                QStringLiteral("Verlauf der Verbindungsqualitaet ..."));
    // The pop-up menu ends with its separator and Cancel: the plot goes before them.
    const QList<QAction*> popup = PopupMenuNode_->actions();
    auto* trend =
        new QAction(QStringLiteral("Verlauf der Verbindungsqualitaet ..."), PopupMenuNode_);
    trend->setObjectName(QStringLiteral("PopupItemLinkTrend"));
    // With Cancel and its separator as the last two actions, size() - 2 is the separator, so the
    // new item lands just above both. With fewer than two actions, value() gives nullptr and Qt
    // appends the item at the end.
    PopupMenuNode_->insertAction(popup.value(popup.size() - 2), trend);

    // The menu item passes false and the pop-up item passes true, so MenuItemLinkTrendClick can
    // ask CommandDeviceId for the device of the place the command came from.
    OnCommand(FindHistoryAction("MenuItemLinkQuality"), &QAction::triggered,
              &TMainForm::MenuItemLinkQualityClick);
    OnCommand(FindHistoryAction("MenuItemLinkTrend"), &QAction::triggered,
              [this] { MenuItemLinkTrendClick(false); });
    OnCommand(trend, &QAction::triggered, [this] { MenuItemLinkTrendClick(true); });
}

// Loads the "link" unit for the current language before any rs_link text is read. The plot's menu
// item and pop-up item share one caption, and any action not found by name is skipped.
void TMainForm::TranslateLinkCommands() {
    TranslateUnit(QStringLiteral("link"), Language_);
    const std::pair<const char*, const TResourceString*> captions[] = {
        {"MenuItemLinkQuality", &rs_link::rsverbmenu},
        {"MenuItemLinkTrend", &rs_link::rsverlaufmenu},
        {"PopupItemLinkTrend", &rs_link::rsverlaufmenu}};
    for (const auto& [name, text] : captions) {
        if (QAction* action = FindHistoryAction(name))
            action->setText(text->Text());
    }
}

QString TMainForm::WayText() const {
    // Describes the configured Modbus connection with the device word from rs_main, trimmed of
    // surrounding spaces; the diagnostics window shows it as the label of the way's figures.
    return ConnectionStatusText(Settings_.Modbus, rs_main::rsdevice.Text()).trimmed();
}

// Nothing happens if the shared diagnostics window does not exist or BeginCommand refuses. show()
// does not wait, so the method returns while the application-modal window stays open on the
// connection's own figures.
void TMainForm::MenuItemLinkQualityClick() {
    TModbusDiagForm* form = AppWindows().ModbusDiagForm;
    if (!form || !BeginCommand())
        return;
    form->SetLinkOnly();
    form->SetLinkQuality(&Connection_.WayLinkQuality(), WayText());
    form->SetCaption(windowTitle());
    form->setWindowModality(Qt::ApplicationModal);
    form->show();
}

QString TMainForm::LinkPassText(const TLinkPassRow& row) const {
    using namespace rs_link;
    // Rows of kind "write" use the write pattern, and every other kind uses the read pattern.
    const TResourceString& pattern =
        row.Kind == QLatin1String("write") ? rsschreiblinie : rsleselinie;
    // Times are stored in microseconds and shown in milliseconds, so a P95Us of 2500 gives 2.5 ms.
    // A row without answers has no time to show and gets a dash instead.
    const QString p95 = row.Answers > 0 ? MillisecondsText(static_cast<double>(row.P95Us) / 1000.0)
                                        : QStringLiteral("-");
    // The three values fill the pattern's placeholders in this order: requests, time-outs, then
    // the 95th-percentile time.
    QString line = FormatResource(
        pattern.Text(), {QString::number(row.Requests), QString::number(row.TimeOuts), p95});
    // A line that loses answers to anything but time-outs says so too.
    if (const qint64 other = row.CheckFieldErrors + row.OtherErrors; other > 0)
        line += FormatResource(rsfehlerzusatz.Text(), {QString::number(other)});
    return line;
}

// Turns a finished pass into a row stamped with the connection's description and the current time,
// then writes it to the program log and the database. The visible info row is refreshed only when
// the pass's device is the one the menu commands would act on.
void TMainForm::RecordLinkPass(const TLinkPassMeter& meter, int deviceId, const QString& kind) {
    const std::optional<TLinkStats> figures = meter.Figures();
    // A meter with no figures, a pass with zero requests or a device id of zero or below leaves no
    // trace.
    if (!figures || figures->Requests == 0 || deviceId <= 0)
        return;
    const TLinkPassRow row = LinkPassRow(*figures, deviceId, kind, Connection_.Description(),
                                         QDateTime::currentDateTime());
    LogLine(LinkPassText(row));
    StoreLinkPass(*Db_, row);
    if (CommandDeviceId(false) == deviceId)
        ShowLinkInfoRow(row);
}

// The connection row comes from the device's latest stored pass. A device without stored passes,
// or no device at all (id 0 or below), gets no row.
void TMainForm::AddLinkInfoRow(TSelectionInfo& info) {
    if (info.DeviceId <= 0)
        return;
    if (const std::optional<TLinkPassRow> row = LatestLinkPass(*Db_, info.DeviceId))
        info.InfoRows.emplace_back(rs_link::rsverbindung.Text(), LinkPassText(*row));
}

// The info panel is two plain-text memos kept line for line in step, with labels in one and values
// in the other. The value on the same block number as the label is replaced; if no such label
// exists, a new label and value pair is appended to both memos.
void TMainForm::ShowLinkInfoRow(const TLinkPassRow& row) {
    const QString label = rs_link::rsverbindung.Text();
    const QString value = LinkPassText(row);
    QTextDocument* labels = MemoInfoLabel_->document();
    for (int i = 0; i < labels->blockCount(); ++i) {
        if (labels->findBlockByNumber(i).text() != label)
            continue;
        QTextBlock block = MemoInfoValue_->document()->findBlockByNumber(i);
        // A value memo with fewer blocks than the label memo ends the search, and a fresh pair is
        // appended below.
        if (!block.isValid())
            break;
        QTextCursor cursor(block);
        // Only the block's text is selected, not its line break, so the replacement keeps the line
        // count that both memos share.
        cursor.movePosition(QTextCursor::StartOfBlock);
        cursor.movePosition(QTextCursor::EndOfBlock, QTextCursor::KeepAnchor);
        cursor.insertText(value);
        return;
    }
    MemoInfoLabel_->appendPlainText(label);
    MemoInfoValue_->appendPlainText(value);
}

// Gathers at most kTrendPasses stored passes of the device, one point per pass, and shows them in
// a modal plot window.
void TMainForm::MenuItemLinkTrendClick(bool fromPopup) {
    const int deviceId = CommandDeviceId(fromPopup);
    if (!BeginCommand())
        return;
    // Without a device the command ends with the not-found message.
    if (deviceId <= 0) {
        TDialogService::Instance().ShowMessage(this, ProgName(),
                                               TranslatedDeviceTexts().NodeNotFound);
        return;
    }
    const std::vector<TLinkPassRow> rows = LinkPasses(*Db_, deviceId, kTrendPasses);
    std::vector<TLinkTrendPlot::TPoint> points;
    for (const TLinkPassRow& row : rows)
        points.push_back(
            {static_cast<double>(row.P95Us) / 1000.0, row.ErrorPercent(), row.Answers > 0});
    // The window is created once with this form as its parent and is reused by later calls.
    if (!LinkTrendForm_)
        LinkTrendForm_ = new TLinkTrendForm(this);
    TLinkTrendForm* form = LinkTrendForm_;
    const std::optional<TDeviceRow> device = DeviceOfNode(*Db_, deviceId);
    // The title is the menu caption without accelerators and without its trailing " ...". The
    // device name follows after " - " only if the device row is found.
    const QString title = Plain(rs_link::rsverlaufmenu).remove(QStringLiteral(" ...")).trimmed();
    form->setWindowTitle(device ? title + QStringLiteral(" - ") + device->Name : title);
    form->Plot()->SetCaptions(rs_link::rsp95ms.Text(), rs_link::rsfehlerrate.Text());
    form->Plot()->SetPoints(std::move(points));
    form->InfoLabel()->setText(rows.empty() ? rs_link::rskeinedurchl.Text()
                                            : FormatResource(rs_link::rsdurchlaeufe.Text(),
                                                             {QString::number(rows.size())}));
    form->CloseButton()->setText(rs_modbusdiag::rsschliessen.Text());
    // exec() blocks until the user closes the plot.
    form->exec();
}
