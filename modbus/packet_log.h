#pragma once
// The live packet log: what a port sent and received, command by command, turned into one line
// per request and one per answer, with station, function and outcome.
//
// Threads: TPacketTap and TPacketQueue are the port's side. The port calls TPacketTap on the
// thread that ran the command, under its command mutex; the tap copies the bytes and appends
// them to the queue under the queue's mutex, held only for the append. TPacketQueue::Take runs
// on the reading thread (the window's timer) and hands over everything queued as one batch.
// TPacketDecoder and TPacketLogBuffer belong to the reading thread alone.

#include "modbus/comm_port_driver.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <deque>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

using TPacketClock = std::chrono::system_clock;

enum TPacketFraming { pfRtu, pfTcp };

// One command as the port ran it.
struct TPortTraffic {
    TPacketClock::time_point Started;
    TPacketClock::time_point Ended;
    TPacketFraming Framing = pfRtu;
    TIOCommand Command = iocNone;
    BYTES Sent;
    TIOResult WriteResult = iorNone;
    BYTES Received;
    TIOResult ReadResult = iorNone;
};

// The commands of one or more ports, waiting for the reader. Bounded: while the reader does not
// take them, commands beyond the capacity are dropped and counted.
class TPacketQueue {
public:
    explicit TPacketQueue(std::size_t capacity = 20000) : Capacity_(capacity) {}
    void Push(TPortTraffic traffic);
    std::vector<TPortTraffic> Take();
    // Commands dropped since the last Take.
    std::uint64_t Dropped() const { return Dropped_.load(); }

private:
    const std::size_t Capacity_;
    std::mutex Mutex_;
    std::vector<TPortTraffic> Items_; // guarded by Mutex_
    std::atomic<std::uint64_t> Dropped_{0};
};

// Attached to a port, hands its commands to a queue with the framing the port carries (which
// may change while attached: one TCP port carries Modbus TCP or RTU frames).
class TPacketTap : public IPortTrafficSink {
public:
    TPacketTap(TPacketQueue& queue, TPacketFraming framing) : Queue_(queue), Framing_(framing) {}
    void SetFraming(TPacketFraming framing) { Framing_.store(framing); }
    void PortCommandDone(TIOCommand command, const TIOPacket& packet,
                         TPacketClock::time_point started) override;

private:
    TPacketQueue& Queue_;
    std::atomic<TPacketFraming> Framing_;
};

enum TPacketDirection { pdSent, pdReceived };

enum TPacketOutcome {
    poOk,
    poTimeOut,    // nothing, or not all of it, within the time allowed
    poPortError,  // the port failed or was not open
    poCheckField, // an RTU answer whose check field is wrong
    poException,  // an exception answer (ExceptionCode holds its code)
    poBroken,     // an answer that does not belong to its request, or cannot be one
    poUnasked,    // bytes that came while no request was waiting for an answer
};

struct TPacketLine {
    TPacketClock::time_point Time;
    TPacketDirection Direction = pdSent;
    int Station = -1;  // -1: not known
    int Function = -1; // without the exception flag; -1: not known
    TPacketOutcome Outcome = poOk;
    int ExceptionCode = 0;
    // The exchange this line belongs to failed: the request and its answer are both marked.
    bool Failed = false;
    BYTES Bytes;
};

// The standard name of a Modbus function ("Read Holding Registers"); empty for one without.
std::string ModbusFunctionName(int function);

// Turns the commands of one port, in the order they ran, into lines: a request with its answer
// once the answer is complete or failed, so both carry the exchange's outcome; an answer read in
// several commands is one line.
class TPacketDecoder {
public:
    std::vector<TPacketLine> Decode(const TPortTraffic& traffic);

private:
    void StartRequest(const TPortTraffic& traffic, std::vector<TPacketLine>& out);
    void AddAnswer(const TPortTraffic& traffic, std::vector<TPacketLine>& out);
    void FinishExchange(TPacketOutcome outcome, TPacketClock::time_point time,
                        std::vector<TPacketLine>& out);
    TPacketOutcome AnswerOutcome(int& exceptionCode) const;
    bool AnswerComplete() const;

    TPacketFraming Framing_ = pfRtu;
    std::optional<TPacketLine> Request_; // waiting for its answer
    BYTES Answer_;                       // of Request_, so far
};

// What the page shows: every line, or those of one station, or of failed exchanges only.
struct TPacketFilter {
    int Station = 0; // 0: every station
    bool ErrorsOnly = false;
    bool Matches(const TPacketLine& line) const;
};

// The lines kept for the page: at most Capacity, the oldest dropped first. While paused, new
// lines are held back (within the same capacity) and join the others when resumed.
class TPacketLogBuffer {
public:
    explicit TPacketLogBuffer(std::size_t capacity = 10000) : Capacity_(capacity) {}
    // The number of lines dropped at the front to stay within the capacity.
    std::size_t Append(std::vector<TPacketLine> lines);
    void Clear();
    bool Paused() const { return Paused_; }
    void SetPaused(bool paused);
    const std::deque<TPacketLine>& Lines() const { return Lines_; }
    std::size_t Held() const { return Held_.size(); }
    std::vector<TPacketLine> Shown(const TPacketFilter& filter) const;

private:
    static std::size_t Trim(std::deque<TPacketLine>& lines, std::size_t capacity);

    const std::size_t Capacity_;
    bool Paused_ = false;
    std::deque<TPacketLine> Lines_;
    std::deque<TPacketLine> Held_;
};
