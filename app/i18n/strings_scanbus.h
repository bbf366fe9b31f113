#pragma once

#include "i18n/resource_string.h"

// Resource strings of the bus scan dialog (unit "scanbus"): name and German source text. Texts
// with %1, %2, %3 take their values through QString::arg.
// clang-format off
#define PARSETTA_RS_SCANBUS(X) \
    X(rsbusabsuchen, "Bus absuchen") \
    X(rsbereich, "Adressen") \
    X(rsvon, "von") \
    X(rsbis, "bis") \
    X(rswartezeit, "Wartezeit je Adresse") \
    X(rsautomatisch, "automatisch") \
    X(rsleitungen, "Zu versuchende Leitungseinstellungen") \
    X(rsbaudraten, "Baudraten") \
    X(rsrahmen, "Parität / Stoppbits") \
    X(rsstarten, "Suche starten") \
    X(rsabbrechen, "Abbrechen") \
    X(rsschliessen, "Schliessen") \
    X(rsaufnehmen, "Gewählte Geräte aufnehmen") \
    X(rsimbaum, "Im Baum zeigen") \
    X(rsfortschritt, "Adresse %1, %2 - %3 gefunden") \
    X(rsfertig, "Gefunden: %1, gestörte Antworten: %2") \
    X(rsabgebrochen, "Suche abgebrochen. Gefunden: %1, gestörte Antworten: %2") \
    X(rsportfehler, "Die Verbindung ließ sich nicht öffnen (%1).") \
    X(rskeineleitung, "Bitte mindestens eine Baudrate und eine Parität wählen.") \
    X(rsaufgenommen, "Aufgenommen oder gelesen: %1") \
    X(rsadresse, "Adresse") \
    X(rsleitung, "Leitung") \
    X(rstyp, "Typ") \
    X(rsgeraet, "Gerät") \
    X(rsfirmware, "Firmware") \
    X(rskennung, "Kennung") \
    X(rsmessstelle, "Messstelle") \
    X(rsstatus, "Status") \
    X(rsantwort, "Antwort") \
    X(rsgestoert, "Gestörte Antworten (etwas antwortete, aber nicht lesbar)") \
    X(rsiminventar, "im Inventar") \
    X(rsneu, "neu") \
    X(rsverschoben, "verschoben von Adresse %1") \
    X(rsfirmwaregeaendert, "Firmware geändert, war %1") \
    X(rsunbekannt, "unbekannter Typ") \
    X(rsfehlt, "fehlt") \
    X(rsnichterkannt, "antwortet, nicht erkannt") \
    X(rsausnahme, "antwortet mit Ausnahme %1, nicht erkannt") \
    X(rspruefsumme, "Prüfsumme falsch oder fremde Antwort") \
    X(rsunvollstaendig, "Antwort unvollständig")
// clang-format on

PARSETTA_DECLARE_RESOURCE_UNIT(rs_scanbus, PARSETTA_RS_SCANBUS)
