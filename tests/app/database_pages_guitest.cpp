// The database pages in service mode: how the window reaches them, the ready-made queries, the
// SQL terminal and editing in both grids, checked against what the database files hold.
#include "gui_fixture.h"
#include "sql_file.h"

#include "app/database_page.h"
#include "app/dialog_service.h"
#include "i18n/strings_dbpage.h"
#include "i18n/strings_main.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QCryptographicHash>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QStackedWidget>
#include <QTest>
#include <QToolButton>
#include <QTreeWidget>

namespace {

using TNav = TQueryResultModel::TNavigateBtn;

// Hashes the whole file, so that any written byte shows as a different hash, even one that no
// query would reveal.
QByteArray FileHash(const QString& path) {
    QFile file(path);
    file.open(QIODevice::ReadOnly);
    return QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha256);
}

// Returns the first push button whose caption matches exactly, or nullptr. Tests use nullptr to
// prove a button is absent.
QPushButton* ReadyButton(TDatabasePage* page, const QString& caption) {
    for (QPushButton* button : page->findChildren<QPushButton*>()) {
        if (button->text() == caption)
            return button;
    }
    return nullptr;
}

// Gives -1 for an unknown column; model().index() then returns an invalid index.
int Column(TDatabasePage* page, const char* name) {
    for (int i = 0; i < page->Model().columnCount(); ++i) {
        if (page->Model().ColumnName(i) == QLatin1String(name))
            return i;
    }
    return -1;
}

// Types text into a cell of the grid as a user does: the editor opens on the cell, the text
// replaces what it holds, Enter closes it.
void TypeIntoCell(TDatabasePage* page, int row, const char* column, const QString& text) {
    TDbGrid* grid = page->Grid();
    const QModelIndex cell = page->Model().index(row, Column(page, column));
    // The grid needs the focus so that the editor it opens becomes QApplication::focusWidget.
    grid->setFocus();
    grid->setCurrentIndex(cell);
    grid->edit(cell);
    // A QPointer turns null when the delegate deletes the editor, which is how the wait below sees
    // that the edit was stored.
    QPointer<QLineEdit> editor = qobject_cast<QLineEdit*>(QApplication::focusWidget());
    QVERIFY(editor);
    // Selecting everything first makes the typed text replace the cell's contents instead of being
    // inserted into them.
    editor->selectAll();
    QTest::keyClicks(editor, text);
    QTest::keyClick(editor, Qt::Key_Return);
    // The delegate stores the text and closes the editor once the key press is done.
    QTRY_VERIFY(editor.isNull());
}

// Return in the terminal runs the text the way a user's key press would, through the page's own
// handling.
void RunInput(TDatabasePage* page, const QString& text) {
    page->SQLTerminalEdit()->setFocus();
    page->SQLTerminalEdit()->setText(text);
    QTest::keyClick(page->SQLTerminalEdit(), Qt::Key_Return);
}

// Each run adds a line to the log, so last() is the trace of the most recent query or statement.
QStringList MemoLines(TMainForm& form) {
    return form.Memo1()->toPlainText().split(QLatin1Char('\n'));
}

} // namespace

class TDatabasePagesTest : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void databaseButtonAndPageToggleMoveBetweenPages();
    void readyMadeButtonsRunOnTheirPagesDatabase();
    void queriesAndStatementsOfTheTerminal();
    void userGridEditChangesExactlyThatFieldAsTyped();
    void templateChangesOnlyWithReadonlyCleared();
    void aJoinIsReadOnlyAndThePageSaysSo();
    void aBadStatementReportsTheDatabaseAndChangesNeitherFile();
    void leavingAnUnpostedEditDropsIt();
    void userDatabaseChangesShowInTheTreeOnLeavingThePage();
    void deletionAsksFirst();

private:
    void StartProgram();
    TDatabasePage* UserPage() { return Form->UserDatabasePage(); }
    TDatabasePage* TemplatePage() { return Form->TemplateDatabasePage(); }
    QString TemplateDb() const { return F->InCwd(QStringLiteral("devices.db")); }

    // Both objects are rebuilt for each test. cleanup resets Form before F so that the window
    // closes before the fixture's folders go.
    std::unique_ptr<TGuiFixture> F;
    std::unique_ptr<TMainForm> Form;
};

void TDatabasePagesTest::init() {
    F = std::make_unique<TGuiFixture>();
    F->MakeTemplate();
    // Adds a diagnostics table and a PNG row to the template, so that the ready-made "Diagnose"
    // and "PNG" queries return rows.
    ExecOnFile(TemplateDb(),
               "CREATE TABLE mb_diag (id INTEGER PRIMARY KEY, devid text, modreg int);"
               "INSERT INTO mb_diag VALUES (1,'000D',41301),(2,'000D',41303);"
               "INSERT INTO mb_png (devid, pos, png) VALUES ('000D', 1, 'IN_MA');");
    TDialogService::Instance().ClearMessages();
}

void TDatabasePagesTest::cleanup() {
    Form.reset();
    F.reset();
}

void TDatabasePagesTest::StartProgram() {
    Form = F->Start({QStringLiteral("/KOLVANE")});
    QVERIFY(Form->NodeTreeView()->topLevelItemCount() > 0);
    Form->activateWindow();
    // Several tests check focus and default buttons, and those only hold once the window is
    // active.
    QVERIFY(QTest::qWaitForWindowActive(Form.get()));
}

void TDatabasePagesTest::databaseButtonAndPageToggleMoveBetweenPages() {
    StartProgram();
    QStackedWidget* notebook = Form->Notebook1();
    auto* toggle = Form->findChild<QPushButton*>("PageToggleButton");
    auto* database = Form->findChild<QToolButton*>("DatabaseSpeedButton");
    QVERIFY(toggle->isVisible());
    QVERIFY(database->isVisible());
    QCOMPARE(notebook->currentIndex(), 0);
    // Page 2 is the user database page and page 3 the template page; the tests below use these
    // indices.
    QCOMPARE(notebook->widget(2)->objectName(), "Datenbank");
    QCOMPARE(notebook->widget(3)->objectName(), "Page1");
    const QString diagnose = rs_main::rsdiagnose.Text();
    const QString parameter = rs_main::rsparameter.Text();
    QCOMPARE(toggle->text(), diagnose);

    // The toggle's caption names the page its next click leads to.
    toggle->click();
    QCOMPARE(notebook->currentIndex(), 1);
    QCOMPARE(toggle->text(), parameter);
    // A language switch keeps that caption.
    FindAction(Form.get(), "MenuItemLangEN")->trigger();
    QCOMPARE(toggle->text(), rs_main::rsparameter.Text());
    toggle->click();
    QCOMPARE(notebook->currentIndex(), 0);
    QCOMPARE(toggle->text(), rs_main::rsdiagnose.Text());

    // The database button: to the user page while its "Template-Datenbank" box is clear ...
    database->click();
    QCOMPARE(notebook->currentIndex(), 2);
    toggle->click();
    QCOMPARE(notebook->currentIndex(), 1);
    database->click();
    QCOMPARE(notebook->currentIndex(), 2);
    database->click();
    QCOMPARE(notebook->currentIndex(), 0);

    // ... and to the template page while it is set. The two boxes follow each other.
    database->click();
    QCheckBox* userBox = UserPage()->TemplateBox();
    QCheckBox* templateBox = TemplatePage()->TemplateBox();
    QVERIFY(!userBox->isChecked());
    QVERIFY(templateBox->isChecked());
    QVERIFY(TemplatePage()->ReadonlyBox()->isChecked());
    // Ticking the box on the user page moves to page 3, gives the template terminal the focus and
    // ticks the template page's box as well.
    userBox->click();
    QCOMPARE(notebook->currentIndex(), 3);
    QCOMPARE(QApplication::focusWidget(), TemplatePage()->SQLTerminalEdit());
    QVERIFY(templateBox->isChecked());
    database->click();
    QCOMPARE(notebook->currentIndex(), 0);
    // The box is still set, so the button now leads to page 3; clearing it on the template page
    // returns to page 2.
    database->click();
    QCOMPARE(notebook->currentIndex(), 3);
    templateBox->click();
    QCOMPARE(notebook->currentIndex(), 2);
    QCOMPARE(QApplication::focusWidget(), UserPage()->SQLTerminalEdit());
    QVERIFY(!userBox->isChecked());

    // The focus rule: the input makes "SQL" the default button while it has the focus.
    QVERIFY(UserPage()->SQLButton()->isDefault());
    UserPage()->Grid()->setFocus();
    QVERIFY(!UserPage()->SQLButton()->isDefault());
}

void TDatabasePagesTest::readyMadeButtonsRunOnTheirPagesDatabase() {
    StartProgram();
    ExecOnFile(UserDb(*F), "INSERT INTO mb_node (pid, title, parentID) VALUES (1, 'user node', 0)");
    struct TPage {
        TDatabasePage* Page;
        QString File;
        QString Trace;
        QStringList Captions;
    };
    // Each page has its own database file, its own trace prefix in the log and its own set of
    // ready-made captions.
    const TPage pages[] = {
        {UserPage(),
         UserDb(*F),
         "SQLQuery1[6]: ",
         {"Segmente", "Top-Nodes", "Alle Nodes", "Parameter"}},
        {TemplatePage(),
         TemplateDb(),
         "SQLQueryTpl[7]: ",
         {"Top-Nodes", "Alle Nodes", "Parameter", "Texte", "SELECT_*", "Options", "Diagnose",
          "PNG"}},
    };
    for (const TPage& p : pages) {
        for (const QString& caption : p.Captions) {
            QPushButton* button = ReadyButton(p.Page, caption);
            QVERIFY2(button, qPrintable(caption));
            button->click();
            const QString sql = p.Page->SQLTerminalEdit()->text();
            QVERIFY2(sql.startsWith("SELECT "), qPrintable(sql));
            // The terminal shows the query without a semicolon, while the model and the log carry
            // it with one.
            QCOMPARE(p.Page->Model().SQL(), sql + QLatin1Char(';'));
            // The grid's row count must equal a direct read of the same query from the file, which
            // proves the button ran on its own page's database.
            QCOMPARE(p.Page->Model().rowCount(), RowsOf(p.File, sql).size());
            QVERIFY2(p.Page->Model().rowCount() > 0, qPrintable(sql));
            QCOMPARE(MemoLines(*Form).last(), p.Trace + sql + QLatin1Char(';'));
        }
    }
    QCOMPARE(ReadyButton(UserPage(), "Alle Nodes")->toolTip(),
             "SELECT * FROM mb_node ORDER BY id DESC");
    QCOMPARE(ReadyButton(TemplatePage(), "Options")->toolTip(),
             "SELECT o.pid, o.value, o.sorting, o.textID, t.txt_en, t.txt_de, t.txt_fr, o.symbol "
             "FROM mb_option as o, mb_text as t WHERE o.textID=t.id ORDER BY t.id DESC");
    // The user page has no "Texte" button; ReadyButton returns nullptr for it.
    QVERIFY(!ReadyButton(UserPage(), "Texte"));
    // The template has no segments: the page says so with the database's words.
    ReadyButton(TemplatePage(), "Segmente")->click();
    // The message wraps SQLite's own error text. It appears once as a dialog message and once in
    // the page's label, and the grid stays empty.
    const QString error = rs_dbpage::rsabfragefehler.Text().arg("no such table: mb_segment");
    QCOMPARE(TDialogService::Instance().Messages(), QStringList({error}));
    QCOMPARE(TemplatePage()->MessageLabel()->text(), error);
    QCOMPARE(TemplatePage()->Model().rowCount(), 0);
}

void TDatabasePagesTest::queriesAndStatementsOfTheTerminal() {
    StartProgram();
    TDatabasePage* page = UserPage();
    Form->DatabaseSpeedButtonClick();
    // The leading spaces still count as a query. The log shows the text trimmed and ended with a
    // semicolon.
    RunInput(page, "   select * from mb_segment");
    QCOMPARE(page->Model().rowCount(), 1);
    QCOMPARE(MemoLines(*Form).last(), "SQLQuery1[6]: select * from mb_segment;");

    RunInput(page, "update mb_segment set caption='Halle 2' where id=1");
    QCOMPARE(MemoLines(*Form).last(),
             "Execute[9]: update mb_segment set caption='Halle 2' where id=1;");
    QCOMPARE(RowsOf(UserDb(*F), "SELECT caption FROM mb_segment"), QStringList({"Halle 2"}));
    // The label reports the number of rows changed, here the single row with id 1.
    QCOMPARE(page->MessageLabel()->text(), rs_dbpage::rsausgefuehrt.Text().arg(1));
    // The grid shows what the statement left.
    QCOMPARE(page->Model().CellText(0, Column(page, "caption")), "Halle 2");

    // A comment or a WITH first runs as a statement: no rows come of it.
    for (const char* text : {"/* all */ SELECT * FROM mb_node", "WITH q AS (SELECT 1) SELECT * "
                                                                "FROM q"}) {
        RunInput(page, text);
        QCOMPARE(MemoLines(*Form).last(), QStringLiteral("Execute[9]: ") + text + ";");
        // The model keeps the last query, since neither text counts as one.
        QCOMPARE(page->Model().SQL(), "select * from mb_segment;");
    }

    // The texts run come back with the arrow keys.
    QLineEdit* input = page->SQLTerminalEdit();
    input->setText("SELECT id FROM mb_node");
    // Up steps back through the texts run, newest first. Two Downs from the oldest pass the newest
    // and return to the unsent text typed before.
    QTest::keyClick(input, Qt::Key_Up);
    QCOMPARE(input->text(), "WITH q AS (SELECT 1) SELECT * FROM q");
    QTest::keyClick(input, Qt::Key_Up);
    QCOMPARE(input->text(), "/* all */ SELECT * FROM mb_node");
    QTest::keyClick(input, Qt::Key_Down);
    QTest::keyClick(input, Qt::Key_Down);
    QCOMPARE(input->text(), "SELECT id FROM mb_node");
}

void TDatabasePagesTest::userGridEditChangesExactlyThatFieldAsTyped() {
    StartProgram();
    TDatabasePage* page = UserPage();
    Form->DatabaseSpeedButtonClick();
    const QString all = "SELECT * FROM mb_parameter ORDER BY id";
    const QStringList before = RowsOf(UserDb(*F), all);
    ReadyButton(page, "Parameter")->click();
    // Row 1 of the grid holds id 1, which is the first row of the file when read ordered by id.
    // expected[0] is changed below for that reason.
    QCOMPARE(page->Model().CellText(1, 0), "1");
    QVERIFY(page->Model().Editable());

    // The quotes, semicolons and comment marker must reach the file as plain text and never run as
    // SQL. The check on sqlite_master below confirms mb_node still exists.
    const QString typed = "it's; DROP TABLE mb_node; --'";
    TypeIntoCell(page, 1, "value", typed);
    QCOMPARE(page->Model().State(), TQueryResultModel::dsEdit);
    QVERIFY(page->NavigatorButton(TQueryResultModel::nbPost)->isEnabled());
    // Until the edit is posted, the file is unchanged.
    QCOMPARE(RowsOf(UserDb(*F), all), before);
    // Moving to another row posts the edit.
    page->Grid()->setCurrentIndex(page->Model().index(0, 0));
    QCOMPARE(TDialogService::Instance().Messages(), QStringList());
    QCOMPARE(page->Model().State(), TQueryResultModel::dsBrowse);
    QVERIFY(!page->NavigatorButton(TQueryResultModel::nbPost)->isEnabled());

    QStringList expected = before;
    QStringList first = expected[0].split('|');
    // Grid columns and the file's SELECT * columns share one order, so the grid's column index
    // also picks the field in the '|'-joined row.
    first[Column(page, "value")] = typed;
    expected[0] = first.join('|');
    QCOMPARE(RowsOf(UserDb(*F), all), expected);
    QCOMPARE(RowsOf(UserDb(*F), "SELECT count(*) FROM sqlite_master WHERE name='mb_node'"),
             QStringList({"1"}));
    // The log shows the UPDATE naming schema and table in double quotes.
    QVERIFY(MemoLines(*Form).last().startsWith("Execute[80]: UPDATE \"main\".\"mb_parameter\""));
    QCOMPARE(page->MessageLabel()->text(), rs_dbpage::rsgespeichert.Text());
}

void TDatabasePagesTest::templateChangesOnlyWithReadonlyCleared() {
    StartProgram();
    TDatabasePage* page = TemplatePage();
    // Setting the template box moves to the template page.
    Form->CheckBox2Change(true);
    QCOMPARE(Form->Notebook1()->currentIndex(), 3);
    const QByteArray before = FileHash(TemplateDb());
    ReadyButton(page, "Texte")->click();
    // The template is opened read-only, so the grid offers no editable cells and no insert.
    QCOMPARE(page->Model().ReadOnlyReason(), TQueryResultModel::roFileReadOnly);
    QVERIFY(page->ResultLabel()->text().contains(rs_dbpage::rsnurlesenvorlage.Text()));
    QVERIFY(!(page->Model().flags(page->Model().index(0, 1)) & Qt::ItemIsEditable));
    QVERIFY(!page->NavigatorButton(TQueryResultModel::nbInsert)->isEnabled());
    // A statement from the terminal is refused as well, with the database's own "readonly" error,
    // and the file's hash stays the same.
    RunInput(page, "UPDATE mb_text SET txt_en='x'");
    QVERIFY(TDialogService::Instance().Messages().last().contains("readonly"));
    QCOMPARE(FileHash(TemplateDb()), before);

    // Clearing the box reopens the template writable, and the grid becomes editable.
    page->ReadonlyBox()->click();
    QVERIFY(!Form->Db().SQLite3ConTpl.ReadOnly());
    QVERIFY(page->Model().Editable());
    QCOMPARE(page->Model().CellText(0, 0), "14");
    TypeIntoCell(page, 0, "txt_en", "Relay 'K2'; --");
    page->NavigatorButton(TQueryResultModel::nbPost)->click();
    QCOMPARE(RowsOf(TemplateDb(), "SELECT txt_de, txt_en FROM mb_text WHERE id=14"),
             QStringList({"{{AI4}} Analogeingang|Relay 'K2'; --"}));
    QVERIFY(MemoLines(*Form).last().startsWith("Execute[81]: UPDATE"));

    // Setting the box again makes the connection read-only. The stored text stays visible in the
    // grid.
    page->ReadonlyBox()->click();
    QVERIFY(Form->Db().SQLite3ConTpl.ReadOnly());
    QCOMPARE(page->Model().ReadOnlyReason(), TQueryResultModel::roFileReadOnly);
    QCOMPARE(page->Model().CellText(0, 2), "Relay 'K2'; --");
}

void TDatabasePagesTest::aJoinIsReadOnlyAndThePageSaysSo() {
    StartProgram();
    TDatabasePage* page = TemplatePage();
    // The template is made writable first, so the read-only reason reported can only come from the
    // join and not from the file.
    page->ReadonlyBox()->click();
    ReadyButton(page, "Options")->click();
    QCOMPARE(page->Model().rowCount(), 2);
    QCOMPARE(page->Model().ReadOnlyReason(), TQueryResultModel::roSeveralTables);
    QVERIFY(page->ResultLabel()->text().contains(rs_dbpage::rsnurlesentabellen.Text()));
    for (TNav button :
         {TQueryResultModel::nbInsert, TQueryResultModel::nbDelete, TQueryResultModel::nbEdit})
        QVERIFY(!page->NavigatorButton(button)->isEnabled());
    QVERIFY(!(page->Model().flags(page->Model().index(0, 0)) & Qt::ItemIsEditable));
}

void TDatabasePagesTest::aBadStatementReportsTheDatabaseAndChangesNeitherFile() {
    StartProgram();
    Form->DatabaseSpeedButtonClick();
    const QByteArray templateBefore = FileHash(TemplateDb());
    const QStringList userBefore = RowsOf(UserDb(*F), "SELECT * FROM mb_parameter ORDER BY id");
    // The first statement runs, the second fails: the transaction takes both.
    RunInput(UserPage(), "UPDATE mb_parameter SET value='lost' WHERE id=1; UPDATE nowhere SET a=1");
    const QStringList messages = TDialogService::Instance().Messages();
    QCOMPARE(messages.size(), 1);
    QCOMPARE(messages[0], rs_dbpage::rsanweisungfehler.Text().arg("no such table: nowhere"));
    QCOMPARE(UserPage()->MessageLabel()->text(), messages[0]);
    // No transaction is left open after the failure. Otherwise later statements would run inside
    // it.
    QVERIFY(!Form->Db().SQLite3Con.InTransaction());
    QCOMPARE(RowsOf(UserDb(*F), "SELECT * FROM mb_parameter ORDER BY id"), userBefore);
    QCOMPARE(FileHash(TemplateDb()), templateBefore);

    // A failing query says what the database said, too.
    TDialogService::Instance().ClearMessages();
    RunInput(UserPage(), "SELECT missing FROM mb_node");
    QCOMPARE(TDialogService::Instance().Messages(),
             QStringList({rs_dbpage::rsabfragefehler.Text().arg("no such column: missing")}));
}

void TDatabasePagesTest::leavingAnUnpostedEditDropsIt() {
    StartProgram();
    TDatabasePage* page = UserPage();
    Form->DatabaseSpeedButtonClick();
    ReadyButton(page, "Segmente")->click();
    const QStringList before = RowsOf(UserDb(*F), "SELECT * FROM mb_segment");

    TypeIntoCell(page, 0, "caption", "never stored");
    QCOMPARE(page->Model().State(), TQueryResultModel::dsEdit);
    // Leaving the page drops the unposted edit and says so in the label.
    Form->DatabaseSpeedButtonClick();
    QCOMPARE(page->Model().State(), TQueryResultModel::dsBrowse);
    QCOMPARE(page->MessageLabel()->text(), rs_dbpage::rsverworfen.Text());

    Form->DatabaseSpeedButtonClick();
    TypeIntoCell(page, 0, "caption", "never stored");
    // Moving the focus to the terminal drops the edit as well; the cell shows the stored caption
    // again.
    page->SQLTerminalEdit()->setFocus();
    QCOMPARE(page->Model().State(), TQueryResultModel::dsBrowse);
    QCOMPARE(page->Model().CellText(0, Column(page, "caption")), "Modbus-Segment");

    // Escape with no cell editor open drops the row's edit.
    TypeIntoCell(page, 0, "caption", "never stored");
    QTest::keyClick(page->Grid(), Qt::Key_Escape);
    QCOMPARE(page->Model().State(), TQueryResultModel::dsBrowse);
    QCOMPARE(page->Model().CellText(0, Column(page, "caption")), "Modbus-Segment");

    // The program runs the page's query for its own reading: the grid follows, and says that
    // the edit went.
    TypeIntoCell(page, 0, "caption", "never stored");
    page->MessageLabel()->clear();
    // The grid may follow the program's own query later, so QTRY_COMPARE polls for its new SQL.
    Form->Db().SQLQuery1.Open(QStringLiteral("SELECT * FROM mb_node"), 3);
    QTRY_COMPARE(page->Model().SQL(), "SELECT * FROM mb_node");
    QCOMPARE(page->Model().State(), TQueryResultModel::dsBrowse);
    QCOMPARE(page->MessageLabel()->text(), rs_dbpage::rsverworfen.Text());

    // The window closed with an edit open: it goes with the window.
    ReadyButton(page, "Segmente")->click();
    TypeIntoCell(page, 0, "caption", "never stored");
    QCOMPARE(page->Model().State(), TQueryResultModel::dsEdit);
    // Destroying the window with an edit open must not post it; the segment rows stay as read
    // before.
    Form.reset();
    QCOMPARE(RowsOf(UserDb(*F), "SELECT * FROM mb_segment"), before);
}

void TDatabasePagesTest::userDatabaseChangesShowInTheTreeOnLeavingThePage() {
    StartProgram();
    TDatabasePage* page = UserPage();
    QTreeWidgetItem* segment = Form->NodeTreeView()->topLevelItem(0);
    QCOMPARE(segment->text(0), "Modbus-Segment");
    // A row written back from the grid ...
    Form->DatabaseSpeedButtonClick();
    ReadyButton(page, "Segmente")->click();
    TypeIntoCell(page, 0, "caption", "Halle 7");
    page->NavigatorButton(TQueryResultModel::nbPost)->click();
    // Leaving the page after a posted row shows the new caption in the tree.
    Form->DatabaseSpeedButtonClick();
    QCOMPARE(Form->NodeTreeView()->topLevelItem(0)->text(0), "Halle 7");
    // ... and a statement of the terminal.
    Form->DatabaseSpeedButtonClick();
    RunInput(page, "UPDATE mb_segment SET caption='Halle 8' WHERE id=1");
    // After a statement from the terminal, Button1Click must also bring the tree up to the caption
    // written to the file.
    Form->Button1Click();
    QCOMPARE(Form->NodeTreeView()->topLevelItem(0)->text(0), "Halle 8");
}

void TDatabasePagesTest::deletionAsksFirst() {
    StartProgram();
    TDatabasePage* page = UserPage();
    Form->DatabaseSpeedButtonClick();
    ReadyButton(page, "Parameter")->click();
    const int rows = page->Model().rowCount();
    QToolButton* remove = page->NavigatorButton(TQueryResultModel::nbDelete);
    // The queued answer replies to the confirmation; "no" leaves the row count in the file
    // unchanged.
    TDialogService::Instance().QueueAnswer(false);
    remove->click();
    QCOMPARE(RowsOf(UserDb(*F), "SELECT count(*) FROM mb_parameter"),
             QStringList({QString::number(rows)}));
    // With "yes", exactly one row goes, from the file and from the grid.
    TDialogService::Instance().QueueAnswer(true);
    remove->click();
    QCOMPARE(RowsOf(UserDb(*F), "SELECT count(*) FROM mb_parameter"),
             QStringList({QString::number(rows - 1)}));
    QCOMPARE(page->Model().rowCount(), rows - 1);
}

int main(int argc, char* argv[]) {
    PrepareGuiTestProcess();
    QApplication application(argc, argv);
    TDatabasePagesTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "database_pages_guitest.moc"
