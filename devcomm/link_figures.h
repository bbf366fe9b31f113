#pragma once

#include "db/link_passes.h"
#include "modbus/link_quality.h"

#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

class TDeviceLink;

// The figures of one pass: the station's figures are taken when the pass begins, and Figures
// gives what the master counted for that station since then. Used on the user-interface thread.
class TLinkPassMeter {
public:
    // Nothing is measured when the link does not count its requests.
    explicit TLinkPassMeter(TDeviceLink& link);

    std::optional<TLinkStats> Figures() const;
    int Station() const { return Station_; }

private:
    const TLinkQuality* Quality_ = nullptr;
    int Station_ = 0;
    TLinkStats Start_;
};

// The row a pass leaves in the user database.
TLinkPassRow LinkPassRow(const TLinkStats& figures, int deviceId, const QString& kind,
                         const QString& connection, const QDateTime& time);

// A time in milliseconds as the program shows it: whole milliseconds from 10 ms on, one decimal
// from 1 ms, two below ("0.04", "7.5", "18").
QString MillisecondsText(double ms);

// The exception answers by code, "2: 1, 6: 3" (code: answers); empty for none.
QString ExceptionsText(const TLinkStats& figures);

// The columns of the link-quality panel, in order.
enum TLinkColumn {
    lcStation,
    lcRequests,
    lcAnswers,
    lcTimeOuts,
    lcCheckField,
    lcExceptions,
    lcOtherErrors,
    lcMin,
    lcMean,
    lcP95,
    lcMax,
    lcColumnCount
};

// One line of the panel per station asked so far, in station order; the times over the last
// answers (at most TLinkQuality::SampleWindow), "-" where there is none yet.
struct TLinkPanelRow {
    int Station = 0;
    QStringList Cells;
    // A request of the station went without a usable answer.
    bool Troubled = false;
};
std::vector<TLinkPanelRow> LinkPanelRows(const TLinkQuality& quality);
