#pragma once

#include "i18n/resource_string.h"

// Resource strings of the link figures (unit "link"): the link-quality panel of the Modbus
// diagnostics window, the info panel's line after a pass and the window of a device's link
// history. Name and German source text.
// clang-format off
#define PARSETTA_RS_LINK(X) \
    X(rsverbqualitaet, "Verbindungsqualitaet") \
    X(rsverbmenu, "&Verbindungsqualitaet ...") \
    X(rsverbweg, "Weg: %s") \
    X(rsverbfenster, "Antwortzeiten in ms ueber die letzten %s Antworten jeder Station") \
    X(rskeineanfr, "Noch keine Anfragen auf diesem Weg") \
    X(rszuruecksetzen, "Zuruecksetzen") \
    X(rsstation, "Station") \
    X(rsanfragen, "Anfragen") \
    X(rsantworten, "Antworten") \
    X(rszeitueber, "Zeitueberschr.") \
    X(rspruefeld, "Prueffeld") \
    X(rsausnahmen, "Ausnahmen") \
    X(rsandere, "Andere") \
    X(rsmin, "Min") \
    X(rsmittel, "Mittel") \
    X(rsp95, "p95") \
    X(rsmax, "Max") \
    X(rsverbindung, "Verbindung") \
    X(rsleselinie, "Lesen: %s Anfragen, %s Zeitueberschreitungen, p95 %s ms") \
    X(rsschreiblinie, "Schreiben: %s Anfragen, %s Zeitueberschreitungen, p95 %s ms") \
    X(rsfehlerzusatz, ", %s Uebertragungsfehler") \
    X(rsverlauf, "Verlauf der Verbindungsqualitaet") \
    X(rsverlaufmenu, "Verlauf der Verbindungs&qualitaet ...") \
    X(rsfehlerrate, "Fehlerrate in Prozent") \
    X(rsp95ms, "p95 in ms") \
    X(rskeinedurchl, "Noch keine Durchlaeufe dieses Geraets gespeichert") \
    X(rsdurchlaeufe, "Die letzten %s Durchlaeufe, der neueste rechts")
// clang-format on

PARSETTA_DECLARE_RESOURCE_UNIT(rs_link, PARSETTA_RS_LINK)
