// parsetta-packetlog-bench [SECONDS]: requests per second of the master (one holding register per
// request, over loopback TCP against a libmodbus slave) with the live packet log detached, as
// while no packet log page is shown, and attached, with a reader thread that takes the queued
// commands every 100 ms, decodes them and keeps the lines, as the page's timer does. Both run in
// turns of short slices (default 10 s in all) so that both see the same load; prints the median
// slice of each with its spread, their ratio, and the load average.
#include "modbus/modbus_tcp_driver.h"
#include "modbus/packet_log.h"
#include "modbus/plc_block.h"
#include "modbus/tcp_udp_port.h"
#include "modbus_test_peers.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

namespace {

using TClock = std::chrono::steady_clock;
constexpr int kRounds = 10;

// Takes and decodes the queue every 100 ms until stopped, as the page does.
class TReader {
public:
    TReader(TPacketQueue& queue, std::size_t& lines)
        : Queue_(queue), Lines_(lines), Thread_([this] { Run(); }) {}
    ~TReader() {
        Stop_ = true;
        Thread_.join();
    }

private:
    void Run() {
        while (!Stop_) {
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            Drain();
        }
        Drain();
    }
    void Drain() {
        for (const TPortTraffic& traffic : Queue_.Take()) {
            std::vector<TPacketLine> lines = Decoder_.Decode(traffic);
            Lines_ += lines.size();
            Buffer_.Append(std::move(lines));
        }
    }
    TPacketQueue& Queue_;
    TPacketDecoder Decoder_;
    TPacketLogBuffer Buffer_;
    std::size_t& Lines_; // added to by the reader's thread until it is joined
    std::atomic<bool> Stop_{false};
    std::thread Thread_;
};

// Requests per second for the given time; -1 after a failed request.
double Slice(TModBusDriver& driver, double seconds) {
    TPLCBlock block;
    block.SetAutoRead(false);
    block.SetPLCStation(1);
    block.SetMemReadFunction(3);
    block.SetTagType(pttWord);
    block.SetSize(1);
    block.SetProtocolDriver(&driver);
    const auto start = TClock::now();
    const auto end = start + std::chrono::duration<double>(seconds);
    long count = 0;
    while (TClock::now() < end) {
        block.Read();
        if (block.LastSyncReadStatus() != ioOk)
            return -1;
        ++count;
    }
    block.SetProtocolDriver(nullptr);
    return count / std::chrono::duration<double>(TClock::now() - start).count();
}

struct TSummary {
    double Median = -1, Low = -1, High = -1;
};

TSummary Summarise(std::vector<double> rates) {
    if (rates.empty() || *std::min_element(rates.begin(), rates.end()) < 0)
        return {};
    std::sort(rates.begin(), rates.end());
    const std::size_t n = rates.size();
    return {n % 2 ? rates[n / 2] : (rates[n / 2 - 1] + rates[n / 2]) / 2, rates.front(),
            rates.back()};
}

std::string LoadAverage() {
    char text[64] = {};
    FILE* file = std::fopen("/proc/loadavg", "r");
    if (!file)
        return "?";
    const std::size_t n = std::fread(text, 1, sizeof text - 1, file);
    std::fclose(file);
    return std::string(text, n).substr(0, 14);
}

} // namespace

int main(int argc, char* argv[]) {
    const double seconds = argc > 1 ? std::atof(argv[1]) : 10.0;
    if (seconds <= 0) {
        std::fprintf(stderr, "usage: parsetta-packetlog-bench [SECONDS]\n");
        return 2;
    }
    TLoopbackListener listener;
    TModbusMapping mapping = NewMapping();
    TLibmodbusSlave slave(listener, mapping.get());
    TTCP_UDPPort tcp;
    tcp.SetHost("127.0.0.1");
    tcp.SetPort(listener.Port());
    tcp.SetActive(true);
    const auto deadline = TClock::now() + std::chrono::seconds(3);
    while (!tcp.IsPortReady() && TClock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    TModBusTCPDriver driver;
    driver.SetReadSomethingAlways(false);
    driver.SetCommunicationPort(&tcp);

    std::vector<double> detached, attached;
    std::size_t lines = 0;
    const double slice = seconds / (2 * kRounds);
    for (int round = 0; round < kRounds; ++round) {
        detached.push_back(Slice(driver, slice));
        TPacketQueue queue;
        TPacketTap tap(queue, pfTcp);
        TReader reader(queue, lines);
        tcp.SetTrafficSink(&tap);
        attached.push_back(Slice(driver, slice));
        tcp.SetTrafficSink(nullptr);
    }
    driver.SetCommunicationPort(nullptr);
    tcp.SetActive(false);
    const TSummary off = Summarise(detached), on = Summarise(attached);
    std::printf("packet log   requests/s median  (slowest..fastest slice)\n");
    std::printf("detached     %8.0f  (%.0f..%.0f)\n", off.Median, off.Low, off.High);
    std::printf("attached     %8.0f  (%.0f..%.0f)\n", on.Median, on.Low, on.High);
    std::printf("ratio        %8.3f  (%zu lines decoded while attached)  [load %s]\n",
                off.Median > 0 ? on.Median / off.Median : 0.0, lines, LoadAverage().c_str());
    return off.Median > 0 && on.Median > 0 ? 0 : 1;
}
