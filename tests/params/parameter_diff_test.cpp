// Differences of parameter sets: settings only unless all rows are asked for, values compared as
// the device holds them, rows of one side listed as missing on the other.
#include "params/parameter_diff.h"

#include <gtest/gtest.h>

namespace {

TParameterEntry Row(int sorting, std::string type, std::string value, int access = 3) {
    TParameterEntry e;
    e.Key = {0, sorting, 41000 + sorting, 0};
    e.Row.sorting = sorting;
    e.Row.type = std::move(type);
    e.Row.value = std::move(value);
    e.Row.access = access;
    return e;
}

std::vector<int> Sortings(const TParameterDiff& diff) {
    std::vector<int> sortings;
    for (const TDiffRow& row : diff.Rows)
        sortings.push_back(row.Key.Sorting);
    return sortings;
}

} // namespace

TEST(ParameterDiffTest, SettingsAreComparedAsTheDeviceHoldsThem) {
    TParameterSet a, b;
    a.Entries = {Row(1, "FLOAT", "1,5"),     Row(2, "UINT16", "007"),  Row(3, "UINT16", "1"),
                 Row(4, "UINT32", "100", 1), Row(5, "ASCII16", "TT "), Row(6, "UINT16", "1"),
                 Row(7, "SELECT_X", "1", 2)};
    b.Entries = {Row(1, "FLOAT", "1.5"),     Row(2, "UINT16", "7"),   Row(3, "UINT16", "2"),
                 Row(4, "UINT32", "200", 1), Row(5, "ASCII16", "TT"), Row(8, "UINT16", "1"),
                 Row(7, "SELECT_X", "0", 2)};
    // Rows that apply on neither side are not settings of the device as it is.
    a.Entries[2].Applies = b.Entries[2].Applies = true;
    TParameterDiff diff = DiffParameterSets(a, b);
    EXPECT_EQ(Sortings(diff), (std::vector<int>{3, 6, 8}));
    EXPECT_EQ(diff.Rows[1].Kind, dkOnlyFirst);
    EXPECT_EQ(diff.Rows[2].Kind, dkOnlySecond);
    a.Entries[2].Applies = b.Entries[2].Applies = false;
    EXPECT_EQ(Sortings(DiffParameterSets(a, b)), (std::vector<int>{6, 8}));
    TDiffOptions all;
    all.All = true;
    EXPECT_EQ(Sortings(DiffParameterSets(a, b, all)), (std::vector<int>{3, 4, 6, 7, 8}));
}

TEST(ParameterDiffTest, DeviceDataThatDiffersIsListed) {
    TParameterSet a, b;
    a.Header.Identification = "SN1";
    b.Header.Identification = "SN2";
    a.Header.Address = b.Header.Address = 4;
    const TParameterDiff diff = DiffParameterSets(a, b);
    ASSERT_EQ(diff.Header.size(), 1u);
    EXPECT_EQ(diff.Header[0].Field, "identification");
}
