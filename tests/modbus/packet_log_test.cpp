// The packet log's decoder, buffer and queue: commands of a port turned into request and answer
// lines, the filter, pausing, the bounds.
#include "modbus/packet_log.h"
#include "modbus/rtu_framing.h"
#include "modbus/tcp_framing.h"

#include <gtest/gtest.h>

#include <thread>

namespace {

// Builds one port command record; the write result follows from the sent bytes, so a pure drain
// with nothing sent, like the iocRead calls below, carries iorNone rather than iorOK.
TPortTraffic Traffic(TPacketFraming framing, TIOCommand command, BYTES sent, BYTES received,
                     TIOResult readResult = iorOK) {
    TPortTraffic t;
    t.Framing = framing;
    t.Command = command;
    t.Sent = std::move(sent);
    t.WriteResult = t.Sent.empty() ? iorNone : iorOK;
    t.Received = std::move(received);
    t.ReadResult = readResult;
    return t;
}

BYTES Rtu(uint8_t station, BYTES pdu) {
    return RtuFrame(station, pdu);
}

BYTES Tcp(uint16_t transaction, uint8_t unit, BYTES pdu) {
    return TcpFrame(transaction, unit, pdu);
}

// Copies bytes from `from` up to `to`, with `to` clamped to the frame's size, so Part(x, 2, 100)
// on a five-byte frame yields bytes 2 to 4 and a split never reads past the end.
BYTES Part(const BYTES& bytes, size_t from, size_t to) {
    return BYTES(bytes.begin() + static_cast<ptrdiff_t>(from),
                 bytes.begin() + static_cast<ptrdiff_t>(std::min(to, bytes.size())));
}

const BYTES kReadPdu{0x03, 0x0B, 0xB8, 0x00, 0x01}; // read one holding register at 3000

// One row of the exchange table: the framing, the request frame, the answer bytes as delivered,
// the read result, and the outcome and exception code (0 when none) expected on the answer line.
struct TExchangeCase {
    const char* Name;
    TPacketFraming Framing;
    BYTES Request;
    BYTES Answer;
    TIOResult ReadResult;
    TPacketOutcome Outcome;
    int ExceptionCode;
};

// A request and its answer, the answer read as the driver reads it: the header with the
// request, the rest on its own.
TEST(PacketDecoder, RequestAndAnswerBecomeTwoLinesWithTheExchangesOutcome) {
    const BYTES ok = Rtu(7, {0x03, 0x02, 0x12, 0x34});
    // Flipping every bit of the last byte spoils only the check field while station and function
    // stay readable, so the answer must be judged poCheckField rather than poBroken.
    BYTES badCrc = ok;
    badCrc.back() ^= 0xFF;
    // All TCP cases share this transaction number; the late answer differs only in carrying
    // 0x0100, which alone must make it poBroken.
    const BYTES tcpRequest = TcpFrame(0x0101, 7, kReadPdu);
    const TExchangeCase cases[] = {
        {"rtu answer", pfRtu, Rtu(7, kReadPdu), ok, iorOK, poOk, 0},
        {"rtu exception", pfRtu, Rtu(7, kReadPdu), Rtu(7, {0x83, 0x02}), iorOK, poException, 2},
        {"rtu check field", pfRtu, Rtu(7, kReadPdu), badCrc, iorOK, poCheckField, 0},
        {"rtu other station", pfRtu, Rtu(7, kReadPdu), Rtu(8, {0x03, 0x02, 0x12, 0x34}), iorOK,
         poBroken, 0},
        {"rtu time-out", pfRtu, Rtu(7, kReadPdu), {}, iorTimeOut, poTimeOut, 0},
        {"rtu half an answer", pfRtu, Rtu(7, kReadPdu), Part(ok, 0, 5), iorTimeOut, poTimeOut, 0},
        {"tcp answer", pfTcp, tcpRequest, Tcp(0x0101, 7, {0x03, 0x02, 0x12, 0x34}), iorOK, poOk, 0},
        {"tcp exception", pfTcp, tcpRequest, Tcp(0x0101, 7, {0x83, 0x0B}), iorOK, poException, 11},
        {"tcp late answer", pfTcp, tcpRequest, Tcp(0x0100, 7, {0x03, 0x02, 0x12, 0x34}), iorOK,
         poBroken, 0},
    };
    for (const TExchangeCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TPacketDecoder decoder;
        // An answer is split only if the read succeeded and it is longer than the header: the
        // first Decode gets the request plus the header bytes, the second an iocRead with the
        // rest; time-outs such as the half answer arrive in one piece.
        const size_t header = c.Framing == pfRtu ? kRtuHeaderLength : kTcpHeaderLength;
        const bool split = c.ReadResult == iorOK && c.Answer.size() > header;
        std::vector<TPacketLine> lines = decoder.Decode(
            Traffic(c.Framing, iocWriteRead, c.Request,
                    split ? Part(c.Answer, 0, header) : c.Answer, split ? iorOK : c.ReadResult));
        if (split) {
            EXPECT_TRUE(lines.empty()) << "an answer is shown once it is complete";
            lines = decoder.Decode(
                Traffic(c.Framing, iocRead, {}, Part(c.Answer, header, c.Answer.size())));
        }
        // Whichever route was taken, the exchange ends as exactly two lines: the request, then the
        // whole answer.
        ASSERT_EQ(lines.size(), 2u);
        EXPECT_EQ(lines[0].Direction, pdSent);
        EXPECT_EQ(lines[0].Bytes, c.Request);
        EXPECT_EQ(lines[1].Direction, pdReceived);
        EXPECT_EQ(lines[1].Bytes, c.Answer);
        for (const TPacketLine& line : lines) {
            EXPECT_EQ(line.Station, 7);
            EXPECT_EQ(line.Function, 3);
            // Failed follows the exchange's outcome on both lines, so a failed exchange also marks
            // its request line.
            EXPECT_EQ(line.Failed, c.Outcome != poOk);
        }
        // The request line stays poOk even in a failed exchange; the outcome and exception code
        // sit on the answer line.
        EXPECT_EQ(lines[0].Outcome, poOk);
        EXPECT_EQ(lines[1].Outcome, c.Outcome);
        EXPECT_EQ(lines[1].ExceptionCode, c.ExceptionCode);
    }
}

TEST(PacketDecoder, BroadcastsFailedWritesAndUnaskedBytesStandAlone) {
    TPacketDecoder decoder;
    // A write to station 0 with iocWrite and nothing received waits for no answer, so it yields
    // one sent line that is not failed.
    const BYTES broadcast = Rtu(0, {0x06, 0x13, 0x89, 0x00, 0x05});
    std::vector<TPacketLine> lines = decoder.Decode(Traffic(pfRtu, iocWrite, broadcast, {}));
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].Direction, pdSent);
    EXPECT_EQ(lines[0].Station, 0);
    EXPECT_FALSE(lines[0].Failed);

    TPortTraffic failed = Traffic(pfRtu, iocWriteRead, Rtu(7, kReadPdu), {}, iorNotReady);
    // The write fails at the port, so only the request line appears, carrying poPortError; no
    // answer line follows.
    failed.WriteResult = iorPortError;
    lines = decoder.Decode(failed);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].Outcome, poPortError);
    EXPECT_TRUE(lines[0].Failed);

    // Bytes drained while no request waits; an empty drain leaves no line.
    lines = decoder.Decode(Traffic(pfRtu, iocRead, {}, {0x07, 0x03, 0x99}));
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].Outcome, poUnasked);
    EXPECT_TRUE(lines[0].Failed);
    EXPECT_TRUE(decoder.Decode(Traffic(pfRtu, iocRead, {}, {}, iorTimeOut)).empty());
}

TEST(PacketDecoder, NextRequestEndsAnAnswerThatNeverCompleted) {
    TPacketDecoder decoder;
    // Only three bytes of the answer arrive, so the exchange stays pending and nothing is emitted
    // yet.
    EXPECT_TRUE(
        decoder.Decode(Traffic(pfRtu, iocWriteRead, Rtu(7, kReadPdu), {0x07, 0x03, 0x40})).empty());
    const std::vector<TPacketLine> lines =
        decoder.Decode(Traffic(pfRtu, iocWriteRead, Rtu(9, kReadPdu), {}, iorTimeOut));
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[1].Outcome, poBroken);
    EXPECT_EQ(lines[1].Station, 7);
    EXPECT_EQ(lines[2].Station, 9);
    EXPECT_EQ(lines[3].Outcome, poTimeOut);
}

// Only Station and Failed matter to the buffer's filter, so these are the only fields set.
TPacketLine Line(int station, bool failed) {
    TPacketLine line;
    line.Station = station;
    line.Failed = failed;
    return line;
}

std::vector<int> Stations(const std::vector<TPacketLine>& lines) {
    std::vector<int> stations;
    for (const TPacketLine& line : lines)
        stations.push_back(line.Station);
    return stations;
}

// The filter is {station, errors only}: {} shows all, {1, false} only station 1, {0, true} the
// failed lines of any station, and {3, true} nothing, since station 3's line did not fail.
TEST(PacketLogBuffer, FiltersByStationAndErrors) {
    TPacketLogBuffer buffer;
    buffer.Append({Line(1, false), Line(2, true), Line(1, true), Line(3, false)});
    EXPECT_EQ(Stations(buffer.Shown({})), (std::vector<int>{1, 2, 1, 3}));
    EXPECT_EQ(Stations(buffer.Shown({1, false})), (std::vector<int>{1, 1}));
    EXPECT_EQ(Stations(buffer.Shown({0, true})), (std::vector<int>{2, 1}));
    EXPECT_EQ(Stations(buffer.Shown({3, true})), (std::vector<int>{}));
}

// Capacity 3: while paused, appended lines are held and not shown; on resume the held lines join
// and the oldest are trimmed, so 1,2,3,4 becomes 2,3,4, and appending 5 then reports one dropped
// line.
TEST(PacketLogBuffer, PauseHoldsNewLinesAndCapacityDropsTheOldest) {
    TPacketLogBuffer buffer(3);
    EXPECT_EQ(buffer.Append({Line(1, false), Line(2, false)}), 0u);
    buffer.SetPaused(true);
    EXPECT_EQ(buffer.Append({Line(3, false), Line(4, false)}), 0u);
    EXPECT_EQ(Stations(buffer.Shown({})), (std::vector<int>{1, 2}));
    EXPECT_EQ(buffer.Held(), 2u);
    buffer.SetPaused(false);
    EXPECT_EQ(Stations(buffer.Shown({})), (std::vector<int>{2, 3, 4}));
    EXPECT_EQ(buffer.Append({Line(5, false)}), 1u);
    EXPECT_EQ(Stations(buffer.Shown({})), (std::vector<int>{3, 4, 5}));
    buffer.Clear();
    EXPECT_TRUE(buffer.Lines().empty());
}

// Two port threads push while the reader takes batches: every command arrives once, each
// thread's in order; beyond the capacity commands are counted as dropped, not queued.
TEST(PacketQueue, BatchesFromSeveralThreadsKeepEachThreadsOrder) {
    // The capacity is far above the 40000 commands pushed, so none are dropped here.
    TPacketQueue queue(1000000);
    constexpr int kEach = 20000;
    // Each command's sent bytes carry the thread number and a 16-bit index, high byte first; 20000
    // fits in 16 bits.
    auto push = [&](uint8_t thread) {
        for (int i = 0; i < kEach; ++i)
            queue.Push(Traffic(pfRtu, iocWrite,
                               {thread, static_cast<uint8_t>(i >> 8), static_cast<uint8_t>(i)},
                               {}));
    };
    std::thread a(push, 1), b(push, 2);
    // next[t] is the index expected next from thread t; slot 0 goes unused because the threads are
    // numbered 1 and 2.
    std::vector<int> next(3, 0);
    int taken = 0;
    // Take may return empty batches while the threads still push, so the loop spins until all
    // 40000 commands have been counted.
    while (taken < 2 * kEach) {
        for (const TPortTraffic& t : queue.Take()) {
            // Rebuilds the index from its two bytes, e.g. 0x4E and 0x1F give 19999.
            const int i = t.Sent[1] << 8 | t.Sent[2];
            ASSERT_EQ(i, next[t.Sent[0]]);
            ++next[t.Sent[0]];
            ++taken;
        }
    }
    a.join();
    b.join();
    // Once both threads are joined and every command has been taken, nothing is left in the queue.
    EXPECT_TRUE(queue.Take().empty());

    // With capacity 2, the three pushes beyond it are counted as dropped, and Take returns the two
    // that were queued.
    TPacketQueue small(2);
    for (int i = 0; i < 5; ++i)
        small.Push(Traffic(pfRtu, iocWrite, {1}, {}));
    EXPECT_EQ(small.Dropped(), 3u);
    EXPECT_EQ(small.Take().size(), 2u);
}

} // namespace
