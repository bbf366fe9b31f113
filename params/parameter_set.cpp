/*
 * Helpers over parameter sets: a lookup by key, a test for rows that identify the device, value
 * comparison by parameter type, and marking which entries' conditions hold. MarkApplies judges
 * each node on its own, with a label table built from that node's rows only.
 */
#include "params/parameter_set.h"

#include "params/decimal_text.h"
#include "params/label_table.h"
#include "params/parameter_codec.h"
#include "params/text_util.h"

#include <algorithm>
#include <map>
#include <stdexcept>

// Example: node 3, sorting 1, register 40, offset 2 gives "3/1 40+2".
std::string KeyText(const TParameterKey& key) {
    return std::to_string(key.Node) + "/" + std::to_string(key.Sorting) + " " +
           std::to_string(key.Register) + "+" + std::to_string(key.Offset);
}

// A linear search that returns the first match, or nullptr when the key is absent.
const TParameterEntry* TParameterSet::Find(const TParameterKey& key) const {
    for (const TParameterEntry& entry : Entries) {
        if (entry.Key == key)
            return &entry;
    }
    return nullptr;
}

// True for the address register row and for rows whose trimmed copyto starts with "mb_node.".
bool IsIdentityRow(const TParameterRow& row) {
    return row.modreg == kAddressRegister || TrimText(row.copyto).starts_with("mb_node.");
}

// Integer-like types compare as numbers, and FLOAT compares after rounding to float, so digits
// beyond float precision do not count. Any other type, or text that does not parse, falls back to
// comparing trimmed text.
bool SameParameterValue(std::string_view type, std::string_view a, std::string_view b) {
    switch (ParamTypeOf(type)) {
    case ptINT16:
    case ptUINT16:
    case ptINT32:
    case ptUINT32:
    case ptSELECT:
    case ptBINARY: {
        const auto x = ParseIntegerText(a);
        const auto y = ParseIntegerText(b);
        if (x && y)
            return *x == *y;
        break;
    }
    case ptFLOAT: {
        const auto x = TryParseDecimalText(a);
        const auto y = TryParseDecimalText(b);
        if (x && y)
            return static_cast<float>(*x) == static_cast<float>(*y);
        break;
    }
    default:
        break;
    }
    return TrimText(a) == TrimText(b);
}

// A node whose label table cannot be built has no entry in labels, so all of its entries apply.
void MarkApplies(TParameterSet& set) {
    std::map<int, std::vector<TParameterRow>> rowsByNode;
    for (const TParameterEntry& entry : set.Entries)
        rowsByNode[entry.Key.Node].push_back(entry.Row);
    std::map<int, TLabelTable> labels;
    for (const auto& [node, rows] : rowsByNode) {
        try {
            labels.emplace(node, TLabelTable(rows, lmGrid));
        } catch (const std::exception&) {
            // A label without any integer value: its rows cannot be judged, so all count.
        }
    }
    for (TParameterEntry& entry : set.Entries) {
        const auto found = labels.find(entry.Key.Node);
        entry.Applies = found == labels.end() || ConditionHolds(entry.Row, found->second);
    }
}
