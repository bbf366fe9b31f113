#pragma once

#include "i18n/resource_string.h"

// Resource strings of the packet log page (unit "packetlog"): name and German source text.
// Texts with %1, %2 ... take their values through QString::arg.
// clang-format off
#define PARSETTA_RS_PACKETLOG(X) \
    X(rspaketlog, "Paketprotokoll") \
    X(rspaketlogmenu, "&Paketprotokoll") \
    X(rszeit, "Zeit") \
    X(rsrichtung, "Richtung") \
    X(rsstation, "Station") \
    X(rsfunktion, "Funktion") \
    X(rsergebnis, "Ergebnis") \
    X(rsbytes, "Bytes") \
    X(rsgesendet, "gesendet") \
    X(rsempfangen, "empfangen") \
    X(rsok, "OK") \
    X(rszeitueberschr, "Zeitüberschreitung") \
    X(rsportfehler, "Schnittstellenfehler") \
    X(rspruefsumme, "Prüfsummenfehler") \
    X(rsausnahme, "Ausnahme %1") \
    X(rsfremd, "Antwort passt nicht zur Anfrage") \
    X(rsungefragt, "ungefragt empfangen") \
    X(rsallestationen, "Alle Stationen") \
    X(rsnurfehler, "Nur Fehler") \
    X(rsanhalten, "Anhalten") \
    X(rsleeren, "Leeren") \
    X(rsspeichern, "Speichern ...") \
    X(rszurueck, "Zurück zu den Parametern") \
    X(rsfilter, "Textdateien (*.txt);;Alle Dateien (*)") \
    X(rsgespeichert, "%1 Zeilen in %2 gespeichert.") \
    X(rsnichtgespeichert, "%1 konnte nicht geschrieben werden: %2") \
    X(rszeilen, "%1 Zeilen, %2 angezeigt") \
    X(rsangehalten, "%1 Zeilen, %2 angezeigt; angehalten, %3 neue Zeilen warten") \
    X(rsverworfen, "; %1 ältere Zeilen verworfen") \
    X(rsspeicherhinweis, "Speichert die angezeigten Zeilen")
// clang-format on

PARSETTA_DECLARE_RESOURCE_UNIT(rs_packetlog, PARSETTA_RS_PACKETLOG)
