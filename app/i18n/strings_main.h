#pragma once

#include "i18n/resource_string.h"

// Resource strings of the main window (unit "main"): name and German source text.
// clang-format off
#define PARSETTA_RS_MAIN(X) \
    X(rserstadrfreim, "erst Adr %s freimachen") \
    X(rskeine, "keine") \
    X(rsmodbusadress, "Modbus-Adresse") \
    X(rsmessstelleta, "Messstelle") \
    X(rsrfidkennungr, "RFID-Kennung") \
    X(rsversion, "Version") \
    X(rsdatei, "Datei") \
    X(rsffnen, "Oeffnen ...") \
    X(rsspeichern, "Speichern") \
    X(rsdrucken, "Drucken ...") \
    X(rsexportalspdf, "Export als PDF") \
    X(rsdatensicheru, "Datensicherung") \
    X(rsrcksicherung, "Ruecksicherung") \
    X(rsbeenden, "Beenden") \
    X(rsdiagnose, "Diagnose") \
    X(rsgertediagnos, "Geraetediagnose") \
    X(rsmodbusdiagno, "Modbus Diagnose") \
    X(rseinstellunge, "Einstellungen") \
    X(rsdeutsch, "Deutsch") \
    X(rsenglish, "English") \
    X(rsfranais, "Francais") \
    X(rskommunikatio, "Kommunikation ...") \
    X(rshilfe, "Hilfe") \
    X(rsonlinehilfe, "Online-Hilfe") \
    X(rswebsite, "Website") \
    X(rsnachupdatess, "Nach Updates suchen") \
    X(rsberparsetta, "Ueber Parsetta") \
    X(rsaddnode, "AddNode") \
    X(rsdelnode, "DelNode") \
    X(rsreadfromdevi, "ReadFromDevice") \
    X(rswritetodevic, "WriteToDevice") \
    X(rscancel, "Cancel") \
    X(rsrestoreerset, "Restore ersetzt die komplette Konfiguration!") \
    X(rsdeleteentry, "Delete Entry") \
    X(rsreaddevice, "Read Device") \
    X(rsgeraetetypst, "Geraetetyp stimmt nicht mit dem angeschlossenen Geraet ueberein!") \
    X(rsderdatensatz, "Der Datensatz stammt von einem anderen Geraet. Datensatz trotzdem in das selektierte Geraet uebertragen?") \
    X(rsselektiertes, "Selektiertes Geraet nicht in der Datenbank gefunden!") \
    X(rswritedevice, "Write Device") \
    X(rsnodevicefoun, "No device found!") \
    X(rsdevicetype, "Geraetetyp") \
    X(rsdevice, "Device") \
    X(rskeinpcmode, "kein PC-Mode!") \
    X(rschangeaddres, "Change address") \
    X(rsadressnderun, "Adressänderung fehlgeschlagen") \
    X(rsparameter, "Parameter") \
    X(rswert, "Wert") \
    X(rsmodbusmanual, "Modbus Manual") \
    X(rsdatensicheru2, "Datensicherung fehlgeschlagen: %s") \
    X(rsdiedateiistk, "Die Datei ist keine Benutzerdatenbank: %s") \
    X(rsinderdateife, "In der Datei fehlen die Tabellen: %s") \
    X(rsrcksicherung2, "Ruecksicherung fehlgeschlagen: %s") \
    X(rsdiesicherung, "Die Sicherung darf nicht die geoeffnete Datenbank ueberschreiben.") \
    X(rsadrnichtgeschr, "Die neue Adresse wurde nicht geschrieben: %s") \
    X(rsschreibsumme, "Schreiben: %s Parameter geschrieben, %s fehlgeschlagen, %s nicht gelesen und nicht geschrieben") \
    X(rslesesumme, "Lesen: %s Parameter gelesen, %s nicht gelesen") \
    X(rsersterfehler, "Erster Fehler: %s") \
    X(rseinstellersetzt, "Gespeicherte Einstellungen, die nicht verwendet werden koennen, wurden ersetzt: %s") \
    X(rsdiespracheko, "Die Sprache wurde nicht umgestellt: %s") \
    X(rsdergemeinsame, "Der Benutzerdatenbank fehlten die gemeinsamen Parameterzeilen; sie wurden aus der Vorlage ergaenzt.") \
    X(rsbusabsuchen, "Bus absuchen ...") \
    X(rshandbuchfehlt, "Das Handbuch wurde nicht gefunden: %s") \
    X(rsdasgeraethat, "Das Geraet hat die Anfrage angenommen und bearbeitet sie noch.") \
    X(rsdasgeraetist, "Das Geraet ist beschaeftigt.") \
    X(rsdasgeraetkan, "Das Geraet kann die Anfrage nicht ausfuehren.") \
    X(rsdasgeraetmel, "Das Geraet meldet einen Paritaetsfehler im Speicher.") \
    X(rskeinwegdurch, "Kein Weg durch das Gateway zum Geraet.") \
    X(rsdasgeraethin, "Das Geraet hinter dem Gateway antwortet nicht.") \
    X(rsdiebenutzerda, "Die Benutzerdatenbank %s wird schon von einem anderen Programm benutzt: %s (Prozess %s auf %s). Es kann nur ein Programm zugleich mit ihr arbeiten.") \
    X(rsderuecksicherung, "Die Benutzerdatenbank wird gerade von einem anderen Prozess gelesen oder geschrieben; die Ruecksicherung wurde nicht ausgefuehrt: %s") \
    X(rsursportkeine, "Keine serielle Schnittstelle gewaehlt (Einstellungen > Kommunikation).") \
    X(rsursportfehlt, "Die serielle Schnittstelle %s gibt es nicht (Adapter eingesteckt?).") \
    X(rsursportbelegt, "Die serielle Schnittstelle %s wird von einem anderen Programm benutzt.") \
    X(rsursportrechte, "Kein Zugriff auf %s: Mitglied der Gruppe %s werden und neu anmelden.") \
    X(rsursportfehler, "Die serielle Schnittstelle %s laesst sich nicht oeffnen: %s") \
    X(rsurstcpabgew, "Verbindung zu %s abgewiesen (dort wartet kein Modbus-TCP-Server).") \
    X(rsurstcphost, "Host %s nicht gefunden oder nicht erreichbar.") \
    X(rsurstcpzeit, "Keine Verbindung zu %s innerhalb der Zeitgrenze.") \
    X(rsurstcpfehler, "Keine Verbindung zu %s: %s") \
    X(rsurskeineantw, "Keine Antwort von Adresse %s innerhalb von %s ms: Adresse, Leitungseinstellungen oder Verdrahtung pruefen.") \
    X(rsursfalsch, "Antworten mit falschen Pruefsummen oder von einer anderen Station: Leitungseinstellungen (Baudrate, Paritaet) oder Verdrahtung?") \
    X(rsursgeraetantw, "Das Geraet antwortete: %s") \
    X(rslesenabgebr, "Lesen abgebrochen nach %s von %s Parametern; die gelesenen Werte sind gespeichert.") \
    X(rsschreibabgebr, "Schreiben abgebrochen nach %s von %s Parametern; die uebrigen wurden nicht geschrieben.") \
    X(rsbetrknoten, "Betroffener Knoten: %s") \
    X(rsverbinde, "Verbinde: %s") \
    X(rsbackupsichern, "Backup sichern in") \
    X(rsbackupzurueck, "Backup zurücksichern von") \
    X(rsbackupfilter, "Backupdatei (*.dbb);;Alle Dateien (*)") \
    X(rseinstnichtgesp, "Die Einstellungen konnten nicht gespeichert werden:\n%s") \
    X(rsspaltetyp, "Typ") \
    X(rsspalterohwert, "Rohwert") \
    X(rsaktualisieren, "Aktualisieren") \
    X(rsnurservice, "Nur ueber die Service-Schnittstelle (Einstellungen > Kommunikation)") \
    X(rserstgeraet, "Erst ein Geraet im Baum waehlen") \
    X(rsdatenbankseiten, "Datenbankseiten") \
    X(rsgeraeteinfo, "Geraeteinformation")
// clang-format on

PARSETTA_DECLARE_RESOURCE_UNIT(rs_main, PARSETTA_RS_MAIN)
