#pragma once

#include "params/parameter_row.h"

#include <compare>
#include <string>
#include <string_view>
#include <vector>

// The parameter values of one device as a plain set: what files hold, what imports and compares
// work on, and what a read of the device into memory gives. No database row id is part of it, so
// the set of one device applies to any node of the same template.

// The version of the parameter file format this program writes and reads.
inline constexpr int kParameterFileVersion = 1;

// What identifies a parameter row among the rows of one device, the same in every user database
// made from the same template: the node (0 the device node, 1, 2 ... its sub-nodes in tree order),
// the row's sorting, its register and its byte offset (0 for a row with registers of its own).
struct TParameterKey {
    int Node = 0;
    int Sorting = 0;
    int Register = 0;
    int Offset = 0;
    auto operator<=>(const TParameterKey&) const = default;
};

// "node 2, row 3, register 41102, offset 0" in short: "2/3 41102+0".
std::string KeyText(const TParameterKey& key);

struct TParameterEntry {
    TParameterKey Key;
    std::string NodeCaption;
    std::string Caption;
    // The option caption(s) of an option-list value, else the value itself.
    std::string Display;
    // Whether the row applies under the labels of its node (always true for rows from a file,
    // which carry no conditions).
    bool Applies = true;
    // The row: from a node in full (id, limits, copy-to, label, condition); from a file only the
    // type, access, register, sorting and the stored value.
    TParameterRow Row;

    const std::string& Value() const { return Row.value; }
    const std::string& Type() const { return Row.type; }
    int Access() const { return Row.access; }
};

struct TParameterSetHeader {
    int Version = kParameterFileVersion;
    std::string Brand;
    std::string Time;
    std::string Language;
    std::string TypeCode;
    int TemplateId = 0;
    std::string TemplateName;
    std::string Firmware;
    std::string Identification;
    int Address = 0;
    std::string MeasuringPoint;
};

struct TParameterSet {
    TParameterSetHeader Header;
    // In tree order: node, then sorting.
    std::vector<TParameterEntry> Entries;

    const TParameterEntry* Find(const TParameterKey& key) const;
};

// Access bits of a row.
inline bool IsReadableAccess(int access) {
    return (access & 1) != 0;
}
inline bool IsWritableAccess(int access) {
    return (access & 2) != 0;
}
inline bool IsHiddenAccess(int access) {
    return (access & 4) != 0;
}

// The station address register (protocol address 5009) of every device.
inline constexpr int kAddressRegister = 45010;

// A row that makes a device itself: its station address, or any row copied into the node's own
// columns (address, measuring point, identification text). Cloning a device must not copy them.
bool IsIdentityRow(const TParameterRow& row);

// Whether two stored values of a type stand for the same device value: numbers compare as
// numbers ("007" and "7", "1,5" and "1.5"; decimals as the single-precision value the device
// holds), texts without surrounding blanks.
bool SameParameterValue(std::string_view type, std::string_view a, std::string_view b);

// Marks each entry whether its condition holds under the labels of its own node (grid rules).
void MarkApplies(TParameterSet& set);
