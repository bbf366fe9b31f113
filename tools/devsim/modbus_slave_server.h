#pragma once

#include "devsim_options.h"
#include "simulated_bus.h"

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

struct _modbus;

// The thin I/O layer of the simulator: libmodbus as the slave side, over a TCP server or an
// RTU line (serial device or pseudo-terminal). Every request goes to the simulated bus; its
// answer goes back through libmodbus. Run returns when stop is set.
//
// RTU over TCP (--rtu-tcp) serves RTU frames on each TCP connection, as a transparent serial
// device server passes them on to its line: every station on one connection, a station without
// device silent, the check field checked and, with fault=crc, spoiled.
//
// Threads: an RTU line is served by the thread that calls Run. Over TCP that thread accepts
// connections, and each client has a thread of its own, so a client that sends slowly or never
// reads its answers holds up only itself; its answers wait at most kSendTimeoutMs in a small
// send buffer before the connection is dropped. BusMutex guards the simulated bus and the log.
class TModbusSlaveServer {
public:
    TModbusSlaveServer(TSimulatedBus& bus, const TDevsimOptions& options);
    ~TModbusSlaveServer();
    TModbusSlaveServer(const TModbusSlaveServer&) = delete;
    TModbusSlaveServer& operator=(const TModbusSlaveServer&) = delete;

    // Opens the transport and returns where the simulator listens. Throws std::runtime_error.
    std::string Open();
    void Run(const std::atomic<bool>& stop);

    std::function<void(const std::string&)> OnLog;

private:
    struct TState;

    std::string OpenTcp();
    std::string OpenRtu();
    void RunTcp(const std::atomic<bool>& stop);
    void ServeTcpClient(int fd, const std::atomic<bool>& stop);
    void ServeRtuTcpClient(int fd, const std::atomic<bool>& stop);
    bool ServeRtuFrames(int fd, std::vector<uint8_t>& pending);
    TBusReply Process(const TBusRequest& request, const TLineView* line);
    void CountBadFrame();
    void RunRtu(const std::atomic<bool>& stop);
    void ReceiveRtu();
    bool Serve(_modbus* ctx, const uint8_t* adu, int length, const TBusRequest& request,
               const TLineView* line);
    void SendCorrupted(const TBusRequest& request, const TBusReply& reply);
    bool Reply(_modbus* ctx, const uint8_t* adu, int length, const TBusRequest& request,
               const TBusReply& reply);
    void WaitForWireTime(int requestBytes, const TBusRequest& request,
                         const TBusReply& reply) const;
    void LogRequest(const TBusRequest& request, const TBusReply& reply) const;
    void RenewRtuWorker(int station);

    TSimulatedBus& bus;
    TDevsimOptions options;
    std::unique_ptr<TState> state;
    std::chrono::steady_clock::time_point started;
};
