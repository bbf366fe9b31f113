/*
 * Exercises the protocol driver layer through a register-backed driver, a gated port and a PLC
 * block. It covers synchronous reads and writes, read-only refusal, exceptions from device access,
 * tag attachment, port switching, teardown in either order, and the locking between scan cycles
 * and synchronous requests. Each fixture test starts with an active port and a driver registered
 * on it. The block covers 4 registers from address 10 and is bound to the driver, but with
 * AutoRead off it is not in the scan list. Results come back through the block's callback before
 * Read or Write returns, and each request hands the port back afterwards. The last tests check the
 * result texts and the idle pacing of worker threads.
 */
#include "modbus/protocol_driver.h"

#include "modbus/io_types.h"
#include "modbus/modbus_driver.h"
#include "modbus/plc_block.h"
#include "scripted_protocol_driver.h"
#include "support/test_ui_thread.h"

#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <memory>
#include <set>
#include <stdexcept>
#include <string>
#include <thread>

namespace {

// A driver whose device access fails with an exception (a broken port, say).
class TThrowingDriver : public TRegisterDriver {
public:
    // Calls DestroyDriver while this class's overrides still exist, the same order TEventDriver
    // below keeps.
    ~TThrowingDriver() override { DestroyDriver(); }
    // Both overrides throw instead of returning a result, so the block's callback never runs and
    // its last status stays ioNone.
    TProtocolIOResult ReadValues(const TTagRec&, TArrayOfDouble&, bool) override {
        throw std::runtime_error("medium gone");
    }
    TProtocolIOResult WriteValues(const TTagRec&, const TArrayOfDouble&, bool) override {
        throw std::runtime_error("medium gone");
    }
};

class ProtocolDriverTest : public ::testing::Test {
protected:
    // Address 10 and size 4 cover Registers[10] to [13], so element i is Registers[10 + i].
    // AutoRead off keeps the block bound to the driver but out of its scan list.
    ProtocolDriverTest() {
        port.SetActive(true);
        driver.SetCommunicationPort(&port);
        block.SetAutoRead(false);
        block.SetMemAddress(10);
        block.SetMemReadFunction(3);
        block.SetMemWriteFunction(16);
        block.SetSize(4);
        block.SetProtocolDriver(&driver);
    }

    // Only EStackError is caught and its message compared; any other exception escapes and fails
    // the test.
    void ExpectRaises(const std::function<void()>& call, const std::string& text) {
        try {
            call();
            ADD_FAILURE() << "no exception, expected: " << text;
        } catch (const EStackError& e) {
            EXPECT_EQ(std::string(e.what()), text);
        }
    }

    // Members are destroyed in reverse order: block first, then driver, then port, and ui last.
    TTestUIThread ui;
    TGatedPort port;
    TRegisterDriver driver;
    TPLCBlock block;
};

// IDs follow construction order: the fixture's driver is built before first and second, so each is
// one above the one before it.
TEST_F(ProtocolDriverTest, DriversNumberThemselvesInTurn) {
    TRegisterDriver first;
    TRegisterDriver second;
    EXPECT_GE(driver.DriverID(), 1u);
    EXPECT_EQ(first.DriverID(), driver.DriverID() + 1);
    EXPECT_EQ(second.DriverID(), first.DriverID() + 1);
}

TEST_F(ProtocolDriverTest, ReadAndWriteAnswerThroughTheCallbackBeforeReturning) {
    // Registers[12] is element 2 (10 + 2) of the block.
    driver.Registers[12] = 33;
    block.Read();
    EXPECT_EQ(block.LastSyncReadStatus(), ioOk);
    EXPECT_EQ(block.Elements(2), 33);
    // Two values from offset 1 land in Registers[11] and [12].
    block.Write({1, 2}, 2, 1);
    EXPECT_EQ(block.LastSyncWriteStatus(), ioOk);
    EXPECT_EQ(driver.Registers[11], 1);
    EXPECT_EQ(driver.Registers[12], 2);
    EXPECT_FALSE(port.Locked()); // each request gives the port back
}

// An inactive port and no port at all both end as ioNullDriver, without an exception.
TEST_F(ProtocolDriverTest, WithoutAReadyPortRequestsEndAsNullDriver) {
    port.SetActive(false);
    block.Read();
    EXPECT_EQ(block.LastSyncReadStatus(), ioNullDriver);
    driver.SetCommunicationPort(nullptr);
    block.Write({1}, 1, 0);
    EXPECT_EQ(block.LastSyncWriteStatus(), ioNullDriver);
}

// The refusal counts as a write error, yet it sends no packet (LastPacketId stays 0) and never
// reaches WriteValues (Writes stays 0).
TEST_F(ProtocolDriverTest, ReadOnlyDriverRefusesWritesWithoutTrafficAndStillReads) {
    driver.SetReadOnly(true);
    block.Write({5}, 1, 0);
    EXPECT_EQ(block.LastSyncWriteStatus(), ioReadOnlyProtocol);
    EXPECT_EQ(block.CommWriteErrors(), 1u);
    EXPECT_EQ(driver.Writes.load(), 0);
    EXPECT_EQ(port.LastPacketId(), 0u);
    EXPECT_EQ(driver.Registers[10], 0);

    driver.Registers[10] = 8;
    block.Read();
    EXPECT_EQ(block.LastSyncReadStatus(), ioOk);
    EXPECT_EQ(block.Elements(0), 8);
}

TEST_F(ProtocolDriverTest, AnExceptionOfTheDeviceAccessReachesTheCallerWithLocksReleased) {
    TThrowingDriver broken;
    broken.SetCommunicationPort(&port);
    block.SetProtocolDriver(&broken);
    // The exception passes through Read and Write to the caller; since no result was delivered,
    // both synchronous statuses stay ioNone.
    EXPECT_THROW(block.Read(), std::runtime_error);
    EXPECT_THROW(block.Write({1}, 1, 0), std::runtime_error);
    EXPECT_EQ(block.LastSyncReadStatus(), ioNone);
    EXPECT_EQ(block.LastSyncWriteStatus(), ioNone);

    // Another thread can take the driver: nothing was left locked or paused.
    const int cycles = broken.ScanCycles.load();
    // Attaching from a second thread within 5 s shows the throwing calls released the driver's
    // locks. The temporary block is destroyed only after HasTag has answered.
    auto attach = std::async(std::launch::async, [&] {
        TPLCBlock other;
        other.SetProtocolDriver(&broken);
        return broken.HasTag(&other);
    });
    ASSERT_EQ(attach.wait_for(std::chrono::seconds(5)), std::future_status::ready);
    EXPECT_TRUE(attach.get());
    // The scan thread must also run again: more than two cycles beyond the count taken before.
    ASSERT_TRUE(ui.PumpUntil([&] { return broken.ScanCycles.load() > cycles + 2; }, 5000));
}

TEST_F(ProtocolDriverTest, AttachingKeepsTheListFreeOfDuplicates) {
    // With AutoRead off this is the block's first attachment; the second attempt raises and leaves
    // one entry.
    driver.AttachTag(&block);
    ExpectRaises([&] { driver.AttachTag(&block); },
                 "This Tag already linked with this protocol driver!");
    EXPECT_EQ(driver.LinkedTagCount(), 1);
    EXPECT_EQ(driver.LinkedTags(0), &block);
    // Indexes outside 0 to count - 1, negative ones included, raise instead of returning a
    // pointer.
    ExpectRaises([&] { driver.LinkedTags(1); }, "Out of bounds!");
    ExpectRaises([&] { driver.LinkedTags(-1); }, "Out of bounds!");

    TPLCBlock stranger;
    // Detaching a block that was never attached changes nothing; detaching the real one also turns
    // off its scanning.
    driver.DetachTag(&stranger);
    EXPECT_EQ(driver.LinkedTagCount(), 1);
    driver.DetachTag(&block);
    EXPECT_EQ(driver.LinkedTagCount(), 0);
    EXPECT_FALSE(block.IsScanEnabled());
}

TEST_F(ProtocolDriverTest, OnlyScanableTagsCanBeAttached) {
    // A TTagBlock lacks the scanable interface, so AttachTag refuses it and the list stays empty.
    TTagBlock plain;
    ExpectRaises([&] { driver.AttachTag(&plain); },
                 "The IScanableTagInterface Interface isn't supported!");
    EXPECT_EQ(driver.LinkedTagCount(), 0);
}

TEST_F(ProtocolDriverTest, ChangingPortsGivesBackTheOldPortsLock) {
    TGatedPort other;
    // The fixture registered the driver on port once; setting the same port again neither
    // registers it twice nor unregisters it.
    EXPECT_EQ(port.RegisteredDriverCount(), 1u);
    driver.SetCommunicationPort(&port); // the same port: nothing changes
    EXPECT_EQ(port.RegisteredDriverCount(), 1u);

    // A lock held under this driver's ID is released when the driver moves to other, and its
    // registration moves with it.
    ASSERT_TRUE(port.Lock(driver.DriverID()));
    driver.SetCommunicationPort(&other);
    EXPECT_FALSE(port.Locked());
    EXPECT_EQ(port.RegisteredDriverCount(), 0u);
    EXPECT_EQ(other.RegisteredDriverCount(), 1u);

    // A lock held by another driver is not ours to give back.
    ASSERT_TRUE(other.Lock(driver.DriverID() + 1000));
    // Dropping the port unregisters the driver but leaves the lock under ID + 1000 in place; the
    // test unlocks it with that ID.
    driver.SetCommunicationPort(nullptr);
    EXPECT_EQ(other.LockedBy(), driver.DriverID() + 1000);
    EXPECT_EQ(other.RegisteredDriverCount(), 0u);
    other.Unlock(driver.DriverID() + 1000);
}

TEST_F(ProtocolDriverTest, DestroyedDriverLeavesItsTagsAndItsPort) {
    // Two blocks give doomed two tags, and the port counts two drivers with the fixture's.
    // Destroying doomed clears both blocks' driver pointers and leaves only the fixture's driver
    // registered.
    auto doomed = std::make_unique<TRegisterDriver>();
    doomed->SetCommunicationPort(&port);
    TPLCBlock first, second;
    first.SetProtocolDriver(doomed.get());
    second.SetProtocolDriver(doomed.get());
    ASSERT_EQ(doomed->LinkedTagCount(), 2);
    ASSERT_EQ(port.RegisteredDriverCount(), 2u);
    doomed.reset();
    EXPECT_EQ(first.ProtocolDriver(), nullptr);
    EXPECT_EQ(second.ProtocolDriver(), nullptr);
    EXPECT_EQ(port.RegisteredDriverCount(), 1u);
}

TEST_F(ProtocolDriverTest, DestroyedDriverIsForgottenAlsoByTagsThatAreNotScanned) {
    auto doomed = std::make_unique<TRegisterDriver>();
    block.SetProtocolDriver(doomed.get()); // AutoRead is false: never attached
    // The block is not in doomed's list, yet the destruction still clears its pointer, so the
    // later Read has no driver and leaves ioNone.
    ASSERT_FALSE(doomed->HasTag(&block));
    doomed.reset();
    EXPECT_EQ(block.ProtocolDriver(), nullptr);
    block.Read(); // no driver: nothing happens
    EXPECT_EQ(block.LastSyncReadStatus(), ioNone);
}

TEST_F(ProtocolDriverTest, DestroyedPortIsDroppedByItsDriver) {
    // Destroying the port clears the driver's pointer to it; a read then ends as ioNullDriver, as
    // with no port set.
    auto doomed = std::make_unique<TGatedPort>();
    driver.SetCommunicationPort(doomed.get());
    doomed.reset();
    EXPECT_EQ(driver.CommunicationPort(), nullptr);
    block.Read();
    EXPECT_EQ(block.LastSyncReadStatus(), ioNullDriver);
}

TEST_F(ProtocolDriverTest, PortEventHandlersRunUnderTheDriversLocks) {
    // The handler takes the pause: a further synchronous request from the same thread still
    // runs (the locks are recursive), while the scan thread waits.
    std::atomic<bool> ran{false};
    class TEventDriver : public TRegisterDriver {
    public:
        // The workers stop before this class's part is gone, so they never see a half-destroyed
        // driver.
        ~TEventDriver() override { DestroyDriver(); }
        std::function<void()> OnOpened;
        // Forwards the port-opened event to the test's handler.
        void HandlePortOpened(TCommPortDriver*) override { OnOpened(); }
    } eventDriver;
    eventDriver.SetCommunicationPort(&port);
    block.SetProtocolDriver(&eventDriver);
    // The handler issues a synchronous Read from inside the event, while the handler already holds
    // the driver's locks.
    eventDriver.OnOpened = [&] {
        block.Read();
        ran = true;
    };
    // NotifyPortOpened runs the handler before returning, so ran and the read status can be
    // checked at once; WantedPortEvents is 0 afterwards.
    eventDriver.NotifyPortOpened(&port);
    EXPECT_TRUE(ran.load());
    EXPECT_EQ(block.LastSyncReadStatus(), ioOk);
    EXPECT_EQ(eventDriver.WantedPortEvents(), 0u);
}

// While the scan cycle waits for the device it holds CommandLock but has handed IoLock back:
// synchronous requests wait for the cycle, the update thread's cache answers do not.
TEST_F(ProtocolDriverTest, ScanCycleWaitingForTheDeviceBlocksRequestsButNotCacheAnswers) {
    // AutoRead on puts the block into the scan list.
    block.SetAutoRead(true); // attached and scanned
    driver.Registers[10] = 21;
    // With the gate closed and ScanThroughPort set, the scan cycle's device access blocks on the
    // port; the test waits until a command is stuck there.
    port.CloseGate();
    driver.ScanThroughPort = true;
    ASSERT_TRUE(port.WaitForBlockedCommand(5000));

    // A synchronous Read from another thread, with no callback; still pending after 30 ms means it
    // waits behind the cycle.
    auto syncRead = std::async(std::launch::async, [&] {
        TTagRec tagRec;
        block.FillTagRec(tagRec, 0, 0);
        tagRec.CallBack = {};
        driver.Read(tagRec);
    });
    EXPECT_EQ(syncRead.wait_for(std::chrono::milliseconds(30)), std::future_status::timeout);

    TTagRec tagRec;
    block.FillTagRec(tagRec, 0, 0);
    // ScanRead answers while the cycle is stuck: it returns 1, and via the UI thread the block's
    // async status turns ioOk with 21 in element 0.
    EXPECT_EQ(driver.ScanRead(tagRec), 1u);
    ASSERT_TRUE(ui.PumpUntil([&] { return block.LastASyncReadStatus() == ioOk; }, 5000));
    EXPECT_EQ(block.Elements(0), 21);
    // The cache answer did not free the synchronous read; it is still blocked.
    EXPECT_EQ(syncRead.wait_for(std::chrono::milliseconds(0)), std::future_status::timeout);

    // Clearing ScanThroughPort and opening the gate lets the stuck cycle finish, and the
    // synchronous read after it.
    driver.ScanThroughPort = false;
    port.OpenGate();
    ASSERT_EQ(syncRead.wait_for(std::chrono::seconds(5)), std::future_status::ready);
}

// A synchronous request resets ScanAllowed first, so no new scan cycle starts while it runs.
TEST_F(ProtocolDriverTest, SynchronousRequestKeepsNewScanCyclesFromStarting) {
    // Waits for a first scan cycle, so the scan thread is known to be running.
    ASSERT_TRUE(ui.PumpUntil([&] { return driver.ScanCycles.load() > 0; }, 5000));
    int cyclesDuringRead = -1;
    // The handler runs inside block.Read and counts cycles across 20 ms of the request; -1 would
    // mean it never ran, and 0 means no cycle started meanwhile.
    block.OnValueChangeLast = [&](TTag*) {
        const int before = driver.ScanCycles.load();
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        cyclesDuringRead = driver.ScanCycles.load() - before;
    };
    block.Read();
    EXPECT_EQ(cyclesDuringRead, 0);
    const int after = driver.ScanCycles.load();
    // Scanning resumes once the request is done.
    ASSERT_TRUE(ui.PumpUntil([&] { return driver.ScanCycles.load() > after; }, 5000));
}

TEST(ProtocolIOResultTexts, NameTheApplicationsMessages) {
    // ioObjectAccessNotAllowed and ioReadOnlyProtocol get the same fallback text as ioNone.
    EXPECT_STREQ(ProtocolIOResultText(ioNone), "Unknown bug!");
    EXPECT_STREQ(ProtocolIOResultText(ioOk), "Sucessfull request.");
    EXPECT_STREQ(ProtocolIOResultText(ioTimeOut), "Communication timeout.");
    EXPECT_STREQ(ProtocolIOResultText(ioIllegalRegAddress), "Invalid memory address.");
    EXPECT_STREQ(ProtocolIOResultText(ioNullDriver), "Tag without a driver.");
    EXPECT_STREQ(ProtocolIOResultText(ioObjectAccessNotAllowed), "Unknown bug!");
    EXPECT_STREQ(ProtocolIOResultText(ioIllegalMemoryAddress),
                 "The request is out of bound of the memory space of device.");
    EXPECT_STREQ(ProtocolIOResultText(ioPartialOk), "An action was partially successful.");
    EXPECT_STREQ(ProtocolIOResultText(ioReadOnlyProtocol), "Unknown bug!");
}

// Whatever a device answers with, the user reads what it said.
TEST(ProtocolIOResultTexts, EveryExceptionCodeHasATextOfItsOwn) {
    std::set<std::string> texts;
    // Codes 1 to 8, 10 and 11. Each text must differ from the fallback and from every text before
    // it, which the set's insert result reports.
    for (uint8_t code : {1, 2, 3, 4, 5, 6, 7, 8, 10, 11}) {
        const std::string text = ProtocolIOResultText(ModbusExceptionResult(code));
        EXPECT_NE(text, "Unknown bug!") << int{code};
        EXPECT_TRUE(texts.insert(text).second) << int{code} << " shares " << text;
    }
}

} // namespace

// An idle worker keeps its 1 ms step while the driver is used and slows down only after a quiet
// stretch; any use brings the short step back at once.
TEST(IdlePace, SlowsDownAfterAQuietStretchAndSpeedsUpOnUse) {
    // Trace: the first call and QuietSteps - 1 more with uses unchanged all return 1. Call number
    // QuietSteps + 1 returns QuietWaitMs, and so does the next. Raising uses to 8 returns 1, and
    // so does the call after it.
    TIdlePace pace;
    uint32_t uses = 7;
    EXPECT_EQ(pace.Next(uses), 1);
    for (int step = 1; step < TIdlePace::QuietSteps; ++step)
        ASSERT_EQ(pace.Next(uses), 1) << step;
    EXPECT_EQ(pace.Next(uses), TIdlePace::QuietWaitMs);
    EXPECT_EQ(pace.Next(uses), TIdlePace::QuietWaitMs);
    EXPECT_EQ(pace.Next(++uses), 1);
    EXPECT_EQ(pace.Next(uses), 1);
}
