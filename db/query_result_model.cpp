/*
 * TQueryResultModel shows one SQL statement as a Qt table model over a raw sqlite3 cursor on the
 * user connection. It prepares the statement, reads its column metadata, decides whether the
 * result can be edited, and fetches rows in batches of kFetchRows as views ask for them.
 * Navigation and the insert, edit, post, cancel and delete steps follow the states dsInactive,
 * dsBrowse, dsEdit and dsInsert. Typed values wait in Changes_ for the current row until a bound
 * write that must touch exactly one row, after which the statement runs again and the current row
 * is found by its key. The model sets the SQL of the shared query Source_ when opened and can
 * follow text opened there. Closing the connection drops the cursor.
 */
#include "db/query_result_model.h"

#include "db/db_connection.h"
#include "db/db_query.h"
#include "db/sql_text.h"

#include <QSet>
#include <SQLiteCpp/SQLiteCpp.h>
#include <sqlite3.h>

namespace {

// Row indicator of the current row: browsing, editing, inserting.
const QString kIndicatorBrowse = QStringLiteral("\u25B6");
const QString kIndicatorEdit = QStringLiteral("\u270E");
const QString kIndicatorInsert = QStringLiteral("*");

// The sqlite3 column name functions return null for columns they cannot trace to a table, which
// becomes an empty string; Analyse relies on that.
QString Utf8(const char* text) {
    return text ? QString::fromUtf8(text) : QString();
}

// Picks the variant type from the storage class of the current row's value. Blob bytes are copied
// into a QByteArray, and text is decoded as UTF-8 using its byte count.
QVariant ColumnValue(sqlite3_stmt* statement, int column) {
    switch (sqlite3_column_type(statement, column)) {
    case SQLITE_INTEGER:
        return QVariant(static_cast<qlonglong>(sqlite3_column_int64(statement, column)));
    case SQLITE_FLOAT:
        return QVariant(sqlite3_column_double(statement, column));
    case SQLITE_BLOB: {
        const auto* bytes = static_cast<const char*>(sqlite3_column_blob(statement, column));
        return QVariant(QByteArray(bytes, sqlite3_column_bytes(statement, column)));
    }
    case SQLITE_NULL:
        return QVariant();
    default: {
        const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement, column));
        return QVariant(QString::fromUtf8(text, sqlite3_column_bytes(statement, column)));
    }
    }
}

// Null becomes empty text and a blob becomes a placeholder, so blobs are neither shown nor edited
// as text.
QString ValueText(const QVariant& value) {
    switch (value.typeId()) {
    case QMetaType::UnknownType:
        return QString();
    case QMetaType::QByteArray:
        return QStringLiteral("(BLOB)");
    case QMetaType::Double:
        // SQLite's own text of a real number.
        return QString::number(value.toDouble(), 'g', 15);
    default:
        return value.toString();
    }
}

bool SameName(const QString& a, const QString& b) {
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

} // namespace

// An affected count of 0 means the WHERE clause, built from the key and the row's values as read,
// found nothing. Any other count means the key was not unique.
TRowWriteError::TRowWriteError(int affected)
    : std::runtime_error(affected == 0 ? "The row was changed or deleted since it was read; "
                                         "nothing was stored"
                                       : "The row's key matches several rows; nothing was stored"),
      Affected_(affected) {}

TTrailingStatementError::TTrailingStatementError(const QString& rest)
    : std::runtime_error("Only one query runs at a time; after the first follows: " +
                         rest.toStdString()),
      Rest_(rest) {}

// Lets the unique pointer in Cursor_ finalize the statement when it is reset or destroyed.
void TQueryResultModel::TStatementDeleter::operator()(sqlite3_stmt* statement) const {
    sqlite3_finalize(statement);
}

TQueryResultModel::TQueryResultModel(TDbConnection& connection, TDbQuery& source, int editTrace,
                                     QObject* parent)
    : QAbstractTableModel(parent), Connection_(connection), Source_(source), EditTrace_(editTrace) {
    // A connection that closes (or is opened again in another mode) takes the cursor with it;
    // the rows read so far stay on show.
    CloseListener_ = Connection_.AddCloseListener([this] { Cursor_.reset(); });
    Source_.SetOpenedHook([this] {
        SourceMoved_ = true;
        emit SourceOpened();
    });
}

// Unhooks both callbacks so that neither reaches this object after it is gone.
TQueryResultModel::~TQueryResultModel() {
    Source_.SetOpenedHook({});
    Connection_.RemoveCloseListener(CloseListener_);
}

// Writes the text into Source_ so that its other users see it, and traces it with number n if a
// trace hook is set. Clearing SourceMoved_ discards any earlier open of the source. Errors from
// Execute propagate to the caller.
void TQueryResultModel::Open(const QString& sql, int n) {
    Close();
    Source_.SetSQL(sql);
    if (Connection_.Hooks().TraceQuery)
        Connection_.Hooks().TraceQuery(Source_.Name(), Source_.SQL(), n);
    Sql_ = sql;
    SourceMoved_ = false;
    Execute(QVariant(), 0);
}

// Keeps the current row by its key where there is one. An inserted row has no key yet, so its
// position is kept instead. For example, current row 40 with id 7 runs the statement again and
// reads batches until id 7 turns up.
void TQueryResultModel::Reopen() {
    if (Sql_.isEmpty())
        return;
    QVariant key;
    if (Current_ >= 0 && KeyIndex_ >= 0 && State_ != dsInsert)
        key = Rows_[Current_][KeyIndex_];
    Execute(key, std::max(Current_, 0));
}

// Reacts only once per open of the source, and only when the source's text differs from the
// model's own.
bool TQueryResultModel::FollowSource() {
    if (!SourceMoved_)
        return false;
    SourceMoved_ = false;
    const QString sql = Source_.SQL().trimmed();
    if (sql.isEmpty() || sql == Sql_)
        return false;
    Close();
    Sql_ = sql;
    Execute(QVariant(), 0);
    return true;
}

void TQueryResultModel::Close() {
    beginResetModel();
    ReleaseCursor();
    Rows_.clear();
    Columns_.clear();
    Changes_.clear();
    Current_ = -1;
    State_ = dsInactive;
    Reason_ = roNone;
    Database_.clear();
    Table_.clear();
    Key_.clear();
    KeyIndex_ = -1;
    FetchError_.clear();
    endResetModel();
    emit StateChanged();
}

// Runs Sql_ from the start and reads rows until the row with keepKey is found (or, without a
// key, up to keepRow), so the user goes on where he was.
void TQueryResultModel::Execute(const QVariant& keepKey, int keepRow) {
    beginResetModel();
    ReleaseCursor();
    Rows_.clear();
    Columns_.clear();
    Changes_.clear();
    Current_ = -1;
    State_ = dsInactive;
    FetchError_.clear();
    // On any failure the model is left empty and inactive, and the reset is ended before the
    // exception is rethrown, so views are never left inside a reset.
    try {
        Prepare();
        ReadColumns();
        Reason_ = Analyse();
        State_ = dsBrowse;
        ReadRows(Rows_, kFetchRows);
        Locate(keepKey, keepRow);
    } catch (...) {
        ReleaseCursor();
        Rows_.clear();
        Columns_.clear();
        State_ = dsInactive;
        endResetModel();
        emit StateChanged();
        throw;
    }
    endResetModel();
    emit StateChanged();
}

// sqlite3_prepare_v2 compiles only the first statement and sets tail to the rest of the text. For
// example, "SELECT 1; -- note" leaves a rest that compiles to no statement, so tail reaches the
// end and the text is accepted. "SELECT 1; SELECT 2" yields a second statement and is refused.
void TQueryResultModel::Prepare() {
    sqlite3* db = Connection_.Handle().getHandle();
    const QByteArray text = Sql_.toUtf8();
    Connection_.LogEvent(detPrepare, Sql_);
    sqlite3_stmt* statement = nullptr;
    const char* tail = nullptr;
    int result =
        sqlite3_prepare_v2(db, text.constData(), static_cast<int>(text.size()), &statement, &tail);
    if (result != SQLITE_OK)
        throw SQLite::Exception(db, result);
    Cursor_.reset(statement);
    // Anything after the first statement but blanks, comments and semicolons would silently
    // not run: such a text is refused.
    const char* end = text.constData() + text.size();
    while (tail && tail < end) {
        sqlite3_stmt* next = nullptr;
        const char* rest = tail;
        result = sqlite3_prepare_v2(db, rest, static_cast<int>(end - rest), &next, &tail);
        if (next != nullptr) {
            sqlite3_finalize(next);
            throw TTrailingStatementError(QString::fromUtf8(rest, end - rest).trimmed());
        }
        if (result != SQLITE_OK)
            throw TTrailingStatementError(QString::fromUtf8(rest, end - rest).trimmed());
        // A tail that did not advance would repeat the same call forever.
        if (tail == rest)
            break;
    }
    Connection_.LogEvent(detExecute, Sql_);
}

// SQLite reports database, table and origin names only for columns read straight from a table;
// expression columns get empty names.
void TQueryResultModel::ReadColumns() {
    sqlite3_stmt* statement = Cursor_.get();
    const int count = sqlite3_column_count(statement);
    for (int i = 0; i < count; ++i) {
        Columns_.push_back({Utf8(sqlite3_column_name(statement, i)),
                            Utf8(sqlite3_column_database_name(statement, i)),
                            Utf8(sqlite3_column_table_name(statement, i)),
                            Utf8(sqlite3_column_origin_name(statement, i))});
    }
}

// The first failing check gives the reason. "SELECT count(*) FROM t" gives roExpression, "SELECT
// name, name AS n FROM t" gives roRepeatedColumn, and a join over two tables gives
// roSeveralTables. A statement with no columns collects no table and also gives roSeveralTables.
// The key column is id, or failing that rowid, matched by origin name, so an alias in the SELECT
// does not hide it.
TQueryResultModel::TReadOnlyReason TQueryResultModel::Analyse() {
    Database_.clear();
    Table_.clear();
    Key_.clear();
    KeyIndex_ = -1;
    QSet<QString> tables, origins;
    for (const TColumn& column : Columns_) {
        if (column.Table.isEmpty() || column.Origin.isEmpty())
            return roExpression;
        tables.insert(column.Database + QLatin1Char('.') + column.Table.toLower());
        if (origins.contains(column.Origin.toLower()))
            return roRepeatedColumn;
        origins.insert(column.Origin.toLower());
    }
    if (tables.size() != 1)
        return roSeveralTables;
    if (IsCompound())
        return roCompound;
    KeyIndex_ = ColumnIndex(QStringLiteral("id"));
    if (KeyIndex_ < 0)
        KeyIndex_ = ColumnIndex(QStringLiteral("rowid"));
    if (KeyIndex_ < 0)
        return roNoKey;
    Database_ = Columns_.front().Database;
    Table_ = Columns_.front().Table;
    Key_ = Columns_[KeyIndex_].Origin;
    const QByteArray database = Database_.toUtf8();
    // sqlite3_db_readonly returns 1 for a read-only database and -1 for an unknown name; both
    // count as read-only.
    if (sqlite3_db_readonly(Connection_.Handle().getHandle(), database.constData()) != 0)
        return roFileReadOnly;
    return roNone;
}

// The columns of a compound SELECT are reported as those of its first part, whatever table
// the other parts read; the query plan tells such a result apart.
bool TQueryResultModel::IsCompound() {
    // Column 3 of EXPLAIN QUERY PLAN is the detail text of each plan step.
    SQLite::Statement plan(Connection_.Handle(), "EXPLAIN QUERY PLAN " + Sql_.toStdString());
    while (plan.executeStep()) {
        const QString detail = QString::fromUtf8(plan.getColumn(3).getText());
        if (detail.contains(QLatin1String("COMPOUND")))
            return true;
    }
    return false;
}

// Returns the first column whose origin matches case-insensitively, or -1.
int TQueryResultModel::ColumnIndex(const QString& origin) const {
    for (int i = 0; i < static_cast<int>(Columns_.size()); ++i) {
        if (SameName(Columns_[i].Origin, origin))
            return i;
    }
    return -1;
}

// Reads up to count rows into rows and stops early at the end of the result, logging the total and
// releasing the cursor. On an error it releases the cursor and throws SQLite's message. Rows
// already read stay in rows. A null cursor reads nothing.
void TQueryResultModel::ReadRows(std::vector<TRow>& rows, int count) {
    sqlite3_stmt* statement = Cursor_.get();
    const int columns = static_cast<int>(Columns_.size());
    for (int n = 0; statement && n < count; ++n) {
        const int result = sqlite3_step(statement);
        if (result == SQLITE_ROW) {
            TRow row(columns);
            for (int i = 0; i < columns; ++i)
                row[i] = ColumnValue(statement, i);
            rows.push_back(std::move(row));
            continue;
        }
        if (result != SQLITE_DONE) {
            const QString message = Utf8(sqlite3_errmsg(Connection_.Handle().getHandle()));
            ReleaseCursor();
            throw SQLite::Exception(message.toStdString(), result);
        }
        // A separate batch has not yet joined Rows_, so both are counted. For example, 200 loaded
        // rows and a last batch of 37 log "237 rows".
        const std::size_t total = &rows == &Rows_ ? Rows_.size() : Rows_.size() + rows.size();
        Connection_.LogEvent(detFetch, QString::number(total) + QStringLiteral(" rows"));
        // The cursor ends here, and with it the read it holds on the file.
        ReleaseCursor();
        return;
    }
}

void TQueryResultModel::ReleaseCursor() {
    Cursor_.reset();
}

// With a key, searches the loaded rows, then loads more batches until the key is found, the cursor
// ends, or more than keepRow + kFetchRows rows are loaded. Without a match it falls back to
// position keepRow, loading until that row exists and clamping to the last row. An empty result
// gives -1.
void TQueryResultModel::Locate(const QVariant& key, int keepRow) {
    if (key.isValid()) {
        for (std::size_t from = 0;;) {
            for (std::size_t i = from; i < Rows_.size(); ++i) {
                if (Rows_[i][KeyIndex_] == key) {
                    Current_ = static_cast<int>(i);
                    return;
                }
            }
            from = Rows_.size();
            if (!Cursor_ || static_cast<int>(from) > keepRow + kFetchRows)
                break;
            ReadRows(Rows_, kFetchRows);
        }
    }
    while (Cursor_ && static_cast<int>(Rows_.size()) <= keepRow)
        ReadRows(Rows_, kFetchRows);
    Current_ = Rows_.empty() ? -1 : std::min(keepRow, static_cast<int>(Rows_.size()) - 1);
}

// Only the flat root has rows, and more can come while the cursor is open.
bool TQueryResultModel::canFetchMore(const QModelIndex& parent) const {
    return !parent.isValid() && Cursor_ != nullptr;
}

// Reads into a separate vector so that the new rows can be announced with beginInsertRows after
// the read. Views call this method, so an error is stored in FetchError_ and signalled instead of
// thrown. Rows read before the error are still appended.
void TQueryResultModel::fetchMore(const QModelIndex& parent) {
    if (!canFetchMore(parent))
        return;
    std::vector<TRow> rows;
    try {
        ReadRows(rows, kFetchRows);
    } catch (const std::exception& e) {
        FetchError_ = QString::fromUtf8(e.what());
        emit FetchFailed(FetchError_);
    }
    if (!rows.empty()) {
        const int first = static_cast<int>(Rows_.size());
        beginInsertRows(QModelIndex(), first, first + static_cast<int>(rows.size()) - 1);
        std::move(rows.begin(), rows.end(), std::back_inserter(Rows_));
        endInsertRows();
    }
    emit StateChanged();
}

int TQueryResultModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(Rows_.size());
}

int TQueryResultModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(Columns_.size());
}

QString TQueryResultModel::ColumnName(int column) const {
    return column >= 0 && column < static_cast<int>(Columns_.size()) ? Columns_[column].Name
                                                                     : QString();
}

bool TQueryResultModel::IsBlob(int row, int column) const {
    return Rows_[row][column].typeId() == QMetaType::QByteArray;
}

QString TQueryResultModel::CellText(int row, int column) const {
    if (row < 0 || row >= rowCount() || column < 0 || column >= columnCount())
        return QString();
    // While the current row is being edited, its typed text shows in place of the stored value.
    if (row == Current_ && Editing()) {
        const auto changed = Changes_.find(column);
        if (changed != Changes_.end())
            return changed->second;
    }
    return ValueText(Rows_[row][column]);
}

QVariant TQueryResultModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || (role != Qt::DisplayRole && role != Qt::EditRole))
        return QVariant();
    return CellText(index.row(), index.column());
}

QVariant TQueryResultModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (role != Qt::DisplayRole)
        return QVariant();
    if (orientation == Qt::Horizontal)
        return ColumnName(section);
    // The vertical header shows a state mark on the current row only.
    if (section != Current_)
        return QString();
    switch (State_) {
    case dsEdit:
        return kIndicatorEdit;
    case dsInsert:
        return kIndicatorInsert;
    default:
        return kIndicatorBrowse;
    }
}

// Blob cells show a placeholder, so they never become editable.
Qt::ItemFlags TQueryResultModel::flags(const QModelIndex& index) const {
    Qt::ItemFlags flags = QAbstractTableModel::flags(index);
    if (index.isValid() && Editable() && !IsBlob(index.row(), index.column()))
        flags |= Qt::ItemIsEditable;
    return flags;
}

bool TQueryResultModel::setData(const QModelIndex& index, const QVariant& value, int role) {
    // Only the current row takes changes: moving to another row posts (or keeps) them first.
    if (role != Qt::EditRole || !index.isValid() || index.row() != Current_ ||
        !(flags(index) & Qt::ItemIsEditable))
        return false;
    const int column = index.column();
    const QString text = value.toString();
    // Text is compared, not the value, so typing "5.0" over a stored integer 5 counts as a change.
    const bool same = text == ValueText(Rows_[Current_][column]);
    if (State_ == dsBrowse) {
        if (same)
            return true;
        State_ = dsEdit;
    }
    // Typing the stored text back removes that column's change, but the row stays in dsEdit. For
    // example, stored 5, typed 6, then typed 5 again leaves no change while still editing.
    if (same)
        Changes_.erase(column);
    else
        Changes_[column] = text;
    emit dataChanged(index, index);
    emit headerDataChanged(Qt::Vertical, Current_, Current_);
    emit StateChanged();
    return true;
}

// Also refreshes the mark in the current row's header.
void TQueryResultModel::SetState(TState state) {
    State_ = state;
    if (Current_ >= 0)
        emit headerDataChanged(Qt::Vertical, Current_, Current_);
    emit StateChanged();
}

void TQueryResultModel::MoveTo(int row) {
    if (!Active() || row == Current_ || row < 0 || row >= rowCount())
        return;
    // A row inserted but never typed into is dropped, not stored as a row of defaults nobody
    // chose; the rows after it move up by one.
    if (State_ == dsInsert && Changes_.empty()) {
        const int inserted = Current_;
        Cancel();
        SetCurrent(row > inserted ? row - 1 : row);
        emit StateChanged();
        return;
    }
    // If posting throws, the move does not happen and the typed values stay in the buffer.
    Post();
    SetCurrent(row);
    emit StateChanged();
}

// Refreshes the header marks of both rows and signals only an actual change of row.
void TQueryResultModel::SetCurrent(int row) {
    const int previous = Current_;
    Current_ = row;
    if (previous >= 0 && previous < rowCount())
        emit headerDataChanged(Qt::Vertical, previous, previous);
    if (Current_ >= 0)
        emit headerDataChanged(Qt::Vertical, Current_, Current_);
    if (previous != Current_)
        emit CurrentRowChanged(Current_);
}

void TQueryResultModel::SetCurrentRow(int row) {
    MoveTo(row);
}

void TQueryResultModel::First() {
    MoveTo(0);
}

void TQueryResultModel::Prior() {
    MoveTo(Current_ - 1);
}

void TQueryResultModel::Next() {
    // At the last loaded row, one more batch is read first so that Next can step past it.
    if (Current_ + 1 >= rowCount())
        fetchMore(QModelIndex());
    MoveTo(Current_ + 1);
}

void TQueryResultModel::Last() {
    // Loads until the cursor ends or a fetch fails, so a failing read cannot loop forever.
    while (canFetchMore(QModelIndex()) && FetchError_.isEmpty())
        fetchMore(QModelIndex());
    MoveTo(rowCount() - 1);
}

void TQueryResultModel::Insert() {
    if (!Editable() || State_ != dsBrowse)
        return;
    // The blank row, all nulls, goes in at the current position, or at row 0 when there is none.
    // Current_ is reset first so that SetCurrent reports the row as new.
    const int row = std::max(Current_, 0);
    beginInsertRows(QModelIndex(), row, row);
    Rows_.insert(Rows_.begin() + row, TRow(Columns_.size()));
    endInsertRows();
    Changes_.clear();
    State_ = dsInsert;
    Current_ = -1;
    SetCurrent(row);
    SetState(dsInsert);
}

void TQueryResultModel::Edit() {
    if (Editable() && State_ == dsBrowse && Current_ >= 0)
        SetState(dsEdit);
}

void TQueryResultModel::Cancel() {
    if (State_ == dsInsert) {
        const int row = Current_;
        DropBuffer();
        beginRemoveRows(QModelIndex(), row, row);
        Rows_.erase(Rows_.begin() + row);
        endRemoveRows();
        State_ = dsBrowse;
        Current_ = -1;
        // Goes to the row that took the dropped row's place, or to the new last row; with no rows
        // left this gives -1.
        SetCurrent(std::min(row, rowCount() - 1));
        SetState(dsBrowse);
    } else if (State_ == dsEdit) {
        DropBuffer();
        emit dataChanged(index(Current_, 0), index(Current_, columnCount() - 1));
        SetState(dsBrowse);
    }
}

void TQueryResultModel::DropBuffer() {
    Changes_.clear();
}

void TQueryResultModel::Post() {
    if (!Editing())
        return;
    // An edit with no changes goes back to browsing without writing.
    if (State_ == dsEdit && Changes_.empty()) {
        SetState(dsBrowse);
        return;
    }
    // The buffer stays until the row is stored, so a failed post loses nothing typed.
    WriteRow();
}

// An update binds the new texts, then the key, then the old values of the changed columns. For
// example, changing name from "A" to "B" on id 7 binds "B", 7, "A", in the order the placeholders
// of GridUpdateStatement must take. The old values in the WHERE clause make a row changed by
// someone else since it was read match nothing. An insert binds only the typed columns.
void TQueryResultModel::WriteRow() {
    QStringList changed, located;
    QVariantList values, locating;
    const TRow& row = Rows_[Current_];
    for (const auto& [column, text] : Changes_) {
        changed << Columns_[column].Origin;
        values << text;
        located << Columns_[column].Origin;
        locating << row[column];
    }
    const bool inserting = State_ == dsInsert;
    QString sql;
    if (inserting) {
        sql = GridInsertStatement(Database_, Table_, changed);
    } else {
        values << row[KeyIndex_] << locating;
        sql = GridUpdateStatement(Database_, Table_, Key_, changed, located);
    }
    QVariant key;
    {
        TDbTransaction scope(Connection_);
        const int affected = Connection_.ExecBound(sql, values, EditTrace_);
        // A count other than 1 throws before the commit and before the buffer is cleared.
        if (affected != 1)
            throw TRowWriteError(affected);
        key = inserting ? InsertedKey() : row[KeyIndex_];
        scope.Commit();
    }
    Changes_.clear();
    State_ = dsBrowse;
    // Runs the statement again and stays on the written row by its key. A key of none falls back
    // to the row's position.
    Execute(key, Current_);
}

// The key of the row just inserted, read back through its rowid; none where the table has no
// rowid.
QVariant TQueryResultModel::InsertedKey() {
    // Any SQLite error, such as a table without a rowid, gives no key, and the caller then keeps
    // the row by position.
    try {
        SQLite::Statement q(Connection_.Handle(),
                            ("SELECT " + SqlIdentifier(Key_) + " FROM " + SqlIdentifier(Database_) +
                             "." + SqlIdentifier(Table_) + " WHERE rowid=?")
                                .toStdString());
        q.bind(1, static_cast<int64_t>(Connection_.LastInsertRowId()));
        if (q.executeStep()) {
            const SQLite::Column key = q.getColumn(0);
            if (key.isInteger())
                return QVariant(static_cast<qlonglong>(key.getInt64()));
            if (!key.isNull())
                return QVariant(QString::fromUtf8(key.getText()));
        }
    } catch (const SQLite::Exception&) {
    }
    return QVariant();
}

void TQueryResultModel::Delete() {
    if (State_ == dsInsert) {
        Cancel();
        return;
    }
    if (!Editable() || Current_ < 0)
        return;
    // Leaves edit mode so that the deleted row is the stored one.
    Cancel();
    const TRow& row = Rows_[Current_];
    QStringList located;
    // The WHERE clause matches the key and every other column's value as read. For example, a row
    // with id 7, name "A" and addr 3 binds 7, "A", 3.
    QVariantList values{row[KeyIndex_]};
    for (int i = 0; i < columnCount(); ++i) {
        if (i == KeyIndex_)
            continue;
        located << Columns_[i].Origin;
        values << row[i];
    }
    {
        TDbTransaction scope(Connection_);
        const int affected = Connection_.ExecBound(
            GridDeleteStatement(Database_, Table_, Key_, located), values, EditTrace_);
        if (affected != 1)
            throw TRowWriteError(affected);
        scope.Commit();
    }
    // Runs the statement again and stays at the same position, which now holds the row that
    // followed.
    Execute(QVariant(), Current_);
}

bool TQueryResultModel::ButtonEnabled(TNavigateBtn button) const {
    const bool rows = Current_ >= 0;
    switch (button) {
    case nbFirst:
    case nbPrior:
        return Active() && Current_ > 0;
    case nbNext:
    case nbLast:
        // Stays enabled at the last loaded row while the open cursor may hold more rows.
        return Active() && (Current_ + 1 < rowCount() || Cursor_ != nullptr);
    case nbInsert:
        return Editable() && State_ == dsBrowse;
    case nbDelete:
    case nbEdit:
        return Editable() && State_ == dsBrowse && rows;
    case nbPost:
    case nbCancel:
        return Editing();
    case nbRefresh:
        return Active() && State_ == dsBrowse;
    }
    return false;
}

void TQueryResultModel::Run(TNavigateBtn button) {
    // A button that is disabled does nothing, even when called directly.
    if (!ButtonEnabled(button))
        return;
    switch (button) {
    case nbFirst:
        return First();
    case nbPrior:
        return Prior();
    case nbNext:
        return Next();
    case nbLast:
        return Last();
    case nbInsert:
        return Insert();
    case nbDelete:
        return Delete();
    case nbEdit:
        return Edit();
    case nbPost:
        return Post();
    case nbCancel:
        return Cancel();
    case nbRefresh:
        return Refresh();
    }
}
