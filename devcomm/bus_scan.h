#pragma once

#include "devcomm/device_info.h"
#include "devcomm/device_link.h"
#include "devcomm/line_setting.h"

#include <functional>
#include <optional>
#include <set>
#include <vector>

// What the bus scan needs of the connection beyond the device passes' link: the way and line it
// runs on, a short answer time-out of its own for the probes, and the bytes that came in, which
// tell a garbled answer from silence. TDeviceConnection implements it; tests script it.
class TBusScanLink : public TDeviceLink {
public:
    // The way of the connection: ProtocolDevice, ProtocolRTU, ProtocolTCP or ProtocolRtuOverTcp.
    virtual int Protocol() const = 0;
    // The line settings of the connection (serial ways).
    virtual TLineSetting Line() const = 0;
    // Closes the connection; the next open runs the serial line at line. With a probe time-out
    // every request waits at most that long for an answer to begin, without retries; without
    // one the connection's own time-out and retries hold. The first call remembers the
    // connection's own settings for RestoreSettings.
    virtual void UseLine(const TLineSetting& line, std::optional<int> probeTimeoutMs) = 0;
    // Bytes received over the connection so far; grows whenever anything answered at all.
    virtual uint64_t BytesReceived() const = 0;
    // Closes the connection and puts its own settings back.
    virtual void RestoreSettings() = 0;
};

struct TScanOptions {
    int From = 1; // station range; the service interface has station 68 alone
    int To = 247;
    // Serial ways: the line settings to try, one after the other; empty for the connection's.
    std::vector<TLineSetting> Lines;
    int ProbeTimeoutMs = 0;  // 0: derived from each line (TCP: TcpProbeTimeoutMs)
    int ResponseDelayMs = 0; // the response delay the devices may have, part of the derived one
};

// The options a scan starts with on a way: every station of the way, the connection's line.
TScanOptions DefaultScanOptions(int protocol);
// The probe time-out of a line under the options.
int ScanProbeTimeoutMs(const TScanOptions& options, int protocol, const TLineSetting& line);

// What one probe tells about its station.
enum TProbeAnswer {
    paSilent,   // nothing came, or a gateway said nothing answers behind it (exceptions 10, 11)
    paAnswered, // a well-formed answer, an exception answer included
    paGarbled,  // something came, but no frame that checks (CRC, foreign or broken answer)
    paPortLost  // the connection is not there (closed, not ready)
};
TProbeAnswer ClassifyProbe(TProtocolIOResult result, bool bytesArrived);

struct TScanStation {
    int Address = 0;
    TLineSetting Line;
    TProtocolIOResult ProbeResult = ioOk; // ioOk, or the exception the station answered with
    bool Identified = false;
    TProtocolIOResult IdentifyResult = ioOk; // why the identification failed
    TDeviceInfo Info;                        // what the identification read
};

struct TScanGarbled {
    int Address = 0;
    TLineSetting Line;
    TProtocolIOResult Result = ioCommError; // of the first, garbled answer
};

struct TBusScanResult {
    std::vector<TScanStation> Stations; // in the order found
    std::vector<TScanGarbled> Garbled;
    std::set<int> Probed; // the stations probed at least once
    int Probes = 0;
    bool Cancelled = false;
    bool PortFailed = false; // the connection would not open; the scan stopped there
    TLineSetting FailedLine;
};

struct TScanProgress {
    int Position = 0; // probes done
    int Maximum = 0;  // probes planned
    int Address = 0;  // the station about to be tried
    TLineSetting Line;
    int Found = 0;
    int Garbled = 0;
};

// Finds every station of a range: one cheap probe per station (a read of the type-code
// register), one repeat for a garbled answer, and the identification reads of "Read from
// device" for every station that answered. On a serial way each line setting of the options is
// tried in turn. Synchronous; the progress handler runs before every probe (the window processes
// its events there, so Cancel takes effect before the next probe). The link is back on its own
// settings, closed, when Run returns.
class TBusScan {
public:
    TBusScan(TBusScanLink& link, const TScanOptions& options) : Link_(link), Options_(options) {}

    std::function<void(const TScanProgress&)> OnProgress;
    std::function<void(const TScanStation&)> OnFound;
    std::function<void(const TScanGarbled&)> OnGarbled;
    std::function<bool()> CancelRequested;

    TBusScanResult Run();

private:
    std::vector<TLineSetting> LinesToTry() const;
    bool ScanLine(const TLineSetting& line, TScanProgress& progress);
    TProbeAnswer Probe(int station, TProtocolIOResult& result);
    void Identify(TScanStation& station);
    bool Cancelled();

    TBusScanLink& Link_;
    TScanOptions Options_;
    TBusScanResult Result_;
};
