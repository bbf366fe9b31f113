/*
 * Probes a range of stations on one or more lines by reading one register each, and identifies
 * every station that answers. Run resets the result and walks LinesToTry. For each line, ScanLine
 * probes every address through Probe and ClassifyProbe, with progress, garbled and found callbacks
 * and the cancel check in between. A lost port or a cancel ends the whole run, and the link's own
 * settings are restored after the loop.
 */
#include "devcomm/bus_scan.h"

#include "devcomm/identify_device.h"
#include "devcomm/modbus_setting.h"
#include "modbus/modbus_driver.h"

namespace {

// The type-code register: one register every device of the line answers, the cheapest read.
constexpr int ProbeRegister = 3000;

// The scan shows no message boxes: what fails is part of its result.
class TQuietMessages : public TDeviceMessages {
public:
    void ShowMessage(const QString&) override {}
    bool ConfirmWarning(const QString&, const QString&) override { return false; }
};

bool WorthRepeating(TProtocolIOResult result) {
    return result == ioTimeOut || result == ioEmptyPacket || result == ioCommError;
}

} // namespace

// With the device protocol only the service station is scanned; other protocols keep the default
// range of the options.
TScanOptions DefaultScanOptions(int protocol) {
    TScanOptions options;
    if (protocol == ProtocolDevice)
        options.From = options.To = ServiceStation;
    return options;
}

// An explicit probe timeout wins. Over TCP the timeout is a fixed one plus the response delay,
// with a negative delay counted as 0. Otherwise it is derived from the line's settings.
int ScanProbeTimeoutMs(const TScanOptions& options, int protocol, const TLineSetting& line) {
    if (options.ProbeTimeoutMs > 0)
        return options.ProbeTimeoutMs;
    if (OverTcp(protocol))
        return TcpProbeTimeoutMs + std::max(options.ResponseDelayMs, 0);
    return ProbeTimeoutMs(line, options.ResponseDelayMs);
}

// Garbled means bytes arrived without a valid answer, and silent means nothing came. Any result
// that is none of the listed ones counts as a lost port.
TProbeAnswer ClassifyProbe(TProtocolIOResult result, bool bytesArrived) {
    if (result == ioOk)
        return paAnswered;
    const int exception = ModbusExceptionCode(result);
    // A gateway's 10 and 11 say that no device answered behind it.
    if (exception == 10 || exception == 11)
        return paSilent;
    if (exception != 0)
        return paAnswered; // refusing the request is an answer too
    switch (result) {
    case ioCommError: // check field, foreign header or a frame that does not parse
        return paGarbled;
    case ioTimeOut:
    case ioEmptyPacket:
        return bytesArrived ? paGarbled : paSilent;
    default:
        return paPortLost;
    }
}

TBusScanResult TBusScan::Run() {
    Result_ = TBusScanResult();
    const std::vector<TLineSetting> lines = LinesToTry();
    TScanProgress progress;
    // A reversed range gives 0 stations; From 1 and To 247 on two lines give a maximum of 494.
    const int stations = std::max(Options_.To - Options_.From + 1, 0);
    progress.Maximum = stations * static_cast<int>(lines.size());
    for (const TLineSetting& line : lines)
        if (!ScanLine(line, progress))
            break;
    Link_.RestoreSettings();
    return Result_;
}

std::vector<TLineSetting> TBusScan::LinesToTry() const {
    switch (Link_.Protocol()) {
    case ProtocolDevice:
        return {ServiceLine};
    case ProtocolRTU:
        // Only RTU can try several line settings; an empty list falls through to the link's
        // current line.
        if (!Options_.Lines.empty())
            return Options_.Lines;
        [[fallthrough]];
    default:
        return {Link_.Line()};
    }
}

bool TBusScan::Cancelled() {
    // Once set, the cancel flag stays set, so later checks return true without calling
    // CancelRequested again.
    if (!Result_.Cancelled && CancelRequested && CancelRequested())
        Result_.Cancelled = true;
    return Result_.Cancelled;
}

bool TBusScan::ScanLine(const TLineSetting& line, TScanProgress& progress) {
    Link_.UseLine(line, ScanProbeTimeoutMs(Options_, Link_.Protocol(), line));
    progress.Line = line;
    if (!Link_.OpenConnection()) {
        Result_.PortFailed = true;
        Result_.FailedLine = line;
        return false;
    }
    for (int station = Options_.From; station <= Options_.To; ++station) {
        progress.Address = station;
        if (OnProgress)
            OnProgress(progress);
        if (Cancelled())
            return false;
        TProtocolIOResult result = ioOk;
        TProbeAnswer answer = Probe(station, result);
        // A garbled answer is tried once more: a one-off disturbance then answers cleanly.
        const TProtocolIOResult first = result;
        if (answer == paGarbled) {
            answer = Probe(station, result);
            if (answer == paSilent)
                answer = paGarbled; // something did answer there, once
        }
        ++progress.Position;
        // Every address is recorded as probed, even a silent one; this is what lets ClassifyScan
        // report stored devices there as missing.
        Result_.Probed.insert(station);
        if (answer == paPortLost) {
            Result_.PortFailed = true;
            Result_.FailedLine = line;
            return false;
        }
        if (answer == paGarbled) {
            const TScanGarbled garbled{station, line, first};
            Result_.Garbled.push_back(garbled);
            ++progress.Garbled;
            if (OnGarbled)
                OnGarbled(garbled);
        } else if (answer == paAnswered) {
            TScanStation found;
            found.Address = station;
            found.Line = line;
            found.ProbeResult = result;
            // Cancel is checked again before identification, which takes several requests; a
            // station cancelled here is not added.
            if (Cancelled())
                return false;
            Identify(found);
            Result_.Stations.push_back(found);
            ++progress.Found;
            if (OnFound)
                OnFound(found);
        }
    }
    return true;
}

TProbeAnswer TBusScan::Probe(int station, TProtocolIOResult& result) {
    // There are at most two tries, and the second comes only after a lost port and a successful
    // reopen. Every try, the retry included, counts in Probes.
    for (int attempt = 0;; ++attempt) {
        const uint64_t before = Link_.BytesReceived();
        std::vector<uint16_t> registers;
        result = Link_.ReadBlock(station, ProbeRegister, 1, registers);
        ++Result_.Probes;
        const TProbeAnswer answer = ClassifyProbe(result, Link_.BytesReceived() > before);
        // A connection that went away (a TCP peer that closed it) is opened again once.
        if (answer != paPortLost || attempt > 0)
            return answer;
        Link_.CloseConnection();
        if (!Link_.OpenConnection())
            return paPortLost;
    }
}

// Identification runs with quiet messages, so it never shows a box and every warning is declined.
// It is retried once only after a timeout, an empty packet or a comm error, and a success clears
// the earlier failure code.
void TBusScan::Identify(TScanStation& station) {
    TQuietMessages quiet;
    TDeviceContext context{Link_, quiet, TDeviceTexts(), false, 16};
    Link_.SetAddress(station.Address);
    station.Identified = IdentifyDevice(context, station.Info, &station.IdentifyResult);
    if (!station.Identified && WorthRepeating(station.IdentifyResult))
        station.Identified = IdentifyDevice(context, station.Info, &station.IdentifyResult);
    if (station.Identified)
        station.IdentifyResult = ioOk;
}
