/*
 * Turns the facts of a failed connection or request into one user-visible sentence. FailureCause
 * first checks whether the port was opened. If it was not, it explains the serial or TCP failure
 * from the operating-system error. If it was, it explains the protocol result, treating timeouts,
 * communication errors and exception answers apart. Each text is a resource pattern whose %s
 * places Fill fills in order.
 */
#include "devcomm/failure_cause.h"

#include <cerrno>

namespace {

// Fills the %s places of a resource text in order.
QString Fill(QString pattern, std::initializer_list<QString> values) {
    // Values beyond the last %s are dropped, and places without a value stay as %s. Example: "erst
    // Adr %s freimachen" with 12 gives "erst Adr 12 freimachen".
    for (const QString& value : values) {
        const qsizetype at = pattern.indexOf(QStringLiteral("%s"));
        if (at < 0)
            break;
        pattern.replace(at, 2, value);
    }
    return pattern;
}

QString SerialCause(const TFailureFacts& facts, const TCauseTexts& texts) {
    if (facts.SerialPort.trimmed().isEmpty())
        return texts.NoSerialPort;
    switch (facts.OsError) {
    case ENOENT:
    case ENODEV:
    case ENXIO:
        return Fill(texts.PortMissing, {facts.SerialPort});
    case EBUSY:
        return Fill(texts.PortBusy, {facts.SerialPort});
    case EACCES:
    case EPERM:
        return Fill(texts.PortDenied,
                    {facts.SerialPort,
                     facts.DeviceGroup.isEmpty() ? QStringLiteral("dialout") : facts.DeviceGroup});
    default:
        return Fill(texts.PortError, {facts.SerialPort, facts.OsErrorText});
    }
}

QString TcpCause(const TFailureFacts& facts, const TCauseTexts& texts) {
    switch (facts.OsError) {
    // Error 0 after a failed connect is reported like a timeout: no connection to the endpoint.
    case 0:
    case ETIMEDOUT:
    case EINPROGRESS:
        return Fill(texts.TcpNoConnection, {facts.Endpoint});
    case ECONNREFUSED:
        return Fill(texts.TcpRefused, {facts.Endpoint});
    case EHOSTUNREACH:
    case ENETUNREACH:
    case EADDRNOTAVAIL:
        // Only the host before the first colon: "host:502" gives "host".
        return Fill(texts.TcpHost, {facts.Endpoint.section(QLatin1Char(':'), 0, 0)});
    default:
        return Fill(texts.TcpError, {facts.Endpoint, facts.OsErrorText});
    }
}

bool IsExceptionAnswer(TProtocolIOResult result) {
    switch (result) {
    case ioIllegalFunction:
    case ioIllegalRegAddress:
    case ioIllegalValue:
    case ioPLCError:
    case ioAcknowledge:
    case ioBusy:
    case ioNACK:
    case ioMemoryParityError:
    case ioGatewayUnavailable:
    case ioDeviceGatewayFailedToRespond:
        return true;
    default:
        return false;
    }
}

} // namespace

QString FailureCause(const TFailureFacts& facts, const TCauseTexts& texts) {
    if (!facts.PortOpen)
        return facts.Tcp ? TcpCause(facts, texts) : SerialCause(facts, texts);
    // The station and the timeout in milliseconds fill the no-answer text.
    if (facts.Result == ioTimeOut || facts.Result == ioEmptyPacket)
        return Fill(texts.NoAnswer,
                    {QString::number(facts.Station), QString::number(facts.TimeoutMs)});
    if (facts.Result == ioCommError)
        return texts.BadAnswers;
    if (IsExceptionAnswer(facts.Result))
        return Fill(texts.DeviceAnswered, {facts.ResultText});
    // Success, or no request at all, gives an empty cause.
    if (facts.Result == ioOk || facts.Result == ioNone)
        return QString();
    return facts.ResultText;
}
