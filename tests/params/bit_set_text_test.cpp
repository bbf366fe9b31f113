#include "params/bit_set_text.h"
#include "params/grid_rules.h"

#include <gtest/gtest.h>

namespace {

// A status list of three named bits (1, 4, 8) and one option of two bits (48).
class StatusLists : public TOptionListSource {
public:
    std::vector<TSelectRow> SelectRows() override { return {{7, "BINARY_STATUS", "1", "1"}}; }
    std::vector<TOptionRow> OptionRows(int32_t) override {
        return {
            {1, 1, 101, -1, ""}, {4, 2, 104, -1, ""}, {8, 3, 108, -1, ""}, {48, 4, 148, -1, ""}};
    }
};

TOptionListTable Lists() {
    StatusLists source;
    TOptionListTable table;
    table.Load(source, {});
    return table;
}

std::string Caption(int32_t id) {
    return "T" + std::to_string(id);
}

TEST(BitSetText, NamesTheSetBitsAndKeepsWhatHasNoName) {
    const TOptionListTable table = Lists();
    const TOptionList& list = *table.Find("BINARY_STATUS");
    struct Case {
        int32_t value;
        const char* expected;
    };
    const Case cases[] = {
        {0, "none"},        {4, "T104"}, {13, "T101, T104, T108"},
        {16, "T148"},       // one bit of a two-bit option sets it
        {6, "T104 (6)"},    // bit 2 has no name: the value says what was read
        {2, "2"},           // only unnamed bits
        {-32768, "-32768"}, // a sign bit no option has
    };
    for (const Case& c : cases)
        EXPECT_EQ(SetBitNames(list, c.value, Caption, "none"), c.expected) << c.value;
    EXPECT_EQ(UnnamedBits(list, 0x47), 0x42);
    const std::vector<TBitState> states = BitStates(list, 9);
    ASSERT_EQ(states.size(), 4u);
    EXPECT_TRUE(states[0].On);
    EXPECT_FALSE(states[1].On);
    EXPECT_TRUE(states[2].On);
    EXPECT_EQ(states[3].textID, 148);
}

class NoOptions : public TOptionCatalog {
public:
    std::optional<TOptionRow> FindOption(std::string_view, int32_t) override { return {}; }
};

TParameterRow StatusRow(int id, const std::string& value, int access) {
    TParameterRow row;
    row.id = id;
    row.type = "BINARY_STATUS";
    row.value = value;
    row.access = access;
    return row;
}

// The grid names the bits of a status it only reads; a row that is written keeps the number an
// edit changes, and a value that is no number (a failed read) shows as it is.
TEST(BitSetText, GridShowsNamesOfReadOnlyBitSets) {
    const TOptionListTable table = Lists();
    NoOptions options;
    const std::vector<TParameterRow> rows = {StatusRow(1, "9", 1), StatusRow(2, "9", 3),
                                             StatusRow(3, "Error", 1), StatusRow(4, "0", 1),
                                             StatusRow(5, "70000", 1)};
    const TBitSetNaming naming{&table, "none active"};
    const TGridFill named = FillParameterRows(rows, options, Caption, naming);
    ASSERT_EQ(named.Rows.size(), 5u);
    EXPECT_EQ(named.Rows[0].Display, "T101, T108");
    EXPECT_EQ(named.Rows[0].Value, "9");
    EXPECT_EQ(named.Rows[1].Display, "9");
    EXPECT_EQ(named.Rows[2].Display, "Error");
    EXPECT_EQ(named.Rows[3].Display, "none active");
    EXPECT_EQ(named.Rows[4].Display, "T148 (70000)");
    const TGridFill plain = FillParameterRows(rows, options, Caption);
    EXPECT_EQ(plain.Rows[0].Display, "9");
}

} // namespace
