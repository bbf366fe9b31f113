// The parameter grid and the wiring view on the real window, over the bundled template: what a
// selection shows, what an edit stores, what an option choice stores and redraws.
#include "gui_fixture.h"

#include "app/add_form.h"
#include "app/app_windows.h"
#include "app/dialog_service.h"
#include "i18n/format_pattern.h"
#include "i18n/strings_grid.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>
#include <QToolButton>
#include <QTreeWidget>
#include <QWheelEvent>
#include <SQLiteCpp/SQLiteCpp.h>

#include <functional>
#include <utility>

namespace {

enum { cCaption, cDisplay, cId, cType, cRW, cValue };

void MakeBundledTemplate(const TGuiFixture& f) {
    SQLite::Database db(f.InCwd(QStringLiteral("devices.db")).toStdString(),
                        SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE);
    const QDir sources(QStringLiteral(PARSETTA_TEMPLATE_SQL_DIR));
    for (const QString& name :
         sources.entryList({QStringLiteral("*.sql")}, QDir::Files, QDir::Name)) {
        QFile file(sources.filePath(name));
        QVERIFY(file.open(QIODevice::ReadOnly));
        db.exec(file.readAll().toStdString());
    }
}

QString Value(const QString& path, const QString& sql) {
    SQLite::Database db(path.toStdString(), SQLite::OPEN_READONLY);
    SQLite::Statement q(db, sql.toStdString());
    return q.executeStep() ? QString::fromUtf8(q.getColumn(0).getText()) : QStringLiteral("<none>");
}

void AddDevice(TMainForm& form, const QString& text) {
    form.findChild<QAction*>(QStringLiteral("MenuItemAddNode"))->trigger();
    TAddForm* add = AppWindows().AddForm;
    QTRY_VERIFY(add->isVisible());
    const QList<QListWidgetItem*> hits = add->ListBoxAddNode()->findItems(text, Qt::MatchContains);
    QCOMPARE(hits.size(), 1);
    add->ListBoxAddNode()->setCurrentItem(hits[0]);
    QTest::mouseClick(add->ButtonAdd(), Qt::LeftButton);
}

QTreeWidgetItem* Device(TMainForm& form) {
    return form.NodeTreeView()->topLevelItem(0)->child(0);
}

QString Cell(TMainForm& form, int row, int column) {
    const QTableWidgetItem* item = form.ParameterStringGrid()->item(row, column);
    return item ? item->text() : QString();
}

QStringList Captions(TMainForm& form) {
    QStringList captions;
    for (int r = 0; !Cell(form, r, cCaption).isEmpty(); ++r)
        captions << Cell(form, r, cCaption);
    return captions;
}

int RowOf(TMainForm& form, const QString& caption) {
    return static_cast<int>(Captions(form).indexOf(caption));
}

// Types text into the value cell's in-place editor and ends the edit with Return.
void TypeInto(TMainForm& form, int row, const QString& text) {
    QTableWidget* grid = form.ParameterStringGrid();
    grid->setCurrentCell(row, cDisplay);
    grid->editItem(grid->item(row, cDisplay));
    auto* editor = grid->viewport()->findChild<QLineEdit*>();
    QVERIFY(editor);
    editor->setText(text);
    QTest::keyClick(editor, Qt::Key_Return);
    QTRY_VERIFY(!grid->viewport()->findChild<QLineEdit*>());
}

QString StoredValue(const TGuiFixture& f, TMainForm& form, int row) {
    return Value(UserDb(f), "SELECT value FROM mb_parameter WHERE id=" + Cell(form, row, cId));
}

void Execute(const QString& path, const QString& sql) {
    SQLite::Database db(path.toStdString(), SQLite::OPEN_READWRITE);
    db.exec(sql.toStdString());
}

// The grid row showing a parameter, found by its id.
int RowOfId(TMainForm& form, const QString& id) {
    for (int row = 0; !Cell(form, row, cId).isEmpty(); ++row)
        if (Cell(form, row, cId) == id)
            return row;
    return -1;
}

QTreeWidgetItem* DeviceNamed(TMainForm& form, const QString& name) {
    QTreeWidgetItem* segment = form.NodeTreeView()->topLevelItem(0);
    for (int i = 0; i < segment->childCount(); ++i)
        if (segment->child(i)->text(0).contains(name))
            return segment->child(i);
    return nullptr;
}

// The stored values of the grid's rows, in grid order.
QStringList StoredValues(const TGuiFixture& f, TMainForm& form) {
    QStringList values;
    for (int row = 0; !Cell(form, row, cId).isEmpty(); ++row)
        values << StoredValue(f, form, row);
    return values;
}

// The value of the option at a list position, from the template database.
QString OptionValue(const TGuiFixture& f, const QString& type, int position) {
    return Value(f.InCwd(QStringLiteral("devices.db")),
                 "SELECT value FROM mb_option WHERE pid=(SELECT id FROM mb_select WHERE title='" +
                     type + "') ORDER BY sorting LIMIT " + QString::number(position) + ",1");
}

// The offscreen platform leaves no window active after a popup closed; a desktop gives the
// activation back to the window the popup belonged to.
void Activate(TMainForm& form) {
    form.activateWindow();
    QApplication::setActiveWindow(&form);
    QTRY_COMPARE(QApplication::activeWindow(), &form);
}

// Clicks an item of the opened list.
void ChooseWithMouse(QComboBox* list, int index) {
    QAbstractItemView* view = list->view();
    const QRect item = view->visualRect(view->model()->index(index, 0)) & view->viewport()->rect();
    // A list opened by a press ignores a release close by for a double-click interval, so that
    // the opening click chooses nothing; a person's choosing click comes later than that.
    QTest::qWait(QApplication::doubleClickInterval() + 50);
    QTest::mouseMove(view->viewport(), item.center());
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, item.center());
}

QString Picture(TMainForm& form, int place) {
    return form.WiringImage(place)->property("picture").toString();
}

} // namespace

class TParameterGridTest : public QObject {
    Q_OBJECT
private slots:
    void selectionFillsGridAndWiring();
    void editsAreCheckedThenStored();
    void optionChoicesStayInTheirRowAndNeedADeliberateChoice();
    void readOnlyRowsStayReadOnlyAndColumnsFollowServiceMode();
    void openEditIsStoredByEveryWayOutOfTheGrid();
    void failedRebuildsEndTheRefreshAndStillRedrawTheWiring();
    void writableValuesAreMarkedAndLongNodesGrowTheGrid();
    void editingShowsItsRulesAndMarksEditedRows();
    void labelChoiceRefillsTheGridAtOnce();
    void statusRowsNameTheirSetBits();
};

void TParameterGridTest::statusRowsNameTheirSetBits() {
    TGuiFixture f;
    MakeBundledTemplate(f);
    auto form = f.Start({"/KOLVANE"});
    AddDevice(*form, "KUT 10 Universaltransmitter (ab");
    QVERIFY(Device(*form));
    form->NodeTreeView()->setCurrentItem(Device(*form));
    const int status = RowOf(*form, "Gerätestatus");
    QVERIFY2(status >= 0, qPrintable(Captions(*form).join(',')));
    QCOMPARE(Cell(*form, status, cDisplay), rs_grid::rskeinbit.Text());
    // Sensor break and relay 1 as a device reports them: bits 1 and 8.
    Execute(UserDb(f), "UPDATE mb_parameter SET value='9' WHERE id=" + Cell(*form, status, cId));
    form->NodeTreeView()->setCurrentItem(Device(*form)->child(0));
    form->NodeTreeView()->setCurrentItem(Device(*form));
    QCOMPARE(Cell(*form, status, cDisplay), QStringLiteral("Fühlerbruch, Relais 1 ein"));
    QCOMPARE(Cell(*form, status, cValue), QStringLiteral("9"));
    // Passing over the row stores nothing: the names are no value.
    QTableWidget* grid = form->ParameterStringGrid();
    grid->setCurrentCell(status, cDisplay);
    grid->setCurrentCell(0, cDisplay);
    form->CommitParameterEdit();
    QCOMPARE(StoredValue(f, *form, status), QStringLiteral("9"));
}

void TParameterGridTest::editingShowsItsRulesAndMarksEditedRows() {
    TGuiFixture f;
    MakeBundledTemplate(f);
    auto form = f.Start({"/KOLVANE"});
    AddDevice(*form, "KUT 10 Universaltransmitter (ab");
    QVERIFY(Device(*form));
    form->NodeTreeView()->setCurrentItem(Device(*form)->child(0));
    QTableWidget* grid = form->ParameterStringGrid();
    const int filter = RowOf(*form, "Filterzeit (0,1 s)"); // UINT16, 0..600
    const int start = RowOf(*form, "Messbereichsanfang");
    const QString range = FormatResource(rs_grid::rsbereich.Text(), {"0", "600"});
    // The row's rules: in its tooltip, and in the status bar once the row is selected.
    QVERIFY2(grid->item(filter, cDisplay)->toolTip().contains(range),
             qPrintable(grid->item(filter, cDisplay)->toolTip()));
    grid->setCurrentCell(filter, cDisplay);
    QVERIFY2(form->StatusPanelText(0).startsWith(range), qPrintable(form->StatusPanelText(0)));
    QVERIFY(form->StatusPanelText(0).contains(
        FormatResource(rs_grid::rswerkseinst.Text(), {Cell(*form, filter, cValue)})));
    // An option row names its factory choice by its caption.
    grid->setCurrentCell(0, cDisplay);
    QVERIFY2(form->StatusPanelText(0).contains(
                 FormatResource(rs_grid::rswerkseinst.Text(), {QStringLiteral("4–20 mA")})),
             qPrintable(form->StatusPanelText(0)));

    // A corrected value: the status bar says what was typed, what was stored and why.
    TypeInto(*form, filter, "9999");
    QCOMPARE(Cell(*form, filter, cDisplay), QStringLiteral("600"));
    QCOMPARE(form->StatusPanelText(0),
             FormatResource(rs_grid::rskorrigiert.Text(), {"9999", "600", range}));

    // The edited row is marked, also after the node is shown again, and only that row.
    const auto bold = [&](int row) { return grid->item(row, cCaption)->font().bold(); };
    QVERIFY(bold(filter));
    QVERIFY(!bold(start));
    form->NodeTreeView()->setCurrentItem(Device(*form));
    form->NodeTreeView()->setCurrentItem(Device(*form)->child(0));
    QVERIFY(bold(RowOf(*form, "Filterzeit (0,1 s)")));
    QVERIFY(!bold(RowOf(*form, "Messbereichsanfang")));
    QVERIFY(form->EditedSinceLastPass(Cell(*form, filter, cId).toInt()));
}

void TParameterGridTest::labelChoiceRefillsTheGridAtOnce() {
    TGuiFixture f;
    MakeBundledTemplate(f);
    auto form = f.Start({"/KOLVANE"});
    AddDevice(*form, "KUT 10 Universaltransmitter (ab");
    QVERIFY(Device(*form));
    form->NodeTreeView()->setCurrentItem(Device(*form)->child(0));
    QVERIFY(!Captions(*form).contains(QStringLiteral("Anschlussart")));
    QTableWidget* grid = form->ParameterStringGrid();
    // The input type (a label) becomes a resistance thermometer: its rows appear at once,
    // without selecting the node again, and the wiring view is redrawn.
    grid->setCurrentCell(0, cDisplay);
    const auto drawn = [&] {
        return form->Memo1()->toPlainText().count(QStringLiteral("--- showBeschaltung ---"));
    };
    const qsizetype drawnBefore = drawn();
    form->OpenOptionList();
    QComboBox* list = form->SelectComboBox();
    QTRY_VERIFY(list->view()->isVisible());
    // Chosen as the list does it: it closes, then reports the choice.
    list->setCurrentIndex(3);
    list->hidePopup();
    emit list->activated(3);
    QCOMPARE(StoredValue(f, *form, 0), OptionValue(f, QStringLiteral("SELECT_UT_INPUT"), 3));
    QVERIFY2(Captions(*form).contains(QStringLiteral("Anschlussart")),
             qPrintable(Captions(*form).join(',')));
    QVERIFY(!Captions(*form).contains(QStringLiteral("Messbereichsanfang")));
    QVERIFY(drawn() > drawnBefore);
    QCOMPARE(grid->currentRow(), 0);
}

void TParameterGridTest::selectionFillsGridAndWiring() {
    TGuiFixture f;
    MakeBundledTemplate(f);
    auto form = f.Start({"/KOLVANE"});
    AddDevice(*form, "KUT 10 Universaltransmitter (ab");
    QVERIFY(Device(*form));
    QTreeWidgetItem* device = Device(*form);
    QVERIFY(device);

    form->NodeTreeView()->setCurrentItem(device->child(0));
    QCOMPARE(Captions(*form), QStringList({"Eingangsart", "Filterzeit (0,1 s)",
                                           "Messbereichsanfang", "Messbereichsende", "Einheit",
                                           "Verhalten bei Fühlerbruch", Cell(*form, 6, cCaption)}));
    // The option's caption in the value column, its number in the service column; the hidden
    // calibration row (access 7) and the rows of other input types are not shown.
    QCOMPARE(Cell(*form, 0, cDisplay), QStringLiteral("4–20 mA"));
    QCOMPARE(Cell(*form, 0, cValue), QStringLiteral("1"));
    QCOMPARE(Cell(*form, 0, cType), QStringLiteral("SELECT_UT_INPUT"));
    QCOMPARE(Cell(*form, 0, cRW), QStringLiteral("RW"));
    QCOMPARE(Cell(*form, 6, cRW), QStringLiteral("R"));
    QVERIFY(!Captions(*form).contains(QStringLiteral("Anschlussart")));
    QVERIFY(!form->ParameterStringGrid()->isColumnHidden(cValue));
    QVERIFY(form->Memo1()->toPlainText().contains("Abhängigkeits-Label IT = 1"));

    // The wiring of a 4-20 mA input, current output, no relays; the device body from the brand.
    QVERIFY(form->PanelBESCHALTUNG()->isVisible());
    QCOMPARE(form->LabelDEVICE()->text(), QStringLiteral("KUT 10"));
    const QStringList pictures = {"DEVICE_GR", "IN1_MA_L", "", "",          "OUT4_STROM_R",
                                  "POWER",     "MODBUS",   "", "TRENNLINIE"};
    for (int place = 0; place < 9; ++place) {
        QCOMPARE(Picture(*form, place), pictures[place]);
        QCOMPARE(form->WiringImage(place)->pixmap().isNull(), pictures[place].isEmpty());
    }
    QVERIFY(form->Memo1()->toPlainText().contains("devid = 000D"));

    form->NodeTreeView()->setCurrentItem(form->NodeTreeView()->topLevelItem(0));
    QVERIFY(!form->PanelBESCHALTUNG()->isVisible());
    // The segment shows the common rows.
    QCOMPARE(Captions(*form), QStringList({"Segmentname", "Segment-Kennzeichen"}));
}

void TParameterGridTest::editsAreCheckedThenStored() {
    TGuiFixture f;
    MakeBundledTemplate(f);
    auto form = f.Start({"/KOLVANE"});
    AddDevice(*form, "KUT 10 Universaltransmitter (ab");
    QVERIFY(Device(*form));
    form->NodeTreeView()->setCurrentItem(Device(*form)->child(0));
    const int filter = RowOf(*form, "Filterzeit (0,1 s)"); // UINT16, 0..600
    const int start = RowOf(*form, "Messbereichsanfang");  // FLOAT, -20..20

    // Above the limit: the cell shows the limit, and the limit is stored as the editor closes.
    TypeInto(*form, filter, "700");
    QCOMPARE(Cell(*form, filter, cDisplay), QStringLiteral("600"));
    QCOMPARE(Cell(*form, filter, cValue), QStringLiteral("600"));
    QCOMPARE(StoredValue(f, *form, filter), QStringLiteral("600"));

    // Passing over a row stores nothing, not even a limit in place of a value it cannot hold.
    Execute(UserDb(f),
            "UPDATE mb_parameter SET value='Error' WHERE id=" + Cell(*form, filter, cId));
    form->NodeTreeView()->setCurrentItem(Device(*form));
    form->NodeTreeView()->setCurrentItem(Device(*form)->child(0));
    form->ParameterStringGrid()->setCurrentCell(filter, cDisplay);
    form->ParameterStringGrid()->setCurrentCell(start, cDisplay);
    form->ParameterStringGrid()->setCurrentCell(filter, cDisplay);
    form->NodeTreeView()->setCurrentItem(Device(*form));
    form->NodeTreeView()->setCurrentItem(Device(*form)->child(0));
    QCOMPARE(StoredValue(f, *form, filter), QStringLiteral("Error"));

    TypeInto(*form, filter, "abc");
    QCOMPARE(Cell(*form, filter, cDisplay), QStringLiteral("0"));
    TypeInto(*form, filter, "50");
    QCOMPARE(StoredValue(f, *form, filter), QStringLiteral("50"));
    // The same value again stores nothing.
    const int updates = form->Memo1()->toPlainText().count("Execute[7]");
    TypeInto(*form, filter, "50");
    form->ParameterStringGrid()->setCurrentCell(start, cDisplay);
    QCOMPARE(form->Memo1()->toPlainText().count("Execute[7]"), updates);

    TypeInto(*form, start, "25");
    QCOMPARE(Cell(*form, start, cDisplay), QStringLiteral("20"));
    TypeInto(*form, start, "-1.5");
    QCOMPARE(StoredValue(f, *form, start), QStringLiteral("-1.5"));

    // A text with an apostrophe reaches the row and its copy target; the tree is rebuilt.
    form->NodeTreeView()->setCurrentItem(Device(*form));
    const int tag = RowOf(*form, "Messstelle");
    QVERIFY(tag >= 0);
    TypeInto(*form, tag, "it's TT-1");
    QCOMPARE(StoredValue(f, *form, tag), QStringLiteral("it's TT-1"));
    QCOMPARE(Value(UserDb(f), "SELECT tag FROM mb_node WHERE id=1"), QStringLiteral("it's TT-1"));
    QTRY_VERIFY(Device(*form)->text(0).endsWith(QStringLiteral("it's TT-1")));
    // ASCII16: at most 16 characters.
    TypeInto(*form, RowOf(*form, "Messstelle"), "ABCDEFGHIJKLMNOPQRST");
    QCOMPARE(Cell(*form, RowOf(*form, "Messstelle"), cDisplay), QStringLiteral("ABCDEFGHIJKLMNOP"));
}

void TParameterGridTest::optionChoicesStayInTheirRowAndNeedADeliberateChoice() {
    // Outside service mode only two columns show: closing the list must not let the grid step
    // to the next cell, which lies in the next row then.
    for (const bool service : {false, true}) {
        TGuiFixture f;
        MakeBundledTemplate(f);
        auto form = f.Start(service ? QStringList{"/KOLVANE"} : QStringList{});
        AddDevice(*form, "KUT 10 Universaltransmitter (ab");
        QVERIFY(Device(*form));
        Activate(*form);
        form->NodeTreeView()->setCurrentItem(Device(*form)->child(0));
        QTableWidget* grid = form->ParameterStringGrid();
        QComboBox* list = form->SelectComboBox();
        const int type = RowOf(*form, "Eingangsart");
        const int unit = RowOf(*form, "Einheit");
        const int sensorBreak = RowOf(*form, "Verhalten bei Fühlerbruch");
        QStringList expected = StoredValues(f, *form);

        // A desktop gives the keyboard back to the list as its popup closes, right before the
        // choice is reported; the list then hides, and the grid must not take the focus this
        // passes on as a step to its next cell, nor the choice go to another row.
        grid->setCurrentCell(unit, cDisplay);
        QVERIFY(list->isVisible());
        list->setFocus();
        QTRY_VERIFY(list->hasFocus());
        list->setCurrentIndex(1);
        emit list->activated(1);
        expected[unit] = OptionValue(f, Cell(*form, unit, cType), 1);
        QCOMPARE(StoredValues(f, *form), expected);
        QCOMPARE(grid->currentRow(), unit);

        // Mouse: a click on the value opens the list, a click on an option chooses it.
        const QRect unitCell = grid->visualRect(grid->model()->index(unit, cDisplay));
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, unitCell.center());
        // The list is laid over the selected cell; should the click not have opened it, a click
        // on the list does.
        if (!list->view()->isVisible() && list->isVisible())
            QTest::mouseClick(list, Qt::LeftButton, {}, list->rect().center());
        QTRY_VERIFY(list->view()->isVisible());
        ChooseWithMouse(list, 0);
        QTRY_VERIFY(!list->view()->isVisible());
        expected[unit] = OptionValue(f, Cell(*form, unit, cType), 0);
        QCOMPARE(StoredValues(f, *form), expected);
        QCOMPARE(grid->currentRow(), unit);

        // Keyboard: arrows move through the rows, over option rows too, and change nothing.
        Activate(*form);
        grid->setFocus();
        grid->setCurrentCell(type, cDisplay);
        for (int row = type; row < sensorBreak; ++row)
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
        QCOMPARE(grid->currentRow(), sensorBreak);
        QVERIFY(list->isVisible());
        // A wheel turn over the list laid over the cell changes nothing either.
        QWheelEvent wheel(QPointF(5, 5), list->mapToGlobal(QPointF(5, 5)), {}, {0, -120},
                          Qt::NoButton, {}, Qt::NoScrollPhase, false);
        QApplication::sendEvent(list, &wheel);
        QCOMPARE(StoredValues(f, *form), expected);
        QCOMPARE(grid->currentRow(), sensorBreak);
        // Return opens the list; Down and Return choose the next option.
        const int before = list->currentIndex();
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QTRY_VERIFY(list->view()->isVisible());
        QTest::keyClick(list->view(), Qt::Key_Down);
        QTest::keyClick(list->view(), Qt::Key_Return);
        QTRY_VERIFY(!list->view()->isVisible());
        QCOMPARE(list->currentIndex(), before + 1);
        expected[sensorBreak] = OptionValue(f, Cell(*form, sensorBreak, cType), before + 1);
        QCOMPARE(StoredValues(f, *form), expected);
        QCOMPARE(grid->currentRow(), sensorBreak);
        // The keyboard is back with the grid: Escape closes an opened list without a choice.
        Activate(*form);
        QTRY_COMPARE(QApplication::focusWidget(), grid);
        QTest::keyClick(grid, Qt::Key_F4);
        QTRY_VERIFY(list->view()->isVisible());
        QTest::keyClick(list->view(), Qt::Key_Down);
        QTest::keyClick(list->view(), Qt::Key_Escape);
        QTRY_VERIFY(!list->view()->isVisible());
        Activate(*form);
        QTRY_COMPARE(QApplication::focusWidget(), grid);
        QCOMPARE(StoredValues(f, *form), expected);

        // The input type (refresh "2"): the input picture follows the choice.
        grid->setCurrentCell(type, cDisplay);
        QTest::keyClick(grid, Qt::Key_Down, Qt::AltModifier);
        QTRY_VERIFY(list->view()->isVisible());
        QCOMPARE(list->count(), 7);
        ChooseWithMouse(list, 2);
        QTRY_VERIFY(!list->view()->isVisible());
        expected[type] = "2";
        QCOMPARE(StoredValues(f, *form), expected);
        QCOMPARE(Cell(*form, type, cDisplay), QStringLiteral("0–10 V"));
        QCOMPARE(Picture(*form, 1), QStringLiteral("IN1_V_L"));
        form->close();
    }
}

void TParameterGridTest::readOnlyRowsStayReadOnlyAndColumnsFollowServiceMode() {
    TGuiFixture f;
    MakeBundledTemplate(f);
    auto form = f.Start({"/KOLVANE"});
    AddDevice(*form, "KUT 10 Universaltransmitter (ab");
    QVERIFY(Device(*form));
    form->NodeTreeView()->setCurrentItem(Device(*form)->child(4)); // device data: read only
    QTableWidget* grid = form->ParameterStringGrid();
    grid->setCurrentCell(1, cDisplay);
    QCOMPARE(Cell(*form, 1, cRW), QStringLiteral("R"));
    QVERIFY(!form->PendingEdit());
    QVERIFY(!(grid->item(1, cDisplay)->flags() & Qt::ItemIsEditable));
    grid->editItem(grid->item(1, cDisplay));
    QVERIFY(!grid->viewport()->findChild<QLineEdit*>());
    form->close();
    form.reset();

    // Outside service mode only caption and value show, the value taking the rest of the width.
    auto plain = f.Start({});
    plain->NodeTreeView()->setCurrentItem(Device(*plain)->child(0));
    QTableWidget* g = plain->ParameterStringGrid();
    for (int column = cId; column <= cValue; ++column)
        QVERIFY(g->isColumnHidden(column));
    QCOMPARE(g->columnWidth(cDisplay), g->viewport()->width() - g->columnWidth(cCaption));
    QCOMPARE(Cell(*plain, 0, cDisplay), QStringLiteral("4–20 mA"));
}

void TParameterGridTest::openEditIsStoredByEveryWayOutOfTheGrid() {
    TGuiFixture f;
    MakeBundledTemplate(f);
    auto form = f.Start({"/KOLVANE"});
    AddDevice(*form, "KUT 10 Universaltransmitter (ab");
    QVERIFY(Device(*form));
    form->DeviceConnection().SetSettleMs(20);
    QTreeWidget* tree = form->NodeTreeView();
    tree->setCurrentItem(Device(*form)->child(0));
    const QString filter = Cell(*form, RowOf(*form, "Filterzeit (0,1 s)"), cId);
    auto* write = form->findChild<QToolButton*>(QStringLiteral("SpeedButtonWriteToDevice"));
    const std::pair<const char*, std::function<void()>> ways[] = {
        {"tree selection", [&] { tree->setCurrentItem(Device(*form)); }},
        {"refresh", [&] { QTest::keyClick(tree, Qt::Key_F5); }},
        {"write tool button", [&] { QTest::mouseClick(write, Qt::LeftButton); }},
        {"language switch", [&] { FindAction(form.get(), "MenuItemLangEN")->trigger(); }},
        {"closing the window", [&] { form->close(); }},
    };
    int typed = 100;
    for (const auto& [way, leave] : ways) {
        tree->setCurrentItem(Device(*form)->child(0));
        QTableWidget* grid = form->ParameterStringGrid();
        const int row = RowOfId(*form, filter);
        grid->setCurrentCell(row, cDisplay);
        grid->editItem(grid->item(row, cDisplay));
        // The editor of the round before may still wait for its deletion.
        QLineEdit* editor = nullptr;
        for (QLineEdit* open : grid->viewport()->findChildren<QLineEdit*>())
            editor = open->isVisible() ? open : editor;
        QVERIFY(editor);
        // Typed, not yet confirmed: the editor is still open when the grid is left.
        editor->setText(QString::number(++typed));
        leave();
        QVERIFY2(write->isEnabled() || QString(way) == "closing the window", way);
        QCOMPARE(Value(UserDb(f), "SELECT value FROM mb_parameter WHERE id=" + filter),
                 QString::number(typed));
    }
}

void TParameterGridTest::failedRebuildsEndTheRefreshAndStillRedrawTheWiring() {
    TGuiFixture f;
    MakeBundledTemplate(f);
    auto form = f.Start({"/KOLVANE"});
    AddDevice(*form, "KUT 10 Universaltransmitter (ab");
    AddDevice(*form, "KAI 4 Analogeingang 4fach");
    QTreeWidget* tree = form->NodeTreeView();
    QTRY_VERIFY(DeviceNamed(*form, "KAI 4"));
    TDialogService& dialogs = TDialogService::Instance();
    const QString good = f.InCwd("good.dbb");
    dialogs.QueueFileName(good);
    FindAction(form.get(), "MenuItemBackup")->trigger();
    QVERIFY(QFile::exists(good));
    // A backup whose segments cannot be read (a computed column calls a function the program
    // lacks): it passes the checks of a restore, and building its tree fails.
    const QString broken = f.InCwd("broken.dbb");
    QVERIFY(QFile::copy(good, broken));
    Execute(broken, "ALTER TABLE mb_segment ADD COLUMN broken AS (no_such_function(id))");
    dialogs.ClearMessages();
    dialogs.QueueAnswer(true);
    dialogs.QueueFileName(broken);
    FindAction(form.get(), "MenuItemRestore")->trigger();
    QCOMPARE(dialogs.Messages().filter("no_such_function").size(), 1);
    QVERIFY(!form->RefreshInProgress());
    dialogs.QueueAnswer(true);
    dialogs.QueueFileName(good);
    FindAction(form.get(), "MenuItemRestore")->trigger();
    QTRY_VERIFY(DeviceNamed(*form, "KUT 10"));
    tree->setCurrentItem(DeviceNamed(*form, "KUT 10")->child(0));
    const int filter = RowOf(*form, "Filterzeit (0,1 s)");
    TypeInto(*form, filter, "77");
    QCOMPARE(StoredValue(f, *form, filter), QStringLiteral("77"));
    QCOMPARE(form->LabelDEVICE()->text(), QStringLiteral("KUT 10"));

    // A node whose label holds no integer cannot fill the grid; the wiring view still shows the
    // device selected, not the one before.
    QTreeWidgetItem* analogue = DeviceNamed(*form, "KAI 4");
    Execute(UserDb(f), "INSERT INTO mb_parameter (pid, sorting, type, value, factory, label)"
                       " VALUES (" +
                           analogue->data(0, Qt::UserRole).toString() +
                           ", 999, 'UINT16', 'x', '', 'ZZ')");
    dialogs.ClearMessages();
    tree->setCurrentItem(analogue);
    QCOMPARE(dialogs.Messages().size(), 1);
    QCOMPARE(form->LabelDEVICE()->text(), QStringLiteral("KAI 4"));
    QVERIFY(!form->RefreshInProgress());
}

void TParameterGridTest::writableValuesAreMarkedAndLongNodesGrowTheGrid() {
    TGuiFixture f;
    MakeBundledTemplate(f);
    auto form = f.Start({"/KOLVANE"});
    AddDevice(*form, "KUT 10 Universaltransmitter (ab");
    QVERIFY(Device(*form));
    QTableWidget* grid = form->ParameterStringGrid();
    const QColor marked = grid->palette().color(QPalette::ToolTipBase);
    QVERIFY(marked != grid->palette().color(QPalette::Base));
    const auto background = [&](int row) {
        const QRect cell = grid->visualRect(grid->model()->index(row, cDisplay));
        return grid->viewport()->grab().toImage().pixelColor(cell.right() - 3, cell.center().y());
    };
    // Input: the filter time (RW) is marked, the reserved row (R) is not; the selected row is
    // drawn as selected.
    form->NodeTreeView()->setCurrentItem(Device(*form)->child(0));
    grid->setCurrentCell(RowOf(*form, "Filterzeit (0,1 s)"), cCaption);
    const int reserved = static_cast<int>(Captions(*form).size()) - 1;
    QCOMPARE(Cell(*form, reserved, cRW), QStringLiteral("R"));
    QCOMPARE(background(RowOf(*form, "Messbereichsanfang")), marked);
    QVERIFY(background(reserved) != marked);
    QVERIFY(background(RowOf(*form, "Filterzeit (0,1 s)")) != marked);

    // A node with more rows than the grid was designed for shows them all.
    SQLite::Database db(UserDb(f).toStdString(), SQLite::OPEN_READWRITE);
    for (int i = 0; i < 60; ++i)
        db.exec("INSERT INTO mb_parameter (pid, sorting, modreg, type, value, textID) VALUES"
                " (6, " +
                std::to_string(100 + i) + ", 49000, 'UINT16', '" + std::to_string(i) + "', 9)");
    form->NodeTreeView()->setCurrentItem(Device(*form)->child(2));
    form->NodeTreeView()->setCurrentItem(Device(*form)->child(4));
    QCOMPARE(grid->rowCount(), 64);
    QCOMPARE(Cell(*form, 63, cValue), QStringLiteral("59"));
}

int main(int argc, char* argv[]) {
    PrepareGuiTestProcess();
    QApplication application(argc, argv);
    TParameterGridTest test;
    return QTest::qExec(&test, argc, argv);
}
#include "parameter_grid_guitest.moc"
