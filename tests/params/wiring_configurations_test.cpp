// The configurations that the wiring rules tell apart: grouping of places by the registers they
// read, enumeration of option values under conditions, and over the bundled template: which
// picture a configuration shows, and that no configuration leaves a place empty that the device
// fills otherwise (a channel switched off aside).
#include "params/wiring_configurations.h"

#include "params/db_option_source.h"
#include "params/wiring_source.h"

#include "db/db_connection.h"
#include "db/db_query.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <map>
#include <set>

namespace {

class TListSource : public TOptionListSource {
public:
    std::vector<TSelectRow> SelectRows() override {
        return {{1, "SELECT_MODE", "0", ""}, {2, "SELECT_WIRES", "0", ""}};
    }
    std::vector<TOptionRow> OptionRows(int32_t id) override {
        if (id == 1)
            return {{0, 1, 0, 25, ""}, {1, 2, 0, -1, "1"}, {2, 3, 0, -1, ""}};
        return {{2, 1, 0, -1, ""}, {3, 2, 0, -1, "1"}};
    }
};

TParameterRow Row(int modreg, std::string type, std::string value, std::string byteofs = "0",
                  std::string label = "", std::string cond = "", std::string vallist = "") {
    TParameterRow row;
    row.modreg = modreg;
    row.type = std::move(type);
    row.value = std::move(value);
    row.block = byteofs == "0" ? "0" : std::to_string(modreg) + ":2";
    row.byteofs = std::move(byteofs);
    row.label = std::move(label);
    row.cond = std::move(cond);
    row.vallist = std::move(vallist);
    return row;
}

TPngRule Rule(int pos, std::string png, int modreg, int64_t mask, std::string vlist) {
    TPngRule rule;
    rule.pos = pos;
    rule.png = std::move(png);
    rule.Conditions[0] = {modreg, mask, std::move(vlist)};
    return rule;
}

std::string Shown(const TWiringVariant& v, int place) {
    return v.Pictures.Pictures[static_cast<size_t>(place)];
}

TEST(WiringGroups, PlacesOfOtherRegistersAreEnumeratedApart) {
    TOptionListTable options;
    TListSource source;
    options.Load(source, nullptr);
    // Register 41001: mode (high byte, label M) and wires (low byte, only for mode 2);
    // register 41021: a mode of its own for place 4.
    const std::vector<TParameterRow> rows = {Row(41001, "SELECT_MODE", "1", "0:1", "M"),
                                             Row(41001, "SELECT_WIRES", "3", "1:1", "", "M", "2"),
                                             Row(41021, "SELECT_MODE", "1", "0", "N")};
    const std::vector<TPngRule> rules = {
        Rule(0, "DEVICE_GR", 0, 0, ""), Rule(1, "A", 41001, 65280, "256"),
        Rule(1, "B", 41001, 65535, "514,515"), Rule(4, "C", 41021, 65535, "1,2")};
    const std::vector<TWiringGroup> groups = WiringGroups(rules, rows, options, "DEVICE_SW");
    ASSERT_EQ(groups.size(), 2u);
    EXPECT_EQ(groups[0].Places, std::vector<int>{1});
    EXPECT_EQ(groups[1].Places, std::vector<int>{4});
    // Mode 0 and 1 leave the wires alone; mode 2 takes both wirings and the unset 0.
    const std::vector<TWiringVariant>& first = groups[0].Variants;
    ASSERT_EQ(first.size(), 5u);
    EXPECT_EQ(first[0].Settings.size(), 1u);
    EXPECT_EQ(Shown(first[0], 1), "");
    EXPECT_EQ(Shown(first[1], 1), "A");
    EXPECT_EQ(Shown(first[2], 1), "B");
    EXPECT_EQ(first[2].Settings[1].Value, 2);
    EXPECT_EQ(Shown(first[3], 1), "B");
    ASSERT_EQ(first[4].Settings.size(), 2u);
    EXPECT_TRUE(first[4].Settings[1].Unset);
    EXPECT_EQ(Shown(first[4], 1), "");
    // The other group keeps the stored value of the first: place 1 shows "A" there.
    EXPECT_EQ(Shown(groups[1].Variants[0], 1), "A");
    EXPECT_EQ(Shown(groups[1].Variants[0], 0), "DEVICE_SW");

    // Distinct: "", "A", "B" for place 1; "" and "C" for place 4. Three tiles cover them.
    EXPECT_EQ(DistinctVariants(groups[0]).size(), 3u);
    const std::vector<TWiringTile> tiles =
        WiringTiles(groups, ChooseWiringPictures(rules, rows, "DEVICE_SW"));
    ASSERT_EQ(tiles.size(), 3u);
    EXPECT_EQ(tiles[2].Pictures.Pictures[1], "B");
    EXPECT_EQ(tiles[2].Pictures.Pictures[4], ""); // the first of place 4's two: mode 0
    EXPECT_EQ(tiles[1].Pictures.Pictures[4], "C");
    EXPECT_EQ(tiles[0].Settings.size(), 2u);
}

// The bundled template, built from its sources, read through the view's own queries.
class TemplateWiringTest : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        connection.SetDatabaseName(dir.filePath(QStringLiteral("devices.db")));
        connection.Open();
        const QDir sources(QStringLiteral(PARSETTA_TEMPLATE_SQL_DIR));
        for (const QString& name :
             sources.entryList({QStringLiteral("*.sql")}, QDir::Files, QDir::Name)) {
            QFile file(sources.filePath(name));
            ASSERT_TRUE(file.open(QIODevice::ReadOnly));
            connection.Execute(QString::fromUtf8(file.readAll()), 0);
        }
        TDbOptionListSource source(query);
        options.Load(source, nullptr);
    }

    std::vector<int> DeviceIds() {
        std::vector<int> ids;
        query.Open(QStringLiteral("SELECT id FROM mb_node WHERE parentID=0 ORDER BY id"), 0);
        for (; !query.Eof(); query.Next())
            ids.push_back(query.FieldAsInteger(QStringLiteral("id")));
        query.Close();
        return ids;
    }

    // A place may stay empty only when everything it shows is switched off: every setting of
    // the configuration whose list can switch its channel off (the tree's "switched off" icon)
    // holds that option, and one such setting at least.
    bool SwitchedOff(const std::vector<TParameterRow>& rows, const TWiringVariant& v) {
        int switchable = 0;
        for (const TWiringSetting& s : v.Settings) {
            const TOptionList* list = options.Find(rows[s.Row].type);
            if (!list)
                continue;
            bool canSwitchOff = false;
            bool off = false;
            for (const TOptionEntry& option : list->Options) {
                canSwitchOff = canSwitchOff || option.symbol == kSwitchedOffIcon;
                off = off || (option.value == s.Value && option.symbol == kSwitchedOffIcon);
            }
            if (canSwitchOff && !off)
                return false;
            switchable += canSwitchOff;
        }
        return switchable > 0;
    }

    static constexpr int kSwitchedOffIcon = 25;
    QTemporaryDir dir;
    TDbConnection connection{QStringLiteral("SQLite3ConTpl"), drTemplate};
    TDbQuery query{connection, QStringLiteral("SQLQueryTpl")};
    TOptionListTable options;
};

std::string Describe(const std::vector<TParameterRow>& rows, const TWiringVariant& v) {
    std::string text;
    for (const TWiringSetting& s : v.Settings)
        text += " " + std::to_string(rows[s.Row].modreg) + "/" + rows[s.Row].byteofs + "=" +
                std::to_string(s.Value);
    return text;
}

TEST_F(TemplateWiringTest, NoConfigurationLeavesAPlaceEmpty) {
    const std::vector<int> devices = DeviceIds();
    ASSERT_GE(devices.size(), 8u);
    for (int id : devices) {
        const TWiringInput input = ReadWiringInput(query, query, id);
        ASSERT_FALSE(input.Rules.empty()) << "template " << id;
        for (const TWiringGroup& group : WiringGroups(input.Rules, input.Rows, options, "D")) {
            std::set<int> used;
            for (const TWiringVariant& v : group.Variants)
                for (int place : group.Places)
                    if (!Shown(v, place).empty())
                        used.insert(place);
            for (const TWiringVariant& v : group.Variants)
                for (int place : used)
                    EXPECT_TRUE(!Shown(v, place).empty() || SwitchedOff(input.Rows, v))
                        << "template " << id << " place " << place << " empty with"
                        << Describe(input.Rows, v);
        }
    }
}

struct PictureCase {
    const char* name;
    int device;
    std::map<std::pair<int, std::string>, std::string> values; // (modreg, byteofs) → value
    int place;
    const char* picture;
};

class TemplatePictureTest : public TemplateWiringTest,
                            public testing::WithParamInterface<PictureCase> {};

TEST_P(TemplatePictureTest, ShowsThePictureOfTheConfiguration) {
    const PictureCase& c = GetParam();
    TWiringInput input = ReadWiringInput(query, query, c.device);
    for (TParameterRow& row : input.Rows) {
        const auto it = c.values.find({row.modreg, row.byteofs});
        if (it != c.values.end())
            row.value = it->second;
    }
    const TWiringPictures view = ChooseWiringPictures(input.Rules, input.Rows, "DEVICE_GR");
    EXPECT_EQ(view.Pictures[static_cast<size_t>(c.place)], c.picture);
}

// UT10 (templates 39 and 13): input type in the high byte of 41001, connection in the low byte;
// output type 41101; relay functions in the high bytes of 41301 and 41311. TT2 (50): sensor in
// the high byte of 41001. AO4 (14): the mode of channel n at 41001 + 20 * (n - 1).
INSTANTIATE_TEST_SUITE_P(
    Cases, TemplatePictureTest,
    testing::Values(
        PictureCase{"ut10_current", 39, {{{41001, "0:1"}, "1"}}, 1, "IN1_MA_L"},
        PictureCase{"ut10_voltage", 39, {{{41001, "0:1"}, "2"}}, 1, "IN1_V_L"},
        PictureCase{"ut10_rtd_four_wire",
                    39,
                    {{{41001, "0:1"}, "3"}, {{41001, "1:1"}, "4"}},
                    1,
                    "IN1_RTD4_L"},
        // Read while the connection did not apply, the device holds 0 there.
        PictureCase{"ut10_rtd_connection_not_set",
                    39,
                    {{{41001, "0:1"}, "3"}, {{41001, "1:1"}, "0"}},
                    1,
                    "IN1_RTD3_L"},
        PictureCase{"ut10_poti_not_set",
                    13,
                    {{{41001, "0:1"}, "5"}, {{41001, "1:1"}, "0"}},
                    1,
                    "IN1_POTI3_L"},
        PictureCase{"ut10_resistance_two_wire",
                    39,
                    {{{41001, "0:1"}, "6"}, {{41001, "1:1"}, "2"}},
                    1,
                    "IN1_WID2_L"},
        PictureCase{"ut10_thermocouple", 39, {{{41001, "0:1"}, "4"}}, 1, "IN1_TC_L"},
        PictureCase{"ut10_voltage_output", 39, {{{41101, "0"}, "2"}}, 4, "OUT4_SPG_R"},
        PictureCase{"ut10_relay1_on_takes_the_output_place",
                    39,
                    {{{41301, "0:1"}, "2"}, {{41301, "1:1"}, "1"}},
                    4,
                    "OUT4_RELAY_R"},
        PictureCase{"ut10_relay2_window", 39, {{{41311, "0:1"}, "3"}}, 5, "OUT4_RELAY_R"},
        PictureCase{"ut10_relay2_off_shows_the_supply", 39, {}, 5, "POWER"},
        PictureCase{"ut10_old_firmware_relay1", 13, {{{41301, "0:1"}, "1"}}, 4, "OUT4_RELAY_R"},
        PictureCase{"tt2_rtd_connection_not_set",
                    50,
                    {{{41001, "0:1"}, "0"}, {{41001, "1:1"}, "0"}},
                    1,
                    "IN1_RTD3_L"},
        PictureCase{"tt2_thermocouple", 50, {{{41001, "0:1"}, "1"}}, 1, "IN1_TC_L"},
        // AO4 (14): channels 1 and 2 share the upper right block, 3 and 4 the lower one.
        PictureCase{"ao4_block_by_its_first_channel",
                    14,
                    {{{41001, "0"}, "3"}, {{41021, "0"}, "1"}},
                    4,
                    "OUT4_SPG_R"},
        PictureCase{"ao4_block_by_the_second_when_the_first_is_off",
                    14,
                    {{{41041, "0"}, "0"}, {{41061, "0"}, "3"}},
                    5,
                    "OUT4_SPG_R"}),
    [](const testing::TestParamInfo<PictureCase>& info) { return info.param.name; });

} // namespace
