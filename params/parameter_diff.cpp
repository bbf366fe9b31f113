/*
 * Compares two parameter sets. Six header fields are compared as text, and every differing one is
 * recorded. The rows of both sets are then merged by key in key order. Each key passes a filter
 * (every row, or only read-write rows that apply on at least one side) and is classified as
 * only-first, only-second or changed. Rows that are equal on both sides are left out.
 */
#include "params/parameter_diff.h"

#include <map>

namespace {

bool Compared(const TParameterEntry* a, const TParameterEntry* b, const TDiffOptions& options) {
    if (options.All)
        return true;
    // Access comes from the first set when it has the row, otherwise from the second; the second
    // set's access is ignored when both have the row.
    const int access = (a ? a->Access() : b->Access());
    if (!IsReadableAccess(access) || !IsWritableAccess(access))
        return false;
    // It is enough for the row to apply in either set.
    return (a && a->Applies) || (b && b->Applies);
}

void AddHeaderDiff(TParameterDiff& diff, const char* field, const std::string& a,
                   const std::string& b) {
    // Numeric fields arrive as decimal text, so template 7 against 7 records nothing.
    if (a != b)
        diff.Header.push_back({field, a, b});
}

TDiffRow RowOf(TDiffKind kind, const TParameterEntry* a, const TParameterEntry* b) {
    const TParameterEntry& any = a ? *a : *b;
    // The key, captions and type come from the first set whenever it has the row.
    TDiffRow row{kind, any.Key, any.NodeCaption, any.Caption, any.Type(), {}, {}, {}, {}};
    if (a) {
        row.FirstValue = a->Value();
        row.FirstDisplay = a->Display;
    }
    if (b) {
        row.SecondValue = b->Value();
        row.SecondDisplay = b->Display;
    }
    // A file written by another program version may lack captions the other side has.
    if (row.Caption.empty() && a && b)
        row.Caption = b->Caption;
    if (row.NodeCaption.empty() && a && b)
        row.NodeCaption = b->NodeCaption;
    return row;
}

} // namespace

TParameterDiff DiffParameterSets(const TParameterSet& first, const TParameterSet& second,
                                 const TDiffOptions& options) {
    TParameterDiff diff;
    const TParameterSetHeader& a = first.Header;
    const TParameterSetHeader& b = second.Header;
    AddHeaderDiff(diff, "type_code", a.TypeCode, b.TypeCode);
    AddHeaderDiff(diff, "template", std::to_string(a.TemplateId), std::to_string(b.TemplateId));
    AddHeaderDiff(diff, "firmware", a.Firmware, b.Firmware);
    AddHeaderDiff(diff, "identification", a.Identification, b.Identification);
    AddHeaderDiff(diff, "address", std::to_string(a.Address), std::to_string(b.Address));
    AddHeaderDiff(diff, "measuring_point", a.MeasuringPoint, b.MeasuringPoint);

    // Both sets in key order, merged.
    std::map<TParameterKey, std::pair<const TParameterEntry*, const TParameterEntry*>> rows;
    for (const TParameterEntry& e : first.Entries)
        rows[e.Key].first = &e;
    for (const TParameterEntry& e : second.Entries)
        rows[e.Key].second = &e;
    for (const auto& [key, pair] : rows) {
        const auto [x, y] = pair;
        if (!Compared(x, y, options))
            continue;
        // No first entry means the row exists only in the second set.
        if (!x)
            diff.Rows.push_back(RowOf(dkOnlySecond, x, y));
        else if (!y)
            diff.Rows.push_back(RowOf(dkOnlyFirst, x, y));
        else if (x->Type() != y->Type() || !SameParameterValue(x->Type(), x->Value(), y->Value()))
            diff.Rows.push_back(RowOf(dkChanged, x, y));
    }
    return diff;
}
