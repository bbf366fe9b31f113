/*
 * Lists every resource-string unit of the program and finds one of them by its name.
 */
#include "i18n/resource_units.h"

#include "i18n/strings_about.h"
#include "i18n/strings_address.h"
#include "i18n/strings_cli.h"
#include "i18n/strings_dbpage.h"
#include "i18n/strings_devicediag.h"
#include "i18n/strings_grid.h"
#include "i18n/strings_history.h"
#include "i18n/strings_link.h"
#include "i18n/strings_main.h"
#include "i18n/strings_modbusdiag.h"
#include "i18n/strings_packetlog.h"
#include "i18n/strings_report.h"
#include "i18n/strings_scanbus.h"
#include "i18n/strings_settings.h"

const std::vector<TResourceUnit*>& AllResourceUnits() {
    // Built once, on the first call; callers walking the list meet the units in this order.
    static const std::vector<TResourceUnit*> units{
        &rs_main::Unit(),      &rs_about::Unit(),   &rs_modbusdiag::Unit(), &rs_devicediag::Unit(),
        &rs_settings::Unit(),  &rs_address::Unit(), &rs_report::Unit(),     &rs_cli::Unit(),
        &rs_scanbus::Unit(),   &rs_history::Unit(), &rs_dbpage::Unit(),     &rs_grid::Unit(),
        &rs_packetlog::Unit(), &rs_link::Unit(),
    };
    return units;
}

// Compares the name with each unit's Name() read as Latin-1 and returns the first match, or
// nullptr when no unit has that name.
TResourceUnit* FindResourceUnit(QStringView name) {
    for (TResourceUnit* unit : AllResourceUnits()) {
        if (name == QLatin1StringView(unit->Name()))
            return unit;
    }
    return nullptr;
}
