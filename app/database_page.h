#pragma once

#include "db/query_result_model.h"
#include "db/sql_terminal.h"

#include <QColor>
#include <QTableView>
#include <QWidget>
#include <array>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;
class TDbConnection;
class TDbQuery;

// What tells the two database pages apart: names, colour, trace numbers, which buttons.
struct TDatabasePageSetup {
    const char* PageName;
    const char* GridName;
    const char* NavigatorName;
    const char* EditName;
    const char* ButtonName;
    const char* TemplateBoxName;
    bool Template;
    QColor GridColor;
    int QueryTrace;
    int StatementTrace;
    int EditTrace;

    static TDatabasePageSetup User();
    static TDatabasePageSetup TemplatePage();
};

// The grid of a database page: a table view that hands over the text of an open cell editor
// before a navigator button acts, and says when an editor opens.
class TDbGrid : public QTableView {
    Q_OBJECT
public:
    using QTableView::edit;
    using QTableView::QTableView;
    // Stores what an open cell editor holds (commit) or drops it, and closes the editor.
    void FinishEditing(bool commit);
    bool Contains(const QWidget* widget) const;

signals:
    // A cell editor opened: the row is being edited from now on.
    void EditingStarted();
    // Escape pressed with no cell editor open: the row's edit is to be dropped.
    void CancelRequested();

protected:
    bool edit(const QModelIndex& index, EditTrigger trigger, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
};

// One database page of the main window's notebook: the grid over a query result of the page's
// database with its navigator, the buttons of ready-made queries, the one-line SQL terminal
// with its history (arrow keys), the "Template-Datenbank" box and, on the template page, the
// "Readonly" box. A status line says what the last command did and why a result is read-only.
// Every handler that touches the database runs through the command guard.
class TDatabasePage : public QWidget {
    Q_OBJECT
public:
    TDatabasePage(const TDatabasePageSetup& setup, TDbConnection& connection, TDbQuery& query,
                  QWidget* parent = nullptr);

    TDbGrid* Grid() const { return Grid_; }
    QWidget* Navigator() const { return Navigator_; }
    QToolButton* NavigatorButton(TQueryResultModel::TNavigateBtn button) const {
        return NavButtons_.at(button);
    }
    QLineEdit* SQLTerminalEdit() const { return Edit_; }
    QPushButton* SQLButton() const { return SqlButton_; }
    QCheckBox* TemplateBox() const { return TemplateBox_; }
    QCheckBox* ReadonlyBox() const { return ReadonlyBox_; }
    // The rows shown and why they are read-only; what the last command did.
    QLabel* ResultLabel() const { return Result_; }
    QLabel* MessageLabel() const { return Message_; }
    TQueryResultModel& Model() { return Model_; }
    const TSqlHistory& History() const { return History_; }

    // The "SQL" button: the input runs as a query (its rows in the grid) or as a statement.
    void SQLButtonClick();
    void RunReadyQuery(const QString& sql);
    void NavigatorClick(TQueryResultModel::TNavigateBtn button);
    // "Readonly": the template connection opens again in the mode the box shows, and the
    // grid's query runs again.
    void CheckBoxReadonlyChange(bool checked);
    // The notebook shows this page now, or stopped showing it (which drops an unposted edit).
    void PageShown();
    void PageLeft();
    void Translate(const QString& language);

signals:
    void TemplateBoxChanged(bool checked);
    // A statement ran or a row was written back: the page's database holds something else now.
    void DatabaseChanged();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* BuildNavigator(const char* name);
    QWidget* BuildTerminal(const TDatabasePageSetup& setup);
    void ConnectGrid();
    void FocusChanged(QWidget* old, QWidget* now);
    void GridRowChanged(int row);
    void SyncGridToModel();
    void ModelReset();
    void UpdateNavigator();
    void ShowMessage(const QString& text, bool error = false);
    void ShowResult();
    QString ReadOnlyText() const;
    void DropUnpostedEdit();
    void RunStatement(const QString& sql);
    void RunQuery(const QString& sql);
    [[noreturn]] void Fail(const QString& text);
    QString WriteErrorText(const std::exception& e) const;
    void FollowIfShown();

    TDbConnection& Connection_;
    TDbQuery& Query_;
    TDatabasePageSetup Setup_;
    TQueryResultModel Model_;
    TSqlHistory History_;
    TDbGrid* Grid_ = nullptr;
    QWidget* Navigator_ = nullptr;
    std::array<QToolButton*, 10> NavButtons_{};
    QLineEdit* Edit_ = nullptr;
    QPushButton* SqlButton_ = nullptr;
    QCheckBox* TemplateBox_ = nullptr;
    QCheckBox* ReadonlyBox_ = nullptr;
    QLabel* Result_ = nullptr;
    QLabel* Message_ = nullptr;
    bool Syncing_ = false;
};
