/*
 * Turns packet log lines into display cells and into a tab-separated UTF-8 file. PacketLineCells
 * builds the six cells of a line, using OutcomeText for the result, FunctionText for the function
 * and HexBytes for the bytes. SavePacketLog writes the caption row and then each line's cells
 * through a QSaveFile.
 */
#include "devcomm/packet_log_text.h"

#include <QDateTime>
#include <QSaveFile>

namespace {

QString OutcomeText(const TPacketLine& line, const TPacketLogTexts& texts) {
    switch (line.Outcome) {
    case poOk:
        return texts.Ok;
    case poTimeOut:
        return texts.TimeOut;
    case poPortError:
        return texts.PortError;
    case poCheckField:
        return texts.CheckField;
    case poException:
        // The exception code becomes two uppercase hex digits that fill %1: code 11 gives "0B".
        return texts.Exception.arg(
            QStringLiteral("%1").arg(line.ExceptionCode, 2, 16, QLatin1Char('0')).toUpper());
    case poBroken:
        return texts.Broken;
    case poUnasked:
        return texts.Unasked;
    }
    // Reached only for an outcome value that no case names; the cell is then empty.
    return {};
}

QString FunctionText(int function) {
    if (function < 0)
        return {};
    // Decimal, padded to two digits: function 3 gives "03", or "03 " followed by the name when
    // ModbusFunctionName returns one.
    const QString code = QStringLiteral("%1").arg(function, 2, 10, QLatin1Char('0'));
    const std::string name = ModbusFunctionName(function);
    return name.empty() ? code : code + QLatin1Char(' ') + QString::fromStdString(name);
}

} // namespace

QString HexBytes(const BYTES& bytes) {
    QString text;
    text.reserve(static_cast<qsizetype>(bytes.size() * 3));
    for (std::uint8_t byte : bytes) {
        // A blank goes before every byte except the first, so five bytes give fourteen characters.
        if (!text.isEmpty())
            text += QLatin1Char(' ');
        text += QStringLiteral("%1").arg(byte, 2, 16, QLatin1Char('0')).toUpper();
    }
    return text;
}

QStringList PacketLineCells(const TPacketLine& line, const TPacketLogTexts& texts) {
    // The clock time becomes milliseconds since the epoch, which QDateTime shows in local time.
    const auto ms =
        std::chrono::duration_cast<std::chrono::milliseconds>(line.Time.time_since_epoch()).count();
    return {QDateTime::fromMSecsSinceEpoch(ms).toString(QStringLiteral("HH:mm:ss.zzz")),
            line.Direction == pdSent ? texts.Sent : texts.Received,
            line.Station < 0 ? QString() : QString::number(line.Station),
            FunctionText(line.Function),
            OutcomeText(line, texts),
            HexBytes(line.Bytes)};
}

bool SavePacketLog(const QString& path, const std::vector<TPacketLine>& lines,
                   const TPacketLogTexts& texts, QString& error) {
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Text)) {
        error = file.errorString();
        return false;
    }
    // The whole text is built in memory and written at once; commit replaces the target only when
    // everything was written, so a failure leaves any earlier file as it was.
    QString text = texts.Columns.join(QLatin1Char('\t')) + QLatin1Char('\n');
    for (const TPacketLine& line : lines)
        text += PacketLineCells(line, texts).join(QLatin1Char('\t')) + QLatin1Char('\n');
    file.write(text.toUtf8());
    if (!file.commit()) {
        error = file.errorString();
        return false;
    }
    return true;
}
