// Parameter files: both forms give back what was written, a one-value change is a one-line change
// of the JSON form, and every kind of bad file gives no set at all.
#include "params/parameter_file.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>

namespace {

TParameterEntry Entry(TParameterKey key, std::string type, std::string value, int access = 3) {
    // Register and sorting appear both in the key and in the row; node 0 gets one node caption and
    // every other node another, and Display starts as the value text.
    TParameterEntry e;
    e.Key = key;
    e.Row.type = std::move(type);
    e.Row.value = std::move(value);
    e.Row.access = access;
    e.Row.modreg = key.Register;
    e.Row.sorting = key.Sorting;
    e.NodeCaption = key.Node == 0 ? "UT10 universal transmitter" : "Input";
    e.Caption = "Caption " + std::to_string(key.Sorting);
    e.Display = e.Row.value;
    return e;
}

TParameterSet SampleSet() {
    // Every header field is set, and six entries span nodes 0 and 1; two entries share register
    // 41001 and differ only in the key's last field. Texts carry apostrophes, quotes, a comma, a
    // semicolon, a backslash and non-ASCII characters.
    TParameterSet set;
    TParameterSetHeader& h = set.Header;
    h.Brand = "RERUDADadivod";
    h.Time = "2026-01-02T03:04:05+01:00";
    h.Language = "de";
    h.TypeCode = "000D";
    h.TemplateId = 39;
    h.TemplateName = "UT10 Universaltransmitter (ab V1.6)";
    h.Firmware = "0106";
    h.Identification = "SN00000001";
    h.Address = 7;
    h.MeasuringPoint = "TT-101";
    set.Entries = {Entry({0, 1, 45010, 0}, "UINT16", "7"),
                   // Texts that quoting must carry through unchanged in both forms.
                   Entry({0, 2, 45151, 0}, "ASCII16", "O'Neil; \"Tank\", 2"),
                   Entry({1, 1, 41001, 0}, "SELECT_UT_INPUT", "1"),
                   Entry({1, 2, 41001, 1}, "SELECT_UT_WIRES", "3"),
                   Entry({1, 6, 41011, 0}, "FLOAT", "-1,5"),
                   Entry({1, 7, 41023, 0}, "RESERVED", "", 1)};
    set.Entries[1].Caption = "Messstelle \\ Größe";
    set.Entries[2].Display = "4–20 mA";
    return set;
}

void ExpectSameSet(const TParameterSet& a, const TParameterSet& b) {
    // Compares the JSON text of both sets, so equality covers exactly the fields the JSON form
    // writes.
    EXPECT_EQ(WriteParameterFile(a, ffJson), WriteParameterFile(b, ffJson));
}

std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

} // namespace

TEST(ParameterFileTest, BothFormsGiveBackWhatWasWritten) {
    // Each form read back must give the JSON of the set written, and the text entry must keep its
    // quoting characters.
    const TParameterSet set = SampleSet();
    for (TFileFormat format : {ffJson, ffCsv}) {
        const TFileReadResult read = ReadParameterFile(WriteParameterFile(set, format));
        ASSERT_TRUE(read.Ok()) << read.Detail;
        ExpectSameSet(read.Set, set);
        EXPECT_EQ(read.Set.Entries[1].Value(), "O'Neil; \"Tank\", 2");
    }
}

TEST(ParameterFileTest, OneChangedValueChangesOneLineOfTheJsonForm) {
    const TParameterSet set = SampleSet();
    TParameterSet changed = set;
    changed.Entries[4].Row.value = "2.5";
    const auto a = Lines(WriteParameterFile(set, ffJson));
    const auto b = Lines(WriteParameterFile(changed, ffJson));
    ASSERT_EQ(a.size(), b.size());
    // The mutable index walks b in step with a, kept in range by the size check; exactly one line
    // may differ.
    EXPECT_EQ(std::count_if(
                  a.begin(), a.end(),
                  [&, i = size_t(0)](const std::string& line) mutable { return line != b[i++]; }),
              1);
    // Keys in a fixed order: the identifying ones first.
    EXPECT_TRUE(a[14].starts_with("    {\"node\": 0, \"sorting\": 1, \"register\": 45010,"))
        << a[14];
}

TEST(ParameterFileTest, AByteOrderMarkAndNumbersForTextsAreAccepted) {
    std::string json = WriteParameterFile(SampleSet(), ffJson);
    const std::string from = "\"value\": \"7\"";
    // The first "value": "7" is entry 0's; it becomes a JSON number, and the file is prefixed with
    // a UTF-8 byte order mark.
    json.replace(json.find(from), from.size(), "\"value\": 7");
    const TFileReadResult read = ReadParameterFile("\xEF\xBB\xBF" + json);
    ASSERT_TRUE(read.Ok()) << read.Detail;
    EXPECT_EQ(read.Set.Entries[0].Value(), "7");
}

TEST(ParameterFileTest, BadFilesGiveNoSet) {
    // Both forms come from the valid sample, so each case breaks one thing.
    const std::string json = WriteParameterFile(SampleSet(), ffJson);
    const std::string csv = WriteParameterFile(SampleSet(), ffCsv);
    auto replaced = [](std::string text, const std::string& from, const std::string& to) {
        text.replace(text.find(from), from.size(), to);
        return text;
    };
    // A missing or other version gives fpVersion, not a general failure. "row twice" gives the
    // sorting 2 row the key of row 1. "huge" appends kMaxParameterFileBytes blanks, so the size
    // passes the limit however long the JSON is. The CSV cuts end inside a quoted text, drop a
    // row's last field, or keep only the text up to the first blank line.
    const struct {
        const char* Name;
        std::string Content;
        TFileProblem Problem;
    } cases[] = {
        {"empty", "", fpNotParameterFile},
        {"no JSON", "{ this is not json", fpNotParameterFile},
        {"truncated", json.substr(0, json.size() / 2), fpNotParameterFile},
        {"other format", replaced(json, "parsetta-parameters", "other"), fpNotParameterFile},
        {"version 2", replaced(json, "\"version\": 1", "\"version\": 2"), fpVersion},
        {"no version", replaced(json, "\"version\": 1,", ""), fpVersion},
        {"no parameters", replaced(json, "\"parameters\"", "\"params\""), fpNotParameterFile},
        {"value missing", replaced(json, "\"value\": \"7\", ", ""), fpBadRow},
        {"value an object", replaced(json, "\"value\": \"7\"", "\"value\": {}"), fpBadRow},
        {"negative node", replaced(json, "{\"node\": 0", "{\"node\": -1"), fpBadRow},
        {"register no number", replaced(json, "\"register\": 45010", "\"register\": \"x\""),
         fpBadRow},
        {"row twice",
         replaced(json, "\"sorting\": 2, \"register\": 45151",
                  "\"sorting\": 1, \"register\": 45010"),
         fpDuplicateRow},
        {"huge", json + std::string(kMaxParameterFileBytes, ' '), fpTooLarge},
        {"CSV quote not closed", csv.substr(0, csv.find("O'Neil")), fpNotParameterFile},
        {"CSV row cut short", csv.substr(0, csv.rfind(',')), fpBadRow},
        {"CSV without columns", csv.substr(0, csv.find("\r\n\r\n") + 4), fpNotParameterFile},
    };
    for (const auto& c : cases) {
        // Whatever the problem, no entries are returned.
        const TFileReadResult read = ReadParameterFile(c.Content);
        EXPECT_EQ(read.Problem, c.Problem) << c.Name << ": " << read.Detail;
        EXPECT_TRUE(read.Set.Entries.empty()) << c.Name;
    }
}
