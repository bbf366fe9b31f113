#pragma once

#include "params/wiring_rules.h"

#include <QDateTime>
#include <QImage>
#include <QString>
#include <utility>
#include <vector>

// The service report of one device: the brand's logo and company, the date, the device data,
// every visible parameter with caption and display value grouped by sub-node, the wiring picture,
// the last read and write time, and fields for the technician and a signature. Written as PDF
// (Qt's own PDF writer) or as one self-contained HTML file (pictures embedded). No widgets: a
// QGuiApplication (offscreen is enough) must exist for fonts and pictures.

// The captions of the report in the current language.
struct TReportTexts {
    QString Title = QStringLiteral("Service report");
    QString DeviceData = QStringLiteral("Device data");
    QString DeviceType = QStringLiteral("Device type");
    QString TypeCode = QStringLiteral("Type code");
    QString Firmware = QStringLiteral("Firmware");
    QString Identification = QStringLiteral("Identification");
    QString Address = QStringLiteral("Modbus address");
    QString MeasuringPoint = QStringLiteral("Measuring point");
    QString LastRead = QStringLiteral("Last read");
    QString LastWrite = QStringLiteral("Last written");
    QString Never = QStringLiteral("never");
    QString Wiring = QStringLiteral("Wiring");
    QString Parameters = QStringLiteral("Parameters");
    QString Parameter = QStringLiteral("Parameter");
    QString Value = QStringLiteral("Value");
    QString Technician = QStringLiteral("Technician");
    QString Date = QStringLiteral("Date");
    QString Signature = QStringLiteral("Signature");
};

struct TReportGroup {
    QString Caption;
    std::vector<std::pair<QString, QString>> Rows; // caption, display value
};

struct TServiceReport {
    QString Company;
    QString Program;
    QImage Logo;
    QString Language; // "de", "en" or "fr": dates are written in its form
    QDateTime Created;
    QString DeviceType;
    QString TypeCode;
    QString Firmware;
    QString Identification;
    int Address = 0;
    QString MeasuringPoint;
    QDateTime LastRead;  // invalid: never
    QDateTime LastWrite; // invalid: never
    QImage Wiring;       // null: no picture
    std::vector<TReportGroup> Groups;
};

// The report as HTML. With embedImages the pictures are data URLs (a file of its own); without,
// they are named "logo" and "wiring" for a document that holds them as resources.
QString ServiceReportHtml(const TServiceReport& report, const TReportTexts& texts,
                          bool embedImages);

// Writes the report; false with the reason in error when the file cannot be written. The file
// is replaced only when the whole report was written.
bool WriteServiceReportPdf(const QString& path, const TServiceReport& report,
                           const TReportTexts& texts, QString& error);
bool WriteServiceReportHtml(const QString& path, const TServiceReport& report,
                            const TReportTexts& texts, QString& error);

// The wiring view as one picture: the device body with the device name and the terminal
// pictures on their places, at twice the panel's size.
QImage ComposeWiringImage(const TWiringPictures& pictures, const QString& deviceName,
                          const QString& deviceImage);
