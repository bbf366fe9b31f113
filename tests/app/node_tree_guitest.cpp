/*
 * Drives the real main window through its menu actions, tree, dialogs and info panel against a
 * user database made from the fixture's template, then checks database rows, tree captions,
 * selection, the settings file and the log. Each test builds its own TGuiFixture, calls
 * MakeTemplate and opens the form with Start. Questions and file dialogs go through the
 * TDialogService singleton: answers and file names are queued before the action that asks for
 * them, and its recorded messages are cleared before an action whose messages are compared. RowsOf
 * returns one string per row with the columns joined by '|'.
 */
#include "gui_fixture.h"
#include "sql_file.h"

#include "app/about_form.h"
#include "app/add_form.h"
#include "app/app_windows.h"
#include "app/dialog_service.h"
#include "app/popup_form.h"
#include "app/settings_form.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSettings>
#include <QTableWidget>
#include <QTest>
#include <QToolButton>
#include <QTreeWidget>

namespace {

// Item data role holding each tree item's image index; the tests compare it with the icon column
// of mb_node, e.g. 22 for the template's Input sub-node.
constexpr int kImageRole = Qt::UserRole + 1;

// Column-0 texts of the direct children only, in tree order. On the segment this gives one caption
// per device; on a device it gives its sub-node captions.
QStringList Captions(const QTreeWidgetItem* item) {
    QStringList captions;
    for (int i = 0; i < item->childCount(); ++i)
        captions << item->child(i)->text(0);
    return captions;
}

// First top-level item, the segment: devices are its children and sub-nodes its grandchildren.
QTreeWidgetItem* Segment(TMainForm& form) {
    return form.NodeTreeView()->topLevelItem(0);
}

// Runs the add command as the user does: opens the dialog, picks the entry that starts with
// text and presses Add.
void AddThroughCommand(TMainForm& form, const QString& text) {
    FindAction(&form, "MenuItemAddNode")->trigger();
    TAddForm* add = AppWindows().AddForm;
    // QTRY_VERIFY keeps processing events until the dialog is visible or the timeout runs out, so
    // a dialog shown after trigger() returns is still found.
    QTRY_VERIFY(add->isVisible());
    const QList<QListWidgetItem*> hits =
        add->ListBoxAddNode()->findItems(text, Qt::MatchStartsWith);
    // The prefix must start exactly one entry. A failing check here returns from this helper only,
    // and the calling test goes on after it.
    QCOMPARE(hits.size(), 1);
    add->ListBoxAddNode()->setCurrentItem(hits[0]);
    // With a current entry, Add closes the dialog; without one it stays open, as
    // addListFollowsTheBrandAndCancelAddsNothing shows.
    QTest::mouseClick(add->ButtonAdd(), Qt::LeftButton);
    QVERIFY(!add->isVisible());
}

// Presses and releases at the centre of the item's rect on the viewport, so the tree's own mouse
// handling runs. The tests use a right press to aim the delete commands at an item.
void PressOn(TMainForm& form, QTreeWidgetItem* item, Qt::MouseButton button = Qt::LeftButton) {
    QTreeWidget* tree = form.NodeTreeView();
    const QPoint at = tree->visualItemRect(item).center();
    QTest::mousePress(tree->viewport(), button, {}, at);
    QTest::mouseRelease(tree->viewport(), button, {}, at);
}

// Splits on newlines and keeps empty lines, so an empty RFID shows up as "" at its position in the
// value list.
QStringList MemoLines(QPlainTextEdit* memo) {
    return memo->toPlainText().split(QLatin1Char('\n'));
}

} // namespace

// QTest::qExec runs these slots in the order declared here, not in the order of their definitions
// below.
class TNodeTreeTest : public QObject {
    Q_OBJECT
private slots:
    void addCopiesTheTemplateAndDeleteFromASubNodeRemovesTheDevice();
    void addListFollowsTheBrandAndCancelAddsNothing();
    void menuDeleteActsOnTheSelectionWhichMovesToANeighbour();
    void treeOrderCaptionsAndSelection();
    void collapseStateSurvivesF5AndRestart();
    void languageMenuSwitchesMenusGridAndTree();
    void backupThenRestoreGivesBackTheRows();
    void restoringAFileThatIsNoUserDatabaseChangesNothing();
    void aboutBoxUnderTwoBrandsAndInFrench();
    void websiteManualIconsAndDeviceInfo();
};

void TNodeTreeTest::addCopiesTheTemplateAndDeleteFromASubNodeRemovesTheDevice() {
    TGuiFixture f;
    f.MakeTemplate();
    auto form = f.Start({"/KOLVANE"});
    AddThroughCommand(*form, "KUT 10");
    const QString db = UserDb(f);

    // The device row takes name, title, fullnameID, devid and both icons from the template. It
    // gets id 1, and parentID 0 puts it directly under the segment.
    QCOMPARE(RowsOf(db,
                    "SELECT id, pid, parentID, title, name, fullnameID, devid, icon, icon_active"
                    " FROM mb_node WHERE parentID=0"),
             QStringList({"1|1|0|KUT 10 (ab V1.6)|KUT 10|10|000D|20|21"}));
    // The template's three sub-nodes are copied under parentID 1, the new device's id, keeping
    // sorting 1 to 3.
    QCOMPARE(RowsOf(db, "SELECT pid, parentID, sorting, name, icon FROM mb_node WHERE parentID=1"
                        " ORDER BY sorting"),
             QStringList({"1|1|1|Input|22", "1|1|2|Relay 'K1'|25", "1|1|3|Device data|27"}));
    // Every parameter row of each template node, the apostrophe kept; the common rows stay.
    QCOMPARE(RowsOf(db, "SELECT n.name, p.modreg, p.value, p.label FROM mb_parameter p JOIN mb_node"
                        " n ON n.id=p.pid ORDER BY n.id, p.sorting"),
             QStringList({"KUT 10|45010|1|", "KUT 10|45151||", "Input|41001|0|IT",
                          "Input|41003|10|", "Relay 'K1'|41201|it's set|R1"}));
    QCOMPARE(RowsOf(db, "SELECT count(*) FROM mb_parameter WHERE pid=0"), QStringList({"2"}));
    // Maximum 4 is the device plus its three sub-nodes; the popup is hidden again once copying
    // ends.
    QCOMPARE(AppWindows().PopupForm->Balken()->maximum(), 4);
    QVERIFY(!AppWindows().PopupForm->isVisible());
    // Only checks that this INSERT appears in the SQL memo, not where it appears.
    QVERIFY(form->Memo1()->toPlainText().contains("Execute[11]: INSERT INTO mb_node"));

    QTreeWidgetItem* device = Segment(*form)->child(0);
    // The caption has the form "[ address ]  name: tag". Address 0 shows as "-", and an empty tag
    // leaves nothing after the colon.
    QCOMPARE(device->text(0), QStringLiteral("[ - ]  KUT 10: "));
    // The sub-node captions are translations of the stored names shown in the second query above
    // (Input becomes Eingang), not the stored names themselves.
    QCOMPARE(Captions(device), QStringList({"Eingang", "Relais", "Gerätedaten"}));

    // Cancelling the question deletes nothing.
    PressOn(*form, device->child(1), Qt::RightButton);
    // The answer must be queued before the trigger that asks the question. Declining keeps all
    // four rows: the device and its three sub-nodes.
    TDialogService::Instance().QueueAnswer(false);
    FindAction(form.get(), "MenuItemDelNode")->trigger();
    QCOMPARE(RowsOf(db, "SELECT count(*) FROM mb_node"), QStringList({"4"}));

    TDialogService::Instance().ClearMessages();
    // A delete aimed at a sub-node removes its whole device. The question names the device, and
    // afterwards all four node rows and their parameter rows are gone.
    PressOn(*form, Segment(*form)->child(0)->child(1), Qt::RightButton);
    TDialogService::Instance().QueueAnswer(true);
    FindAction(form.get(), "PopupItemDelNode")->trigger();
    QCOMPARE(TDialogService::Instance().Messages(),
             QStringList({"Eintrag löschen [ - ]  KUT 10: ?"}));
    QCOMPARE(RowsOf(db, "SELECT count(*) FROM mb_node"), QStringList({"0"}));
    // Only the rows with pid 0 are left in mb_parameter.
    QCOMPARE(RowsOf(db, "SELECT DISTINCT pid FROM mb_parameter"), QStringList({"0"}));
    QCOMPARE(Segment(*form)->childCount(), 0);
    // The parameter rows of the device and its sub-nodes, ids 1 to 4, are deleted in one
    // statement.
    QVERIFY(form->Memo1()->toPlainText().contains(
        "SQL: DELETE FROM mb_parameter WHERE pid IN(1,2,3,4)"));

    // A press on the segment item deletes nothing and asks nothing.
    AddThroughCommand(*form, "KAI 4");
    TDialogService::Instance().ClearMessages();
    PressOn(*form, Segment(*form));
    TDialogService::Instance().QueueAnswer(true);
    FindAction(form.get(), "MenuItemDelNode")->trigger();
    // No question at all, so the command stops before asking for confirmation.
    QVERIFY(TDialogService::Instance().Messages().isEmpty());
    QCOMPARE(Segment(*form)->childCount(), 1);
    // A device without sub-nodes still gets its parameter rows, with a progress maximum of 1.
    QCOMPARE(AppWindows().PopupForm->Balken()->maximum(), 1);
    // The KUT 10 rows were deleted, so the only joined row belongs to the new KAI 4.
    QCOMPARE(RowsOf(db, "SELECT p.modreg FROM mb_parameter p JOIN mb_node n ON n.id=p.pid"),
             QStringList({"45010"}));
}

void TNodeTreeTest::menuDeleteActsOnTheSelectionWhichMovesToANeighbour() {
    TGuiFixture f;
    f.MakeTemplate();
    auto form = f.Start({});
    AddThroughCommand(*form, "KUT 10");
    AddThroughCommand(*form, "KAI 4");
    QTreeWidget* tree = form->NodeTreeView();
    QTreeWidgetItem* first = Segment(*form)->child(0);
    QTreeWidgetItem* second = Segment(*form)->child(1);
    // KAI 4 sorts before KUT 10 although it was added later; both devices are at address 0.
    QCOMPARE(first->text(0), QStringLiteral("[ - ]  KAI 4: "));
    // Qt::UserRole holds the node id, used below to tell which device is selected after the
    // delete.
    const int firstId = first->data(0, Qt::UserRole).toInt();
    // The mouse was last pressed on the first device, then the keyboard moved to the second's
    // sub-node: the Device menu deletes the second, and its question names it.
    PressOn(*form, first);
    tree->setFocus();
    tree->setCurrentItem(second);
    // Down from the expanded second device lands on its first sub-node, which the next check
    // confirms.
    QTest::keyClick(tree, Qt::Key_Down);
    QCOMPARE(tree->currentItem()->parent(), second);
    TDialogService::Instance().ClearMessages();
    TDialogService::Instance().QueueAnswer(true);
    FindAction(form.get(), "MenuItemDelNode")->trigger();

    // The question names the sub-node's device, not the device last pressed with the mouse.
    QCOMPARE(TDialogService::Instance().Messages(),
             QStringList({"Eintrag löschen [ - ]  KUT 10: ?"}));
    QCOMPARE(Segment(*form)->childCount(), 1);
    // The selection moves to the remaining neighbour, and the selected id, the label and the info
    // panel follow it.
    QCOMPARE(tree->currentItem(), Segment(*form)->child(0));
    QCOMPARE(form->SelectedNodeId(), firstId);
    QCOMPARE(form->NodeLabel()->text(), QStringLiteral("[ - ]  KAI 4: "));
    // QVERIFY2 prints the panel text if the check fails.
    QVERIFY2(form->MemoInfoValue()->toPlainText().startsWith("KAI 4 Analogeingang\n"),
             qPrintable(form->MemoInfoValue()->toPlainText()));

    // The last device gone, the segment is selected and shown.
    TDialogService::Instance().QueueAnswer(true);
    // Deletes the current device, the remaining KAI 4.
    FindAction(form.get(), "MenuItemDelNode")->trigger();
    QCOMPARE(Segment(*form)->childCount(), 0);
    QCOMPARE(tree->currentItem(), Segment(*form));
    QCOMPARE(form->NodeLabel()->text(), QStringLiteral("Modbus-Segment"));
}

void TNodeTreeTest::addListFollowsTheBrandAndCancelAddsNothing() {
    TGuiFixture f;
    f.MakeTemplate();
    auto form = f.Start({});
    FindAction(form.get(), "MenuItemAddNode")->trigger();
    TAddForm* add = AppWindows().AddForm;
    QTRY_VERIFY(add->isVisible());
    QListWidget* list = add->ListBoxAddNode();
    // Two template entries, in this order.
    QCOMPARE(list->count(), 2);
    QCOMPARE(list->item(0)->text(), QStringLiteral("KAI 4 Analogeingang"));
    QCOMPARE(list->item(1)->text(), QStringLiteral("KUT 10 Universaltransmitter (ab V1.6)"));
    // Nothing is preselected, so the Add click below has no entry to add.
    QVERIFY(list->selectedItems().isEmpty());
    // Add without a chosen entry adds nothing and leaves the dialog open.
    QTest::mouseClick(add->ButtonAdd(), Qt::LeftButton);
    QVERIFY(add->isVisible());
    // An entry chosen and then cancelled must still add nothing.
    list->setCurrentRow(1);
    add->findChild<QPushButton*>("ButtonCancel")->click();
    QVERIFY(!add->isVisible());
    QCOMPARE(RowsOf(UserDb(f), "SELECT count(*) FROM mb_node"), QStringList({"0"}));
}

void TNodeTreeTest::treeOrderCaptionsAndSelection() {
    TGuiFixture f;
    f.MakeTemplate();
    auto form = f.Start({"/KOLVANE"});
    // Each KUT 10 takes four node ids and the KAI 4 the next one, so the devices get ids 1, 5, 9
    // and 13. Ids 2 and 6 are the first sub-nodes of the first two devices.
    for (int i = 0; i < 3; ++i)
        AddThroughCommand(*form, "KUT 10");
    AddThroughCommand(*form, "KAI 4");
    const QString db = UserDb(f);
    // Addresses 10, 2, 0 and 2 again, added in that order; the second device at 2 has no tag.
    ExecOnFile(db, "UPDATE mb_node SET addr=10, tag='TT-110' WHERE id=1;"
                   "UPDATE mb_node SET addr=2, tag='TT-102' WHERE id=5;"
                   "UPDATE mb_node SET addr=0, tag='TT-100' WHERE id=9;"
                   "UPDATE mb_node SET addr=2, tag='  ', rfid='4711-0815' WHERE id=13;"
                   "UPDATE mb_node SET tag='Eingang' WHERE id=2;"
                   "UPDATE mb_node SET tag='PT100 Kessel' WHERE id=6;");
    // F5 rebuilds the tree from the database, which was changed behind the form's back.
    QTest::keyClick(form->NodeTreeView(), Qt::Key_F5);

    // Devices are ordered by address as numbers (0, 2, 2, 10, so 10 comes last). At address 2 the
    // KAI 4 comes before the KUT 10. Id 13's tag is only spaces, so its caption shows the RFID
    // instead.
    QCOMPARE(Captions(Segment(*form)),
             QStringList({"[ - ]  KUT 10: TT-100", "[ 2 ]  KAI 4: 4711-0815",
                          "[ 2 ]  KUT 10: TT-102", "[ 10 ]  KUT 10: TT-110"}));
    // Sub-node id 2 has tag 'Eingang' and its caption stays plain "Eingang". The tag 'PT100
    // Kessel' on id 6 below is appended after a colon.
    QCOMPARE(Captions(Segment(*form)->child(3)), QStringList({"Eingang", "Relais", "Gerätedaten"}));
    QTreeWidgetItem* sub = Segment(*form)->child(2)->child(0);
    QCOMPARE(sub->text(0), QStringLiteral("Eingang: PT100 Kessel"));
    QCOMPARE(sub->data(0, kImageRole).toInt(), 22);
    QCOMPARE(Segment(*form)->data(0, kImageRole).toInt(), 30);

    form->NodeTreeView()->setCurrentItem(sub);
    // The label joins the device caption and the sub-node caption with "   |   ".
    QCOMPARE(form->NodeLabel()->text(),
             QStringLiteral("[ 2 ]  KUT 10: TT-102   |   Eingang: PT100 Kessel"));
    QCOMPARE(
        MemoLines(form->MemoInfoLabel()),
        QStringList({"Gerätetyp", "Modbus-Adresse", "Messstelle", "RFID-Kennung", "Datenbank-ID"}));
    // Type, address 2 and tag come from device id 5, while the database id 6 is the selected
    // sub-node's own.
    QCOMPARE(MemoLines(form->MemoInfoValue()),
             QStringList({"KUT 10 Universaltransmitter (ab V1.6)", "2", "TT-102", "", "6"}));
    QCOMPARE(form->SelectedNodeId(), 6);
    QCOMPARE(form->SelectedDeviceName(), QStringLiteral("KUT 10"));
    QAction* write = FindAction(form.get(), "MenuItemWriteToDevice");
    // With a sub-node selected, write is enabled; the actions carry their image index in the
    // "imageIndex" property.
    QVERIFY(write->isEnabled());
    QCOMPARE(write->property("imageIndex").toInt(), 33);
    QCOMPARE(FindAction(form.get(), "MenuItemReadFromDevice")->property("imageIndex").toInt(), 9);

    // The segment: read only, write disabled with its own picture.
    form->NodeTreeView()->setCurrentItem(Segment(*form));
    QVERIFY(!write->isEnabled());
    QCOMPARE(write->property("imageIndex").toInt(), 42);
    QVERIFY(form->findChild<QWidget*>("SpeedButtonReadFromDevice")->isEnabled());
    // For the segment the info panel has only two lines.
    QCOMPARE(MemoLines(form->MemoInfoLabel()), QStringList({"Messstelle", "Datenbank-ID"}));

    // A device at address 0 has no address in the info panel.
    form->NodeTreeView()->setCurrentItem(Segment(*form)->child(0));
    // Index 1 is the Modbus address line.
    QCOMPARE(MemoLines(form->MemoInfoValue())[1], QStringLiteral("keine"));

    // Selecting by address 1 does not take the device at 10; 2 takes the first device at 2.
    form->SelectNodeByAddress(1);
    QCOMPARE(form->NodeTreeView()->currentItem(), Segment(*form));
    form->SelectNodeByAddress(2);
    // child(1) is the KAI 4 with id 13: it is first at address 2 in tree order, though the KUT 10
    // with id 5 was added earlier.
    QCOMPARE(form->NodeTreeView()->currentItem(), Segment(*form)->child(1));

    // A rebuild keeps the selected sub-node selected.
    form->NodeTreeView()->setCurrentItem(Segment(*form)->child(3)->child(2));
    QTest::keyClick(form->NodeTreeView(), Qt::Key_F5);
    // After F5 the item is found again by its node id, 4.
    QCOMPARE(form->NodeTreeView()->currentItem()->data(0, Qt::UserRole).toInt(), 4);
}

void TNodeTreeTest::collapseStateSurvivesF5AndRestart() {
    TGuiFixture f;
    f.MakeTemplate();
    {
        // The first form lives in this block, so it is closed and gone before the restart below
        // opens the same user database.
        auto form = f.Start({});
        AddThroughCommand(*form, "KUT 10");
        AddThroughCommand(*form, "KAI 4");
        // child(1) is the KUT 10 with id 1, because the KAI 4 sorts first. New devices start
        // expanded.
        QTreeWidgetItem* ut = Segment(*form)->child(1);
        QVERIFY(ut->isExpanded());
        form->NodeTreeView()->collapseItem(ut);
        // A collapse is written at once as collapse=1 on the device's mb_node row.
        QCOMPARE(RowsOf(UserDb(f), "SELECT collapse FROM mb_node WHERE id=1"), QStringList({"1"}));
        // Collapsing the segment item stores nothing (its id is no node id).
        form->NodeTreeView()->collapseItem(Segment(*form));
        QCOMPARE(RowsOf(UserDb(f), "SELECT collapse FROM mb_node WHERE id=1"), QStringList({"1"}));
        // The selected segment (id 1) stays selected: the device with node id 1 is not
        // selected, and so not expanded, by the rebuild.
        QCOMPARE(form->NodeTreeView()->currentItem(), Segment(*form));
        QTest::keyClick(form->NodeTreeView(), Qt::Key_F5);
        QCOMPARE(form->NodeTreeView()->currentItem(), Segment(*form));
        // The rebuild takes the collapsed state from the stored column.
        QVERIFY(!Segment(*form)->child(1)->isExpanded());
        form->close();
    }
    auto form = f.Start({});
    QTreeWidgetItem* ut = Segment(*form)->child(1);
    QVERIFY(!ut->isExpanded());
    // A collapsed device still has its three sub-nodes loaded.
    QCOMPARE(ut->childCount(), 3);
    form->NodeTreeView()->expandItem(ut);
    // Expanding writes the column back; RowsOf now reads it as an empty string, not 0.
    QCOMPARE(RowsOf(UserDb(f), "SELECT collapse FROM mb_node WHERE id=1"), QStringList({""}));
}

void TNodeTreeTest::languageMenuSwitchesMenusGridAndTree() {
    TGuiFixture f;
    f.MakeTemplate();
    auto form = f.Start({});
    AddThroughCommand(*form, "KUT 10");
    // A sub-node is selected so that the reselection after each language rebuild can be checked.
    form->NodeTreeView()->setCurrentItem(Segment(*form)->child(0)->child(0));
    QTableWidget* grid = form->ParameterStringGrid();

    FindAction(form.get(), "MenuItemLangEN")->trigger();
    QCOMPARE(form->Language(), QStringLiteral("en"));
    QCOMPARE(WithoutMnemonic(form->findChild<QMenu*>("MenuItemFile")->title()),
             QStringLiteral("File"));
    QCOMPARE(WithoutMnemonic(FindAction(form.get(), "MenuItemAddNode")->text()),
             QStringLiteral("Add device"));
    QCOMPARE(WithoutMnemonic(FindAction(form.get(), "MenuItemAbout")->text()),
             QStringLiteral("About RERUDADadivod ..."));
    // The grid headers are retranslated along with the menus and the tree.
    QCOMPARE(grid->horizontalHeaderItem(0)->text(), QStringLiteral("Parameter"));
    QCOMPARE(grid->horizontalHeaderItem(1)->text(), QStringLiteral("Value"));
    QCOMPARE(Captions(Segment(*form)->child(0)), QStringList({"Input", "Relay", "Device data"}));
    // The rebuild reselects the node and its info panel speaks the new language.
    QCOMPARE(form->NodeTreeView()->currentItem()->text(0), QStringLiteral("Input"));
    QCOMPARE(MemoLines(form->MemoInfoLabel()),
             QStringList({"Device type", "Modbus address", "Measuring point"}));
    QCOMPARE(MemoLines(form->MemoInfoValue())[0],
             QStringLiteral("KUT 10 universal transmitter (from V1.6)"));

    FindAction(form.get(), "MenuItemLangFR")->trigger();
    QCOMPARE(WithoutMnemonic(form->findChild<QMenu*>("MenuItemDevice")->title()),
             QStringLiteral("Appareil"));
    QCOMPARE(grid->horizontalHeaderItem(1)->text(), QStringLiteral("Valeur"));
    QCOMPARE(Captions(Segment(*form)->child(0)),
             QStringList({"Entrée", "Relais", "Données de l'appareil"}));
    // Dialogs take the language when they are shown.
    TSettingsForm* settings = AppWindows().SettingsForm;
    // The settings dialog is opened only after the switch to French, and its title is already in
    // French.
    settings->open();
    QCOMPARE(settings->windowTitle(), QStringLiteral("Paramètres de communication"));
    settings->reject();

    // Switching back to German also restores the German device title in the info panel.
    FindAction(form.get(), "MenuItemLangDE")->trigger();
    QCOMPARE(WithoutMnemonic(form->findChild<QMenu*>("MenuItemFile")->title()),
             QStringLiteral("Datei"));
    QCOMPARE(MemoLines(form->MemoInfoValue())[0],
             QStringLiteral("KUT 10 Universaltransmitter (ab V1.6)"));
    form->close();
    // By the time the form has closed, the last chosen language is stored in the settings file
    // named by these two arguments.
    QSettings store(TGuiFixture::SettingsFile("KOLVANE", "RERUDADadivod"), QSettings::IniFormat);
    QCOMPARE(store.value("Language").toString(), QStringLiteral("de"));
}

void TNodeTreeTest::backupThenRestoreGivesBackTheRows() {
    TGuiFixture f;
    f.MakeTemplate();
    auto form = f.Start({"/KOLVANE"});
    AddThroughCommand(*form, "KUT 10");
    const QString db = UserDb(f);
    // Puts node and parameter rows into one comparable list. The parameter rows are padded with
    // empty strings so UNION ALL gets as many columns as mb_node; a column added to mb_node needs
    // another '' here.
    const char* all =
        "SELECT * FROM mb_node UNION ALL SELECT id, pid, modreg, value, label, '', '',"
        " '', '', '', '', '', '', '', '', '', '', '', '', '', '' FROM mb_parameter";
    const QStringList before = RowsOf(db, all);

    // Cancelled dialogs change nothing; then a backup without extension gets ".dbb".
    FindAction(form.get(), "MenuItemBackup")->trigger();
    // A name without an extension is saved with ".dbb" appended.
    TDialogService::Instance().QueueFileName(f.InCwd("sicherung"));
    FindAction(form.get(), "MenuItemBackup")->trigger();
    const QString backup = f.InCwd("sicherung.dbb");
    QVERIFY(QFile::exists(backup));
    // The directory of the backup is remembered as BackupPath.
    QCOMPARE(form->Settings().BackupPath, f.Cwd());
    QVERIFY(ReadText(f.InCwd("Parsetta.log")).contains("BACKUP in " + backup + "\n"));

    PressOn(*form, Segment(*form)->child(0));
    TDialogService::Instance().QueueAnswer(true);
    FindAction(form.get(), "MenuItemDelNode")->trigger();
    QCOMPARE(Segment(*form)->childCount(), 0);

    // Declining the warning stops the restore. The next trigger answers yes but queues no file, so
    // its file dialog is cancelled; neither brings the device back.
    TDialogService::Instance().QueueAnswer(false);
    FindAction(form.get(), "MenuItemRestore")->trigger();
    TDialogService::Instance().QueueAnswer(true);
    FindAction(form.get(), "MenuItemRestore")->trigger();
    QCOMPARE(Segment(*form)->childCount(), 0);

    TDialogService::Instance().ClearMessages();
    TDialogService::Instance().QueueAnswer(true);
    TDialogService::Instance().QueueFileName(backup);
    FindAction(form.get(), "MenuItemRestore")->trigger();
    // A successful restore shows only the warning, with no message after it.
    QCOMPARE(TDialogService::Instance().Messages(),
             QStringList({"Restore ersetzt die komplette Konfiguration!"}));
    QCOMPARE(RowsOf(db, all), before);
    QCOMPARE(Segment(*form)->childCount(), 1);
    QCOMPARE(Captions(Segment(*form)->child(0)), QStringList({"Eingang", "Relais", "Gerätedaten"}));
    // The refresh flag is reset once the restore's tree rebuild has finished.
    QVERIFY(!form->RefreshInProgress());
    const QString log = ReadText(f.InCwd("Parsetta.log"));
    QVERIFY(log.contains("RESTORE from " + backup + "\n"));
    QVERIFY(log.contains("REFRESH NodeTree\n"));

    // Restoring the open file itself works, and the program keeps working on it.
    TDialogService::Instance().QueueAnswer(true);
    TDialogService::Instance().QueueFileName(db);
    FindAction(form.get(), "MenuItemRestore")->trigger();
    QCOMPARE(RowsOf(db, all), before);
    // Adding after restoring the open file itself shows that the database is still open and
    // writable.
    AddThroughCommand(*form, "KAI 4");
    QCOMPARE(Segment(*form)->childCount(), 2);

    // A backup onto the open database is refused with its reason.
    TDialogService::Instance().ClearMessages();
    // A backup onto the open database is refused before anything is written.
    TDialogService::Instance().QueueFileName(db);
    FindAction(form.get(), "MenuItemBackup")->trigger();
    QCOMPARE(TDialogService::Instance().Messages(),
             QStringList({"Die Sicherung darf nicht die geöffnete Datenbank überschreiben."}));
}

void TNodeTreeTest::restoringAFileThatIsNoUserDatabaseChangesNothing() {
    TGuiFixture f;
    f.MakeTemplate();
    auto form = f.Start({});
    AddThroughCommand(*form, "KUT 10");
    const QString db = UserDb(f);
    const QStringList before = RowsOf(db, "SELECT * FROM mb_node");

    // A plain text file that only has the backup extension.
    const QString text = f.InCwd("notizen.dbb");
    {
        QFile file(text);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("Anlage Halle 3\n");
    }
    const QString other = f.InCwd("fremd.dbb");
    // VACUUM INTO copies devices.db into a valid SQLite file that lacks the user table mb_segment.
    ExecOnFile(f.InCwd("devices.db"), "VACUUM INTO '" + other + "'");
    // Switched to English so the expected messages below are in English.
    FindAction(form.get(), "MenuItemLangEN")->trigger();

    struct TCase {
        QString File;
        QString Message;
    };
    // Three kinds of failure: not a database, a database lacking tables, and a file that does not
    // exist.
    const TCase cases[] = {
        {text, "The file is not a user database: " + text},
        {other, "The file lacks the tables: mb_segment"},
        {f.InCwd("fehlt.dbb"), "Restore failed: " + f.InCwd("fehlt.dbb")},
    };
    for (const TCase& c : cases) {
        TDialogService::Instance().ClearMessages();
        TDialogService::Instance().QueueAnswer(true);
        TDialogService::Instance().QueueFileName(c.File);
        FindAction(form.get(), "MenuItemRestore")->trigger();
        QCOMPARE(TDialogService::Instance().Messages(),
                 QStringList({"Restore replaces the complete configuration!", c.Message}));
        QCOMPARE(RowsOf(db, "SELECT * FROM mb_node"), before);
        QCOMPARE(Segment(*form)->childCount(), 1);
    }
}

void TNodeTreeTest::aboutBoxUnderTwoBrandsAndInFrench() {
    TGuiFixture f;
    f.MakeTemplate();
    {
        // This start shows the about box without a menu command; the check waits for it to become
        // visible.
        auto form = f.Start({}, "/opt/parsetta/parsetta", true);
        TAboutForm* about = AppWindows().AboutForm;
        QTRY_VERIFY(about->isVisible());
        QCOMPARE(about->windowTitle(), QStringLiteral("RERUDADadivod - KOLVANE Messtechnik GmbH"));
        QCOMPARE(about->findChild<QLabel*>("LabelTitle")->text(), QStringLiteral("RERUDADadivod"));
        QCOMPARE(about->findChild<QLabel*>("LabelVersion")->text(),
                 QStringLiteral("Version 1.4.2"));
        QCOMPARE(about->findChild<QLabel*>("LabelDescription")->text(),
                 QStringLiteral("Einstellprogramm für KOLVANE-Modbus-Geräte"));
        QCOMPARE(about->findChild<QCheckBox*>("CheckBoxStartinfo")->text(),
                 QStringLiteral("Diese Info beim Start zeigen"));
        QCOMPARE(about->findChild<QPushButton*>("Button1")->text(),
                 QStringLiteral("Info schließen"));
        QVERIFY(!about->findChild<QLabel*>("Image1")->pixmap().isNull());
        // The about box is closed before the language switch, then reopened through its menu
        // action.
        about->reject();

        FindAction(form.get(), "MenuItemLangFR")->trigger();
        FindAction(form.get(), "MenuItemAbout")->trigger();
        QTRY_VERIFY(about->isVisible());
        QCOMPARE(about->findChild<QCheckBox*>("CheckBoxStartinfo")->text(),
                 QStringLiteral("Présenter ces informations au démarrage"));
        QCOMPARE(about->findChild<QPushButton*>("Button1")->text(), QStringLiteral("Fermer info"));
        QCOMPARE(about->findChild<QLabel*>("LabelDescription")->text(),
                 QStringLiteral("Programme pour gérer les paramètres des appareils Modbus"));
        about->reject();
        form->close();
    }
    {
        // QSettings writes the file when it goes out of scope at the end of this block, so the
        // second Start already reads "en".
        QSettings store(TGuiFixture::SettingsFile("Quillon", "Vantrel"), QSettings::IniFormat);
        store.setValue("Language", "en");
    }
    // Only the program path and the settings file differ from the first start, and the about box
    // shows the other brand's texts in English.
    auto form = f.Start({}, "/usr/local/bin/Vantrel", true);
    TAboutForm* about = AppWindows().AboutForm;
    QTRY_VERIFY(about->isVisible());
    QCOMPARE(about->windowTitle(), QStringLiteral("Vantrel - Quillon Instruments S.A.S."));
    QCOMPARE(about->findChild<QLabel*>("LabelVersion")->text(), QStringLiteral("Version 1.4.2"));
    QCOMPARE(about->findChild<QLabel*>("LabelDescription")->text(),
             QStringLiteral("Program to manage settings of Modbus devices"));
    QCOMPARE(about->findChild<QCheckBox*>("CheckBoxStartinfo")->text(),
             QStringLiteral("Show this infomation at startup"));
    QCOMPARE(about->findChild<QPushButton*>("Button1")->text(), QStringLiteral("Close info"));
    // The longer text in Memo1 follows the brand as well.
    QVERIFY(about->findChild<QPlainTextEdit*>("Memo1")->toPlainText().contains("Quillon"));
}

void TNodeTreeTest::websiteManualIconsAndDeviceInfo() {
    TGuiFixture f;
    f.MakeTemplate();
    auto form = f.Start({"/KOLVANE"});
    // The start sequence loaded the template's option list.
    QCOMPARE(form->OptionListTable().PositionOf("SELECT_IN"), 0);
    TDialogService& dialogs = TDialogService::Instance();
    FindAction(form.get(), "MenuItemWebsite")->trigger();
    // OpenedUrls records each URL passed to the service.
    QCOMPARE(dialogs.OpenedUrls(), QList<QUrl>({QUrl("https://www.kolvane-messtechnik.de")}));
    // Neither the brand's manual nor the bundled one: said, and nothing opened.
    dialogs.ClearMessages();
    FindAction(form.get(), "MenuManual")->trigger();
    // The count is still 1: nothing was opened for the missing manual.
    QCOMPARE(dialogs.OpenedUrls().size(), 1);
    QCOMPARE(dialogs.Messages(),
             QStringList({"Das Handbuch wurde nicht gefunden: " + f.InCwd("ModbusManual.pdf")}));
    // The bundled manual in the window's language, English where that language has none.
    QDir(f.Cwd()).mkpath("manual");
    // Empty files are enough; only their presence counts.
    for (const char* name : {"manual/manual.de.html", "manual/manual.en.html"}) {
        QFile file(f.InCwd(name));
        QVERIFY(file.open(QIODevice::WriteOnly));
    }
    FindAction(form.get(), "MenuManual")->trigger();
    QCOMPARE(dialogs.OpenedUrls().last(), QUrl::fromLocalFile(f.InCwd("manual/manual.de.html")));
    FindAction(form.get(), "MenuItemLangFR")->trigger();
    FindAction(form.get(), "MenuManual")->trigger();
    // There is no manual.fr.html, so French falls back to English.
    QCOMPARE(dialogs.OpenedUrls().last(), QUrl::fromLocalFile(f.InCwd("manual/manual.en.html")));
    // Back to German so that the later messages compared are German.
    FindAction(form.get(), "MenuItemLangDE")->trigger();
    // The brand's own manual wins where it lies.
    {
        QFile pdf(f.InCwd("ModbusManual.pdf"));
        QVERIFY(pdf.open(QIODevice::WriteOnly));
    }
    FindAction(form.get(), "MenuManual")->trigger();
    // Four URLs so far: the website, the German, the English and now the brand's PDF.
    QCOMPARE(dialogs.OpenedUrls().size(), 4);
    QCOMPARE(dialogs.OpenedUrls().last(), QUrl::fromLocalFile(f.InCwd("ModbusManual.pdf")));

    AddThroughCommand(*form, "KUT 10");
    dialogs.ClearMessages();
    // Node id 3 is the second sub-node, Relay, shown at child(1).
    form->SetNodeIcon(3, 24);
    QCOMPARE(Segment(*form)->child(0)->child(1)->data(0, kImageRole).toInt(), 24);
    form->SetNodeIcon(1, 24);
    // Node id 1 is the device itself; the call is refused with a message and the icon stays 20.
    QCOMPARE(Segment(*form)->child(0)->data(0, kImageRole).toInt(), 20);
    QCOMPARE(dialogs.Messages(), QStringList({"Falscher Icon soll gesetzt werden!"}));
    const QString log = ReadText(f.InCwd("Parsetta.log"));
    // Both calls are logged, the refused one too.
    QVERIFY(log.contains("Icon 3 = 24, Level 2\nIcon 1 = 24, Level 1\n"));

    dialogs.ClearMessages();
    TDeviceInfo& info = form->DeviceInfo();
    // Fields left unset (Variante, OEM, Parasatz) show as 0. Padding spaces are trimmed, and
    // 0x0106 is written as the four hex digits "0106".
    info.DeviceType = 13;
    info.HardwareVersion = 'B';
    info.SoftwareVersion = 0x0106;
    info.Address = 7;
    info.Rfid = "A1B2C3";
    info.Maker = " KOLVANE ";
    info.DeviceName = "KUT 10  ";
    info.MeasuringPoint = " TT-101";
    form->findChild<QToolButton*>("DeviceInfoSpeedButton")->click();
    QCOMPARE(dialogs.Messages(),
             QStringList({"DeviceInfo:\r\n\r\nID: 13\r\nVariante: 0\r\nOEM: 0\r\nHWVER: B\r\n"
                          "SWVER: 0106\r\nParasatz: 0\r\nAdresse: 7\r\nRFID: A1B2C3\r\n"
                          "Hersteller: KOLVANE, Geraetename: KUT 10\r\nMessstelle: TT-101"}));
}

int main(int argc, char* argv[]) {
    // The process is prepared before the QApplication is built; qExec then runs every slot of the
    // test object with the command-line options.
    PrepareGuiTestProcess();
    QApplication application(argc, argv);
    TNodeTreeTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "node_tree_guitest.moc"
