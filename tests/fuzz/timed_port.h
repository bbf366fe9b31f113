#pragma once
// A port on a clock of its own for fuzzing whole exchanges: each request's answer arrives in
// pieces at set times after the request, and reads take what has arrived within their time
// limits as the real media do: a stream (TCP) ends every answer at one deadline and drops the
// connection when a caller abandons an answer; a serial line waits for an answer to begin, then
// only for the gap between two characters. No time really passes, so an input runs in
// microseconds however late its bytes come.

#include "modbus/comm_port_driver.h"
#include "modbus/serial_port_driver.h"

#include <algorithm>
#include <cstdint>
#include <deque>
#include <vector>

class TTimedPort : public TCommPortDriver {
public:
    enum TMedium { mStream, mLine };
    struct TPiece {
        int64_t AfterMs = 0; // after the previous piece (the first: after the request)
        BYTES Bytes;
    };
    // 9600 baud 8E1: eleven bits a character.
    static constexpr int kCharacterMicros = 1146;

    explicit TTimedPort(TMedium medium) : Medium(medium) {}
    ~TTimedPort() override { DestroyPort(); }

    // Back to the start of the clock with nothing on its way, for the next input.
    void Reset(int32_t timeoutMs) {
        TimeoutMs = timeoutMs;
        Clock = Deadline = GapMs = 0;
        ReconnectCount = 0;
        Answers.clear();
        Incoming.clear();
        Taken.clear();
    }

    // The answers to the next requests, in order; a request without one gets silence.
    void QueueAnswer(std::vector<TPiece> pieces) { Answers.push_back(std::move(pieces)); }
    int64_t Now() const { return Clock; }
    // The bytes that reads took since the last request was written.
    const BYTES& Delivered() const { return Taken; }
    int Reconnects() const { return ReconnectCount; }

    // The longest a serial exchange may take: its start, the rest of its frame, and a drain.
    int64_t LineExchangeBoundMs(uint32_t requestBytes) const {
        const TSerialReadLimits start =
            SerialReadLimits(kCharacterMicros, false, TimeoutMs, requestBytes, 3);
        const TSerialReadLimits rest = SerialReadLimits(kCharacterMicros, true, 0, 0, 256);
        return start.FirstMs + start.FrameMs + 17 * (rest.FirstMs + rest.FrameMs) + 1;
    }

protected:
    bool OpenPort() override { return true; }
    bool ClosePort() override { return true; }

    void Write(TIOPacket& packet) override {
        StartAnswer(packet);
        packet.BytesWritten = packet.BytesToWrite;
        packet.WriteResult = iorOK;
        Taken.clear();
        Clock += 1; // the request on its way
        int64_t at = Clock;
        std::vector<TPiece> answer;
        if (!Answers.empty()) {
            answer = std::move(Answers.front());
            Answers.pop_front();
        }
        for (const TPiece& piece : answer) {
            at += piece.AfterMs;
            for (uint8_t byte : piece.Bytes)
                Incoming.push_back({at, byte});
        }
        // A later answer may overtake an earlier one that is still dripping; the wire keeps order.
        std::stable_sort(Incoming.begin(), Incoming.end(),
                         [](const TArrival& a, const TArrival& b) { return a.At < b.At; });
    }

    void Read(TIOPacket& packet) override {
        if (packet.WriteResult == iorNone)
            StartAnswer(packet);
        packet.ReadBuffer.resize(packet.BytesToRead);
        packet.BytesReceived = 0;
        if (Medium == mStream)
            ReadUntil(packet, Deadline, Deadline);
        else
            ReadFrame(packet);
        packet.ReadTries = 1;
        packet.ReadResult = packet.BytesReceived < packet.BytesToRead ? iorTimeOut : iorOK;
    }

    std::size_t DiscardReceived() override {
        std::size_t dropped = 0;
        while (!Incoming.empty() && Incoming.front().At <= Clock) {
            Incoming.pop_front();
            ++dropped;
        }
        return dropped;
    }

    bool Reconnect() override {
        if (Medium != mStream)
            return false;
        Incoming.clear(); // what was on its way belongs to the old connection
        ++ReconnectCount;
        return true;
    }

private:
    struct TArrival {
        int64_t At;
        uint8_t Byte;
    };

    int32_t LimitOf(const TIOPacket& packet) const {
        return packet.Timing.TimeoutMs > 0 ? packet.Timing.TimeoutMs : TimeoutMs;
    }

    void StartAnswer(const TIOPacket& packet) {
        if (!packet.Timing.ContinuesAnswer)
            Deadline = Clock + LimitOf(packet);
    }

    // Takes bytes that arrive by `until`, each no later than `gapUntil` of the one before
    // (stream: both the deadline).
    void ReadUntil(TIOPacket& packet, int64_t until, int64_t firstBy) {
        int64_t by = firstBy;
        while (packet.BytesReceived < packet.BytesToRead && !Incoming.empty() &&
               Incoming.front().At <= std::min(by, until)) {
            const TArrival arrival = Incoming.front();
            Incoming.pop_front();
            Clock = std::max(Clock, arrival.At);
            packet.ReadBuffer[packet.BytesReceived++] = arrival.Byte;
            Taken.push_back(arrival.Byte);
            by = Medium == mStream ? until : Clock + GapMs;
        }
        if (packet.BytesReceived < packet.BytesToRead)
            Clock = std::max(Clock, std::min(by, until)); // waited until the limit passed
    }

    void ReadFrame(TIOPacket& packet) {
        const bool continues = packet.Timing.ContinuesAnswer;
        const TSerialReadLimits limits = SerialReadLimits(
            kCharacterMicros, continues, LimitOf(packet), packet.BytesWritten, packet.BytesToRead);
        GapMs = limits.GapMs;
        const int64_t firstBy = Clock + limits.FirstMs;
        if (Incoming.empty() || Incoming.front().At > firstBy) {
            Clock = firstBy;
            return;
        }
        const int64_t frameEnd = std::max(Clock, Incoming.front().At) + limits.FrameMs;
        ReadUntil(packet, frameEnd, firstBy);
    }

    TMedium Medium;
    int32_t TimeoutMs = 0;
    int64_t Clock = 0;
    int64_t Deadline = 0;
    int64_t GapMs = 0;
    int ReconnectCount = 0;
    std::deque<std::vector<TPiece>> Answers;
    std::deque<TArrival> Incoming;
    BYTES Taken;
};
