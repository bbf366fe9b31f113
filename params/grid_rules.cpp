/*
 * Turns parameter rows into grid rows and judges edits. FillParameterRows filters rows by access
 * and label conditions and builds each cell's display text, CheckEditedValue corrects a typed
 * value against its type and limits, and EvaluateEdit turns an accepted change into SQL
 * statements, log lines and a refresh kind. Both option queries share one filter and one order, so
 * an item's index in the list is the offset OptionChoiceQuery fetches.
 */
#include "params/grid_rules.h"

#include "params/bit_set_text.h"
#include "params/copy_to_statement.h"
#include "params/decimal_text.h"
#include "params/edit_hints.h"
#include "params/parameter_codec.h"
#include "params/sql_text.h"
#include "params/text_util.h"
#include "params/value_statement.h"

#include <algorithm>
#include <cctype>
#include <limits>

namespace {

// Access bit that hides a row from the grid, whatever its read and write bits.
constexpr int HiddenAccess = 4;

TValueCheck Corrected(std::string value) {
    return {std::move(value), true};
}

// The values a register of the type can hold; a limit beyond them would let through a value
// that the encoding turns into 0.
std::pair<int64_t, int64_t> TypeRange(TParamType type) {
    // Reached only for the four integer types passed on by CheckEditedValue; the default serves
    // ptUINT32.
    switch (type) {
    case ptINT16:
        return {-32768, 32767};
    case ptUINT16:
        return {0, 65535};
    case ptINT32:
        return {std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()};
    default:
        return {0, std::numeric_limits<uint32_t>::max()};
    }
}

// Integer limits: a value that is no integer (also a decimal fraction, which would be written
// as 0) takes the lower limit; then it is kept inside [min, max] and inside the type's range.
// A limit that is no integer does not limit.
TValueCheck CheckInteger(TParamType type, std::string_view min, std::string_view max,
                         std::string_view value) {
    // Both limits are clamped into the type's range and high also to at least low: INT16 with min
    // "-40000" and max "100" gives [-32768, 100], and a max below min becomes min.
    auto [low, high] = TypeRange(type);
    if (const auto limit = ParseIntegerText(min))
        low = std::clamp(*limit, low, high);
    if (const auto limit = ParseIntegerText(max))
        high = std::clamp(*limit, low, high);
    const auto number = ParseIntegerText(value);
    if (!number) {
        const bool hasMin = ParseIntegerText(min).has_value();
        // With an integer min the lower limit is used, otherwise 0 brought into range: INT16 with
        // only max "-5" gives -5.
        return Corrected(std::to_string(hasMin ? low : std::clamp<int64_t>(0, low, high)));
    }
    if (*number < low)
        return Corrected(std::to_string(low));
    if (*number > high)
        return Corrected(std::to_string(high));
    // An accepted value is returned exactly as typed.
    return {std::string(value), false};
}

// Decimal limits: each may be empty (no limit). A text that is no number takes the lower
// limit, or 0 when there is none, so the cell shows what the device will get.
TValueCheck CheckFloat(std::string_view min, std::string_view max, std::string_view value) {
    const std::string low = TrimText(min);
    const std::string high = TrimText(max);
    TValueCheck check{std::string(value), false};
    const auto number = TryParseDecimalText(value);
    // A number below low, or no number at all, takes low as written (trimmed); the upper limit is
    // then checked on the result, so when low exceeds high, high wins.
    if (!low.empty() && (!number || *number < ParseDecimalText(low)))
        check = Corrected(low);
    else if (!number)
        check = Corrected("0");
    if (!high.empty() && ParseDecimalText(check.Value) > ParseDecimalText(high))
        check = Corrected(high);
    return check;
}

// Texts: at most as many characters as the type's digits name ("ASCII16": 16).
TValueCheck CheckText(std::string_view type, std::string_view value) {
    // Up to three characters after "ASCII" name the limit; with none or a non-positive one the
    // limit is 0, and any non-empty text is cut to empty.
    const auto digits = type.size() > 5 ? ParseIntegerText(type.substr(5, 3)) : std::nullopt;
    const size_t limit = digits && *digits > 0 ? static_cast<size_t>(*digits) : 0;
    if (Utf8CharacterCount(value) <= limit)
        return {std::string(value), false};
    return Corrected(Utf8Prefix(value, limit));
}

std::string OptionListFilter(std::string_view type) {
    // The type is trimmed and quoted as an SQL literal; ordering by sorting keeps both option
    // queries in the same order.
    return "FROM mb_option WHERE pid=(SELECT id FROM mb_select WHERE title=" +
           QuoteSqlText(TrimText(type)) + ") ORDER BY sorting";
}

std::optional<std::string> BitSetDisplay(const TParameterRow& row, const TTextLookup& lookupText,
                                         const TBitSetNaming& bits) {
    // Only BINARY rows whose access text does not end in W, and only when option lists are given;
    // any other row keeps its display.
    if (ParamTypeOf(row.type) != ptBINARY || !bits.Lists || IsWritableRw(AccessText(row.access)))
        return std::nullopt;
    const TOptionList* list = bits.Lists->Find(TrimText(row.type));
    const auto value = ParseIntegerText(row.value);
    // The value must fit a non-negative int32, and the type must have a list; otherwise the
    // earlier display stays.
    if (!list || !value || *value < 0 || *value > std::numeric_limits<int32_t>::max())
        return std::nullopt;
    return SetBitNames(*list, static_cast<int32_t>(*value), lookupText, bits.NoneSet);
}

TGridRow GridRowOf(const TParameterRow& row, TOptionCatalog& options, const TTextLookup& lookupText,
                   const TBitSetNaming& bits, std::vector<int32_t>& symbols) {
    TGridRow cells;
    cells.Caption = lookupText ? lookupText(row.textID) : std::string();
    // The display is chosen in steps, each later one replacing the earlier: raw value, firmware
    // version, bit names, then a select caption; Value keeps the raw value for editing.
    cells.Display = FirmwareDisplay(row).value_or(row.value);
    if (const auto names = BitSetDisplay(row, lookupText, bits))
        cells.Display = *names;
    if (IsSelectType(row.type)) {
        const TOptionDisplay option = OptionDisplayText(row.type, row.value, options, lookupText);
        cells.Display = option.Caption;
        if (option.HasSymbol())
            symbols.push_back(option.Symbol);
    }
    cells.Id = std::to_string(row.id);
    cells.Type = row.type;
    cells.RW = AccessText(row.access);
    cells.Value = row.value;
    return cells;
}

} // namespace

std::string AccessText(int access) {
    // Any other code, such as one carrying the hidden bit, gives empty text, which IsWritableRw
    // treats as not writable.
    switch (access) {
    case 1:
        return "R";
    case 2:
        return "W";
    case 3:
        return "RW";
    default:
        return {};
    }
}

bool IsRowVisible(const TParameterRow& row, const TLabelTable& labels) {
    return (row.access & HiddenAccess) == 0 && ConditionHolds(row, labels);
}

bool IsSelectType(std::string_view type) {
    return ParamTypeOf(type) == ptSELECT;
}

bool IsWritableRw(std::string_view rw) {
    // Case-insensitive test of the last character: "RW", "W" and "rw" are writable, "R" and "" are
    // not.
    return !rw.empty() && std::toupper(static_cast<unsigned char>(rw.back())) == 'W';
}

bool IsEditableCell(int column, const TGridRow& row) {
    // Only the display column of a row that has an id can be edited.
    return column == gcDisplay && !row.Id.empty() && IsWritableRw(row.RW);
}

TGridFill FillParameterRows(const std::vector<TParameterRow>& rows, TOptionCatalog& options,
                            const TTextLookup& lookupText, const TBitSetNaming& bits) {
    TGridFill fill;
    const TLabelTable labels(rows, lmGrid);
    fill.MemoLines = LabelLogLines(labels, lmGrid);
    const std::string names = labels.NamesText();
    // The memo gets one line per row, shown or hidden, after the label log lines.
    for (const TParameterRow& row : rows) {
        fill.MemoLines.push_back("Labels: " + names + " | " + row.cond);
        if (IsRowVisible(row, labels))
            fill.Rows.push_back(GridRowOf(row, options, lookupText, bits, fill.NodeSymbols));
    }
    return fill;
}

std::string EditedValueText(const TGridRow& row) {
    // Select rows edit their stored option value, other rows the displayed text.
    return IsSelectType(row.Type) ? row.Value : row.Display;
}

TValueCheck CheckEditedValue(std::string_view type, std::string_view min, std::string_view max,
                             std::string_view value) {
    const std::string name = TrimText(type);
    switch (ParamTypeOf(name)) {
    case ptINT16:
    case ptINT32:
    case ptUINT16:
    case ptUINT32:
        // ParamTypeOf gets the trimmed name, so " INT16 " still selects the integer check.
        return CheckInteger(ParamTypeOf(name), min, max, value);
    case ptFLOAT:
        return CheckFloat(min, max, value);
    default:
        // Any other type, except a text type starting with "ASCII", passes unchanged and
        // uncorrected.
        if (name.starts_with("ASCII"))
            return CheckText(name, value);
        return {std::string(value), false};
    }
}

TRefreshKind RefreshKindOf(std::string_view refresh) {
    const std::string code = TrimText(refresh);
    if (code.empty())
        return rkNone;
    // "2" gives rkWiring and any other non-blank code rkTree.
    return code == "2" ? rkWiring : rkTree;
}

TEditStore EvaluateEdit(const TParameterRow& stored, std::string_view value,
                        std::string_view oldRowValue, int segmentId) {
    TEditStore edit;
    edit.Check = CheckEditedValue(stored.type, stored.min, stored.max, value);
    // A corrected value is the accepted edit: the cell shows it, so it is stored at once.
    if (edit.Check.Value == oldRowValue)
        return edit;
    // Reached only when the checked value differs from oldRowValue; an unchanged value has
    // returned above with Store false and no statements or log lines.
    const std::string& text = edit.Check.Value;
    edit.Store = true;
    edit.LogLines.push_back("UPDATE mb_parameter " + text);
    edit.Statements.push_back({ParameterValueStatement(stored.id, text), 7});
    const std::string copyto = TrimText(stored.copyto);
    if (!copyto.empty()) {
        // The copy is stored only when CopyToStatement yields a statement; the value goes into it
        // quoted.
        if (auto copy = CopyToStatement(copyto, QuoteSqlText(text), stored.pid, segmentId)) {
            edit.LogLines.push_back(CopyToLogLine(copyto));
            edit.Statements.push_back({std::move(*copy), 8});
        }
    }
    edit.LogLines.push_back("OldRowValue.1 = " + text);
    edit.Refresh = RefreshKindOf(stored.refresh);
    if (edit.Refresh != rkNone)
        edit.LogLines.push_back("REFRESH NodeTree " + TrimText(stored.refresh));
    return edit;
}

std::string OptionItemsQuery(std::string_view type) {
    return "SELECT value, textID " + OptionListFilter(type);
}

std::string OptionChoiceQuery(std::string_view type, int itemIndex) {
    // A negative index is taken as 0; LIMIT n,1 fetches the single row at offset n in sorting
    // order.
    return "SELECT value, symbol " + OptionListFilter(type) + " LIMIT " +
           std::to_string(itemIndex < 0 ? 0 : itemIndex) + ",1";
}

// With duplicate values the last match wins; -1 when none matches.
int SelectedOptionIndex(const std::vector<std::string>& optionValues, std::string_view value) {
    int index = -1;
    for (size_t i = 0; i < optionValues.size(); ++i) {
        if (optionValues[i] == value)
            index = static_cast<int>(i);
    }
    return index;
}
