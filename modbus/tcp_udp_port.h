#pragma once
// TTCP_UDPPort: the communication port for an IPv4 client socket (Modbus TCP). Activating the
// port asks its connect thread to connect; the same thread reconnects every
// ReconnectRetryInterval after a failure or a loss. Reads and writes run on the caller's thread
// over a non-blocking socket. A request and its answer share one deadline, Timeout (or the
// request's own time-out) after the request starts, however the answer's bytes arrive; a caller
// that gives up on an answer has the connection dropped and opened again (AbandonAnswer).
//
// Threads: the caller of RunCommand (reads and writes, under the command mutex), the connect
// thread (connect, close, reconnect) and the user-interface thread (properties, events). The
// socket is published by atomic exchange; a read or write counts itself as the socket's user
// (TSocketUse) and a close waits until no user is left, so a descriptor number is never reused
// under a running command.
// ConnectMutex serialises connecting between the connect thread and a caller's reconnect.
// Host is guarded by SettingsMutex, the other settings are atomic; AnswerDeadline by the
// command mutex.

#include "modbus/comm_port_driver.h"
#include "modbus/use_count.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

enum TPortType { ptTCP, ptUDP };

class TConnectThread;

// Four dot-separated decimal parts from 0 to 255, the first and the last neither 0 nor 255.
bool IsValidIPv4Address(const std::string& text);
// Dot-separated labels of letters, digits and hyphens (1 to 63 characters, no hyphen at either
// end, 253 characters in all), at least one character not a digit.
bool IsValidHostName(const std::string& text);
// What Host accepts: a valid IPv4 address or a host name, resolved when the port connects.
bool IsValidHost(const std::string& text);

class TTCP_UDPPort : public TCommPortDriver {
public:
    TTCP_UDPPort();
    ~TTCP_UDPPort() override;

    std::string Host() const;
    // An empty (trimmed) text clears Host; any other, trimmed, must be a valid host (above),
    // otherwise "The address "<text>" is not a valid IPv4 address" is raised.
    void SetHost(const std::string& text);
    std::int32_t Port() const { return PortValue.load(); }
    // 1 to 65535, otherwise "The port value must be between 1 and 65535!".
    void SetPort(std::int32_t value);
    std::int32_t Timeout() const { return TimeoutValue.load(); }
    void SetTimeout(std::int32_t ms);
    TPortType PortType() const { return PortTypeValue.load(); }
    void SetPortType(TPortType value);
    bool EnableAutoReconnect() const;
    void SetEnableAutoReconnect(bool value);
    std::int32_t ReconnectRetryInterval() const;
    void SetReconnectRetryInterval(std::int32_t ms);

    bool IsPortReady() override { return Socket.load() >= 0; }
    bool SettingsValid() override;
    // Counts the connect requests served, connected or not: a caller that switched the
    // port on waits for this to move before its first request, instead of failing a request on
    // a connection that is still being made.
    std::uint32_t FinishedConnects() const { return FinishedConnectCount.load(); }

protected:
    void Read(TIOPacket& packet) override;
    void Write(TIOPacket& packet) override;
    void PauseBetweenWriteAndRead() override;
    std::size_t DiscardReceived() override;
    bool Reconnect() override;
    bool OpenPort() override;
    bool ClosePort() override;
    void ReportPortOpenError(TCommPortDriver* sender) override;
    void ReportPortDisconnected(TCommPortDriver* sender) override;

private:
    using Clock = std::chrono::steady_clock;

    bool Connect();
    void CloseSocket();
    void ConnectionLost();
    void StartAnswerClock(const TIOPacket& packet);
    std::uint32_t Transfer(bool sending, std::uint8_t* data, std::uint32_t size,
                           std::uint32_t& tries, bool answerPending);

    // The socket's descriptor, held open while the object lives.
    class TSocketUse {
    public:
        explicit TSocketUse(TTCP_UDPPort& port);
        ~TSocketUse();
        TSocketUse(const TSocketUse&) = delete;
        TSocketUse& operator=(const TSocketUse&) = delete;
        const int Fd;

    private:
        TTCP_UDPPort& Port;
    };

    mutable std::mutex SettingsMutex;
    std::string HostValue; // guarded by SettingsMutex
    std::atomic<std::int32_t> PortValue{102};
    std::atomic<std::int32_t> TimeoutValue{1000};
    std::atomic<TPortType> PortTypeValue{ptTCP};
    std::atomic<int> Socket{-1};
    std::atomic<std::uint32_t> FinishedConnectCount{0};
    TUseCount SocketUsers; // reads and writes holding the descriptor
    std::mutex ConnectMutex;
    Clock::time_point AnswerDeadline;
    std::unique_ptr<TConnectThread> Connector;
};
