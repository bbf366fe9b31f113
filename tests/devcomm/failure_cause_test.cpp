// The cause line under "No device found!": what the facts of a failed open or request name.
#include "devcomm/failure_cause.h"

#include <gtest/gtest.h>

#include <cerrno>

namespace {

// Facts of a failed serial open: the port name, the group named in the EACCES advice and the OS
// error, whose text appears only in the catch-all EIO line.
TFailureFacts Serial(int osError, const char* port = "ttyUSB0") {
    TFailureFacts f;
    f.SerialPort = QString::fromLatin1(port);
    f.DeviceGroup = QStringLiteral("uucp");
    f.OsError = osError;
    f.OsErrorText = QStringLiteral("Input/output error");
    return f;
}

// Facts of a failed TCP open to plc.local:1502; the unreachable-host line names only the host
// part.
TFailureFacts Tcp(int osError) {
    TFailureFacts f;
    f.Tcp = true;
    f.Endpoint = QStringLiteral("plc.local:1502");
    f.OsError = osError;
    f.OsErrorText = QStringLiteral("Network is down");
    return f;
}

// Facts of a port that opened and a request that failed at station 17 with a 250 ms time-out; the
// OS error left over from the open must not decide the cause.
TFailureFacts Answered(TProtocolIOResult result, bool tcp = false) {
    TFailureFacts f = tcp ? Tcp(ECONNREFUSED) : Serial(0); // a stale error of an earlier open
    f.PortOpen = true;
    f.Station = 17;
    f.TimeoutMs = 250;
    f.Result = result;
    f.ResultText = QStringLiteral("Das Geraet ist beschaeftigt.");
    return f;
}

TEST(FailureCauseTest, NamesTheCauseOfAFailedOpenOrRequest) {
    // Default texts; the case without a port name and the one with garbled answers expect its
    // fields rather than a literal.
    const TCauseTexts t;
    // A blank port name gives NoSerialPort even with ENOENT, an OS error of 0 on TCP reads as a
    // time-out, ioEmptyPacket and ioTimeOut both give the no-answer line, and ioOk gives an empty
    // cause.
    const struct {
        TFailureFacts facts;
        QString expected;
    } cases[] = {
        {Serial(ENOENT, " "), t.NoSerialPort},
        {Serial(ENOENT),
         QStringLiteral(
             "Die serielle Schnittstelle ttyUSB0 gibt es nicht (Adapter eingesteckt?).")},
        {Serial(EBUSY), QStringLiteral("Die serielle Schnittstelle ttyUSB0 wird von einem anderen "
                                       "Programm benutzt.")},
        {Serial(EACCES), QStringLiteral("Kein Zugriff auf ttyUSB0: Mitglied der Gruppe uucp werden "
                                        "und neu anmelden.")},
        {Serial(EIO), QStringLiteral("Die serielle Schnittstelle ttyUSB0 laesst sich nicht "
                                     "oeffnen: Input/output error")},
        {Tcp(ECONNREFUSED), QStringLiteral("Verbindung zu plc.local:1502 abgewiesen (dort wartet "
                                           "kein Modbus-TCP-Server).")},
        {Tcp(EHOSTUNREACH), QStringLiteral("Host plc.local nicht gefunden oder nicht erreichbar.")},
        {Tcp(0), QStringLiteral("Keine Verbindung zu plc.local:1502 innerhalb der Zeitgrenze.")},
        {Tcp(ENETDOWN), QStringLiteral("Keine Verbindung zu plc.local:1502: Network is down")},
        // Once the port is open, an earlier open's error says nothing: the request's result does.
        {Answered(ioEmptyPacket, true),
         QStringLiteral("Keine Antwort von Adresse 17 innerhalb von 250 ms: Adresse, "
                        "Leitungseinstellungen oder Verdrahtung pruefen.")},
        {Answered(ioTimeOut), QStringLiteral("Keine Antwort von Adresse 17 innerhalb von 250 ms: "
                                             "Adresse, Leitungseinstellungen oder Verdrahtung "
                                             "pruefen.")},
        {Answered(ioCommError), t.BadAnswers},
        {Answered(ioBusy), QStringLiteral("Das Geraet antwortete: Das Geraet ist beschaeftigt.")},
        {Answered(ioOk), QString()},
    };
    // Each failure prints its expected text, since the cases carry no names.
    for (const auto& c : cases)
        EXPECT_EQ(FailureCause(c.facts, t), c.expected) << c.expected.toStdString();
}

} // namespace
