#pragma once

#include "i18n/resource_string.h"

// Resource strings of the database pages (unit "dbpage"): name and German source text. Texts
// with %1 take their value through QString::arg.
// clang-format off
#define PARSETTA_RS_DBPAGE(X) \
    X(rserster, "Erster Datensatz") \
    X(rsvorheriger, "Vorheriger Datensatz") \
    X(rsnaechster, "Naechster Datensatz") \
    X(rsletzter, "Letzter Datensatz") \
    X(rseinfuegen, "Datensatz einfuegen") \
    X(rsloeschen, "Datensatz loeschen") \
    X(rsbearbeiten, "Datensatz bearbeiten") \
    X(rsspeichern, "Aenderungen speichern") \
    X(rsverwerfen, "Aenderungen verwerfen") \
    X(rsaktualisieren, "Daten aktualisieren") \
    X(rsloeschenfrage, "Den markierten Datensatz aus %1 loeschen?") \
    X(rszeilen, "%1 Zeilen") \
    X(rszeilenweitere, "%1 Zeilen gelesen, weitere beim Blaettern") \
    X(rsnurlesenvorlage, "Nur lesen: die Vorlagen-Datenbank ist schreibgeschuetzt; zum Aendern den Haken bei \"Readonly\" entfernen.") \
    X(rsnurlesendatei, "Nur lesen: die Datenbankdatei ist schreibgeschuetzt.") \
    X(rsnurlesenausdruck, "Nur lesen: das Ergebnis enthaelt berechnete Spalten.") \
    X(rsnurlesentabellen, "Nur lesen: das Ergebnis verbindet mehrere Tabellen.") \
    X(rsnurlesenverbund, "Nur lesen: das Ergebnis setzt mehrere Abfragen zusammen.") \
    X(rsnurlesendoppelt, "Nur lesen: eine Spalte der Tabelle kommt mehrfach vor.") \
    X(rsnurlesenschluessel, "Nur lesen: dem Ergebnis fehlt der Schluessel (id oder rowid).") \
    X(rsausgefuehrt, "Anweisung ausgefuehrt, %1 Zeilen geaendert.") \
    X(rsanweisungfehler, "Die Anweisung ist fehlgeschlagen; nichts wurde gespeichert. Die Datenbank meldet: %1") \
    X(rsabfragefehler, "Die Abfrage ist fehlgeschlagen. Die Datenbank meldet: %1") \
    X(rsnureineabfrage, "Es laeuft nur eine Abfrage zugleich; nach der ersten folgt noch: %1") \
    X(rsnichtgespeichert, "Der Datensatz wurde nicht gespeichert. Die Datenbank meldet: %1") \
    X(rsgeaendert, "Der Datensatz wurde seit dem Lesen geaendert oder geloescht; nichts wurde gespeichert. \"Daten aktualisieren\" liest ihn neu.") \
    X(rsmehrdeutig, "Der Schluessel trifft %1 Datensaetze; nichts wurde gespeichert.") \
    X(rsverworfen, "Die nicht gespeicherte Aenderung wurde verworfen.") \
    X(rsgespeichert, "Gespeichert.") \
    X(rsgeloescht, "Geloescht.") \
    X(rsnichtgelesen, "Weitere Zeilen konnten nicht gelesen werden: %1")
// clang-format on

PARSETTA_DECLARE_RESOURCE_UNIT(rs_dbpage, PARSETTA_RS_DBPAGE)
