// parsetta-bench [SECONDS [tcp|rtu]]: reads holding registers as fast as possible for SECONDS
// (default 5) per master and line, our driver and libmodbus's master in turns of short slices,
// from the same libmodbus slave: over loopback TCP and over a pseudo-terminal RTU line
// (WriteReadDelay 0), 1 and 125 registers. Prints the median slice of each master with the spread
// of its slices and its best one, the requests of each master that failed (counted, not as
// requests: a slice goes on after a failure), and the load average.
//
// parsetta-bench --count N (ours|libmodbus) (tcp|rtu): N requests with one master, alternately
// of 1 and 125 registers, against a slave in a child process, and nothing else: run it under
// valgrind --tool=callgrind twice with different N, and the difference of the two instruction
// counts of the master's process over the difference of N is the work per request
// (bench/callgrind_per_request.sh does that).
#include "modbus/modbus_rtu_driver.h"
#include "modbus/modbus_tcp_driver.h"
#include "modbus/plc_block.h"
#include "modbus/serial_port_driver.h"
#include "modbus/tcp_udp_port.h"
#include "modbus_test_peers.h"

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sys/wait.h>

namespace {

using TClock = std::chrono::steady_clock;

// Forwards bytes between two pseudo-terminal masters as soon as they arrive, so that two
// programs that both need a device path can talk over a line.
class TFastLink {
public:
    TFastLink(const TPtyPair& a, const TPtyPair& b)
        : a_(a.MasterFd()), b_(b.MasterFd()), thread_([this] { Run(); }) {}
    ~TFastLink() {
        stop_ = true;
        thread_.join();
    }

private:
    void Run() {
        uint8_t buffer[512];
        while (!stop_) {
            pollfd fds[2] = {{a_, POLLIN, 0}, {b_, POLLIN, 0}};
            if (poll(fds, 2, 10) <= 0)
                continue;
            for (int i = 0; i < 2; ++i) {
                if (!(fds[i].revents & POLLIN))
                    continue;
                const ssize_t n = read(fds[i].fd, buffer, sizeof buffer);
                if (n > 0)
                    WriteAll(i == 0 ? b_ : a_, std::vector<uint8_t>(buffer, buffer + n));
            }
        }
    }
    int a_, b_;
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

// One slice: answered requests per second, and the requests that failed meanwhile.
struct TSlice {
    double Rate = 0;
    long Failures = 0;
};

// Runs request() until the time is up. A failed request counts as a failure, not as a request,
// and the slice goes on; a slice that could not start at all is one failure at rate 0.
TSlice Rate(double seconds, const std::function<bool()>& request) {
    const auto start = TClock::now();
    const auto end = start + std::chrono::duration<double>(seconds);
    TSlice slice;
    long count = 0;
    while (TClock::now() < end) {
        if (request())
            ++count;
        else
            ++slice.Failures;
    }
    slice.Rate = count / std::chrono::duration<double>(TClock::now() - start).count();
    return slice;
}

TSlice OursRate(TModBusDriver& driver, int count, double seconds) {
    TPLCBlock block;
    block.SetAutoRead(false);
    block.SetPLCStation(1);
    block.SetMemReadFunction(3);
    block.SetTagType(pttWord);
    block.SetSize(static_cast<uint32_t>(count));
    block.SetProtocolDriver(&driver);
    const TSlice slice = Rate(seconds, [&] {
        block.Read();
        return block.LastSyncReadStatus() == ioOk;
    });
    block.SetProtocolDriver(nullptr);
    return slice;
}

TSlice LibmodbusRate(modbus_t* ctx, int count, double seconds) {
    uint16_t registers[125];
    return Rate(seconds, [&] { return modbus_read_registers(ctx, 0, count, registers) == count; });
}

// The machine may be busy with other work: both masters run in turns of short slices, so that
// both see the same conditions, and the median slice is the figure; the spread and the best slice
// stand beside it.
constexpr int kRounds = 10;

struct TSlices {
    std::vector<double> ours, theirs;
    long oursFailures = 0, theirsFailures = 0;
    void Add(const TSlice& o, const TSlice& t) {
        ours.push_back(o.Rate);
        theirs.push_back(t.Rate);
        oursFailures += o.Failures;
        theirsFailures += t.Failures;
    }
};

struct TSummary {
    double Median = 0, Low = 0, High = 0;
};

TSummary Summarise(std::vector<double> rates) {
    if (rates.empty())
        return {};
    std::sort(rates.begin(), rates.end());
    const size_t n = rates.size();
    const double median = n % 2 ? rates[n / 2] : (rates[n / 2 - 1] + rates[n / 2]) / 2;
    return {median, rates.front(), rates.back()};
}

std::string LoadAverage() {
    char text[64] = {};
    FILE* file = std::fopen("/proc/loadavg", "r");
    if (!file)
        return "?";
    const size_t n = std::fread(text, 1, sizeof text - 1, file);
    std::fclose(file);
    std::string load(text, n);
    const auto third = load.find(' ', load.find(' ', load.find(' ') + 1) + 1);
    return load.substr(0, third);
}

void PrintSlices(const char* line, int count, const TSlices& slices) {
    const TSummary ours = Summarise(slices.ours), theirs = Summarise(slices.theirs);
    std::printf(
        "%-10s %4d %8.0f %8.0f..%-8.0f %8.0f %5ld %8.0f %8.0f..%-8.0f %8.0f %5ld %6.2f %6.2f  "
        "[%s]\n",
        line, count, ours.Median, ours.Low, ours.High, ours.High, slices.oursFailures,
        theirs.Median, theirs.Low, theirs.High, theirs.High, slices.theirsFailures,
        theirs.Median > 0 ? ours.Median / theirs.Median : 0.0,
        theirs.High > 0 ? ours.High / theirs.High : 0.0, LoadAverage().c_str());
}

TSlice OursTcpSlice(int port, int count, double seconds) {
    TTCP_UDPPort tcp;
    tcp.SetHost("127.0.0.1");
    tcp.SetPort(port);
    tcp.SetActive(true);
    const auto end = TClock::now() + std::chrono::seconds(3);
    while (!tcp.IsPortReady() && TClock::now() < end)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    TModBusTCPDriver driver;
    driver.SetReadSomethingAlways(false);
    driver.SetCommunicationPort(&tcp);
    const TSlice slice = OursRate(driver, count, seconds);
    driver.SetCommunicationPort(nullptr);
    tcp.SetActive(false);
    return slice;
}

TSlice TheirsTcpSlice(int port, int count, double seconds) {
    TModbusContext ctx(modbus_new_tcp("127.0.0.1", port));
    return modbus_connect(ctx.get()) == 0 ? LibmodbusRate(ctx.get(), count, seconds) : TSlice{0, 1};
}

void BenchTcp(double seconds) {
    TLoopbackListener listener;
    TModbusMapping mapping = NewMapping();
    TLibmodbusSlave slave(listener, mapping.get());
    for (int count : {1, 125}) {
        TSlices slices;
        for (int round = 0; round < kRounds; ++round)
            slices.Add(OursTcpSlice(listener.Port(), count, seconds / kRounds),
                       TheirsTcpSlice(listener.Port(), count, seconds / kRounds));
        PrintSlices("tcp", count, slices);
    }
}

TSlice OursRtuSlice(const std::string& device, int count, double seconds) {
    TSerialPortDriver port;
    port.SetCOMPort(device);
    port.SetBaudRate(br115200);
    port.SetWriteReadDelay(0);
    port.SetActive(true);
    TModBusRTUDriver driver;
    driver.SetReadSomethingAlways(false);
    driver.SetCommunicationPort(&port);
    const TSlice slice = OursRate(driver, count, seconds);
    driver.SetCommunicationPort(nullptr);
    port.SetActive(false);
    return slice;
}

TSlice TheirsRtuSlice(const std::string& device, int count, double seconds) {
    TModbusContext ctx(modbus_new_rtu(device.c_str(), 115200, 'N', 8, 1));
    if (modbus_connect(ctx.get()) != 0)
        return {0, 1};
    modbus_set_slave(ctx.get(), 1);
    return LibmodbusRate(ctx.get(), count, seconds);
}

void BenchRtu(double seconds) {
    TPtyPair masterLine, deviceLine;
    TModbusMapping mapping = NewMapping();
    TLibmodbusSlave slave(deviceLine.SlaveName(), 1, mapping.get());
    TFastLink link(masterLine, deviceLine);
    for (int count : {1, 125}) {
        TSlices slices;
        for (int round = 0; round < kRounds; ++round)
            slices.Add(OursRtuSlice(masterLine.SlaveName(), count, seconds / kRounds),
                       TheirsRtuSlice(masterLine.SlaveName(), count, seconds / kRounds));
        PrintSlices("rtu (pty)", count, slices);
    }
}

// ---- fixed number of requests -------------------------------------------------------------

// The slave (and on RTU the line between) in a child process, so that the master's process
// holds nothing but the master.
class TPeerProcess {
public:
    explicit TPeerProcess(const std::function<void()>& serve) : pid_(fork()) {
        if (pid_ == 0) {
            serve();
            _exit(0);
        }
    }
    ~TPeerProcess() {
        if (pid_ > 0) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
    }
    TPeerProcess(const TPeerProcess&) = delete;
    TPeerProcess& operator=(const TPeerProcess&) = delete;

private:
    pid_t pid_;
};

void ServeForever() {
    for (;;)
        pause();
}

// N requests, alternately of 1 and 125 registers; false after a failed one.
bool RunCount(long n, const std::function<bool(int)>& request) {
    for (long i = 0; i < n; ++i)
        if (!request(i % 2 ? 125 : 1))
            return false;
    return true;
}

// One block per size, kept for the whole run as a program keeps its blocks: resizing a block
// re-plans it, which is no part of a request's work.
bool OursCount(TModBusDriver& driver, long n) {
    TPLCBlock blocks[2];
    for (int i = 0; i < 2; ++i) {
        blocks[i].SetAutoRead(false);
        blocks[i].SetPLCStation(1);
        blocks[i].SetMemReadFunction(3);
        blocks[i].SetTagType(pttWord);
        blocks[i].SetSize(i == 0 ? 1 : 125);
        blocks[i].SetProtocolDriver(&driver);
    }
    const bool ok = RunCount(n, [&](int count) {
        TPLCBlock& block = blocks[count == 1 ? 0 : 1];
        block.Read();
        return block.LastSyncReadStatus() == ioOk;
    });
    for (TPLCBlock& block : blocks)
        block.SetProtocolDriver(nullptr);
    return ok;
}

bool TheirsCount(modbus_t* ctx, long n) {
    uint16_t registers[125];
    return RunCount(
        n, [&](int count) { return modbus_read_registers(ctx, 0, count, registers) == count; });
}

int CountTcp(long n, bool ours) {
    TLoopbackListener listener;
    TPeerProcess peer([&] {
        TModbusMapping mapping = NewMapping();
        TLibmodbusSlave slave(listener, mapping.get());
        ServeForever();
    });
    if (!ours) {
        TModbusContext ctx(modbus_new_tcp("127.0.0.1", listener.Port()));
        return modbus_connect(ctx.get()) == 0 && TheirsCount(ctx.get(), n) ? 0 : 1;
    }
    TTCP_UDPPort tcp;
    tcp.SetHost("127.0.0.1");
    tcp.SetPort(listener.Port());
    tcp.SetActive(true);
    const auto end = TClock::now() + std::chrono::seconds(30);
    while (!tcp.IsPortReady() && TClock::now() < end)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    TModBusTCPDriver driver;
    driver.SetReadSomethingAlways(false);
    driver.SetCommunicationPort(&tcp);
    const bool ok = OursCount(driver, n);
    driver.SetCommunicationPort(nullptr);
    tcp.SetActive(false);
    return ok ? 0 : 1;
}

int CountRtu(long n, bool ours) {
    TPtyPair masterLine, deviceLine;
    TPeerProcess peer([&] {
        TModbusMapping mapping = NewMapping();
        TLibmodbusSlave slave(deviceLine.SlaveName(), 1, mapping.get());
        TFastLink link(masterLine, deviceLine);
        ServeForever();
    });
    if (!ours) {
        TModbusContext ctx(modbus_new_rtu(masterLine.SlaveName().c_str(), 115200, 'N', 8, 1));
        if (modbus_connect(ctx.get()) != 0)
            return 1;
        modbus_set_slave(ctx.get(), 1);
        return TheirsCount(ctx.get(), n) ? 0 : 1;
    }
    TSerialPortDriver port;
    port.SetCOMPort(masterLine.SlaveName());
    port.SetBaudRate(br115200);
    port.SetWriteReadDelay(0);
    port.SetTimeout(5000); // a master under an instruction counter is slow
    port.SetActive(true);
    TModBusRTUDriver driver;
    driver.SetReadSomethingAlways(false);
    driver.SetCommunicationPort(&port);
    const bool ok = OursCount(driver, n);
    driver.SetCommunicationPort(nullptr);
    port.SetActive(false);
    return ok ? 0 : 1;
}

} // namespace

int main(int argc, char** argv) {
    if (argc == 5 && std::strcmp(argv[1], "--count") == 0) {
        const long n = std::atol(argv[2]);
        const std::string master = argv[3], line = argv[4];
        if (n <= 0 || (master != "ours" && master != "libmodbus") ||
            (line != "tcp" && line != "rtu")) {
            std::fprintf(stderr, "usage: parsetta-bench --count N (ours|libmodbus) (tcp|rtu)\n");
            return 2;
        }
        const int result =
            line == "tcp" ? CountTcp(n, master == "ours") : CountRtu(n, master == "ours");
        if (result != 0)
            std::fprintf(stderr, "parsetta-bench: a request failed\n");
        return result;
    }
    const double seconds = argc > 1 ? std::atof(argv[1]) : 5.0;
    const std::string only = argc > 2 ? argv[2] : "";
    if (seconds <= 0 || (only != "" && only != "tcp" && only != "rtu")) {
        std::fprintf(stderr, "usage: parsetta-bench [SECONDS [tcp|rtu]]\n"
                             "       parsetta-bench --count N (ours|libmodbus) (tcp|rtu)\n");
        return 2;
    }
    std::printf(
        "requests per second: %d slices of %.2f s per master, taken in turns; median, "
        "spread (lowest..highest) and best slice; ratio of the medians and of the best "
        "(fail: requests that failed in all slices, not counted in the rates); load average at "
        "the end of each line\n",
        kRounds, seconds / kRounds);
    std::printf("%-10s %4s %8s %18s %8s %5s %8s %18s %8s %5s %6s %6s\n", "line", "regs", "ours",
                "spread", "best", "fail", "libmb", "spread", "best", "fail", "ratio", "best");
    if (only != "rtu")
        BenchTcp(seconds);
    if (only != "tcp")
        BenchRtu(seconds);
    return 0;
}
