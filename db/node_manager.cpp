/*
 * TNodeManager copies a device from the template database into the user database and deletes
 * devices from it. A copy reads the template device and its sub-nodes through SQLQueryTpl and
 * passes their titles and names through the optional ReplaceTags_ function. It then inserts them
 * into CurrentSegmentId_ and copies each one's parameter rows, all in one transaction, while a
 * progress window counts the nodes. Deleting removes a device, its sub-nodes and their parameter
 * rows together. AddNodeList builds the entries of the add dialog from the template query.
 */
#include "db/node_manager.h"

#include "db/node_sql.h"
#include "db/progress_sink.h"
#include "db/user_database.h"

namespace {

// Closes the progress window however the copy ends, so that a missing template node or a
// database error does not leave it standing until its watchdog fires.
class TProgressScope {
public:
    // A null sink shows no progress and makes every call a no-op. Copying is deleted so that
    // FinishProgress runs once, from this object's destructor.
    TProgressScope(TProgressSink* sink, const QString& caption, int maximum) : Sink_(sink) {
        if (Sink_)
            Sink_->StartProgress(caption, maximum);
    }
    ~TProgressScope() {
        if (Sink_)
            Sink_->FinishProgress();
    }
    TProgressScope(const TProgressScope&) = delete;
    TProgressScope& operator=(const TProgressScope&) = delete;

    void Step(int position) {
        if (Sink_)
            Sink_->StepProgress(position);
    }

private:
    TProgressSink* Sink_;
};

// Only the descriptive columns are read; segment and parent are supplied when the insert statement
// is built.
TNodeInsertRow ReadNodeRow(const TDbQuery& q) {
    TNodeInsertRow r;
    r.Sorting = q.FieldAsString(QStringLiteral("sorting"));
    r.Title = q.FieldAsString(QStringLiteral("title"));
    r.Name = q.FieldAsString(QStringLiteral("name"));
    r.FullnameId = q.FieldAsString(QStringLiteral("fullnameID"));
    r.Devid = q.FieldAsString(QStringLiteral("devid"));
    r.VendorId = q.FieldAsString(QStringLiteral("vendorID"));
    r.Icon = q.FieldAsString(QStringLiteral("icon"));
    r.IconActive = q.FieldAsString(QStringLiteral("icon_active"));
    r.Cond = q.FieldAsString(QStringLiteral("cond"));
    r.Vallist = q.FieldAsString(QStringLiteral("vallist"));
    r.Load = q.FieldAsString(QStringLiteral("load"));
    r.Collapse = q.FieldAsString(QStringLiteral("collapse"));
    return r;
}

} // namespace

// Without a replace function the text is returned unchanged.
QString TNodeManager::Replace(const QString& text) const {
    return ReplaceTags_ ? ReplaceTags_(text) : text;
}

// Returns the cnt column of the count query, or 0 when it yields no row.
int TNodeManager::TemplateSubNodeCount(int t) {
    TDbQuery& q = Db_.SQLQueryTpl;
    q.Open(TemplateSubNodeCountQuery(t), 8);
    const int count = q.Eof() ? 0 : q.FieldAsInteger(QStringLiteral("cnt"));
    q.Close();
    return count;
}

std::optional<TNodeInsertRow> TNodeManager::ReadTemplateNode(int t) {
    TDbQuery& q = Db_.SQLQueryTpl;
    q.Open(TemplateNodeQuery(t), 9);
    std::optional<TNodeInsertRow> row;
    if (!q.Eof())
        row = ReadNodeRow(q);
    q.Close();
    return row;
}

// Only Title and Name go through tag replacement; every other field is copied as read.
TNodeInsertRow TNodeManager::Resolved(TNodeInsertRow row) const {
    row.Title = Replace(row.Title);
    row.Name = Replace(row.Name);
    return row;
}

// Passes -1 as the parent where sub-nodes get their device's id. The new node's rowid is the
// device id returned.
int TNodeManager::InsertDevice(const TNodeInsertRow& row) {
    TDbConnection& user = Db_.SQLite3Con;
    user.Execute(NodeInsertStatement(CurrentSegmentId_, -1, Resolved(row)), 11);
    return static_cast<int>(user.LastInsertRowId());
}

// Collects every sub-node statement, each paired with its template id, before any is run, so the
// template query is closed when inserting starts. The template id later tells CopyParameters where
// to copy the rows from.
std::vector<TNodeManager::TPendingSubNode> TNodeManager::BuildSubNodeInserts(int t, int deviceId) {
    std::vector<TPendingSubNode> pending;
    TDbQuery& q = Db_.SQLQueryTpl;
    q.Open(TemplateSubNodesQuery(t), 10);
    for (; !q.Eof(); q.Next()) {
        pending.push_back(
            {q.FieldAsInteger(QStringLiteral("id")),
             NodeInsertStatement(CurrentSegmentId_, deviceId, Resolved(ReadNodeRow(q)))});
    }
    q.Close();
    return pending;
}

// The progress maximum is one step for the device plus one per sub-node. For example, 3 sub-nodes
// give a maximum of 4 and positions 1 to 4. A missing template device returns -1 before any
// transaction is opened, and the progress scope still closes the window.
int TNodeManager::AddNodeFromTemplate(int t) {
    const int count = TemplateSubNodeCount(t);
    TProgressScope progress(Progress_, ProgressCaption_, count + 1);
    int position = 1;
    const std::optional<TNodeInsertRow> device = ReadTemplateNode(t);
    if (!device)
        return -1;
    progress.Step(position);
    // The device, its sub-nodes and all their parameter rows are one transaction: a copy that
    // fails half way leaves nothing behind.
    TDbConnection& user = Db_.SQLite3Con;
    TDbTransaction transaction(user);
    const int deviceId = InsertDevice(*device);
    CopyParameters(t, deviceId);
    // Each LastInsertRowId is read right after its sub-node's insert and before that node's
    // parameters are copied.
    for (const TPendingSubNode& sub : BuildSubNodeInserts(t, deviceId)) {
        progress.Step(++position);
        user.Execute(sub.Statement, 12);
        CopyParameters(sub.TemplateId, static_cast<int>(user.LastInsertRowId()));
    }
    transaction.Commit();
    return deviceId;
}

// The global scope operator reaches the free function, which the member of the same name would
// otherwise hide.
void TNodeManager::CopyParameters(int s, int d) {
    ::CopyParameters(Db_, s, d);
}

// The statement is also written to the Memo hook before the ids are read.
std::vector<int> TNodeManager::SubNodeIds(int deviceId) {
    std::vector<int> ids;
    TDbQuery& q = Db_.SQLQuery1;
    const QString sql = SubNodeIdsQuery(deviceId);
    q.Open(sql, 1);
    Db_.Hooks().Memo(QStringLiteral("SQL: ") + sql);
    for (; !q.Eof(); q.Next())
        ids.push_back(q.FieldAsInteger(QStringLiteral("id")));
    q.Close();
    return ids;
}

// The returned list holds the device first, then its sub-nodes. For example, device 12 with
// sub-nodes 13 and 14 gives {12, 13, 14}, and both deletes use that list. Deleting the device row
// fires the mb_node delete triggers made elsewhere, where they exist.
std::vector<int> TNodeManager::DeleteDevice(int deviceId) {
    std::vector<int> ids{deviceId};
    const std::vector<int> subNodes = SubNodeIds(deviceId);
    ids.insert(ids.end(), subNodes.begin(), subNodes.end());
    const TDbHooks& hooks = Db_.Hooks();
    TDbConnection& user = Db_.SQLite3Con;
    // Nodes and parameter rows go together, so no parameter row is left without its node.
    TDbTransaction transaction(user);
    const QString nodes = DeleteNodesStatement(ids);
    hooks.Memo(QStringLiteral("SQL: ") + nodes);
    user.Execute(nodes, 3);
    const QString parameters = DeleteParametersStatement(ids);
    hooks.Memo(QStringLiteral("SQL: ") + parameters);
    user.Execute(parameters, 4);
    transaction.Commit();
    return ids;
}

// Builds the dialog entries from the template query for the given devices and language, passing
// each entry's text through Replace.
std::vector<TAddNodeEntry> TNodeManager::AddNodeList(const QString& devices,
                                                     const QString& language) {
    std::vector<TAddNodeEntry> entries;
    TDbQuery& q = Db_.SQLQueryTpl;
    // The dialog's query has no call-site number of its own; it is not traced.
    q.SetSQL(AddNodeListQuery(devices, language));
    q.Open();
    for (; !q.Eof(); q.Next())
        entries.push_back({q.FieldAsInteger(QStringLiteral("id")),
                           Replace(q.FieldAsString(QStringLiteral("text")))});
    q.Close();
    return entries;
}
