#pragma once

#include <QAbstractTableModel>
#include <QVariant>
#include <map>
#include <memory>
#include <stdexcept>
#include <vector>

class TDbConnection;
class TDbQuery;
struct sqlite3_stmt;

// A write-back of a grid row that stored nothing because it did not change exactly one row:
// none when the row was changed or deleted since it was read, several when its key is not
// unique. The transaction it ran in has been rolled back.
class TRowWriteError : public std::runtime_error {
public:
    explicit TRowWriteError(int affected);
    int Affected() const { return Affected_; }

private:
    int Affected_;
};

// A query text that holds a second statement after the first: only one query runs at a time.
class TTrailingStatementError : public std::runtime_error {
public:
    explicit TTrailingStatementError(const QString& rest);
    const QString& Rest() const { return Rest_; }

private:
    QString Rest_;
};

// The rows of one query result for a database page's grid, with the editing cycle of a
// data-aware grid: a current row, an edit or insert buffer that Post writes back and Cancel
// drops. Rows are read on demand, a screenful at a time, so a large result opens at once.
//
// A result is written back only when every column comes from one and the same table, no column
// twice, and the row's key is among them (the column id, else the rowid): an update changes the
// fields that were changed and finds the row by its key and those fields' values as read; a
// delete finds it by its key and every value shown. Values are bound, never pasted into SQL
// text. Each change is one transaction that is committed when exactly one row changed, and the
// query runs again afterwards. The model shows the latest result of its source query (the page's
// query, which the rest of the program also runs): SourceOpened() says it ran another text.
// User-interface thread only.
class TQueryResultModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum TState { dsInactive, dsBrowse, dsEdit, dsInsert };
    enum TReadOnlyReason {
        roNone,
        roExpression,     // a column computed, not read from a table
        roSeveralTables,  // columns of more than one table
        roCompound,       // several SELECTs joined by UNION, INTERSECT or EXCEPT
        roRepeatedColumn, // one table column shown twice
        roNoKey,          // neither id nor rowid among the columns
        roFileReadOnly    // the database file cannot be changed
    };
    enum TNavigateBtn {
        nbFirst,
        nbPrior,
        nbNext,
        nbLast,
        nbInsert,
        nbDelete,
        nbEdit,
        nbPost,
        nbCancel,
        nbRefresh
    };
    static constexpr int kFetchRows = 256;

    // editTrace: the trace number of the statements that write rows back.
    TQueryResultModel(TDbConnection& connection, TDbQuery& source, int editTrace,
                      QObject* parent = nullptr);
    ~TQueryResultModel() override;

    // Drops an unposted change, gives the source query the text (closed), traces it under the
    // source's name with number n and runs it. On failure the model is left closed.
    void Open(const QString& sql, int n);
    // Runs the text again, keeping the current row where it can.
    void Reopen();
    // Runs the text the source query ran last, when it ran one since this model's own.
    bool FollowSource();
    bool SourceMoved() const { return SourceMoved_; }
    void Close();

    bool Active() const { return State_ != dsInactive; }
    const QString& SQL() const { return Sql_; }
    TState State() const { return State_; }
    bool Editing() const { return State_ == dsEdit || State_ == dsInsert; }
    // Moving to another row would write: fields of the row were changed (a row inserted but
    // never typed into is dropped instead).
    bool Modified() const { return Editing() && !Changes_.empty(); }
    TReadOnlyReason ReadOnlyReason() const { return Reason_; }
    bool Editable() const { return Active() && Reason_ == roNone; }
    const QString& TableName() const { return Table_; }
    const QString& KeyColumn() const { return Key_; }
    int CurrentRow() const { return Current_; }
    bool AllFetched() const { return Cursor_ == nullptr; }
    const QString& FetchError() const { return FetchError_; }
    QString ColumnName(int column) const;

    // Moving to another row posts an edit first; when that fails the row stays current.
    // An inserted row nothing was typed into is dropped.
    void SetCurrentRow(int row);
    bool ButtonEnabled(TNavigateBtn button) const;
    void Run(TNavigateBtn button);
    void First();
    void Prior();
    void Next();
    void Last();
    void Insert();
    void Edit();
    void Post();
    void Cancel();
    // Deletes the current row (asking first is the page's part).
    void Delete();
    void Refresh() { Reopen(); }
    // The text of a cell as shown (NULL as an empty text, a blob as "(BLOB)").
    QString CellText(int row, int column) const;

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
    bool canFetchMore(const QModelIndex& parent) const override;
    void fetchMore(const QModelIndex& parent) override;

signals:
    // State, current row, rows read or editability changed.
    void StateChanged();
    // Another row became current (other than by a reset of the whole result).
    void CurrentRowChanged(int row);
    // The source query ran a text; FollowSource takes it.
    void SourceOpened();
    // Reading further rows failed; the rows read so far stay.
    void FetchFailed(const QString& message);

private:
    struct TColumn {
        QString Name, Database, Table, Origin;
    };
    using TRow = std::vector<QVariant>;
    struct TStatementDeleter {
        void operator()(sqlite3_stmt* statement) const;
    };

    void Execute(const QVariant& keepKey, int keepRow);
    void Prepare();
    void ReadColumns();
    TReadOnlyReason Analyse();
    bool IsCompound();
    // Reads up to count rows into rows; false when the cursor has ended.
    void ReadRows(std::vector<TRow>& rows, int count);
    void ReleaseCursor();
    void Locate(const QVariant& key, int keepRow);
    void MoveTo(int row);
    void SetState(TState state);
    void SetCurrent(int row);
    void DropBuffer();
    void WriteRow();
    QVariant InsertedKey();
    bool IsBlob(int row, int column) const;
    int ColumnIndex(const QString& origin) const;

    TDbConnection& Connection_;
    TDbQuery& Source_;
    int EditTrace_;
    int CloseListener_ = 0;
    QString Sql_;
    std::unique_ptr<sqlite3_stmt, TStatementDeleter> Cursor_;
    std::vector<TColumn> Columns_;
    std::vector<TRow> Rows_;
    int Current_ = -1;
    TState State_ = dsInactive;
    std::map<int, QString> Changes_; // column -> text typed, of the current row
    TReadOnlyReason Reason_ = roNone;
    QString Database_, Table_, Key_;
    int KeyIndex_ = -1;
    bool SourceMoved_ = false;
    QString FetchError_;
};
