/*
 * Turns a link quality counter's per-station figures into the row stored for a pass and the cells
 * of the link-quality panel. TLinkPassMeter keeps a snapshot from the pass's start so Figures
 * yields only what came since; times are formatted the same way for row and panel.
 */
#include "devcomm/link_figures.h"

#include "devcomm/device_link.h"

#include <cmath>

namespace {

qint64 Micros(double ms) {
    // Whole microseconds, rounded: 2.3456 ms becomes 2346.
    return static_cast<qint64>(std::llround(ms * 1000.0));
}

QString TimeCell(const TLinkStats& s, double ms) {
    return s.TimedAnswers > 0 ? MillisecondsText(ms) : QStringLiteral("-");
}

} // namespace

TLinkPassMeter::TLinkPassMeter(TDeviceLink& link)
    : Quality_(link.LinkQuality()), Station_(link.Station()) {
    // Without a quality counter Start_ stays default and Figures gives nothing.
    if (Quality_)
        Start_ = Quality_->Stats(static_cast<uint8_t>(Station_));
}

std::optional<TLinkStats> TLinkPassMeter::Figures() const {
    if (!Quality_)
        return std::nullopt;
    // Passing the start snapshot is what limits the figures to this pass.
    return Quality_->Stats(static_cast<uint8_t>(Station_), &Start_);
}

TLinkPassRow LinkPassRow(const TLinkStats& figures, int deviceId, const QString& kind,
                         const QString& connection, const QDateTime& time) {
    TLinkPassRow row;
    row.DeviceId = deviceId;
    row.Time = time;
    row.Kind = kind;
    row.Connection = connection;
    row.Requests = static_cast<qint64>(figures.Requests);
    row.Answers = static_cast<qint64>(figures.Answers);
    row.TimeOuts = static_cast<qint64>(figures.TimeOuts);
    row.CheckFieldErrors = static_cast<qint64>(figures.CheckFieldErrors);
    row.Exceptions = static_cast<qint64>(figures.ExceptionAnswers());
    row.OtherErrors = static_cast<qint64>(figures.OtherErrors);
    // Times stay unset when no answer was timed, since a minimum or mean means nothing then.
    if (figures.TimedAnswers > 0) {
        row.MinUs = Micros(figures.MinMs);
        row.MeanUs = Micros(figures.MeanMs);
        row.P95Us = Micros(figures.P95Ms);
        row.MaxUs = Micros(figures.MaxMs);
    }
    return row;
}

QString MillisecondsText(double ms) {
    // The thresholds sit at the rounding edge: 0.996 with two decimals would print "1.00", so it
    // takes one and prints "1.0"; 9.96 likewise prints "10".
    return QString::number(ms, 'f', ms < 0.995 ? 2 : ms < 9.95 ? 1 : 0);
}

QString ExceptionsText(const TLinkStats& figures) {
    QStringList parts;
    // The array index is the exception code; codes without answers are left out.
    for (size_t code = 0; code < figures.Exceptions.size(); ++code) {
        if (figures.Exceptions[code] > 0)
            parts << QStringLiteral("%1: %2").arg(code).arg(figures.Exceptions[code]);
    }
    return parts.join(QStringLiteral(", "));
}

std::vector<TLinkPanelRow> LinkPanelRows(const TLinkQuality& quality) {
    std::vector<TLinkPanelRow> rows;
    for (const uint8_t station : quality.Stations()) {
        const TLinkStats s = quality.Stats(station);
        TLinkPanelRow row;
        row.Station = station;
        row.Troubled = s.Errors() > 0;
        // Cells follow the order of TLinkColumn; an empty exceptions text shows as "0" so that
        // column never stays blank.
        const QString exceptions = ExceptionsText(s);
        row.Cells = {QString::number(station),
                     QString::number(s.Requests),
                     QString::number(s.Answers),
                     QString::number(s.TimeOuts),
                     QString::number(s.CheckFieldErrors),
                     exceptions.isEmpty() ? QStringLiteral("0") : exceptions,
                     QString::number(s.OtherErrors),
                     TimeCell(s, s.MinMs),
                     TimeCell(s, s.MeanMs),
                     TimeCell(s, s.P95Ms),
                     TimeCell(s, s.MaxMs)};
        rows.push_back(std::move(row));
    }
    return rows;
}
