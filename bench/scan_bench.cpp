// parsetta-scan-bench [PROBE_MS...]: the bus scan of stations 1 to 247 on a pseudo-terminal line
// at 19200 8E1 with three simulated stations (1, 7, 200), through the program's own connection:
// the wall time, and what one silent station costs beyond its probe time-out. Without arguments
// it scans with the time-out derived from the line, then with 30 ms.
#include "devcomm/bus_scan.h"
#include "devcomm/device_connection.h"
#include "devsim_process.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <numeric>
#include <regex>
#include <string>
#include <vector>

namespace {

using TClock = std::chrono::steady_clock;

double Ms(TClock::duration d) {
    return std::chrono::duration<double, std::milli>(d).count();
}

struct TTick {
    int Address;
    int Found;
    TClock::time_point At;
};

double Percentile(std::vector<double> values, double p) {
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    const size_t index = std::min(values.size() - 1, static_cast<size_t>(p * values.size()));
    return values[index];
}

void Run(TDeviceConnection& connection, int probeMs) {
    TScanOptions options = DefaultScanOptions(ProtocolRTU);
    options.ProbeTimeoutMs = probeMs;
    const int timeout = ScanProbeTimeoutMs(options, ProtocolRTU, connection.Line());
    std::vector<TTick> ticks;
    TBusScan scan(connection, options);
    scan.OnProgress = [&](const TScanProgress& p) {
        ticks.push_back({p.Address, p.Found, TClock::now()});
    };
    const auto start = TClock::now();
    const TBusScanResult result = scan.Run();
    const auto end = TClock::now();
    if (ticks.empty() || result.PortFailed) {
        std::printf("the line did not open\n");
        return;
    }
    ticks.push_back({0, static_cast<int>(result.Stations.size()), end});

    // A station was silent when the count found did not grow over its probe; the time from its
    // probe to the next station's is what it cost. The last one includes the closing: left out.
    std::vector<double> silent, answered;
    for (size_t i = 0; i + 2 < ticks.size(); ++i) {
        const double cost = Ms(ticks[i + 1].At - ticks[i].At);
        (ticks[i + 1].Found == ticks[i].Found ? silent : answered).push_back(cost);
    }
    const double mean = std::accumulate(silent.begin(), silent.end(), 0.0) /
                        static_cast<double>(std::max<size_t>(silent.size(), 1));
    const double median = Percentile(silent, 0.5);
    const double probing = Ms(ticks.back().At - ticks.front().At);
    std::printf("probe time-out %d ms%s: %d probes, %zu stations found, %zu garbled\n", timeout,
                probeMs > 0 ? " (given)" : " (from the line)", result.Probes,
                result.Stations.size(), result.Garbled.size());
    std::printf("  wall time %.2f s: probing and identifying %.2f s, opening and closing the line "
                "%.2f s\n",
                Ms(end - start) / 1000, probing / 1000, (Ms(end - start) - probing) / 1000);
    // The port counts the time-out from the moment the request has left the line.
    const TLineSetting line = connection.Line();
    const double requestMs = 8.0 * BitsPerCharacter(line) * 1000.0 / BaudRateValue(line.BaudIndex);
    std::printf("  one silent station: median %.1f ms, mean %.1f, 95th percentile %.1f, max %.1f\n",
                median, mean, Percentile(silent, 0.95), Percentile(silent, 1.0));
    std::printf("  beyond the probe time-out: %.1f ms (median), %.1f ms (mean); the request's 8 "
                "characters take %.1f ms on the line, which leaves %.1f ms (median) to the "
                "program\n",
                median - timeout, mean - timeout, requestMs, median - timeout - requestMs);
    std::printf("  one answering station (probe and identification): median %.1f ms\n",
                Percentile(answered, 0.5));
    std::printf("  247 silent stations at this time-out: %.2f s\n", 247 * mean / 1000);
}

} // namespace

int main(int argc, char** argv) {
    std::vector<int> probes;
    for (int i = 1; i < argc; ++i)
        probes.push_back(std::atoi(argv[i]));
    if (probes.empty())
        probes = {0, 30};
    const std::string link =
        (std::filesystem::temp_directory_path() / ("scan-bench-" + std::to_string(getpid())))
            .string();
    TDevsimProcess sim(
        PARSETTA_DEVSIM, PARSETTA_DEVICES_DB,
        {"--pty", link, "--device", "000D@1", "--device", "0008@7", "--device", "0006@200"});
    if (sim.WaitForLine(std::regex("listening:")).empty()) {
        std::fprintf(stderr, "parsetta-scan-bench: the simulator did not start\n");
        return 1;
    }
    TDeviceConnection connection;
    TModbusSetting setting;
    setting.Protocol = ProtocolRTU;
    setting.COMPort = QString::fromStdString(link);
    setting.BaudRate = 6; // 19200
    setting.Parity = 0;   // 8E1
    connection.ApplyConnectionSettings(setting);
    std::printf("parsetta-scan-bench: stations 1 to 247 on a pseudo-terminal line at 19200 8E1, "
                "three simulated stations (1, 7, 200); opening and closing wait %d ms each\n",
                connection.SettleMs());
    for (int probe : probes)
        Run(connection, probe);
    return 0;
}
