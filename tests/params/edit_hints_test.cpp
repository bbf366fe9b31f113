// The grid's hints: a row's rules as a person reads them, the text of a corrected value, and
// the firmware register shown as a version.
#include "params/edit_hints.h"
#include "params/grid_rules.h"

#include <gtest/gtest.h>

namespace {

TParameterRow Row(const std::string& type, const std::string& min, const std::string& max,
                  int access = 3) {
    TParameterRow row;
    row.type = type;
    row.min = min;
    row.max = max;
    row.access = access;
    row.factory = "4";
    return row;
}

TEST(EditHintsTest, RulesOfARow) {
    const TRuleTexts t;
    const std::string edit = "; " + t.Edit;
    const struct {
        TParameterRow row;
        std::string factory;
        std::string expected;
    } cases[] = {
        {Row("UINT16", "0", "600"), "4", "Zulaessig: 0 bis 600; Werkseinstellung: 4" + edit},
        {Row("FLOAT", " 0.5 ", ""), "4", "Zulaessig: ab 0.5; Werkseinstellung: 4" + edit},
        {Row("INT32", "", "99"), "", "Zulaessig: bis 99" + edit},
        {Row("INT16", "", ""), "", t.Edit},
        {Row("ASCII16", "", ""), "", "Hoechstens 16 Zeichen" + edit},
        {Row("SELECT_UT_INPUT", "", ""), "4–20 mA", "Werkseinstellung: 4–20 mA; " + t.Choice},
        // A row the user cannot change has no limits to keep.
        {Row("UINT16", "0", "600", 1), "", t.ReadOnly},
    };
    for (const auto& c : cases)
        EXPECT_EQ(RowRulesText(c.row, t, c.factory), c.expected) << c.row.type;
}

TEST(EditHintsTest, CorrectedValueSaysWhatBecameOfTheTypedOne) {
    EXPECT_EQ(CorrectionText(Row("UINT16", "0", "600"), TRuleTexts(), "9999", "600"),
              "Eingegeben: 9999, gespeichert: 600 (Zulaessig: 0 bis 600)");
}

TEST(EditHintsTest, FirmwareRegisterShowsItsVersion) {
    TParameterRow firmware = Row("UINT16", "", "", 1);
    firmware.modreg = 43029;
    const struct {
        std::string value;
        int access;
        std::optional<std::string> shown;
    } cases[] = {
        {"262", 1, "1.06"},
        {"4096", 1, "10.00"},
        {"266", 1, "1.0A"},
        {"Error", 1, std::nullopt},
        {"70000", 1, std::nullopt},
        {"262", 3, std::nullopt}, // a writable row shows what would be written
    };
    for (const auto& c : cases) {
        firmware.value = c.value;
        firmware.access = c.access;
        EXPECT_EQ(FirmwareDisplay(firmware), c.shown) << c.value;
    }
    TParameterRow other = firmware;
    other.modreg = 43030;
    other.value = "262";
    other.access = 1;
    EXPECT_EQ(FirmwareDisplay(other), std::nullopt);
}

} // namespace
