/*
 * Runs the scan command. It builds a connection setting and the list of line settings to try from
 * the parsed options, drives a TBusScan over that connection and prints what its callbacks report.
 * Found stations go to standard output, one tab-separated line each, while progress, garbled
 * answers and the summary go to standard error. The progress line is drawn only when standard
 * error is a terminal and is erased before anything else is written. SIGINT is caught only while
 * the scan runs and becomes a cancel request that the scan polls.
 */
#include "mbtool_scan.h"

#include "devcomm/bus_scan.h"
#include "devcomm/device_connection.h"
#include "modbus/modbus_driver.h"

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <iostream>
#include <unistd.h>

namespace {

// Written from the SIGINT handler and read through CancelRequested while the scan runs.
std::atomic<bool> interrupted{false};

void Interrupt(int) {
    interrupted = true;
}

// Returns the index of the rate among the first ten BaudRateValue entries; a rate not found there
// falls back to index 6.
int BaudIndexOf(int baud) {
    for (int index = 0; index < 10; ++index)
        if (BaudRateValue(index) == baud)
            return index;
    return 6;
}

// Returns the position among the four scan framings; anything else maps to 0, the position of
// "8E1".
int FramingIndexOf(const std::string& framing) {
    const char* texts[] = {"8E1", "8O1", "8N2", "8N1"};
    for (int index = 0; index < 4; ++index)
        if (framing == texts[index])
            return index;
    return 0;
}

std::string FramingOfOptions(const TMbToolOptions& o) {
    // Eight data bits, then the parity letter and the stop bits: parity 'N' with 2 stop bits gives
    // "8N2".
    return std::string("8") + o.Parity + std::to_string(o.StopBits);
}

TModbusSetting SettingOf(const TMbToolOptions& o, const std::string& host) {
    TModbusSetting s;
    // --rtu-tcp also sets Tcp, so RtuOverTcp is tested first.
    s.Protocol = o.RtuOverTcp ? ProtocolRtuOverTcp : o.Tcp ? ProtocolTCP : ProtocolRTU;
    s.Host = QString::fromStdString(host);
    s.Port = o.Port;
    s.COMPort = QString::fromStdString(o.Device);
    s.BaudRate = BaudIndexOf(o.Baud);
    // The Parity field carries the framing index, not the parity letter.
    s.Parity = FramingIndexOf(FramingOfOptions(o));
    s.Timeout = o.TimeoutMs;
    return s;
}

// Every rate of --try-baud with every framing of --try-framing; each list defaults to the line's.
std::vector<TLineSetting> LinesOf(const TMbToolOptions& o) {
    // Each list falls back to the line's own setting. Rates form the outer loop, so "19200,9600"
    // with no --try-framing gives 19200 8E1, then 9600 8E1.
    const std::vector<int> bauds = o.TryBauds.empty() ? std::vector<int>{o.Baud} : o.TryBauds;
    const std::vector<std::string> framings =
        o.TryFramings.empty() ? std::vector<std::string>{FramingOfOptions(o)} : o.TryFramings;
    std::vector<TLineSetting> lines;
    for (int baud : bauds)
        for (const std::string& framing : framings)
            lines.push_back({BaudIndexOf(baud), FramingIndexOf(framing)});
    return lines;
}

std::string Text(const QString& text) {
    return text.toStdString();
}

std::string LineOf(const TMbToolOptions& o, const TLineSetting& line) {
    // Any TCP way, --rtu-tcp included, prints "tcp" instead of a line setting.
    return o.Tcp ? "tcp" : Text(LineSettingText(line));
}

void PrintStation(const TMbToolOptions& o, const TScanStation& station) {
    std::cout << station.Address << '\t' << LineOf(o, station.Line) << '\t';
    if (station.Identified) {
        std::cout << Text(DeviceTypeCode(station.Info)) << '\t' << Text(VersionText(station.Info))
                  << '\t' << Text(station.Info.Rfid.trimmed());
    } else {
        // Dashes fill the type, firmware and identification columns, so every line keeps five
        // columns. The exception code is added only when it is nonzero.
        std::cout << "-\t-\t-\tnot identified: " << ProtocolIOResultText(station.IdentifyResult);
        if (const int code = ModbusExceptionCode(station.ProbeResult))
            std::cout << " (answered with exception " << code << ")";
    }
    std::cout << std::endl;
}

void ShowProgress(const TMbToolOptions& o, const TScanProgress& p) {
    // \r returns to the start of the line to overwrite the previous progress, and the trailing
    // spaces cover characters left over from a longer earlier line. Position is shown 1-based.
    std::cerr << "\rscan: station " << p.Address << " at " << LineOf(o, p.Line) << " ("
              << p.Position + 1 << "/" << p.Maximum << "), " << p.Found << " found   "
              << std::flush;
}

} // namespace

int RunScan(const TMbToolOptions& o, const std::string& host) {
    TDeviceConnection connection;
    bool settingRefused = false;
    // Refusal of the settings is seen only through OnError, so this flag is how RunScan tells that
    // ApplyConnectionSettings failed.
    connection.OnError = [&settingRefused](const QString& text) {
        std::cerr << "parsetta-mbtool: " << Text(text) << "\n";
        settingRefused = true;
    };
    const TModbusSetting setting = SettingOf(o, host);
    connection.ApplyConnectionSettings(setting);
    if (settingRefused)
        return 1;

    TScanOptions options = DefaultScanOptions(setting.Protocol);
    options.From = o.ScanFrom;
    options.To = o.ScanTo;
    options.ProbeTimeoutMs = o.ProbeTimeoutMs;
    options.Lines = LinesOf(o);
    TBusScan scan(connection, options);
    // Progress is drawn only on a terminal, so redirected standard error holds no carriage
    // returns.
    const bool progress = isatty(STDERR_FILENO) == 1;
    scan.OnProgress = [&](const TScanProgress& p) {
        if (progress)
            ShowProgress(o, p);
    };
    scan.OnFound = [&](const TScanStation& station) {
        // \033[K erases the progress text so the station line printed next is not mixed with it.
        if (progress)
            std::cerr << "\r\033[K" << std::flush;
        PrintStation(o, station);
    };
    scan.OnGarbled = [&](const TScanGarbled& garbled) {
        std::cerr << (progress ? "\r\033[K" : "") << "parsetta-mbtool: station " << garbled.Address
                  << " at " << LineOf(o, garbled.Line)
                  << " answered garbled: " << ProtocolIOResultText(garbled.Result) << "\n";
    };
    scan.CancelRequested = [] { return interrupted.load(); };
    // Installed just before Run and reset to the default right after, so Ctrl-C outside the scan
    // ends the process as usual.
    std::signal(SIGINT, Interrupt);
    const auto start = std::chrono::steady_clock::now();
    const TBusScanResult result = scan.Run();
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::signal(SIGINT, SIG_DFL);
    if (progress)
        std::cerr << "\r\033[K";

    if (result.PortFailed) {
        const std::string what = o.Tcp ? host + ":" + std::to_string(o.Port) : o.Device;
        std::cerr << "parsetta-mbtool: " << what << " at " << LineOf(o, result.FailedLine)
                  << ": cannot open the connection\n";
        return 1;
    }
    // The line-setting count is reported as 1 over TCP. snprintf cuts the summary at 159
    // characters.
    char summary[160];
    std::snprintf(summary, sizeof summary,
                  "scan: %zu stations probed at %zu line settings, %d requests in %.1f s: %zu "
                  "found, %zu garbled%s",
                  result.Probed.size(), o.Tcp ? size_t{1} : options.Lines.size(), result.Probes,
                  seconds, result.Stations.size(), result.Garbled.size(),
                  result.Cancelled ? " (interrupted)" : "");
    std::cerr << summary << "\n";
    // 130 follows the shell convention for a process ended by SIGINT (128 + 2).
    return result.Cancelled ? 130 : 0;
}
