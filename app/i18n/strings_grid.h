#pragma once

#include "i18n/resource_string.h"

// Resource strings of the parameter grid's hints (unit "grid"): name and German source text.
// clang-format off
#define PARSETTA_RS_GRID(X) \
    X(rsbereich, "Zulaessig: %s bis %s") \
    X(rsmindestens, "Zulaessig: ab %s") \
    X(rshoechstens, "Zulaessig: bis %s") \
    X(rszeichen, "Hoechstens %s Zeichen") \
    X(rswerkseinst, "Werkseinstellung: %s") \
    X(rsnurlesbar, "Nur lesbar") \
    X(rsauswahl, "Auswahl: Klick, F4 oder Alt+Unten oeffnet die Liste") \
    X(rsbearbeiten, "Bearbeiten: Doppelklick, F2, Eingabetaste oder einfach tippen") \
    X(rskorrigiert, "Eingegeben: %s, gespeichert: %s (%s)") \
    X(rsgeaendert, "Seit dem letzten Lesen oder Schreiben geaendert") \
    X(rskeinbit, "keines aktiv")
// clang-format on

PARSETTA_DECLARE_RESOURCE_UNIT(rs_grid, PARSETTA_RS_GRID)
