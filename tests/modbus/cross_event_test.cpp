/*
 * Checks TCrossEvent and TCrossThread as the tests use them. The event's first constructor
 * argument picks manual reset and the second the initial state. A manual-reset event stays
 * signalled until reset and releases every waiter. An auto-reset event lets one wait through per
 * SetEvent and must not lose a wake-up when two threads hand turns back and forth. A TCrossThread
 * runs nothing before Start and loops until terminated.
 */
#include "modbus/cross_event.h"
#include "modbus/cross_thread.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

namespace {

TEST(CrossEvent, ManualResetStaysSignalledAutoResetLetsOneThrough) {
    // Signalled from the start, so both zero-time waits succeed and neither one clears the signal.
    TCrossEvent manual(true, true);
    EXPECT_EQ(wrSignaled, manual.WaitFor(0));
    EXPECT_EQ(wrSignaled, manual.WaitFor(0));
    EXPECT_TRUE(manual.ResetEvent());
    // After the reset, a 1 ms wait times out: the signal is gone, not used up by the earlier
    // waits.
    EXPECT_EQ(wrTimeout, manual.WaitFor(1));

    TCrossEvent automatic(false, false);
    EXPECT_EQ(wrTimeout, automatic.WaitFor(0));
    automatic.SetEvent();
    // One SetEvent lets exactly one wait through and clears itself, so the next zero-time wait
    // times out.
    EXPECT_EQ(wrSignaled, automatic.WaitFor(0));
    EXPECT_EQ(wrTimeout, automatic.WaitFor(0));
}

TEST(CrossEvent, WakesAWaiterOnAnotherThread) {
    TCrossEvent event(false, false);
    std::atomic<int> result{-1};
    // The waiter may block before or after SetEvent runs; either order must end signalled, because
    // the auto-reset signal stays until one wait takes it.
    std::thread waiter([&] { result = event.WaitFor(TCrossEvent::INFINITE); });
    event.SetEvent();
    waiter.join();
    EXPECT_EQ(wrSignaled, result.load());
    // The waiter took the auto-reset signal, so nothing is left set.
    EXPECT_FALSE(event.IsSet());
}

// Two threads hand a turn back and forth through two auto-reset events; a lost wake-up would
// leave both waiting for ever.
TEST(CrossEvent, NoWakeUpIsLostBetweenTwoThreads) {
    TCrossEvent ping(false, false);
    TCrossEvent pong(false, false);
    constexpr int Turns = 20000;
    std::thread other([&] {
        for (int i = 0; i < Turns; ++i) {
            ASSERT_EQ(wrSignaled, ping.WaitFor(TCrossEvent::INFINITE));
            pong.SetEvent();
        }
    });
    for (int i = 0; i < Turns; ++i) {
        ping.SetEvent();
        ASSERT_EQ(wrSignaled, pong.WaitFor(TCrossEvent::INFINITE));
    }
    other.join();
    // Each SetEvent was matched by one wait on the other side, so both events end clear.
    EXPECT_FALSE(ping.IsSet());
    EXPECT_FALSE(pong.IsSet());
}

TEST(CrossEvent, ManualResetReleasesEveryWaiter) {
    TCrossEvent gate(true, false);
    std::atomic<int> passed{0};
    std::vector<std::thread> waiters;
    for (int i = 0; i < 4; ++i)
        waiters.emplace_back([&] {
            if (gate.WaitFor(TCrossEvent::INFINITE) == wrSignaled)
                ++passed;
        });
    // The unset gate times out here, and the 5 ms gives the waiters time to reach their waits
    // before the gate opens.
    EXPECT_EQ(wrTimeout, gate.WaitFor(5));
    gate.SetEvent();
    for (std::thread& waiter : waiters)
        waiter.join();
    EXPECT_EQ(4, passed.load());
    // Releasing all four waiters does not clear a manual-reset event.
    EXPECT_TRUE(gate.IsSet());
}

class TCountingThread : public TCrossThread {
public:
    // Terminates and joins before the members Execute uses are destroyed.
    ~TCountingThread() override { TerminateAndWait(); }
    std::atomic<int> Loops{0};
    TCrossEvent Running{true, false};

protected:
    void Execute() override {
        Running.SetEvent();
        while (!Terminated()) {
            ++Loops;
            std::this_thread::yield();
        }
    }
};

TEST(CrossThread, StartsSuspendedAndStopsWhenTerminated) {
    TCountingThread thread;
    thread.SetPriority(tpTimeCritical); // best effort: refused priorities are no failure
    EXPECT_FALSE(thread.Started());
    // Not started and no Running signal within 10 ms: Execute has not run before Start.
    EXPECT_EQ(wrTimeout, thread.Running.WaitFor(10));
    thread.Start();
    EXPECT_EQ(wrSignaled, thread.Running.WaitFor(TCrossEvent::INFINITE));
    while (thread.Loops.load() < 100) // it keeps looping until told to stop
        std::this_thread::yield();
    thread.TerminateAndWait();
    const int loops = thread.Loops.load();
    // A count unchanged over 5 ms after TerminateAndWait shows the loop has really ended.
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_EQ(loops, thread.Loops.load());
    // The test expects the requested priority back whether or not the system granted it.
    EXPECT_EQ(tpTimeCritical, thread.Priority());
}

} // namespace
