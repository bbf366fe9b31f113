/*
 * Tests TCommPortDriver's command runner through TScriptedPort, a subclass that plays back fixed
 * bytes and records which primitives run, in order. The cases cover how a command prepares its
 * packet and orders its read, pause and write, readiness checks, the lock that lets one driver
 * hold the channel across threads, the byte-for-byte I/O log, and events posted to the
 * user-interface thread. They also cover protocol-driver registration and the traffic sink. The
 * fixture gives each test its own temporary log directory and removes it afterwards.
 */
#include "modbus/comm_port_driver.h"

#include "modbus/platform/os_error.h"
#include "support/test_ui_thread.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <future>
#include <regex>
#include <sstream>
#include <thread>

namespace {

using ::testing::ElementsAre;

// A medium that plays back scripted bytes and records the primitives called, in order.
class TScriptedPort : public TCommPortDriver {
public:
    // DestroyPort is called here, while the object is still a TScriptedPort, so any virtual call
    // it makes still reaches these overrides; called from the base destructor, it would not.
    ~TScriptedPort() override { DestroyPort(); }

    std::vector<std::string> Calls; // touched only under the command mutex
    // Reads copy from the front without consuming, so every read of a test gets the same bytes
    // again.
    BYTES Incoming;                 // what a read delivers, at most BytesToRead of it
    bool OpenSucceeds = true;
    int OpenError = 0;
    std::atomic<int> ReadyChecks{-1}; // checks of IsPortReady still answered true; -1: always
    // Runs inside Read, after the call is recorded and before any bytes are copied; tests use it
    // to block a command midway, throw from it, or look at the lock holder while a command runs.
    std::function<void()> DuringRead;

    // An inactive port is never ready, whatever the counter holds. With ReadyChecks = 1, the first
    // check answers true and stores 0, and every later check answers false.
    bool IsPortReady() override {
        if (!Active())
            return false;
        int left = ReadyChecks.load();
        if (left < 0)
            return true;
        if (left == 0)
            return false;
        ReadyChecks.store(left - 1);
        return true;
    }
    using TCommPortDriver::DeliverPortDisconnected;
    using TCommPortDriver::ReportCommError;

protected:
    // Fills only the front of ReadBuffer and relies on it being BytesToRead long already. With
    // three incoming bytes and four wanted, it reports three received and iorTimeOut; with zero
    // wanted, 0 == 0 gives iorOK.
    void Read(TIOPacket& p) override {
        Calls.push_back("Read");
        if (DuringRead)
            DuringRead();
        const std::size_t n = std::min<std::size_t>(Incoming.size(), p.BytesToRead);
        std::copy_n(Incoming.begin(), n, p.ReadBuffer.begin());
        p.BytesReceived = static_cast<std::uint32_t>(n);
        p.ReadTries = 1;
        p.ReadResult = n == p.BytesToRead ? iorOK : iorTimeOut;
    }
    // Writes never fail or fall short, so any write result other than iorOK comes from the driver
    // itself.
    void Write(TIOPacket& p) override {
        Calls.push_back("Write");
        p.BytesWritten = p.BytesToWrite;
        p.WriteResult = iorOK;
    }
    // Recorded so the tests can see where the driver places its pause between the two directions.
    void PauseBetweenWriteAndRead() override { Calls.push_back("Pause"); }
    // The OS error is set before returning, so a failed open has an errno to report, and a later
    // successful open clears it with 0.
    bool OpenPort() override {
        SetLastOSError(OpenError);
        return OpenSucceeds;
    }
};

// Binary mode keeps the CR LF line ends intact for counting. A file that cannot be opened yields
// an empty string, which is how the inactive-port test checks that nothing was logged.
std::string ReadFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Log lines with their time stamps replaced by a marker, after checking the stamp's form.
std::string WithoutStamps(const std::string& log) {
    // The stamp is three letters, a dash, two digits, a time with milliseconds, then ", ". The
    // position check requires it to open the line. A line without one fails the expectation and is
    // kept whole behind the marker.
    static const std::regex stamp(R"(([A-Za-z]{3}-\d\d \d\d:\d\d:\d\d\.\d{3}), )");
    std::string result;
    std::istringstream lines(log);
    std::string line;
    while (std::getline(lines, line)) {
        std::smatch match;
        EXPECT_TRUE(std::regex_search(line, match, stamp) && match.position(0) == 0) << line;
        result += "<stamp>, " + line.substr(match.length(0)) + "\n";
    }
    return result;
}

// The directory name holds the process id and the test's name, so concurrent test processes and
// separate tests never share a log.
class CommPortDriverTest : public ::testing::Test {
protected:
    void SetUp() override {
        LogDir = std::filesystem::temp_directory_path() /
                 ("ports-log-" + std::to_string(::getpid()) + "-" +
                  ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(LogDir);
    }
    void TearDown() override { std::filesystem::remove_all(LogDir); }

    // Members are destroyed in reverse order, so declaring this before Port makes it outlive the
    // port.
    TTestUIThread Ui; // outlives the port
    TScriptedPort Port;
    std::filesystem::path LogDir;
};

// Logging is on, yet an inactive port returns 0, leaves the caller's packet untouched, and writes
// no log line.
TEST_F(CommPortDriverTest, CommandOnInactivePortRunsNothingAndLogsNothing) {
    Port.SetLogFile((LogDir / "io.log").string());
    Port.SetLogIOActions(true);
    TIOPacket packet;
    packet.PacketId = 77;
    // The arguments, as these tests use them, are: command, bytes to write, write buffer, bytes to
    // read, the calling driver's id, delay, packet to fill, and handlers run before and after.
    EXPECT_EQ(0u, Port.RunCommand(iocWriteRead, 2, BYTES{1, 2}, 4, 1, 0, &packet));
    EXPECT_EQ(77u, packet.PacketId);
    EXPECT_EQ(iorNone, packet.ReadResult);
    EXPECT_TRUE(Port.Calls.empty());
    EXPECT_EQ(0u, Port.LastPacketId());
    EXPECT_EQ("", ReadFile(LogDir / "io.log"));
}

// Every command on an active port gets a nonzero packet id, even iocNone, which runs no primitive.
// The pause always sits between the two directions, whichever comes first.
TEST_F(CommPortDriverTest, PrimitivesRunInTheOrderOfTheCommand) {
    struct TCase {
        TIOCommand Command;
        std::vector<std::string> Calls;
    };
    const TCase cases[] = {
        {iocNone, {}},
        {iocRead, {"Read"}},
        {iocReadWrite, {"Read", "Pause", "Write"}},
        {iocWrite, {"Write"}},
        {iocWriteRead, {"Write", "Pause", "Read"}},
    };
    Port.SetActive(true);
    for (const TCase& c : cases) {
        Port.Calls.clear();
        EXPECT_NE(0u, Port.RunCommand(c.Command, 1, BYTES{9}, 0, 1));
        EXPECT_EQ(c.Calls, Port.Calls) << IOCommandName(c.Command);
    }
}

// Tries, delay and id are copied into the caller's packet, and Reserved1 is cleared. The old
// eight-byte buffer is replaced by a zeroed one of four.
TEST_F(CommPortDriverTest, PreparesThePacketAndCountsBytes) {
    Port.SetActive(true);
    Port.SetReadRetries(5);
    Port.SetWriteRetries(7);
    Port.Incoming = {0xA1, 0xA2, 0xA3};
    TIOPacket packet;
    packet.ReadBuffer = {9, 9, 9, 9, 9, 9, 9, 9};
    packet.Reserved1 = &packet;
    EXPECT_EQ(1u, Port.RunCommand(iocWriteRead, 2, BYTES{0x10, 0x20}, 4, 1, 33, &packet));
    EXPECT_EQ(1u, packet.PacketId);
    EXPECT_EQ(7u, packet.WriteTries);
    EXPECT_EQ(33u, packet.DelayMs);
    EXPECT_EQ(nullptr, packet.Reserved1);
    // The buffer is exactly BytesToRead long; what did not arrive stays zero.
    EXPECT_THAT(packet.ReadBuffer, ElementsAre(0xA1, 0xA2, 0xA3, 0x00));
    EXPECT_EQ(iorTimeOut, packet.ReadResult);
    EXPECT_EQ(iorOK, packet.WriteResult);
    // This read gets the same three scripted bytes again. That makes the totals 2 written and 3 +
    // 3 = 6 received, and the packet ids count 1, 2.
    EXPECT_EQ(2u, Port.RunCommand(iocRead, 0, {}, 3, 1));
    EXPECT_EQ(2u, Port.LastPacketId());
    EXPECT_EQ(2, Port.TXBytes());
    EXPECT_EQ(6, Port.RXBytes());
}

TEST_F(CommPortDriverTest, WriteReadOfZeroBytesSucceedsAtOnce) {
    Port.SetActive(true);
    TIOPacket packet;
    Port.RunCommand(iocWriteRead, 1, BYTES{0x55}, 0, 1, 0, &packet);
    EXPECT_EQ((std::vector<std::string>{"Write", "Pause", "Read"}), Port.Calls);
    EXPECT_EQ(iorOK, packet.ReadResult);
    EXPECT_TRUE(packet.ReadBuffer.empty());
}

// Ten bytes are asked for, but only three exist, so BytesToWrite and the transmit count are
// clipped to 3.
TEST_F(CommPortDriverTest, NeverSendsBeyondTheWriteBuffer) {
    Port.SetActive(true);
    TIOPacket packet;
    Port.RunCommand(iocWrite, 10, BYTES{1, 2, 3}, 0, 1, 0, &packet);
    EXPECT_EQ(3u, packet.BytesToWrite);
    EXPECT_EQ(3, Port.TXBytes());
}

// No primitive runs in any case. A direction the command does not use keeps iorNone.
TEST_F(CommPortDriverTest, PortThatStopsBeingReadyMarksEveryDirectionNotReady) {
    struct TCase {
        TIOCommand Command;
        TIOResult Read, Write;
    };
    const TCase cases[] = {{iocRead, iorNotReady, iorNone},
                           {iocWrite, iorNone, iorNotReady},
                           {iocReadWrite, iorNotReady, iorNotReady},
                           {iocWriteRead, iorNotReady, iorNotReady}};
    Port.SetActive(true);
    for (const TCase& c : cases) {
        Port.ReadyChecks = 1; // the first check passes, the one before executing fails
        TIOPacket packet;
        EXPECT_NE(0u, Port.RunCommand(c.Command, 1, BYTES{1}, 1, 1, 0, &packet));
        EXPECT_EQ(c.Read, packet.ReadResult) << IOCommandName(c.Command);
        EXPECT_EQ(c.Write, packet.WriteResult) << IOCommandName(c.Command);
    }
    EXPECT_TRUE(Port.Calls.empty());
}

// The lock is not re-entrant and only its holder can release it. Unlocking a free channel
// succeeds, and id 0 can never take the lock.
TEST_F(CommPortDriverTest, LockBelongsToOneOwner) {
    EXPECT_TRUE(Port.Lock(1));
    EXPECT_FALSE(Port.Lock(2));
    EXPECT_FALSE(Port.Lock(1)); // also when the caller holds it already
    EXPECT_EQ(1u, Port.LockedBy());
    EXPECT_FALSE(Port.Unlock(2));
    EXPECT_TRUE(Port.Locked());
    EXPECT_TRUE(Port.Unlock(1));
    EXPECT_FALSE(Port.Locked());
    EXPECT_TRUE(Port.Unlock(3)); // nobody holds it
    EXPECT_FALSE(Port.Lock(0));
}

// The packet ids show the order: the holder's two commands get 1 and 2. The other driver gets 3,
// only after the unlock.
TEST_F(CommPortDriverTest, CommandOfAnotherDriverWaitsForTheUnlock) {
    Port.SetActive(true);
    ASSERT_TRUE(Port.Lock(1));
    std::atomic<std::uint32_t> otherResult{0};
    std::promise<void> otherStarting;
    std::thread other([&] {
        otherStarting.set_value();
        otherResult = Port.RunCommand(iocWrite, 1, BYTES{2}, 0, 2);
    });
    otherStarting.get_future().wait();
    // The holder's own commands go on while the other driver waits.
    EXPECT_EQ(1u, Port.RunCommand(iocWrite, 1, BYTES{1}, 0, 1));
    EXPECT_EQ(2u, Port.RunCommand(iocWrite, 1, BYTES{1}, 0, 1));
    // The promise only shows that the thread has started. The sleep gives it time to reach
    // RunCommand and block there.
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    EXPECT_EQ(0u, otherResult.load());
    EXPECT_TRUE(Port.Unlock(1));
    other.join();
    EXPECT_EQ(3u, otherResult.load());
}

// The read is held open from DuringRead so that one command stays pending. The 30 ms timeout shows
// that Lock is still blocked behind it.
TEST_F(CommPortDriverTest, LockWaitsUntilNoCommandIsPending) {
    Port.SetActive(true);
    std::promise<void> readEntered;
    std::promise<void> releaseRead;
    auto release = releaseRead.get_future().share();
    Port.DuringRead = [&] {
        readEntered.set_value();
        release.wait();
    };
    std::thread command([&] { Port.RunCommand(iocRead, 0, {}, 0, 1); });
    readEntered.get_future().wait();
    EXPECT_EQ(1, Port.PendingCommands());
    auto locked = std::async(std::launch::async, [&] { return Port.Lock(2); });
    EXPECT_EQ(std::future_status::timeout, locked.wait_for(std::chrono::milliseconds(30)));
    releaseRead.set_value();
    EXPECT_TRUE(locked.get());
    command.join();
    EXPECT_EQ(0, Port.PendingCommands());
    EXPECT_EQ(2u, Port.LockedBy());
}

// Drivers that lock the channel, run commands under the lock and run commands without it, all at
// once: while a command runs, the channel belongs to nobody or to the command's own driver.
TEST_F(CommPortDriverTest, ChannelNeverServesTwoDriversAtOnce) {
    Port.SetActive(true);
    Port.Incoming = {1};
    // Each driver thread sets its own copy. DuringRead runs on the thread of the command, so it
    // sees the id of the driver whose command it is.
    thread_local std::uint32_t running = 0;
    std::atomic<int> foreign{0};
    std::atomic<int> granted{0};
    Port.DuringRead = [&] {
        const std::uint32_t holder = Port.LockedBy();
        if (holder != 0 && holder != running)
            ++foreign;
        // Clearing here, under the command mutex, keeps the record from growing over 60000
        // commands.
        Port.Calls.clear();
        std::this_thread::yield(); // a longer command gives a wrongly granted lock time to show
    };
    std::vector<std::thread> drivers;
    for (std::uint32_t id = 1; id <= 3; ++id)
        drivers.emplace_back([&, id] {
            running = id;
            for (int i = 0; i < 20000; ++i) {
                // Every even round tries to take the lock. A failed attempt falls through to an
                // unlocked command, so both kinds of command keep mixing with the locked pairs.
                if (i % 2 == 0 && Port.Lock(id)) {
                    ++granted;
                    Port.RunCommand(iocRead, 0, {}, 1, id);
                    Port.RunCommand(iocRead, 0, {}, 1, id);
                    EXPECT_TRUE(Port.Unlock(id));
                } else {
                    Port.RunCommand(iocRead, 0, {}, 1, id);
                }
            }
        });
    for (std::thread& driver : drivers)
        driver.join();
    EXPECT_EQ(0, foreign.load());
    EXPECT_GT(granted.load(), 0);
    EXPECT_EQ(0, Port.PendingCommands());
    EXPECT_FALSE(Port.Locked());
}

// The exception leaves RunCommand unchanged, the after-handler is skipped, and the pending count
// returns to 0.
TEST_F(CommPortDriverTest, FailingPrimitiveReleasesEverything) {
    Port.SetActive(true);
    Port.DuringRead = [] { throw std::runtime_error("medium broke"); };
    bool afterCalled = false;
    EXPECT_THROW(Port.RunCommand(iocRead, 0, {}, 1, 1, 0, nullptr, {},
                                 [&](TCommPortDriver*) { afterCalled = true; }),
                 std::runtime_error);
    EXPECT_FALSE(afterCalled);
    EXPECT_EQ(0, Port.PendingCommands());
    Port.DuringRead = nullptr;
    // Neither mutex is left held: another thread can still run a command and lock.
    auto next = std::async(std::launch::async, [&] {
        return Port.RunCommand(iocWrite, 1, BYTES{1}, 0, 2) != 0 && Port.Lock(2);
    });
    EXPECT_TRUE(next.get());
}

// Both handlers receive the port as sender; "?" in the record would mean any other sender.
TEST_F(CommPortDriverTest, HandlersRunAroundTheCommand) {
    Port.SetActive(true);
    std::vector<std::string> seen;
    Port.DuringRead = [&] { seen.push_back("read"); };
    Port.RunCommand(
        iocRead, 0, {}, 0, 1, 0, nullptr,
        [&](TCommPortDriver* sender) { seen.push_back(sender == &Port ? "before" : "?"); },
        [&](TCommPortDriver* sender) { seen.push_back(sender == &Port ? "after" : "?"); });
    EXPECT_EQ((std::vector<std::string>{"before", "read", "after"}), seen);
}

// Seven lines come from six commands. A write-read logs its write and then its read, and a
// read-write the reverse. iocNone logs nothing. Command names are padded to one width. The
// received line lists the whole five-byte buffer, so missing bytes show as 00. A write that was
// not ready still lists its bytes.
TEST_F(CommPortDriverTest, LogLinesByteForByte) {
    Port.SetLogFile((LogDir / "io.log").string());
    Port.SetLogIOActions(true);
    Port.SetActive(true);
    Port.Incoming = {0x01, 0x03, 0x04};
    Port.RunCommand(iocWriteRead, 3, BYTES{0x01, 0x03, 0xAB}, 5, 1);
    Port.RunCommand(iocReadWrite, 1, BYTES{0xFF}, 2, 1);
    Port.RunCommand(iocRead, 0, {}, 0, 1);
    Port.RunCommand(iocWrite, 2, BYTES{0x00, 0x7F}, 0, 1);
    Port.RunCommand(iocNone, 0, {}, 0, 1);
    // One readiness check passes and the next fails, so the last write logs iorNotReady.
    Port.ReadyChecks = 1;
    Port.RunCommand(iocWrite, 1, BYTES{0x0A}, 0, 1);
    const std::string raw = ReadFile(LogDir / "io.log");
    EXPECT_EQ(7, std::count(raw.begin(), raw.end(), '\r')); // every line ends in CR LF
    std::string crlfFree = raw;
    // getline strips only '\n', so the CRs go first to leave lines that compare cleanly.
    crlfFree.erase(std::remove(crlfFree.begin(), crlfFree.end(), '\r'), crlfFree.end());
    EXPECT_EQ("<stamp>, iocWriteRead, Result=iorOK, Written:    01 03 AB \n"
              "<stamp>, iocWriteRead, Result=iorTimeOut, Received: 01 03 04 00 00 \n"
              "<stamp>, iocReadWrite, Result=iorOK, Received: 01 03 \n"
              "<stamp>, iocReadWrite, Result=iorOK, Written:    FF \n"
              "<stamp>, iocRead     , Result=iorOK, Received: \n"
              "<stamp>, iocWrite    , Result=iorOK, Written:    00 7F \n"
              "<stamp>, iocWrite    , Result=iorNotReady, Written:    0A \n",
              WithoutStamps(crlfFree));
}

// Switching files while logging closes the first file and appends to the second, whose earlier
// text stays at offset 0. Turning logging off stops writing.
TEST_F(CommPortDriverTest, LogSettings) {
    const auto first = LogDir / "first.log";
    const auto second = LogDir / "second.log";
    {
        std::ofstream existing(second);
        existing << "earlier\r\n";
    }
    Port.SetActive(true);
    Port.SetLogFile(first.string());
    Port.SetLogIOActions(true);
    Port.SetLogIOActions(true); // no effect: still on, file still open
    Port.RunCommand(iocWrite, 1, BYTES{0x01}, 0, 1);
    Port.SetLogFile(second.string()); // closes the first, appends to the second
    EXPECT_TRUE(Port.LogIOActions());
    Port.RunCommand(iocWrite, 1, BYTES{0x02}, 0, 1);
    Port.SetLogIOActions(false);
    Port.RunCommand(iocWrite, 1, BYTES{0x03}, 0, 1);
    EXPECT_THAT(ReadFile(first), ::testing::HasSubstr("Written:    01 \r\n"));
    EXPECT_EQ(std::string::npos, ReadFile(first).find("Written:    02"));
    const std::string text = ReadFile(second);
    EXPECT_EQ(0u, text.find("earlier\r\n"));
    EXPECT_THAT(text, ::testing::HasSubstr("Written:    02 \r\n"));
    EXPECT_EQ(std::string::npos, text.find("Written:    03"));

    // A file in a directory that does not exist makes enabling throw std::system_error and leaves
    // logging off.
    Port.SetLogFile((LogDir / "missing" / "io.log").string());
    EXPECT_THROW(Port.SetLogIOActions(true), std::system_error);
    EXPECT_FALSE(Port.LogIOActions());
}

// Called from the test's own thread, the handlers have run before the final check, without any
// pumping. The failed open reports its errno through LastOSErrorNumber and leaves the port
// inactive.
TEST_F(CommPortDriverTest, ActivationDeliversItsEventsAndError) {
    std::vector<std::string> events;
    Port.OnCommPortOpened = [&](TCommPortDriver* s) {
        events.push_back(s == &Port ? "opened" : "?");
    };
    Port.OnCommPortOpenError = [&](TCommPortDriver*) {
        events.push_back("open error " + std::to_string(Port.LastOSErrorNumber()));
    };
    Port.OnCommPortClosed = [&](TCommPortDriver*) { events.push_back("closed"); };
    Port.OpenSucceeds = false;
    Port.OpenError = EACCES;
    Port.SetActive(true);
    EXPECT_FALSE(Port.Active());
    EXPECT_EQ(EACCES, Port.LastOSErrorNumber());
    EXPECT_FALSE(Port.LastOSErrorMessage().empty());
    Port.OpenSucceeds = true;
    Port.OpenError = 0;
    Port.SetActive(true);
    EXPECT_TRUE(Port.Active());
    Port.SetActive(false);
    EXPECT_FALSE(Port.Active());
    EXPECT_EQ((std::vector<std::string>{"open error 13", "opened", "closed"}), events);
}

// Events raised on a worker are queued rather than run. None has run once the worker has joined,
// and all run on the UI thread, in posting order, only when it pumps.
TEST_F(CommPortDriverTest, EventsFromWorkersRunOnTheUIThreadInPostingOrder) {
    std::vector<std::string> events;
    std::vector<bool> onUi;
    auto note = [&](std::string what) {
        events.push_back(std::move(what));
        onUi.push_back(Ui.IsCurrent());
    };
    Port.OnCommPortOpened = [&](TCommPortDriver*) { note("opened"); };
    Port.OnCommErrorReading = [&](TIOResult e) { note(std::string("read ") + IOResultName(e)); };
    Port.OnCommErrorWriting = [&](TIOResult e) { note(std::string("write ") + IOResultName(e)); };
    Port.OnCommPortDisconnected = [&](TCommPortDriver*) { note("disconnected"); };
    std::thread worker([&] {
        Port.SetActive(true);
        Port.ReportCommError(false, iorTimeOut);
        Port.ReportCommError(true, iorPortError);
        Port.DeliverPortDisconnected();
    });
    worker.join(); // the worker never waited for a handler
    EXPECT_TRUE(events.empty());
    ASSERT_TRUE(Ui.PumpUntil([&] { return events.size() == 4; }));
    EXPECT_EQ((std::vector<std::string>{"opened", "read iorTimeOut", "write iorPortError",
                                        "disconnected"}),
              events);
    EXPECT_EQ(std::vector<bool>(4, true), onUi);
}

// The bound is at most one, not exactly one: the event may be served during destruction or never
// delivered. The check is that destruction returns at all.
TEST_F(CommPortDriverTest, DestroyingOnTheUIThreadDoesNotWaitForAnUnservedEvent) {
    std::atomic<int> errors{0};
    {
        TScriptedPort port;
        port.OnCommErrorReading = [&](TIOResult) { ++errors; };
        std::thread worker([&] { port.ReportCommError(false, iorTimeOut); });
        worker.join();
        // Nobody pumps: the notification thread may be waiting for this thread to run the
        // event. Destruction serves it instead of waiting forever.
    }
    EXPECT_LE(errors.load(), 1);
}

// A protocol driver that chooses its events through the Wanted mask and supplies only an opened
// handler. That handler records its thread and whether the sender was null.
class TRecordingDriver : public IPortDriverEventNotification {
public:
    std::uint32_t Wanted = 0;
    std::atomic<int> Opened{0};
    std::atomic<bool> OpenedOnUi{false};
    std::atomic<bool> SenderEmpty{false};
    TCommPortDriver* Removed = nullptr;
    TTestUIThread* Ui = nullptr;

    std::uint32_t WantedPortEvents() override { return Wanted; }
    TPortNotifyEvent GetPortOpenedHandler() override {
        return [this](TCommPortDriver* sender) {
            SenderEmpty = sender == nullptr;
            OpenedOnUi = Ui->IsCurrent();
            ++Opened;
        };
    }
    TPortNotifyEvent GetPortClosedHandler() override { return nullptr; }
    TPortNotifyEvent GetPortDisconnectedHandler() override { return nullptr; }
    void PortRemoved(TCommPortDriver* port) override {
        Removed = port;
        // Unregistering from inside PortRemoved means the port must allow its driver list to
        // change while it tells the drivers.
        port->RemoveProtocolDriver(this);
    }
};

TEST_F(CommPortDriverTest, RegisteredDriversHearTheEventsTheyWant) {
    TRecordingDriver wanting, silent;
    wanting.Wanted = pefOpened;
    wanting.Ui = silent.Ui = &Ui;
    TScriptedPort port; // destroyed before the drivers it tells
    // A null driver is rejected with EStackError. Adding the same driver twice registers it once,
    // hence a count of 2.
    EXPECT_THROW(port.AddProtocolDriver(nullptr), EStackError);
    port.AddProtocolDriver(&wanting);
    port.AddProtocolDriver(&wanting);
    port.AddProtocolDriver(&silent);
    EXPECT_EQ(2u, port.RegisteredDriverCount());
    port.SetActive(true);
    // The driver's handler runs on the notification thread, not on the user-interface thread.
    ASSERT_TRUE(Ui.PumpUntil([&] { return wanting.Opened == 1; }));
    // The opened handler of a registered driver runs off the UI thread and receives a null sender.
    // The driver with a zero mask hears nothing.
    EXPECT_FALSE(wanting.OpenedOnUi);
    EXPECT_TRUE(wanting.SenderEmpty);
    EXPECT_EQ(0, silent.Opened);
    port.RemoveProtocolDriver(&silent);
    EXPECT_EQ(1u, port.RegisteredDriverCount());
}

// The port is destroyed while active. It calls PortRemoved on its drivers, but OnCommPortClosed
// does not fire.
TEST_F(CommPortDriverTest, DestroyedPortTellsItsDriversAndSendsNoEvents) {
    TRecordingDriver driver;
    driver.Ui = &Ui;
    bool closedEvent = false;
    {
        TScriptedPort port;
        port.OnCommPortClosed = [&](TCommPortDriver*) { closedEvent = true; };
        port.AddProtocolDriver(&driver);
        port.SetActive(true);
        EXPECT_TRUE(port.Active());
    }
    EXPECT_NE(nullptr, driver.Removed);
    EXPECT_FALSE(closedEvent);
}

} // namespace

// Counts the commands it is handed; one handed over after the detach is an error.
class TCountingSink : public IPortTrafficSink {
public:
    // Each call must carry the command whole: the worker's command, its two written bytes and its
    // two received bytes.
    void PortCommandDone(TIOCommand command, const TIOPacket& packet,
                         std::chrono::system_clock::time_point started) override {
        EXPECT_FALSE(Detached.load()) << "called after it was detached";
        EXPECT_EQ(command, iocWriteRead);
        EXPECT_EQ(packet.WriteBuffer, (BYTES{0x01, 0x03}));
        EXPECT_EQ(packet.BytesReceived, 2u);
        EXPECT_LE(started, std::chrono::system_clock::now());
        Count.fetch_add(1);
    }
    std::atomic<int> Count{0};
    std::atomic<bool> Detached{false};
};

// The port's thread runs commands without pause while the sink is attached and detached: each
// command reaches the sink whole, and none does once the detach has returned, so the sink may
// be destroyed at once.
TEST_F(CommPortDriverTest, TrafficSinkHearsEveryCommandUntilDetached) {
    Port.SetActive(true);
    Port.Incoming = {0x01, 0x03};
    std::atomic<bool> stop{false};
    std::atomic<int> commands{0};
    std::thread worker([&] {
        while (!stop.load()) {
            Port.RunCommand(iocWriteRead, 2, BYTES{0x01, 0x03}, 2, 1);
            commands.fetch_add(1);
        }
    });
    // Each round attaches a fresh sink, waits until five more commands have finished, and detaches
    // it. The unique_ptr then destroys the sink at once. Any call after the detach fails through
    // Detached. The minimum of three allows for commands that were already running when the sink
    // was attached.
    for (int round = 0; round < 20; ++round) {
        auto sink = std::make_unique<TCountingSink>();
        Port.SetTrafficSink(sink.get());
        const int before = commands.load();
        while (commands.load() < before + 5)
            std::this_thread::yield();
        Port.SetTrafficSink(nullptr);
        sink->Detached = true;
        EXPECT_GE(sink->Count.load(), 3);
    }
    stop = true;
    worker.join();
}
