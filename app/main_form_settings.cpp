// Settings store, recent files and the size-dependent layout of the main window.
#include "app/main_form.h"

#include "app/dialog_service.h"
#include "app/option_combo_box.h"
#include "app/program_log.h"
#include "app/settings_store.h"
#include "i18n/format_pattern.h"
#include "i18n/strings_main.h"

#include <QAction>
#include <QComboBox>
#include <QEvent>
#include <QGuiApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLayout>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QSettings>
#include <QSplitter>
#include <QStatusBar>
#include <QTableWidget>
#include <QToolButton>
#include <QTreeWidget>

void TMainForm::LoadSettings() {
    {
        std::unique_ptr<QSettings> store = OpenSettingsStore(*OemInfo_);
        ReadSettingsStore(*store, Settings_, MachineSettingsDefaults());
    }
    // Replaced before anything uses them and stored replaced by the save below; the start
    // sequence says what it replaced.
    SettingsReplaced_ = ReplacementsText(ReplaceUnusableSettings(Settings_.Modbus));
    Language_ = LanguageCode(Settings_.Language);
    ApplySettingsToWindow();
    SaveSettings();
}

QSize TMainForm::LayoutNeeds() const {
    // The info panel holds both memos and, right of them, the wiring picture, which is placed by
    // hand and so not part of the layout's own size hint.
    const QLayout* info = PanelInfo_->layout();
    const QMargins margins = info->contentsMargins();
    const int infoWidth = margins.left() + MemoInfoLabel_->width() + info->spacing() +
                          MemoInfoValue_->width() + 10 + PanelBESCHALTUNG_->width() + 10 +
                          margins.right();
    const int width = Settings_.TreeView + SplitterMain_->handleWidth() + infoWidth;
    // The grid shows a node's rows without scrolling for the usual node sizes.
    constexpr int kShownRows = 12;
    const int grid = ParameterStringGrid_->horizontalHeader()->sizeHint().height() +
                     kShownRows * ParameterStringGrid_->verticalHeader()->defaultSectionSize() +
                     2 * ParameterStringGrid_->frameWidth();
    const int height = menuBar()->sizeHint().height() +
                       std::max(Settings_.InfoHeight, PanelBESCHALTUNG_->height()) +
                       SplitterRight_->handleWidth() + grid + statusBar()->sizeHint().height();
    return {width, height};
}

void TMainForm::ApplySettingsToWindow() {
    move(Settings_.PosX, Settings_.PosY);
    QScreen* screen = QGuiApplication::primaryScreen();
    QSize size(Settings_.DimX, Settings_.DimY);
    if (screen && !Settings_.SizeStored) {
        // The window's frame and its distance from the screen's corner are left free.
        const QRect free = screen->availableGeometry();
        const QSize room = free.size() - QSize(Settings_.PosX + 16, Settings_.PosY + 48);
        size = FirstStartSize(LayoutNeeds(), room);
    } else if (screen) {
        // A stored size larger than the screens is reduced to what they show.
        size = FitToDesktop(size, screen->availableVirtualGeometry().size());
    }
    resize(size);
    SplitterMain_->setSizes({Settings_.TreeView, std::max(1, size.width() - Settings_.TreeView)});
    SplitterRight_->setSizes(
        {Settings_.InfoHeight, std::max(1, size.height() - Settings_.InfoHeight)});
    ParameterStringGrid_->setColumnWidth(0, Settings_.ParaView);
}

void TMainForm::GatherSettingsFromWindow() {
    Settings_.PosX = x();
    Settings_.PosY = y();
    Settings_.DimX = width();
    Settings_.DimY = height();
    // Panel sizes are only real once the window has been laid out on screen.
    if (isVisible()) {
        Settings_.TreeView = PanelLeft_->width();
        Settings_.InfoHeight = std::max(PanelInfo_->height(), kMinInfoHeight);
        Settings_.ParaView = ParameterStringGrid_->columnWidth(0);
    }
    Settings_.Language = Language_;
}

void TMainForm::SaveSettings() {
    GatherSettingsFromWindow();
    std::unique_ptr<QSettings> store = OpenSettingsStore(*OemInfo_);
    WriteSettingsStore(*store, Settings_);
    store->sync();
    if (store->status() != QSettings::NoError)
        ReportSettingsError(store->fileName());
}

void TMainForm::ReportReplacedSettings() {
    if (SettingsReplaced_.isEmpty())
        return;
    const QString text = FormatResource(rs_main::rseinstellersetzt.Text(), {SettingsReplaced_});
    SettingsReplaced_.clear();
    LogLine(text);
    TDialogService::Instance().ShowMessage(this, OemInfo_->GetValue(QStringLiteral("prog_name")),
                                           text);
}

void TMainForm::ReportSettingsError(const QString& fileName) {
    if (SettingsErrorReported_)
        return;
    SettingsErrorReported_ = true;
    TDialogService::Instance().ShowError(
        this, OemInfo_->GetValue(QStringLiteral("prog_name")),
        FormatResource(rs_main::rseinstnichtgesp.Text(), {fileName}));
}

void TMainForm::RefreshRecentFiles() {
    Ntrenn_->setVisible(false);
    for (int i = 0; i < 4; ++i) {
        const QString& path = Settings_.Files[i];
        RecentFileItems_[i]->setText(RecentFileCaption(path));
        RecentFileItems_[i]->setToolTip(path);
        RecentFileItems_[i]->setVisible(!path.isEmpty());
    }
    Ntrenn_->setVisible(!Settings_.Files[0].isEmpty());
    SetCaption();
}

bool TMainForm::IsOnScreen() const {
    const QRect frame(x(), y(), width(), height());
    QScreen* nearest = QGuiApplication::screenAt(frame.center());
    if (!nearest) {
        int best = std::numeric_limits<int>::max();
        for (QScreen* screen : QGuiApplication::screens()) {
            const QPoint d = screen->geometry().center() - frame.center();
            if (d.manhattanLength() < best) {
                best = d.manhattanLength();
                nearest = screen;
            }
        }
    }
    return nearest == nullptr || ::IsOnScreen(frame, nearest->geometry());
}

void TMainForm::FormResize() {
    StatusPanels_[0]->setFixedWidth(
        std::max(0, width() - StatusPanels_[1]->width() - StatusPanels_[2]->width()));
    const int head = PanelTreeHead_->width();
    const int addLeft = head - SpeedButtonAddNode_->width() - 5;
    SpeedButtonAddNode_->move(addLeft, SpeedButtonAddNode_->y());
    SpeedButtonScanBus_->move(addLeft - 26, SpeedButtonScanBus_->y());
    SpeedButtonWriteToDevice_->move(addLeft - 52, SpeedButtonWriteToDevice_->y());
    SpeedButtonReadFromDevice_->move(addLeft - 52 - 24, SpeedButtonReadFromDevice_->y());
    PanelBESCHALTUNG_->move(PanelInfo_->width() - PanelBESCHALTUNG_->width() - 10,
                            PanelBESCHALTUNG_->y());
}

void TMainForm::resizeEvent(QResizeEvent* event) {
    QMainWindow::resizeEvent(event);
    FormResize();
}

bool TMainForm::eventFilter(QObject* watched, QEvent* event) {
    // The tree head and the info panel change size with the splitters and the window's layout.
    if (event->type() == QEvent::Resize && (watched == PanelTreeHead_ || watched == PanelInfo_))
        FormResize();
    // The delete command works on the item under the last mouse press, of either button.
    if (event->type() == QEvent::MouseButtonPress && watched == NodeTreeView_->viewport())
        LastMousePos_ = static_cast<QMouseEvent*>(event)->position().toPoint();
    if (event->type() == QEvent::Resize && watched == ParameterStringGrid_->viewport())
        ParameterStringGridResize();
    if (event->type() == QEvent::KeyPress && watched == ParameterStringGrid_ &&
        IsOptionListOpenKey(static_cast<QKeyEvent*>(event)) && CurrentCellHoldsOption()) {
        Guarded(&TMainForm::OpenOptionList);
        return true;
    }
    if (event->type() == QEvent::KeyPress && watched == NodeTreeView_ &&
        static_cast<QKeyEvent*>(event)->key() == Qt::Key_F5) {
        Guarded([this] {
            CommitParameterEdit();
            BuildTree(CurrentSegmentId_);
        });
        return true;
    }
    return QMainWindow::eventFilter(watched, event);
}
