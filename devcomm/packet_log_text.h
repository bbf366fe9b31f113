#pragma once
// The packet log's lines as the page shows them and as its file holds them.

#include "modbus/packet_log.h"

#include <QString>
#include <QStringList>
#include <vector>

// Captions and outcome texts in the current language.
struct TPacketLogTexts {
    QStringList Columns; // time, direction, station, function, result, bytes
    QString Sent;
    QString Received;
    QString Ok;
    QString TimeOut;
    QString PortError;
    QString CheckField;
    QString Exception; // %1: the exception code
    QString Broken;
    QString Unasked;
};

enum TPacketColumn { pcTime, pcDirection, pcStation, pcFunction, pcResult, pcBytes, pcCount };

// The cells of one line: local time to the millisecond, direction, station, function code with
// its name, outcome, the bytes in hex.
QStringList PacketLineCells(const TPacketLine& line, const TPacketLogTexts& texts);

// The bytes as two hex digits each, separated by blanks ("01 03 00 00").
QString HexBytes(const BYTES& bytes);

// Writes the column captions and the lines, one per row, cells separated by tabs (UTF-8),
// through a temporary file; false with the reason in error when it could not be written.
bool SavePacketLog(const QString& path, const std::vector<TPacketLine>& lines,
                   const TPacketLogTexts& texts, QString& error);
