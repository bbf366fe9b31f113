#pragma once

#include "modbus/protocol_types.h"

#include <QString>

// The texts of the cause line that follows "No device found!" and the like; the defaults are the
// source texts, the application puts the translated ones in.
struct TCauseTexts {
    QString NoSerialPort =
        QStringLiteral("Keine serielle Schnittstelle gewaehlt (Einstellungen > Kommunikation).");
    QString PortMissing =
        QStringLiteral("Die serielle Schnittstelle %s gibt es nicht (Adapter eingesteckt?).");
    QString PortBusy =
        QStringLiteral("Die serielle Schnittstelle %s wird von einem anderen Programm benutzt.");
    QString PortDenied =
        QStringLiteral("Kein Zugriff auf %s: Mitglied der Gruppe %s werden und neu anmelden.");
    QString PortError =
        QStringLiteral("Die serielle Schnittstelle %s laesst sich nicht oeffnen: %s");
    QString TcpRefused =
        QStringLiteral("Verbindung zu %s abgewiesen (dort wartet kein Modbus-TCP-Server).");
    QString TcpHost = QStringLiteral("Host %s nicht gefunden oder nicht erreichbar.");
    QString TcpNoConnection = QStringLiteral("Keine Verbindung zu %s innerhalb der Zeitgrenze.");
    QString TcpError = QStringLiteral("Keine Verbindung zu %s: %s");
    QString NoAnswer = QStringLiteral("Keine Antwort von Adresse %s innerhalb von %s ms: Adresse, "
                                      "Leitungseinstellungen oder Verdrahtung pruefen.");
    QString BadAnswers = QStringLiteral("Antworten mit falschen Pruefsummen oder von einer anderen "
                                        "Station: Leitungseinstellungen (Baudrate, Paritaet) oder "
                                        "Verdrahtung?");
    QString DeviceAnswered = QStringLiteral("Das Geraet antwortete: %s");
};

// What is known when a device did not identify itself: the way, where it leads, whether its
// port opened (TCP: connected), the operating system's last error on it and the result of the
// last request.
struct TFailureFacts {
    bool Tcp = false;
    QString SerialPort;  // the settings' port name
    QString DeviceGroup; // the group that owns the serial device file, when known
    QString Endpoint;    // "host:port"
    int Station = 1;
    int TimeoutMs = 300;
    bool PortOpen = false;
    int OsError = 0;
    QString OsErrorText;
    TProtocolIOResult Result = ioNone;
    QString ResultText; // the result in the user's language
};

// One line that names the most likely cause; empty when nothing is known.
QString FailureCause(const TFailureFacts& facts, const TCauseTexts& texts);
