#pragma once

#include "i18n/resource_string.h"

// Resource strings of the parameter history window, the parameter file commands and applying
// values to other devices (unit "history"): name and German source text. Texts with %1, %2 ...
// take their values through QString::arg.
// clang-format off
#define PARSETTA_RS_HISTORY(X) \
    X(rsverlauf, "Verlauf") \
    X(rsverlaufmenu, "&Verlauf ...") \
    X(rszeit, "Zeit") \
    X(rsart, "Art") \
    X(rsquelle, "Verbindung oder Quelle") \
    X(rsfehler, "Fehler") \
    X(rslesen, "Gelesen") \
    X(rsschreiben, "Geschrieben") \
    X(rsimport, "Import") \
    X(rsvergleichen, "Vergleichen") \
    X(rsmitdb, "Mit Datenbank vergleichen") \
    X(rsmitgeraet, "Mit Gerät vergleichen") \
    X(rsuebernehmen, "In Datenbank übernehmen") \
    X(rsschliessen, "Schliessen") \
    X(rsknoten, "Knoten") \
    X(rsparameter, "Parameter") \
    X(rsdatenbank, "Jetzt in der Datenbank") \
    X(rsgeraet, "Im Gerät") \
    X(rsdatei, "Datei %1") \
    X(rsstand, "%1, %2") \
    X(rsgleich, "Keine Unterschiede") \
    X(rsunterschiede, "%1 Zeilen unterscheiden sich") \
    X(rsfehlt, "(fehlt)") \
    X(rszweiwaehlen, "Zum Vergleichen zwei Einträge wählen.") \
    X(rseinenwaehlen, "Einen Eintrag wählen.") \
    X(rskeinverlauf, "Für dieses Gerät ist noch kein Verlauf gespeichert.") \
    X(rsdefekt, "Dieser Eintrag des Verlaufs ist unvollständig und kann nicht gezeigt werden.") \
    X(rsuebernfrage, "%1 Werte aus dem Stand %2 in die Datenbank übernehmen?\nZum Gerät gelangen sie erst mit \"Schreiben\".") \
    X(rsuebernnichts, "Die Datenbank hält die Werte dieses Stands bereits.") \
    X(rsuebernommen, "%1 Werte aus dem Stand %2 in die Datenbank übernommen.") \
    X(rsgeraetfehlt, "Das Gerät hat keine Adresse, unter der es gelesen werden kann.") \
    X(rslesefehler, "%1 Werte konnten nicht gelesen werden; sie erscheinen als \"Error\".") \
    X(rsfeldadresse, "Adresse") \
    X(rsfeldkennung, "Kennung") \
    X(rsfeldmessst, "Messstelle") \
    X(rsfeldfirmware, "Firmware") \
    X(rsgeraetedaten, "Gerätedaten") \
    X(rsexportmenu, "Parameter &exportieren ...") \
    X(rsimportmenu, "Parameter &importieren ...") \
    X(rsvergldatei, "Mit &Datei vergleichen ...") \
    X(rsbericht, "Service&bericht ...") \
    X(rsdateifilter, "Parameterdateien (*.json *.csv)") \
    X(rsberichtfilter, "PDF-Dokument (*.pdf);;HTML-Seite (*.html)") \
    X(rsexportiert, "%1 Parameter nach %2 exportiert.") \
    X(rsschreibfehler, "%1 konnte nicht geschrieben werden: %2") \
    X(rsdateifehler, "%1 ist keine lesbare Parameterdatei: %2") \
    X(rsandererstyp, "Die Datei gehört zu einem anderen Gerätetyp (%1) als das Gerät (%2); nichts wurde gespeichert.") \
    X(rsimportsumme, "Import aus %1:\n%2 Werte werden gespeichert, %3 gleich, %4 übersprungen (Kennung, nur lesbar, verborgen), %5 abgewiesen.") \
    X(rsimportfrage, "Die %1 Werte speichern?") \
    X(rsabgewiesen, "Abgewiesen:") \
    X(rsimportiert, "%1 Werte aus %2 gespeichert.") \
    X(rsberichtfertig, "Servicebericht %1 geschrieben.") \
    X(rsanwendenmenu, "Auf &andere Geräte anwenden ...") \
    X(rsanwenden, "Auf andere Geräte anwenden") \
    X(rsgeraetname, "Gerät") \
    X(rsauchschreiben, "Jedes Gerät danach beschreiben") \
    X(rsstarten, "Anwenden") \
    X(rsgespeichert, "Gespeichert") \
    X(rsgeschrieben, "Geschrieben") \
    X(rsergebnis, "Ergebnis") \
    X(rsja, "ja (%1 Werte)") \
    X(rsnein, "nein") \
    X(rsnichtversucht, "-") \
    X(rsok, "erledigt") \
    X(rskeingleiches, "Das Inventar hat kein anderes Gerät dieses Typs.") \
    X(rskeinegewaehlt, "Kein Gerät gewählt.") \
    X(rsanderevorlage, "anderer Gerätetyp, nichts gespeichert") \
    X(rsnichtgesp, "nicht gespeichert: %1") \
    X(rskeineadresse, "keine Adresse, nicht geschrieben") \
    X(rskeinantwort, "keine Antwort, nicht geschrieben") \
    X(rsfalschertyp, "ein Gerät anderen Typs antwortet (%1), nicht geschrieben") \
    X(rsanderesgeraet, "ein anderes Gerät antwortet (%1), nicht geschrieben") \
    X(rsschreibfehl, "%1 Werte nicht geschrieben: %2") \
    X(rsklonsumme, "Auf %1 Geräte angewandt: %2 gespeichert, %3 geschrieben, %4 mit Fehler.") \
    X(rsnuraenderungen, "&Geänderte Werte zum Gerät schreiben") \
    X(rsgeaendert, "Geändert seit dem letzten Lesen: %1") \
    X(rsnichtsgeaendert, "Seit dem letzten Lesen wurde nichts geändert.") \
    X(rskeinstand, "Das Gerät wurde noch nicht gelesen: ohne bekannten Stand ist nichts als geändert erkennbar.")
// clang-format on

PARSETTA_DECLARE_RESOURCE_UNIT(rs_history, PARSETTA_RS_HISTORY)
