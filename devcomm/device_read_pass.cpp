/*
 * Reads a device's parameters into the database. Run identifies the device and matches it to a
 * root node by address and identification text, or adds a node from the template for its type and
 * firmware. It then reads every readable row of the node's list through TLinkRegisterSource with
 * one cache shared across nodes. Each node's value and copy-to statements run in a transaction of
 * their own. After that the link is closed, and the read time and a snapshot with the failure
 * count are stored together.
 */
#include "devcomm/device_read_pass.h"

#include "db/node_manager.h"
#include "db/node_times.h"
#include "db/progress_sink.h"
#include "db/sql_text.h"
#include "devcomm/device_node_list.h"
#include "devcomm/identify_device.h"
#include "params/copy_to_statement.h"
#include "params/db_option_source.h"
#include "params/parameter_history.h"
#include "params/sql_text.h"
#include "params/value_statement.h"

namespace {

// Example: {3, 7, 12} gives "3,7,12".
QString JoinIds(const std::vector<int>& ids) {
    QStringList parts;
    for (int id : ids)
        parts << QString::number(id);
    return parts.join(QLatin1Char(','));
}

QString Q(const std::string& text) {
    return QString::fromStdString(text);
}

// Rolls back what a failed statement left open, so no later commit stores half a node.
class TTransactionGuard {
public:
    explicit TTransactionGuard(TDbConnection& connection) : Connection_(connection) {}
    // Leaving the guard before Commit while a transaction is open rolls it back, so none of that
    // node's statements stay stored.
    ~TTransactionGuard() {
        if (!Done_ && Connection_.InTransaction())
            Connection_.Rollback();
    }
    void Commit() {
        Connection_.Commit();
        Done_ = true;
    }

private:
    TDbConnection& Connection_;
    bool Done_ = false;
};

} // namespace

TReadPassResult TDeviceReadPass::Run() {
    TReadPassResult result;
    TProtocolIOResult failure = ioNone;
    // A failed identification returns the result as default-constructed, after a message naming
    // the cause when the link knows one.
    if (!IdentifyDevice(Context_, Info_, &failure)) {
        Context_.Messages.ShowMessage(WithCause(Context_, Context_.Texts.NoDeviceFound, failure));
        return result;
    }
    TNodeMatch match = FindDeviceNode();
    if (match.Kind == TNodeMatch::nmConflict) {
        // FreeAddress carries "%s" for the device's address.
        Context_.Messages.ShowMessage(
            QString(Context_.Texts.FreeAddress)
                .replace(QStringLiteral("%s"), QString::number(Info_.Address)));
        result.Outcome = roAddressConflict;
        return result;
    }
    if (match.Kind == TNodeMatch::nmNew) {
        // A negative result from AddNodeFromTemplate is treated like a missing template; the new
        // node sits in the current segment.
        const std::optional<int> templateId = FindTemplateNode();
        const int added = templateId ? Nodes_.AddNodeFromTemplate(*templateId) : -1;
        if (added < 0) {
            Context_.Messages.ShowMessage(Context_.Texts.UnknownType);
            result.Outcome = roUnknownType;
            return result;
        }
        match = {TNodeMatch::nmNode, added, Nodes_.CurrentSegmentId()};
        result.NodeAdded = true;
    }
    result.NodeId = match.NodeId;

    const std::vector<int> ids = DeviceNodeList(Db_, match.NodeId, match.SegmentId);
    if (OnClearMemo)
        OnClearMemo();
    const TDbHooks& hooks = Db_.Hooks();
    hooks.Memo(QStringLiteral("Nodes: ") + JoinIds(ids));
    // Counted with the same filter that ReadNode reads (access bit 1), so the progress total
    // matches its steps.
    const int count = CountReadable(JoinIds(ids));
    result.RowsTotal = count;
    hooks.Memo(QStringLiteral("Gesamte Kommunikationen: ") + QString::number(count));
    if (Progress_)
        Progress_->StartProgress(Context_.Texts.ReadDevice + QStringLiteral(" ..."), count);
    // The cache is cleared once per pass and shared by all nodes.
    ReadCache.Clear();
    int position = 0;
    for (int id : ids) {
        // ReadNode sets Cancelled, which stops before the next node; what was read is stored all
        // the same.
        if (result.Cancelled)
            break;
        ReadNode(id, match.SegmentId, position, result);
    }
    if (Progress_)
        Progress_->FinishProgress();
    // Closed before the database work; time and snapshot are recorded even after a cancel or
    // failed rows.
    Context_.Link.CloseConnection();
    {
        TDbTransaction transaction(Db_.SQLite3Con);
        RecordNodeTime(Db_, match.NodeId, ntRead);
        RecordNodeSnapshot(Db_, match.NodeId,
                           {skRead, Context_.Link.Description().toStdString(), result.RowsFailed});
        transaction.Commit();
    }
    hooks.Log(QStringLiteral("REFRESH NodeTree"));
    result.Outcome = roDone;
    return result;
}

TNodeMatch TDeviceReadPass::FindDeviceNode() {
    // A device without identification text cannot be told apart by it: every node without one
    // would match, so only its address counts then.
    const bool byRfid = !Info_.Rfid.trimmed().isEmpty();
    QString sql = QStringLiteral("SELECT * FROM mb_node WHERE parentID=0 AND devid='") +
                  DeviceTypeCode(Info_) + QStringLiteral("' AND (addr=") +
                  QString::number(Info_.Address);
    if (byRfid)
        sql += QStringLiteral(" OR rfid=") + SqlQuote(Info_.Rfid);
    sql += QStringLiteral(")");
    TDbQuery& q = Db_.SQLQuery1;
    q.Open(sql, 23);
    int rows = 0;
    TNodeMatch addressMatch, rfidMatch;
    for (; !q.Eof(); q.Next()) {
        ++rows;
        const TNodeMatch row{TNodeMatch::nmNode, q.FieldAsInteger(QStringLiteral("id")),
                             q.FieldAsInteger(QStringLiteral("pid"))};
        if (q.FieldAsInteger(QStringLiteral("addr")) == Info_.Address)
            addressMatch = row;
        if (byRfid && q.FieldAsString(QStringLiteral("rfid")) == Info_.Rfid)
            rfidMatch = row;
    }
    q.Close();
    // Decision: a node matching both ways, or the only row, is the device's node; no match at all
    // gives the default match, and anything else, such as one node with the address and another
    // with the text, is a conflict.
    if (addressMatch.NodeId != 0 && (addressMatch.NodeId == rfidMatch.NodeId || rows == 1))
        return addressMatch;
    if (rfidMatch.NodeId != 0 && rows == 1)
        return rfidMatch;
    if (addressMatch.NodeId == 0 && rfidMatch.NodeId == 0)
        return {};
    return {TNodeMatch::nmConflict, 0, 0};
}

std::optional<int> TDeviceReadPass::FindTemplateNode() {
    const QString version = VersionText(Info_);
    // The first root node of the type whose version range includes the firmware, compared as text.
    const QString sql = QStringLiteral("SELECT id FROM mb_node WHERE parentID=0 AND devid='") +
                        DeviceTypeCode(Info_) + QStringLiteral("'") +
                        QStringLiteral(" AND (minversion='' OR minversion<='") + version +
                        QStringLiteral("') AND (maxversion='' OR maxversion>='") + version +
                        QStringLiteral("')") + QStringLiteral(" LIMIT 0,1");
    TDbQuery& q = Db_.SQLQueryTpl;
    q.Open(sql, 24);
    std::optional<int> id;
    if (!q.Eof())
        id = q.FieldAsInteger(QStringLiteral("id"));
    q.Close();
    return id;
}

int TDeviceReadPass::CountReadable(const QString& ids) {
    TDbQuery& q = Db_.SQLQuery1;
    q.Open(QStringLiteral("SELECT count(*) AS count FROM mb_parameter WHERE pid IN(") + ids +
               QStringLiteral(") AND (access & 1)=1"),
           25);
    // No result row counts as 0.
    const int count = q.Eof() ? 0 : q.FieldAsInteger(QStringLiteral("count"));
    q.Close();
    return count;
}

void TDeviceReadPass::ReadNode(int nodeId, int segmentId, int& position, TReadPassResult& result) {
    const TDbHooks& hooks = Db_.Hooks();
    hooks.Memo(QString());
    std::vector<TParameterRow> rows;
    TDbQuery& q = Db_.SQLQuery1;
    q.Open(QStringLiteral("SELECT * FROM mb_parameter WHERE pid=") + QString::number(nodeId) +
               QStringLiteral(" AND (access & 1)=1 ORDER BY sorting"),
           26);
    for (; !q.Eof(); q.Next())
        rows.push_back(ParameterRowOf(q));
    q.Close();

    // One source per node; its LastResult tells whether the current row's read failed.
    TLinkRegisterSource source(Context_);
    QStringList statements;
    for (const TParameterRow& row : rows) {
        // Stops between requests; what was read so far is stored below.
        if (Progress_ && Progress_->CancelRequested()) {
            result.Cancelled = true;
            break;
        }
        if (Progress_) {
            Progress_->ShowDetail(Captions.Detail(nodeId, row));
            Progress_->StepProgress(++position);
        }
        // Reset per row, so a failure from an earlier row is not blamed on this one; a row served
        // from the cache leaves ioOk.
        source.ResetLastResult();
        const TArrResult value = DecodeParameter(row, ReadCache, source);
        if (value.Status == 0) {
            ++result.RowsRead;
        } else if (++result.RowsFailed == 1) {
            result.FailedNode = Captions.NodeOf(nodeId);
            // No read failed: the row's block or byte place is malformed.
            const TProtocolIOResult read = source.LastResult();
            result.FirstProblem =
                QStringLiteral("ID %1 (%2): %3")
                    .arg(row.id)
                    .arg(row.modreg)
                    .arg(read != ioOk ? QString::fromLatin1(ProtocolIOResultText(read))
                                      : QStringLiteral("block / byteofs"));
        }
        // A value statement is added for every row, whether its decode succeeded or not.
        const std::string literal = ResultLiteral(value);
        statements << Q(ParameterValueStatement(row.id, StoredValueText(literal))) + ';';
        if (!QString::fromStdString(row.copyto).trimmed().isEmpty()) {
            if (const auto copy = CopyToStatement(row.copyto, literal, row.pid, segmentId)) {
                hooks.Log(Q(CopyToLogLine(row.copyto)));
                statements << Q(*copy) + ';';
            }
        }
        hooks.Memo(ParameterLine(row, Q(literal), Q(value.Dump)));
    }
    // Runs after a cancel too, storing the rows read so far.
    ExecuteStatements(statements);
}

QString TDeviceReadPass::ParameterLine(const TParameterRow& row, const QString& text,
                                       const QString& dump) const {
    QString line =
        QStringLiteral("ID: %1, %2 (%3) = ").arg(row.id).arg(row.modreg).arg(row.regcnt) +
        Q(row.value) + QStringLiteral("\t\t=> gelesen: ") + text + QStringLiteral("\t | ") + dump;
    if (!QString::fromStdString(row.copyto).trimmed().isEmpty())
        line += QStringLiteral("\tCopyto: ") + Q(row.copyto);
    return line;
}

void TDeviceReadPass::ExecuteStatements(const QStringList& statements) {
    TDbConnection& con = Db_.SQLite3Con;
    // An open transaction is committed first, so the node's statements run in one transaction of
    // their own.
    con.CommitIfActive();
    con.StartTransaction();
    TTransactionGuard guard(con);
    for (const QString& sql : statements) {
        // The hooks' Pump is called before each statement.
        Db_.Hooks().Pump();
        con.ExecTraced(sql, 14);
    }
    guard.Commit();
}

QString TPassCaptions::NodeOf(int nodeId) const {
    // Without a lookup the caption is the bare node id.
    return Node ? Node(nodeId) : QString::number(nodeId);
}

QString TPassCaptions::RowOf(const TParameterRow& row) const {
    return Row ? Row(row) : QString::number(row.modreg);
}

int ProposedAddress(const QString& caption, int fallback) {
    // Up to three characters from index 2, with a trailing ']' removed; for example, "S[12]" gives
    // 12 and "S[5] Pump" gives 5, and text that is no number gives fallback.
    QString digits = caption.mid(2, 3).trimmed();
    if (digits.endsWith(QLatin1Char(']')))
        digits.chop(1);
    bool ok = false;
    const int address = digits.trimmed().toInt(&ok);
    return ok ? address : fallback;
}
