// Import plans: what each row of a file does on a node, and that applying one is all or nothing.
#include "params/import_plan.h"

#include "db/database_set.h"
#include "db/db_query.h"
#include "db/user_database.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <set>

namespace {

// Options 0, 1, 2 in every list; bits 1 and 2 in bit sets.
class TOptions : public TOptionCatalog {
public:
    std::optional<TOptionRow> FindOption(std::string_view title, int32_t value) override {
        // Bit-set lists know only values 1 and 2, other lists 0 to 2; a hit returns a row with
        // that value and fixed other fields.
        const bool bits = title.starts_with("BINARY_");
        if (bits ? (value == 1 || value == 2) : (value >= 0 && value <= 2))
            return TOptionRow{value, 0, 0, -1, ""};
        return std::nullopt;
    }
};

TParameterEntry Row(int sorting, std::string type, std::string value, int access = 3,
                    std::string min = "", std::string max = "", std::string copyto = "") {
    TParameterEntry e;
    // Key is node 1, the sorting, register 41000 plus the sorting, and offset 0; the row id is 100
    // plus the sorting and every row belongs to node 5.
    e.Key = {1, sorting, 41000 + sorting, 0};
    e.Row.id = 100 + sorting;
    e.Row.pid = 5;
    e.Row.sorting = sorting;
    e.Row.modreg = e.Key.Register;
    e.Row.type = std::move(type);
    e.Row.value = std::move(value);
    e.Row.access = access;
    e.Row.min = std::move(min);
    e.Row.max = std::move(max);
    e.Row.copyto = std::move(copyto);
    return e;
}

TParameterSet NodeSet() {
    // One row per case under test: limits on rows 1, 2, 7 and 8, an option list, a bit set, a text
    // copied into mb_node.tag, a read-only row (access 1) and a hidden one (access 7).
    TParameterSet node;
    node.Entries = {
        Row(1, "UINT16", "10", 3, "0", "600"),
        Row(2, "FLOAT", "4", 3, "-20", "20"),
        Row(3, "SELECT_UT_INPUT", "1"),
        Row(4, "BINARY_STATUS", "0"),
        Row(5, "ASCII16", "TT-101", 3, "", "", "mb_node.tag"),
        Row(6, "UINT32", "1200", 1),
        Row(7, "INT32", "0", 7, "-100000", "100000"),
        Row(8, "INT16", "-5", 3, "-10", "10"),
    };
    return node;
}

// The file: the node's rows with the values given, by sorting.
TParameterSet FileWith(const std::map<int, std::string>& values) {
    // The file starts as a copy of the node, so only rows given a value differ and every other row
    // plans nothing.
    TParameterSet file = NodeSet();
    for (TParameterEntry& e : file.Entries) {
        if (values.count(e.Key.Sorting))
            e.Row.value = values.at(e.Key.Sorting);
    }
    return file;
}

const TImportItem* ItemOf(const TImportPlan& plan, int sorting) {
    for (const TImportItem& item : plan.Items) {
        if (item.Key.Sorting == sorting)
            return &item;
    }
    return nullptr;
}

} // namespace

TEST(ImportPlanTest, EachRowGoesThroughTheChecksOfItsType) {
    // For a store, Stored is the planned new value; otherwise the limit the refusal names. "0025"
    // becomes "25" and FLOAT "4,5" keeps its comma. The bit set takes 3, which is no single known
    // value but combines 1 and 2, and refuses 5.
    const struct {
        int Sorting;
        std::string Value;
        TImportAction Action;
        TValueProblem Problem;
        std::string Stored; // the value stored, or the limit named
    } cases[] = {
        {1, "25", iaStore, vpNone, "25"},
        {1, "0025", iaStore, vpNone, "25"},
        {1, "601", iaRefused, vpAboveMax, "600"},
        {1, "2.5", iaRefused, vpNotOfType, ""},
        {1, "Error", iaRefused, vpNotOfType, ""},
        {2, "4,5", iaStore, vpNone, "4,5"},
        {2, "-20.5", iaRefused, vpBelowMin, "-20"},
        {2, "nan", iaRefused, vpNotOfType, ""},
        {3, "2", iaStore, vpNone, "2"},
        {3, "7", iaRefused, vpNotOption, ""},
        {4, "3", iaStore, vpNone, "3"},
        {4, "5", iaRefused, vpNotOption, ""},
        {5, "O'Neil; x", iaKeepIdentity, vpNone, ""},
        {6, "1300", iaReadOnly, vpNone, ""},
        {7, "55", iaHidden, vpNone, ""},
        {8, "-11", iaRefused, vpBelowMin, "-10"},
    };
    TOptions options;
    for (const auto& c : cases) {
        const TImportPlan plan = PlanImport(FileWith({{c.Sorting, c.Value}}), NodeSet(), options);
        ASSERT_EQ(plan.Items.size(), 1u) << c.Sorting << " " << c.Value;
        const TImportItem& item = plan.Items[0];
        EXPECT_EQ(item.Action, c.Action) << c.Value;
        EXPECT_EQ(item.Problem, c.Problem) << c.Value;
        EXPECT_EQ(c.Action == iaStore ? item.NewValue : item.Limit, c.Stored) << c.Value;
    }
}

TEST(ImportPlanTest, EqualValuesAreNotListedAndIdentityRowsComeOnlyWhenAsked) {
    TOptions options;
    // "010" and "4.0" equal the stored 10 and 4 as numbers, so nothing is planned.
    EXPECT_TRUE(PlanImport(FileWith({{1, "010"}, {2, "4.0"}}), NodeSet(), options).Items.empty());
    const TParameterSet file = FileWith({{5, "O'Neil; x"}});
    TImportOptions with;
    with.WithIdentity = true;
    const TImportPlan plan = PlanImport(file, NodeSet(), options, with);
    ASSERT_EQ(plan.Items.size(), 1u);
    EXPECT_EQ(plan.Items[0].Action, iaStore);
    EXPECT_EQ(plan.Items[0].NewValue, "O'Neil; x");
    // Too long and unprintable texts are refused even when asked.
    for (const char* text : {"12345678901234567", "Tab\there"}) {
        // 17 characters exceed ASCII16's 16, and a tab is not printable.
        const TImportPlan refused = PlanImport(FileWith({{5, text}}), NodeSet(), options, with);
        ASSERT_EQ(refused.Items.size(), 1u);
        EXPECT_EQ(refused.Items[0].Action, iaRefused) << text;
    }
}

TEST(ImportPlanTest, RowsTheNodeLacksOrOfAnotherTypeAreNotImported) {
    TParameterSet file = FileWith({});
    // Offset 1 gives a key the node lacks, planned as iaNoSuchRow; row 2's type no longer matches
    // the node's FLOAT, so it is refused with TypeDiffers set.
    file.Entries[0].Key.Offset = 1; // another row than any of the node's
    file.Entries[0].Row.value = "11";
    file.Entries[1].Row.type = "INT32";
    file.Entries[1].Row.value = "5";
    TOptions options;
    const TImportPlan plan = PlanImport(file, NodeSet(), options);
    ASSERT_NE(ItemOf(plan, 1), nullptr);
    EXPECT_EQ(ItemOf(plan, 1)->Action, iaNoSuchRow);
    ASSERT_NE(ItemOf(plan, 2), nullptr);
    EXPECT_EQ(ItemOf(plan, 2)->Action, iaRefused);
    EXPECT_TRUE(ItemOf(plan, 2)->TypeDiffers);
}

TEST(ImportPlanTest, TemplatesMustMatch) {
    // Both type code and template id must agree.
    TParameterSetHeader a, b;
    a.TypeCode = b.TypeCode = "000D";
    a.TemplateId = 39;
    b.TemplateId = 13;
    EXPECT_FALSE(SameTemplate(a, b));
    b.TemplateId = 39;
    EXPECT_TRUE(SameTemplate(a, b));
    b.TypeCode = "0006";
    EXPECT_FALSE(SameTemplate(a, b));
}

// A statement that fails half-way through leaves every row as it was.
TEST(ImportPlanTest, ApplyingIsAllOrNothing) {
    QTemporaryDir dir;
    TDatabaseSet db;
    const QString path = dir.filePath(QStringLiteral("user.db"));
    db.SQLite3Con.SetDatabaseName(path);
    db.SQLite3Con.Open(true);
    db.SQLite3Con.ExecTraced(
        QStringLiteral("CREATE TABLE mb_parameter (id INTEGER PRIMARY KEY, value TEXT)"), 0);
    db.SQLite3Con.ExecTraced(QStringLiteral("CREATE TABLE mb_node (id INTEGER PRIMARY KEY, tag "
                                            "TEXT)"),
                             0);
    db.SQLite3Con.ExecTraced(
        QStringLiteral("INSERT INTO mb_parameter VALUES (101, '10'), (102, '4')"), 0);
    db.SQLite3Con.ExecTraced(QStringLiteral("INSERT INTO mb_node VALUES (5, 'TT')"), 0);
    TImportPlan plan;
    TImportItem first;
    first.NodeRow.id = 101;
    first.NodeRow.pid = 5;
    first.NewValue = "O'Neil; DROP TABLE mb_node";
    first.NodeRow.copyto = "mb_node.tag";
    // The copy keeps pid 5; its target names a column mb_node lacks, so applying the plan fails on
    // it.
    TImportItem second = first;
    second.NodeRow.id = 102;
    second.NewValue = "5";
    second.NodeRow.copyto = "mb_node.nosuchcolumn";
    plan.Items = {first, second};
    // mb_node holds one row, so the cross join gives one "value|tag" line per parameter row,
    // ordered by id.
    auto values = [&db] {
        QStringList rows;
        TDbQuery q(db.SQLite3Con, QStringLiteral("q"));
        q.Open(QStringLiteral("SELECT p.value || '|' || n.tag AS v FROM mb_parameter p, mb_node n "
                              "ORDER BY p.id"),
               0);
        for (; !q.Eof(); q.Next())
            rows << q.FieldAsString(QStringLiteral("v"));
        return rows;
    };
    // The failure leaves both parameter rows and the tag as they were, the first item's changes
    // included.
    EXPECT_ANY_THROW(ApplyImport(db, plan, 1));
    EXPECT_EQ(values(), QStringList({"10|TT", "4|TT"}));
    plan.Items.pop_back();
    // With only the first item, its text reaches row 101 and, through copyto, the tag of node 5 as
    // plain text; row 102 keeps 4 and both tables remain.
    ApplyImport(db, plan, 1);
    EXPECT_EQ(values(), QStringList({"O'Neil; DROP TABLE mb_node|O'Neil; DROP TABLE mb_node",
                                     "4|O'Neil; DROP TABLE mb_node"}));
}
