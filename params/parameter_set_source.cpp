/*
 * Reads one device node and its sub-nodes from the user database into a TParameterSet. ReadSet
 * opens the device node (which must have parentID=0) and fills the header from its columns and the
 * context. It then appends the device's own rows as node 0 and each sub-node's rows as nodes 1, 2
 * ..., then derives the firmware from the finished rows and runs MarkApplies last. Both public
 * readers share ReadSet; only the full read looks up the template id and opens an option catalog
 * on the template query, which supplies the display values. Every user-database query goes through
 * SQLQuery1, each one closed before the next is opened.
 */
#include "params/parameter_set_source.h"

#include "db/database_set.h"
#include "db/db_query.h"
#include "params/db_option_source.h"
#include "params/decimal_text.h"
#include "params/decode_parameter.h"
#include "params/parameter_codec.h"
#include "params/sql_text.h"
#include "params/text_util.h"

#include <QString>

namespace {

// Firmware version of the identification block (protocol address 3028).
constexpr int kFirmwareRegister = 43029;

// Trace numbers of the queries of parameter sets.
constexpr int kTraceNode = 60;
constexpr int kTraceSubNodes = 61;
constexpr int kTraceRows = 62;
constexpr int kTraceTemplate = 63;
constexpr int kTraceOption = 64;

// A sub-node as SubNodes reads it: its row id, the text id of its long name, and its raw tag,
// which ReadSet trims later.
struct TNodeRef {
    int Id = 0;
    int FullnameId = 0;
    std::string Tag;
};

std::string Text(const TDbQuery& q, const char* name) {
    return q.FieldAsString(QLatin1String(name)).toStdString();
}

// Orders by sorting and then id, so the entries come out in the tree order TParameterSet expects.
// The query is closed before returning, which leaves it free for the caller's next query.
std::vector<TParameterRow> RowsOfNode(TDbQuery& q, int nodeId) {
    std::vector<TParameterRow> rows;
    q.Open(
        QStringLiteral("SELECT * FROM mb_parameter WHERE pid=%1 ORDER BY sorting, id").arg(nodeId),
        kTraceRows);
    for (; !q.Eof(); q.Next())
        rows.push_back(ParameterRowOf(q));
    q.Close();
    return rows;
}

// Only direct children of the device (parentID equal to deviceId) are read. Their order here fixes
// the node indexes 1, 2 ... in the keys.
std::vector<TNodeRef> SubNodes(TDbQuery& q, int deviceId) {
    std::vector<TNodeRef> nodes;
    q.Open(QStringLiteral("SELECT id, fullnameID, tag FROM mb_node WHERE parentID=%1"
                          " ORDER BY sorting, id")
               .arg(deviceId),
           kTraceSubNodes);
    for (; !q.Eof(); q.Next())
        nodes.push_back({q.FieldAsInteger(QStringLiteral("id")),
                         q.FieldAsInteger(QStringLiteral("fullnameID")), Text(q, "tag")});
    q.Close();
    return nodes;
}

// Without a LookupText function, as in the empty context ReadNodeValueSet passes, every caption
// comes out empty.
std::string Lookup(const TSetSourceContext& context, int textId) {
    return context.LookupText ? context.LookupText(textId) : std::string();
}

// options: nullptr for a set of values only (no captions looked up).
void AddRows(TParameterSet& set, TDbQuery& q, int index, int nodeId, const std::string& caption,
             TOptionCatalog* options, const TSetSourceContext& context) {
    for (TParameterRow& row : RowsOfNode(q, nodeId)) {
        TParameterEntry entry;
        entry.Key = KeyOfRow(index, row);
        entry.NodeCaption = caption;
        entry.Caption = Lookup(context, row.textID);
        // Without a catalog the stored value stands for the display, as in a value set.
        entry.Display = options ? DisplayValue(row, *options, context.LookupText) : row.value;
        // The row is moved only after its key, caption and display have been taken from it.
        entry.Row = std::move(row);
        set.Entries.push_back(std::move(entry));
    }
}

std::optional<TParameterSet> ReadSet(TDatabaseSet& db, int deviceId,
                                     const TSetSourceContext& context, bool full) {
    TDbQuery& q = db.SQLQuery1;
    // Only a top-level node counts as a device; any other id gives no set.
    q.Open(QStringLiteral("SELECT * FROM mb_node WHERE id=%1 AND parentID=0").arg(deviceId),
           kTraceNode);
    if (q.Eof()) {
        q.Close();
        return std::nullopt;
    }
    TParameterSet set;
    TParameterSetHeader& h = set.Header;
    h.Brand = context.Brand;
    h.Language = context.Language;
    h.Time = context.Time;
    h.TypeCode = Text(q, "devid");
    const int fullnameId = q.FieldAsInteger(QStringLiteral("fullnameID"));
    h.TemplateName = Lookup(context, fullnameId);
    h.Identification = TrimText(Text(q, "rfid"));
    h.Address = q.FieldAsInteger(QStringLiteral("addr"));
    h.MeasuringPoint = TrimText(Text(q, "tag"));
    q.Close();
    // The catalog lives here for the whole read, so AddRows can borrow a pointer to it. For a
    // value read it stays empty, and TemplateId stays 0.
    std::optional<TDbOptionCatalog> options;
    if (full) {
        h.TemplateId = TemplateIdOf(db.SQLQueryTpl, h.TypeCode, fullnameId);
        options.emplace(db.SQLQueryTpl, kTraceOption);
    }
    TOptionCatalog* catalog = options ? &*options : nullptr;
    AddRows(set, q, 0, deviceId, h.TemplateName, catalog, context);
    // The pre-increment below gives the first sub-node index 1, since the device's own rows took
    // 0.
    int index = 0;
    for (const TNodeRef& node : SubNodes(q, deviceId)) {
        std::string caption = Lookup(context, node.FullnameId);
        const std::string tag = TrimText(node.Tag);
        // A long name "Input" with tag "T1" gives "Input: T1". A blank tag, or one equal to the
        // caption, adds nothing.
        if (!tag.empty() && tag != caption)
            caption += ": " + tag;
        AddRows(set, q, ++index, node.Id, caption, catalog, context);
    }
    // Both steps scan the finished entries, so they run only after every node's rows are in.
    h.Firmware = FirmwareText(set);
    MarkApplies(set);
    return set;
}

} // namespace

// Register is the row's modreg. The offset is nonzero only for a block row whose stream place is
// known; every other row gets 0, as TParameterKey prescribes for rows with registers of their own.
TParameterKey KeyOfRow(int nodeIndex, const TParameterRow& row) {
    const std::optional<TStreamPlace> place = StreamPlaceOf(row);
    return {nodeIndex, row.sorting, row.modreg, IsBlockRow(row) && place ? place->Offset : 0};
}

std::optional<TParameterSet> ReadNodeParameterSet(TDatabaseSet& db, int deviceId,
                                                  const TSetSourceContext& context) {
    return ReadSet(db, deviceId, context, true);
}

std::optional<TParameterSet> ReadNodeValueSet(TDatabaseSet& db, int deviceId) {
    return ReadSet(db, deviceId, {}, false);
}

// An option list shows its option's caption, or the raw value when none matches. For a bit set, a
// value that doesn't parse or lies outside 1..0xFFFF stays raw. Otherwise each set bit, lowest
// first, is looked up as its own option value (1<<bit) and the captions are joined with ", ". For
// example, 5 looks up "1" and "4". If any set bit lacks a caption, the whole raw value is returned
// instead of a partial list.
std::string DisplayValue(const TParameterRow& row, TOptionCatalog& options,
                         const TTextLookup& lookupText) {
    const TParamType type = ParamTypeOf(row.type);
    if (type == ptSELECT) {
        const TOptionDisplay option = OptionDisplayText(row.type, row.value, options, lookupText);
        return option.Caption.empty() ? row.value : option.Caption;
    }
    if (type != ptBINARY)
        return row.value;
    const auto bits = ParseIntegerText(row.value);
    if (!bits || *bits <= 0 || *bits > 0xFFFF)
        return row.value;
    std::string captions;
    for (int bit = 0; bit < 16; ++bit) {
        if ((*bits & (1 << bit)) == 0)
            continue;
        const TOptionDisplay option =
            OptionDisplayText(row.type, std::to_string(1 << bit), options, lookupText);
        if (option.Caption.empty())
            return row.value;
        captions += (captions.empty() ? "" : ", ") + option.Caption;
    }
    return captions;
}

// Recomputes every entry's Display from its row with the given catalog and lookup; keys and
// captions stay as they were.
void RefreshDisplays(TParameterSet& set, TOptionCatalog& options, const TTextLookup& lookupText) {
    for (TParameterEntry& entry : set.Entries)
        entry.Display = DisplayValue(entry.Row, options, lookupText);
}

// The type code is quoted with QuoteSqlText, so an apostrophe in it cannot end the literal. When
// several template nodes match, the lowest id wins.
int TemplateIdOf(TDbQuery& templates, const std::string& devid, int fullnameID) {
    templates.Open(QStringLiteral("SELECT id FROM mb_node WHERE parentID=0 AND devid=%1"
                                  " AND fullnameID=%2 ORDER BY id LIMIT 0,1")
                       .arg(QString::fromStdString(QuoteSqlText(devid)))
                       .arg(fullnameID),
                   kTraceTemplate);
    const int id = templates.Eof() ? 0 : templates.FieldAsInteger(QStringLiteral("id"));
    templates.Close();
    return id;
}

// Only the first row holding the firmware register counts. A value there that isn't an integer in
// 0..0xFFFF gives empty rather than trying later rows. For example, 258 gives "0102".
std::string FirmwareText(const TParameterSet& set) {
    for (const TParameterEntry& entry : set.Entries) {
        if (entry.Row.modreg != kFirmwareRegister)
            continue;
        const auto version = ParseIntegerText(entry.Value());
        if (!version || *version < 0 || *version > 0xFFFF)
            return {};
        return QStringLiteral("%1").arg(*version, 4, 16, QLatin1Char('0')).toUpper().toStdString();
    }
    return {};
}
