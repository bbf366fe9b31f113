// The main window's widgets and menus. Captions are the German source texts of the program.
#include "app/main_form.h"

#include "app/option_combo_box.h"

#include "app/image_list_icon16.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSplitter>
#include <QStackedWidget>
#include <QStatusBar>
#include <QStyle>
#include <QTableWidget>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {
// Starting size of the window in pixels, applied by BuildLayout before any widget is built; the
// user can resize it afterwards.
constexpr int kDesignWidth = 1240;
constexpr int kDesignHeight = 819;
// Row count the parameter grid is created with; its six columns are set in BuildNotebook.
constexpr int kGridRows = 49;
// Fixed height of the strip above the tree: the buttons sit at y = 3 and are 23 pixels high, so 30
// - 26 leaves 4 pixels below them.
constexpr int kTreeHeadHeight = 30;
// Width and height of each button made by AddSpeedButton; BuildLeftPanel derives the second
// button's x from it, 4 + 23 + 2 = 29.
constexpr int kSpeedButtonSize = 23;
constexpr int kMinTreePanelWidth = 180;

// The page starts without a parent and gets one when BuildNotebook adds it to the page control;
// the name is an object name, not a caption.
QWidget* NamedPage(const char* name) {
    auto* page = new QWidget;
    page->setObjectName(QLatin1String(name));
    return page;
}
} // namespace

// The order of steps matters: PanelTreeHead_ and PanelInfo_ exist only after BuildLeftPanel and
// BuildInfoPanel have run, BuildInfoPanel must come before BuildNotebook because the notebook's
// first page sets the toggle button's caption, and ConnectCommands finds actions by object name,
// so the menus and the popup must be built before it.
void TMainForm::BuildLayout() {
    resize(kDesignWidth, kDesignHeight);
    SplitterMain_ = new QSplitter(Qt::Horizontal, this);
    SplitterMain_->setObjectName(QStringLiteral("SplitterMain"));
    SplitterMain_->addWidget(BuildLeftPanel());
    SplitterRight_ = new QSplitter(Qt::Vertical);
    SplitterRight_->setObjectName(QStringLiteral("SplitterRight"));
    SplitterRight_->addWidget(BuildInfoPanel());
    SplitterRight_->addWidget(BuildNotebook());
    // Index 1 is the notebook, so when the right side grows, the extra height goes to the notebook
    // rather than to the info panel.
    SplitterRight_->setStretchFactor(1, 1);
    SplitterMain_->addWidget(SplitterRight_);
    // Likewise index 1 is the right side, so widening the window widens the right side and leaves
    // the tree panel as it is.
    SplitterMain_->setStretchFactor(1, 1);
    setCentralWidget(SplitterMain_);
    // Both splitters report handle moves to FormResize, one connection for the horizontal handle
    // and one for the vertical handle.
    connect(SplitterMain_, &QSplitter::splitterMoved, this, &TMainForm::FormResize);
    connect(SplitterRight_, &QSplitter::splitterMoved, this, &TMainForm::FormResize);
    // With the form as event filter, events of the head strip and the info panel pass through the
    // form's eventFilter first.
    PanelTreeHead_->installEventFilter(this);
    PanelInfo_->installEventFilter(this);
    BuildStatusBar();
    BuildMenus();
    BuildPopupMenu();
    BuildHistoryCommands();
    BuildLinkCommands();
    ConnectCommands();
    ConnectTree();
}

// Actions are looked up with findChildren by object name, so every action with that name gets the
// handler, and a name that matches nothing connects nothing.
void TMainForm::ConnectCommands() {
    // Helper for handlers that take no argument; delete-node is wired separately below because its
    // handler takes a flag.
    const auto on = [this](const char* name, void (TMainForm::*handler)()) {
        for (QAction* action : findChildren<QAction*>(QLatin1String(name)))
            OnCommand(action, &QAction::triggered, handler);
    };
    on("MenuItemAddNode", &TMainForm::MenuItemAddNodeClick);
    on("PopupItemAddNode", &TMainForm::MenuItemAddNodeClick);
    // The menu item passes false and the popup item passes true, so MenuItemDelNodeClick can tell
    // which of the two was used.
    for (QAction* action : findChildren<QAction*>(QStringLiteral("MenuItemDelNode")))
        OnCommand(action, &QAction::triggered, [this] { MenuItemDelNodeClick(false); });
    for (QAction* action : findChildren<QAction*>(QStringLiteral("PopupItemDelNode")))
        OnCommand(action, &QAction::triggered, [this] { MenuItemDelNodeClick(true); });
    on("MenuItemBackup", &TMainForm::MenuItemBackupClick);
    on("MenuItemRestore", &TMainForm::MenuItemRestoreClick);
    on("MenuItemWebsite", &TMainForm::MenuItemWebsiteClick);
    on("MenuManual", &TMainForm::MenuManualClick);
    on("MenuItemRefresh", &TMainForm::MenuItemRefreshClick);
    // The add-node speed button shares its handler with both add-node items.
    OnCommand(SpeedButtonAddNode_, &QToolButton::clicked, &TMainForm::MenuItemAddNodeClick);
    OnCommand(DeviceInfoSpeedButton_, &QToolButton::clicked,
              &TMainForm::DeviceInfoSpeedButtonClick);
    OnCommand(DatabaseSpeedButton_, &QToolButton::clicked, &TMainForm::DatabaseSpeedButtonClick);
}

// The event filter goes on the viewport as well as on the tree, because an item view receives its
// mouse events on the viewport widget.
void TMainForm::ConnectTree() {
    NodeTreeView_->setIconSize(QSize(16, 16));
    NodeTreeView_->installEventFilter(this);
    NodeTreeView_->viewport()->installEventFilter(this);
    OnCommand(NodeTreeView_, &QTreeWidget::currentItemChanged,
              &TMainForm::NodeTreeViewSelectionChanged);
    // The lambdas pass the item of each collapse or expand signal on to its handler.
    OnCommand(NodeTreeView_, &QTreeWidget::itemCollapsed,
              [this](QTreeWidgetItem* item) { NodeTreeViewCollapsed(item); });
    OnCommand(NodeTreeView_, &QTreeWidget::itemExpanded,
              [this](QTreeWidgetItem* item) { NodeTreeViewExpanded(item); });
}

// Makes a flat 23 by 23 button as a child of parent; the caller sets its position and its tooltip.
QToolButton* TMainForm::AddSpeedButton(QWidget* parent, const char* objectName, const QIcon& icon) {
    auto* button = new QToolButton(parent);
    button->setObjectName(QLatin1String(objectName));
    button->setIcon(icon);
    button->setAutoRaise(true);
    button->setFixedSize(kSpeedButtonSize, kSpeedButtonSize);
    return button;
}

// The layout stacks the head strip with its six buttons on top of the node tree; the panel is
// returned for the main splitter.
QWidget* TMainForm::BuildLeftPanel() {
    PanelLeft_ = new QWidget;
    PanelLeft_->setObjectName(QStringLiteral("PanelLeft"));
    // The right side has minimum sizes of its own; without one here a small window would squeeze
    // the tree to a sliver and hide the buttons above it.
    PanelLeft_->setMinimumWidth(kMinTreePanelWidth);
    PanelTreeHead_ = new QWidget(PanelLeft_);
    PanelTreeHead_->setObjectName(QStringLiteral("PanelTreeHead"));
    PanelTreeHead_->setFixedHeight(kTreeHeadHeight);
    // Four buttons use standard icons of the current style, and read and write use the program's
    // own image list.
    QStyle* style = QApplication::style();
    DatabaseSpeedButton_ = AddSpeedButton(PanelTreeHead_, "DatabaseSpeedButton",
                                          style->standardIcon(QStyle::SP_DriveHDIcon));
    DeviceInfoSpeedButton_ = AddSpeedButton(PanelTreeHead_, "DeviceInfoSpeedButton",
                                            style->standardIcon(QStyle::SP_MessageBoxInformation));
    const TImageListIcon16& images = TImageListIcon16::Instance();
    SpeedButtonReadFromDevice_ =
        AddSpeedButton(PanelTreeHead_, "SpeedButtonReadFromDevice", images.Icon(kImageRead));
    SpeedButtonWriteToDevice_ =
        AddSpeedButton(PanelTreeHead_, "SpeedButtonWriteToDevice", images.Icon(kImageWrite));
    SpeedButtonAddNode_ = AddSpeedButton(PanelTreeHead_, "SpeedButtonAddNode",
                                         style->standardIcon(QStyle::SP_FileDialogNewFolder));
    SpeedButtonScanBus_ = AddSpeedButton(PanelTreeHead_, "SpeedButtonScanBus",
                                         style->standardIcon(QStyle::SP_FileDialogContentsView));
    // x = 4 and 29 leave a 2-pixel gap between the two buttons, and y = 3 places the 23-pixel
    // button 3 pixels from the top of the 30-pixel strip.
    DatabaseSpeedButton_->move(4, 3);
    DeviceInfoSpeedButton_->move(4 + kSpeedButtonSize + 2, 3);
    // These tooltips stay only until TranslateMainWindow sets the hints from kButtonHints; for
    // read and write, ShowDisabledReasons then adds the reason when the button is disabled.
    SpeedButtonReadFromDevice_->setToolTip(QStringLiteral("ReadFromDevice"));
    SpeedButtonWriteToDevice_->setToolTip(QStringLiteral("WriteToDevice"));
    SpeedButtonAddNode_->setToolTip(QStringLiteral("AddNode"));
    SpeedButtonScanBus_->setToolTip(QStringLiteral("Bus absuchen ..."));
    // Read and write start disabled, like their menu items in BuildDeviceMenu.
    SpeedButtonReadFromDevice_->setEnabled(false);
    SpeedButtonWriteToDevice_->setEnabled(false);

    NodeTreeView_ = new QTreeWidget(PanelLeft_);
    NodeTreeView_->setObjectName(QStringLiteral("NodeTreeView"));
    NodeTreeView_->setHeaderHidden(true);
    // Without root decoration, top-level items show no expand arrows.
    NodeTreeView_->setRootIsDecorated(false);
    NodeTreeView_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // With the custom policy, the tree emits a viewport position, which the lambda maps to screen
    // coordinates; PopupMenuNode_ is created later by BuildPopupMenu, which is fine because the
    // lambda reads it only when a click comes.
    NodeTreeView_->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(NodeTreeView_, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
        PopupMenuNode_->popup(NodeTreeView_->viewport()->mapToGlobal(at));
    });

    auto* layout = new QVBoxLayout(PanelLeft_);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(PanelTreeHead_);
    layout->addWidget(NodeTreeView_);
    return PanelLeft_;
}

// The node name in bold sits on top, the label and value memos side by side under it, and the page
// toggle button at the bottom left.
QWidget* TMainForm::BuildInfoPanel() {
    PanelInfo_ = new QWidget;
    PanelInfo_->setObjectName(QStringLiteral("PanelInfo"));
    PanelInfo_->setMinimumHeight(kMinInfoHeight);
    NodeLabel_ = new QLabel(PanelInfo_);
    NodeLabel_->setObjectName(QStringLiteral("NodeLabel"));
    QFont bold = NodeLabel_->font();
    bold.setBold(true);
    NodeLabel_->setFont(bold);
    MemoInfoLabel_ = new QPlainTextEdit(PanelInfo_);
    MemoInfoLabel_->setObjectName(QStringLiteral("MemoInfoLabel"));
    MemoInfoValue_ = new QPlainTextEdit(PanelInfo_);
    MemoInfoValue_->setObjectName(QStringLiteral("MemoInfoValue"));
    // Labels and values pair up line by line, so neither memo may wrap a line.
    for (QPlainTextEdit* memo : {MemoInfoLabel_, MemoInfoValue_}) {
        memo->setReadOnly(true);
        memo->setFrameShape(QFrame::NoFrame);
        memo->setLineWrapMode(QPlainTextEdit::NoWrap);
    }
    // The stretch added after the two memos takes the extra width, so the memos keep these fixed
    // widths.
    MemoInfoLabel_->setFixedWidth(170);
    MemoInfoValue_->setFixedWidth(340);
    PanelBESCHALTUNG_ = BuildWiringPanel(PanelInfo_);
    // The first caption names the diagnose page because the notebook opens on page 0;
    // ShowPageToggleCaption keeps it in step after that.
    PageToggleButton_ = new QPushButton(QStringLiteral("Diagnose"), PanelInfo_);
    PageToggleButton_->setObjectName(QStringLiteral("PageToggleButton"));
    OnCommand(PageToggleButton_, &QPushButton::clicked, &TMainForm::Button1Click);

    auto* memos = new QHBoxLayout;
    memos->addWidget(MemoInfoLabel_);
    memos->addWidget(MemoInfoValue_);
    memos->addStretch(1);
    auto* layout = new QVBoxLayout(PanelInfo_);
    layout->addWidget(NodeLabel_);
    // Stretch 1 gives all the spare height to the memo row; the label and the button keep their
    // natural height.
    layout->addLayout(memos, 1);
    layout->addWidget(PageToggleButton_, 0, Qt::AlignLeft);
    return PanelInfo_;
}

// Page 0 is the parameter grid and page 1 the diagnose memo; the pages from SetupDatabasePages and
// SetupPacketLogPage come after them.
QWidget* TMainForm::BuildNotebook() {
    PageControl_ = new QStackedWidget;
    // The connection is made before any page is added: adding the first page to an empty stack
    // makes it current and emits currentChanged, so the toggle caption is set here already.
    connect(PageControl_, &QStackedWidget::currentChanged, this,
            [this] { ShowPageToggleCaption(); });
    PageControl_->setObjectName(QStringLiteral("PageControl1"));

    QWidget* parameterPage = NamedPage("Parameter");
    // Columns are parameter, value, ID, type, RW and raw value; TranslateMainWindow sets new
    // captions for columns 0, 1, 3 and 5, so ID and RW keep the captions set here.
    ParameterStringGrid_ = new QTableWidget(kGridRows, 6, parameterPage);
    ParameterStringGrid_->setObjectName(QStringLiteral("ParameterStringGrid"));
    ParameterStringGrid_->setHorizontalHeaderLabels(
        {QStringLiteral("Parameter"), QStringLiteral("Wert"), QStringLiteral("ID"),
         QStringLiteral("Type"), QStringLiteral("RW"), QStringLiteral("Value")});
    ParameterStringGrid_->verticalHeader()->setVisible(false);
    ParameterStringGrid_->setSelectionBehavior(QAbstractItemView::SelectRows);
    ParameterStringGrid_->horizontalHeader()->setStretchLastSection(false);
    // As a child of the grid's viewport, the combo box is placed in viewport coordinates, and it
    // starts hidden.
    SelectComboBox_ = new TOptionComboBox(ParameterStringGrid_->viewport());
    SelectComboBox_->setObjectName(QStringLiteral("SelectComboBox"));
    SelectComboBox_->setMaxVisibleItems(12);
    SelectComboBox_->hide();
    SetupGridWidgets();
    auto* parameterLayout = new QVBoxLayout(parameterPage);
    parameterLayout->setContentsMargins(0, 0, 0, 0);
    parameterLayout->addWidget(ParameterStringGrid_);

    QWidget* diagnosePage = NamedPage("Diagnose");
    Memo1_ = new QPlainTextEdit(diagnosePage);
    Memo1_->setObjectName(QStringLiteral("Memo1"));
    // LoadOptionLists appends its report lines to this memo.
    Memo1_->setReadOnly(true);
    auto* diagnoseLayout = new QVBoxLayout(diagnosePage);
    diagnoseLayout->setContentsMargins(0, 0, 0, 0);
    diagnoseLayout->addWidget(Memo1_);

    // These two calls fix the indexes 0 and 1 that ShowPageToggleCaption tests.
    PageControl_->addWidget(parameterPage);
    PageControl_->addWidget(diagnosePage);
    SetupDatabasePages();
    SetupPacketLogPage();
    return PageControl_;
}

// Three fixed-width labels of 50, 240 and 25 pixels, with the middle one aligned right; the size
// grip is turned off.
void TMainForm::BuildStatusBar() {
    const int widths[] = {50, 240, 25};
    for (int i = 0; i < 3; ++i) {
        StatusPanels_[i] = new QLabel(this);
        StatusPanels_[i]->setObjectName(QStringLiteral("StatusPanel%1").arg(i));
        StatusPanels_[i]->setFixedWidth(widths[i]);
        statusBar()->addWidget(StatusPanels_[i]);
    }
    StatusPanels_[1]->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    statusBar()->setSizeGripEnabled(false);
}

// TranslateMainWindow and ConnectCommands find actions by this object name, so it must match their
// tables.
QAction* TMainForm::AddItem(QMenu* menu, const char* objectName, const QString& caption) {
    QAction* action = menu->addAction(caption);
    action->setObjectName(QLatin1String(objectName));
    return action;
}

// A separator gets a name only when one is given; MarkMnemonics skips separators either way.
QAction* TMainForm::AddSeparator(QMenu* menu, const char* objectName) {
    QAction* action = menu->addSeparator();
    if (objectName)
        action->setObjectName(QLatin1String(objectName));
    return action;
}

// The menus appear on the bar in call order, and each gets its title in the current language
// through its object name in kMenuTitles.
void TMainForm::BuildMenus() {
    BuildFileMenu();
    BuildDeviceMenu();
    BuildDiagnosticMenu();
    BuildSettingsMenu();
    BuildHelpMenu();
}

void TMainForm::BuildFileMenu() {
    QMenu* menu = menuBar()->addMenu(QStringLiteral("Datei"));
    menu->setObjectName(QStringLiteral("MenuItemFile"));
    // Open, save, print and PDF export are kept in the menu but never shown.
    const QList<QAction*> hidden = {
        AddItem(menu, "MenuItemOpen", QStringLiteral("Oeffnen ...")),
        AddItem(menu, "MenuItemSave", QStringLiteral("Speichern")),
        AddSeparator(menu),
        AddItem(menu, "MenuItemPrint", QStringLiteral("Drucken ...")),
        AddItem(menu, "MenuItemExportPDF", QStringLiteral("Export als PDF")),
        AddSeparator(menu)};
    // The hidden items keep their object names, so they are still translated, but MarkMnemonics
    // skips them, so they take no mnemonic letters.
    for (QAction* action : hidden)
        action->setVisible(false);
    MenuItemBackup_ = AddItem(menu, "MenuItemBackup", QStringLiteral("Datensicherung"));
    MenuItemRestore_ = AddItem(menu, "MenuItemRestore", QStringLiteral("Ruecksicherung"));
    AddSeparator(menu);
    QAction* exit = AddItem(menu, "MenuItemExit", QStringLiteral("Beenden"));
    // Exit is wired straight to close, not through OnCommand.
    connect(exit, &QAction::triggered, this, &QWidget::close);
    Ntrenn_ = AddSeparator(menu, "Ntrenn");
    const char* names[] = {"N1DateiAlt", "N2DateiAlt", "N3DateiAlt", "N4DateiAlt"};
    for (int i = 0; i < 4; ++i) {
        // The four items start with empty captions; their data numbers them from 1, so N3DateiAlt
        // carries 3.
        RecentFileItems_[i] = AddItem(menu, names[i], QString());
        RecentFileItems_[i]->setData(i + 1);
    }
}

void TMainForm::BuildDeviceMenu() {
    QMenu* menu = menuBar()->addMenu(QStringLiteral("Device"));
    menu->setObjectName(QStringLiteral("MenuItemDevice"));
    // With tooltips shown, disabled read and write items can show the reasons set by
    // ShowDisabledReasons.
    menu->setToolTipsVisible(true);
    MenuItemAddNode_ = AddItem(menu, "MenuItemAddNode", QStringLiteral("AddNode"));
    MenuItemDelNode_ = AddItem(menu, "MenuItemDelNode", QStringLiteral("DelNode"));
    AddSeparator(menu);
    MenuItemReadFromDevice_ =
        AddItem(menu, "MenuItemReadFromDevice", QStringLiteral("ReadFromDevice"));
    MenuItemWriteToDevice_ =
        AddItem(menu, "MenuItemWriteToDevice", QStringLiteral("WriteToDevice"));
    MenuItemReadFromDevice_->setEnabled(false);
    MenuItemWriteToDevice_->setEnabled(false);
    // Writing sends values to a device: its key needs a modifier, so no stray key press does it.
    MenuItemReadFromDevice_->setShortcut(QKeySequence(Qt::Key_F9));
    MenuItemWriteToDevice_->setShortcut(QKeySequence(Qt::SHIFT | Qt::Key_F9));
    AddSeparator(menu);
    AddItem(menu, "MenuItemChangeAddress", QStringLiteral("Change address"));
    AddSeparator(menu);
    AddItem(menu, "MenuItemScanBus", QStringLiteral("Bus absuchen ..."));
    // F5 runs MenuItemRefreshClick, which ConnectCommands connects by this name.
    AddItem(menu, "MenuItemRefresh", QStringLiteral("Aktualisieren"))
        ->setShortcut(QKeySequence(Qt::Key_F5));
}

void TMainForm::BuildDiagnosticMenu() {
    QMenu* menu = menuBar()->addMenu(QStringLiteral("Diagnose"));
    menu->setObjectName(QStringLiteral("MenuItemDiagnostic"));
    AddItem(menu, "MenuItemDiagDevice", QStringLiteral("Geraetediagnose"));
    // While this item is disabled, ShowDisabledReasons gives it the rsnurservice tooltip; once it
    // is enabled, the tooltip is cleared.
    MenuItemDiagModbus_ = AddItem(menu, "MenuItemDiagModbus", QStringLiteral("Modbus Diagnose"));
    MenuItemDiagModbus_->setEnabled(false);
    MenuItemPacketLog_ = AddItem(menu, "MenuItemPacketLog", QStringLiteral("Paketprotokoll"));
    OnCommand(MenuItemPacketLog_, &QAction::triggered, &TMainForm::MenuItemPacketLogClick);
    // A greyed-out item says in its tooltip why.
    menu->setToolTipsVisible(true);
}

// The index of LanguageItems_ (0 German, 1 English, 2French) is the tag passed to
// MenuItemLangClick and the index that TranslateMainWindow clamps to 0..2.
void TMainForm::BuildSettingsMenu() {
    QMenu* menu = menuBar()->addMenu(QStringLiteral("Einstellungen"));
    menu->setObjectName(QStringLiteral("MenuItemSettings"));
    LanguageItems_[0] = AddItem(menu, "MenuItemLangDE", QStringLiteral("Deutsch"));
    LanguageItems_[1] = AddItem(menu, "MenuItemLangEN", QStringLiteral("English"));
    LanguageItems_[2] = AddItem(menu, "MenuItemLangFR", QStringLiteral("Francais"));
    // The current language is the checked one.
    auto* languages = new QActionGroup(menu);
    languages->setExclusive(true);
    for (int tag = 0; tag < 3; ++tag) {
        LanguageItems_[tag]->setCheckable(true);
        languages->addAction(LanguageItems_[tag]);
        // The action's data holds the same tag as the lambda.
        LanguageItems_[tag]->setData(tag);
        OnCommand(LanguageItems_[tag], &QAction::triggered,
                  [this, tag] { MenuItemLangClick(tag); });
    }
    AddSeparator(menu);
    AddItem(menu, "MenuItemCommunication", QStringLiteral("Kommunikation ..."))
        ->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Comma));
}

void TMainForm::BuildHelpMenu() {
    QMenu* menu = menuBar()->addMenu(QStringLiteral("Hilfe"));
    menu->setObjectName(QStringLiteral("MenuItemHelp"));
    // The hidden help items are still translated, but MarkMnemonics leaves them out.
    AddItem(menu, "MenuItemOnlineHelp", QStringLiteral("Online-Hilfe"))->setVisible(false);
    MenuItemWebsite_ = AddItem(menu, "MenuItemWebsite", QStringLiteral("Website"));
    MenuManual_ = AddItem(menu, "MenuManual", QStringLiteral("Modbus Manual"));
    AddSeparator(menu, "MenuItemHelpSep1")->setVisible(false);
    AddItem(menu, "MenuItemUpdates", QStringLiteral("Nach Updates suchen"))->setVisible(false);
    AddSeparator(menu);
    // TranslateMainWindow rebuilds this caption from the resource string, ProgName() and " ...".
    MenuItemAbout_ = AddItem(menu, "MenuItemAbout", QStringLiteral("Ueber Parsetta"));
    OnCommand(MenuItemAbout_, &QAction::triggered, &TMainForm::MenuItemAboutClick);
}

// The tree's context menu; AssignMnemonics marks its items separately from the menu bar.
void TMainForm::BuildPopupMenu() {
    PopupMenuNode_ = new QMenu(this);
    PopupMenuNode_->setObjectName(QStringLiteral("PopupMenuNode"));
    AddItem(PopupMenuNode_, "PopupItemAddNode", QStringLiteral("AddNode"));
    AddItem(PopupMenuNode_, "PopupItemDelNode", QStringLiteral("DelNode"));
    AddSeparator(PopupMenuNode_);
    AddItem(PopupMenuNode_, "PopupItemReadFromDevice", QStringLiteral("ReadFromDevice"));
    AddItem(PopupMenuNode_, "PopupItemWriteToDevice", QStringLiteral("WriteToDevice"));
    AddSeparator(PopupMenuNode_);
    AddItem(PopupMenuNode_, "PopupItemChangeAddress", QStringLiteral("Change address"));
    AddItem(PopupMenuNode_, "PopupItemScanBus", QStringLiteral("Bus absuchen ..."));
    AddSeparator(PopupMenuNode_);
    QAction* cancel = AddItem(PopupMenuNode_, "PopupItemCancel", QStringLiteral("Cancel"));
    // Cancel only closes the popup.
    connect(cancel, &QAction::triggered, PopupMenuNode_, &QMenu::close);
}
