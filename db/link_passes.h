#pragma once

#include <QDateTime>
#include <QString>
#include <optional>
#include <vector>

class TDatabaseSet;
class TDbConnection;

// How well a device answered during each read and write pass, one row per pass in the table
// mb_linkpass beside the three tables of the user database, so that a line that degrades shows
// as a trend over days. The start's upgrade step makes the table in a file that lacks it; a
// program that does not know it leaves it alone. The layout is described in db/LINK_PASSES.md.

inline constexpr const char* kLinkPassTable = "mb_linkpass";

// One pass: the master's figures of the device's station from the start of the pass to its end.
// Times are in microseconds; a pass without a single answer has none (all 0).
struct TLinkPassRow {
    int Id = 0;
    int DeviceId = 0;
    QDateTime Time;
    QString Kind; // "read" or "write"
    QString Connection;
    qint64 Requests = 0;
    qint64 Answers = 0; // exception answers included
    qint64 TimeOuts = 0;
    qint64 CheckFieldErrors = 0;
    qint64 Exceptions = 0;
    qint64 OtherErrors = 0;
    qint64 MinUs = 0;
    qint64 MeanUs = 0;
    qint64 P95Us = 0;
    qint64 MaxUs = 0;

    // Requests that got no usable answer: time-outs, check-field and other transfer errors.
    qint64 Errors() const { return TimeOuts + CheckFieldErrors + OtherErrors; }
    // Errors per request in percent; 0 for a pass without requests.
    double ErrorPercent() const;
};

// Creates the table, its index and the trigger that drops a device's rows with the device,
// inside whatever transaction is open, where they are missing. True when the table was missing.
bool EnsureLinkPassTable(TDbConnection& user);

// Stores a pass of row.DeviceId (the id of row is ignored) and returns the new row's id.
int StoreLinkPass(TDatabaseSet& db, const TLinkPassRow& row);

// The last `limit` passes of a device, oldest first (none in a file without the table).
std::vector<TLinkPassRow> LinkPasses(TDatabaseSet& db, int deviceId, int limit);
std::optional<TLinkPassRow> LatestLinkPass(TDatabaseSet& db, int deviceId);
