#pragma once

#include "params/option_display_text.h"
#include "params/parameter_set.h"

#include <optional>
#include <string>

class TDatabaseSet;
class TDbQuery;

// What a set read from the user database is labelled with.
struct TSetSourceContext {
    TTextLookup LookupText; // template texts in the current language, brand tags resolved
    std::string Brand;
    std::string Language;
    std::string Time;
};

// The parameter set of device node deviceId: the device node's rows, then each sub-node's in
// tree order, every row with its caption, display value and whether it applies; the header with
// the node's type code, template, address, measuring point, identification text and the
// firmware its rows hold. Nothing when deviceId is no device node.
std::optional<TParameterSet> ReadNodeParameterSet(TDatabaseSet& db, int deviceId,
                                                  const TSetSourceContext& context);

// The same set without captions and display values (the stored values stand for them) and
// without the template's id, read from the user database alone: what the history records.
std::optional<TParameterSet> ReadNodeValueSet(TDatabaseSet& db, int deviceId);

// The key of a row of the node with index nodeIndex among the device's nodes (0 the device
// node, 1, 2 ... its sub-nodes in tree order).
TParameterKey KeyOfRow(int nodeIndex, const TParameterRow& row);

// The display value of a row: an option's caption, the captions of the bits of a bit set, else
// the value itself (also when no option matches).
std::string DisplayValue(const TParameterRow& row, TOptionCatalog& options,
                         const TTextLookup& lookupText);
void RefreshDisplays(TParameterSet& set, TOptionCatalog& options, const TTextLookup& lookupText);

// The template device node a user node was copied from: same type code and long name; 0 when
// the template database has none.
int TemplateIdOf(TDbQuery& templates, const std::string& devid, int fullnameID);

// The firmware version a device's rows hold (the register of the identification block), as
// four hexadecimal digits; empty when no row holds a number there.
std::string FirmwareText(const TParameterSet& set);
