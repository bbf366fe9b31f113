#pragma once

#include "devcomm/failure_cause.h"
#include "modbus/protocol_types.h"

#include <QString>

#include <map>

// The user-visible texts of the device passes. The defaults are the source texts; the
// application replaces them with the translated resource strings ("Gerätetyp unbekannt!" is
// never translated).
struct TDeviceTexts {
    QString NoDeviceFound = QStringLiteral("No device found!");
    QString ReadDevice = QStringLiteral("Read Device");
    QString WriteDevice = QStringLiteral("Write Device");
    QString FreeAddress = QStringLiteral("erst Adr %s freimachen");
    QString UnknownType = QStringLiteral("Gerätetyp unbekannt!");
    QString NotPcMode = QStringLiteral("kein PC-Mode!");
    QString NodeNotFound = QStringLiteral("Selektiertes Geraet nicht in der Datenbank gefunden!");
    QString TypeMismatch =
        QStringLiteral("Geraetetyp stimmt nicht mit dem angeschlossenen Geraet ueberein!");
    QString OtherDevice =
        QStringLiteral("Der Datensatz stammt von einem anderen Geraet. "
                       "Datensatz trotzdem in das selektierte Geraet uebertragen?");
    QString AddressChangeFailed = QStringLiteral("Adressänderung fehlgeschlagen");
    QString AddressNotWritten = QStringLiteral("Die neue Adresse wurde nicht geschrieben: %s");
    QString DeviceProtocol = QStringLiteral("Device");
    TCauseTexts Causes;
    // Results with a text in the current language; the others keep the stack's English text.
    std::map<TProtocolIOResult, QString> Results;

    QString ResultText(TProtocolIOResult result) const {
        const auto found = Results.find(result);
        return found != Results.end() ? found->second
                                      : QString::fromLatin1(ProtocolIOResultText(result));
    }
};
