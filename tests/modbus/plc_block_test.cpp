/*
 * Exercises a PLC block tag against a register driver that has 4096 registers and sits on an
 * active gated port, with a test UI thread running queued notifications. LoadIdentBlock sets a
 * block up between BeginLoad and EndLoad, and most tests start from that state. Blocks are then
 * driven through Read, SetElements, WriteElements and Write, or are fed results directly through
 * CommandResultCallBack. Checks look at driver registers and attach counts, the block's status
 * fields and counters, and the callbacks recorded by Signals. Asynchronous value changes only
 * arrive once the UI thread is pumped.
 */
#include "modbus/plc_block.h"

#include "modbus/io_types.h"
#include "modbus/tag_manager.h"
#include "scripted_protocol_driver.h"
#include "support/test_ui_thread.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

// Counts the block's first-change, last-change and update callbacks and keeps a copy of every
// asynchronous value set, so a test can tell how many notifications each read produced.
struct Signals {
    int first = 0;
    int last = 0;
    int updates = 0;
    std::vector<TArrayOfDouble> async;

    void Watch(TPLCBlock& block) {
        block.OnValueChangeFirst = [this](TTag*) { ++first; };
        block.OnValueChangeLast = [this](TTag*) { ++last; };
        block.OnUpdate = [this](TTag*) { ++updates; };
        block.OnAsyncValueChange = [this](TTag*, const TArrayOfDouble& values) {
            async.push_back(values);
        };
    }
};

class PLCBlockTest : public ::testing::Test {
protected:
    // The port is activated and given to the driver before any block reaches the driver through
    // it.
    PLCBlockTest() {
        port.SetActive(true);
        driver.SetCommunicationPort(&port);
    }

    // The application's identification block as its window stores it.
    void LoadIdentBlock(TPLCBlock& block) {
        block.BeginLoad();
        block.SetTag(-1);
        // Setters called inside the load window take effect as stored settings; SetTagGUID in
        // particular is honoured only here, as the TagIdentity test shows.
        block.SetTagGUID("{2BCD26BF-3893-400B-93DF-9F94D46CC6F1}");
        block.SetAutoRead(false);
        block.SetAutoWrite(false);
        block.SetPLCStation(68);
        block.SetMemAddress(3000);
        block.SetMemReadFunction(3);
        block.SetMemWriteFunction(16);
        block.SetRetries(3);
        block.SetProtocolDriver(&driver);
        block.SetSize(12);
        block.SetTagType(pttWord);
        block.SetSwapWords(true);
        block.EndLoad();
    }

    TTestUIThread ui;
    TGatedPort port;
    // Holds 4096 registers; the reads at 5000 and the 12-register write at 4090 fall past that end
    // and fail with ioIllegalRegAddress.
    TRegisterDriver driver{4096};
};

TEST_F(PLCBlockTest, IdentBlockAfterLoadingDescribesTwelveRegisters) {
    TPLCBlock block;
    LoadIdentBlock(block);
    EXPECT_EQ(block.RawValues().size(), 12u);
    EXPECT_EQ(block.ElementValues().size(), 12u);
    EXPECT_EQ(block.WordBits(), 16);
    EXPECT_EQ(block.ElementBits(), 16);
    EXPECT_EQ(block.ProtocolTagType(), pttWord);
    EXPECT_EQ(block.ProtocolDriver(), &driver);
    EXPECT_EQ(block.TagGUID(), "{2BCD26BF-3893-400B-93DF-9F94D46CC6F1}");
    EXPECT_TRUE(TTagMananger::Instance().IsRegistered(&block));
    EXPECT_EQ(driver.LinkedTagCount(), 0); // AutoRead is false

    TTagRec tagRec;
    // The request record repeats the loaded settings; WordCount 12 equals the block size because
    // each word element takes one register, and the record's callback belongs to this block.
    block.FillTagRec(tagRec, 0, 0);
    EXPECT_EQ(tagRec.PLCStation, 68);
    EXPECT_EQ(tagRec.MemAddress, 3000);
    EXPECT_EQ(tagRec.WordCount, 12);
    EXPECT_EQ(tagRec.WordOffset, 0);
    EXPECT_EQ(tagRec.MemReadFunction, 3);
    EXPECT_EQ(tagRec.MemWriteFunction, 16);
    EXPECT_EQ(tagRec.Retries, 3);
    EXPECT_TRUE(block.OwnsCallBack(tagRec.CallBack));
}

TEST_F(PLCBlockTest, SizeResizesBothArraysAndIgnoresZero) {
    TPLCBlock block;
    LoadIdentBlock(block);
    // A size of zero is ignored and the block keeps 12; a size of 5 resizes both arrays, and with
    // AutoRead off no attach or detach reaches the driver.
    block.SetSize(0);
    EXPECT_EQ(block.Size(), 12u);
    block.SetSize(5);
    EXPECT_EQ(block.ElementValues().size(), 5u);
    EXPECT_EQ(block.RawValues().size(), 5u);
    EXPECT_EQ(driver.LinkedTagCount(), 0);
    EXPECT_EQ(driver.Attaches.load() + driver.Detaches.load(), 0);
}

TEST_F(PLCBlockTest, ReadSignalsChangesOnlyWhenValuesChangeAndCountsEveryRead) {
    TPLCBlock block;
    LoadIdentBlock(block);
    Signals signals;
    signals.Watch(block);
    // All twelve registers hold 7; the first read changes the elements from their initial zeros
    // and signals once, while the repeated read gives no new change yet still counts a successful
    // read and an update.
    for (int i = 0; i < 12; ++i)
        driver.Registers[3000 + i] = 7;

    block.Read();
    EXPECT_EQ(block.LastSyncReadStatus(), ioOk);
    EXPECT_EQ(block.Elements(11), 7);
    EXPECT_EQ(signals.last, 1);
    block.Read();
    EXPECT_EQ(signals.first, 1);
    EXPECT_EQ(signals.last, 1);
    EXPECT_EQ(block.CommReadsOK(), 2u);
    EXPECT_EQ(signals.updates, 2);
    EXPECT_EQ(block.LastSyncReadStatus(), ioOk);

    // Changing one register makes the next read signal a second change; the wait then runs until
    // two asynchronous value sets have arrived and checks that the later one holds 9 at element 5.
    driver.Registers[3005] = 9;
    block.Read();
    EXPECT_EQ(signals.last, 2);
    ASSERT_TRUE(ui.PumpUntil([&] { return signals.async.size() == 2; }, 2000));
    EXPECT_EQ(signals.async[1][5], 9);
}

// A read signals a change when any element is unequal to what the block held, NaN included (a NaN
// equals nothing, itself neither), and 0 and -0 count as equal; wherever the element lies (values
// are compared two at a time where the processor allows, the odd last one alone).
TEST_F(PLCBlockTest, ReadNoticesAChangeAtEveryPosition) {
    const double nan = std::nan("");
    struct Case {
        const char* name;
        double held, read;
        bool changes;
    };
    const Case cases[] = {{"other value", 1, 2, true},
                          {"NaN read", 1, nan, true},
                          {"NaN held and read", nan, nan, true},
                          {"minus zero", 0, -0.0, false},
                          {"same value", 5, 5, false}};
    // Nine elements cover every position in a pair and, being odd, also the lone last element.
    constexpr int kSize = 9;
    for (const Case& c : cases)
        for (int at = 0; at < kSize; ++at) {
            TPLCBlock block;
            LoadIdentBlock(block);
            block.SetSize(kSize);
            // Every element is 3 except the one at `at`; a first tcRead result stores c.held there
            // before the signals are watched, so only the second result, carrying c.read, is
            // counted.
            TArrayOfDouble values(kSize, 3);
            values[at] = c.held;
            block.CommandResultCallBack(values, Now(), tcRead, ioOk, 0);
            Signals signals;
            signals.Watch(block);
            values[at] = c.read;
            block.CommandResultCallBack(values, Now(), tcRead, ioOk, 0);
            EXPECT_EQ(signals.last, c.changes ? 1 : 0) << c.name << " at " << at;
            // NaN never equals itself, so a NaN read is checked with isnan rather than ==.
            EXPECT_TRUE(std::isnan(c.read) ? std::isnan(block.Elements(at))
                                           : block.Elements(at) == c.read)
                << c.name << " at " << at;
        }
}

// A block whose read result handler reads another block on the same driver, as an application's
// handler may.
class TNestingBlock : public TPLCBlock {
public:
    // Before and After record values[0] on either side of the nested read of Inner.
    TPLCBlock* Inner = nullptr;
    double Before = 0, After = 0;

    void CommandResultCallBack(const TArrayOfDouble& values, TDateTime valuesTimeStamp,
                               TTagCommand tagCommand, TProtocolIOResult lastResult,
                               int32_t offSet) override {
        // The nested read happens only for non-empty tcRead results, and the base handler runs
        // afterwards so the outer block still stores its own values.
        if (Inner && tagCommand == tcRead && !values.empty()) {
            Before = values[0];
            Inner->Read();
            After = values[0];
        }
        TPLCBlock::CommandResultCallBack(values, valuesTimeStamp, tagCommand, lastResult, offSet);
    }
};

// The driver keeps the storage of a read's values for the next read; a read made while a handler
// still looks at those values must not write into them.
TEST_F(PLCBlockTest, ReadFromAResultHandlerLeavesTheHandlersValuesAlone) {
    TPLCBlock inner;
    LoadIdentBlock(inner);
    inner.SetMemAddress(3100);
    TNestingBlock outer;
    LoadIdentBlock(outer);
    outer.Inner = &inner;
    driver.Registers[3000] = 7;
    driver.Registers[3100] = 9;
    outer.Read(); // the driver's storage now holds a read's values
    // On this second read the handler looks at values in the driver's kept storage; the inner read
    // of 3100 (9) must leave them at 7, so Before and After match and each block keeps its own
    // value.
    outer.Read();
    EXPECT_EQ(outer.Before, 7);
    EXPECT_EQ(outer.After, 7);
    EXPECT_EQ(outer.Elements(0), 7);
    EXPECT_EQ(inner.Elements(0), 9);
}

TEST_F(PLCBlockTest, FirstResultSignalsEvenWhenItFailsLaterFailuresDoNot) {
    TPLCBlock block;
    LoadIdentBlock(block);
    block.SetMemAddress(5000); // beyond the device's registers
    Signals signals;
    signals.Watch(block);
    // The first result signals a change even though it failed and is counted as an error; the
    // second failure adds only to the error count, and updates stay 0 because no read succeeded.
    block.Read();
    EXPECT_EQ(block.LastSyncReadStatus(), ioIllegalRegAddress);
    EXPECT_EQ(block.CommReadErrors(), 1u);
    EXPECT_EQ(signals.last, 1);
    block.Read();
    EXPECT_EQ(block.CommReadErrors(), 2u);
    EXPECT_EQ(signals.last, 1);
    EXPECT_EQ(signals.updates, 0);
}

TEST_F(PLCBlockTest, ReadWithoutDriverDoesNothing) {
    TPLCBlock block;
    // With no driver, Read leaves the status at ioNone and touches neither counter.
    block.Read();
    EXPECT_EQ(block.LastSyncReadStatus(), ioNone);
    EXPECT_EQ(block.CommReadErrors() + block.CommReadsOK(), 0u);
}

TEST_F(PLCBlockTest, SwapFlagSetWhileLoadingQueuesOneChangeWithTheInitialValues) {
    TPLCBlock block;
    Signals signals;
    signals.Watch(block);
    // Watching starts before loading so the change queued during the load reaches the handler;
    // PumpUntil waits for its delivery and PumpQueued runs anything left, leaving exactly one
    // value set of twelve zeros.
    LoadIdentBlock(block);
    ASSERT_TRUE(ui.PumpUntil([&] { return !signals.async.empty(); }, 2000));
    ui.PumpQueued();
    ASSERT_EQ(signals.async.size(), 1u);
    EXPECT_EQ(signals.async[0], TArrayOfDouble(12, 0.0)); // the size was loaded before the flag
}

TEST_F(PLCBlockTest, LocalElementChangeWithoutAutoWriteStaysLocalUntilWriteElements) {
    TPLCBlock block;
    LoadIdentBlock(block);
    // The change queued by loading is drained before watching, so the only asynchronous delivery
    // counted is the one from the local change.
    ui.PumpQueued();
    Signals signals;
    signals.Watch(block);

    // With neither AutoWrite nor SyncWrites, the change stays local: no driver write and no
    // packet, the block is not marked Modified, the asynchronous write status reads ioOk, and a
    // value change is still queued.
    block.SetElements(3, 7);
    EXPECT_EQ(block.Elements(3), 7);
    EXPECT_EQ(block.LastASyncWriteStatus(), ioOk);
    EXPECT_EQ(block.CommWritesOk(), 0u);
    EXPECT_FALSE(block.Modified());
    EXPECT_EQ(driver.Writes.load(), 0);
    EXPECT_EQ(port.LastPacketId(), 0u);
    ASSERT_TRUE(ui.PumpUntil([&] { return signals.async.size() == 1; }, 2000));
    EXPECT_EQ(signals.async[0][3], 7);

    // WriteElements sends the whole block, so register 3003 gets 7 while its neighbours keep their
    // zeros.
    block.WriteElements();
    EXPECT_EQ(driver.Writes.load(), 1);
    EXPECT_EQ(block.LastSyncWriteStatus(), ioOk);
    EXPECT_EQ(block.CommWritesOk(), 1u);
    EXPECT_EQ(driver.Registers[3003], 7);
    EXPECT_EQ(driver.Registers[3002], 0);
}

TEST_F(PLCBlockTest, SyncElementWriteGoesToTheDeviceAtOnce) {
    TPLCBlock block;
    LoadIdentBlock(block);
    // SyncWrites makes SetElements write to the device at once, with no WriteElements call.
    block.SetSyncWrites(true);
    block.SetElements(2, 513);
    EXPECT_EQ(driver.Registers[3002], 513);
    EXPECT_EQ(driver.Writes.load(), 1);
    EXPECT_EQ(block.LastSyncWriteStatus(), ioOk);
    EXPECT_FALSE(block.Modified());
}

TEST_F(PLCBlockTest, ElementIndexOutsideTheBlockIsRejected) {
    TPLCBlock block;
    LoadIdentBlock(block);
    // -1 and 12 lie one step outside a 12-element block at either end; reading and setting both
    // throw EStackError, and no write reaches the driver.
    for (int32_t index : {-1, 12}) {
        try {
            (void)block.Elements(index);
            ADD_FAILURE() << "no exception for " << index;
        } catch (const EStackError& e) {
            EXPECT_STREQ(e.what(), "Out of bounds!");
        }
        EXPECT_THROW(block.SetElements(index, 1), EStackError);
    }
    EXPECT_EQ(driver.Writes.load(), 0);
}

TEST_F(PLCBlockTest, FailedWriteKeepsTheElementsAndCountsTheError) {
    TPLCBlock block;
    LoadIdentBlock(block);
    block.SetMemAddress(4090); // 12 registers do not fit below 4096
    block.SetElements(0, 5);   // local change
    // The failed write counts an error and sets the illegal-address status, but the local element
    // keeps its 5.
    block.WriteElements();
    EXPECT_EQ(block.LastSyncWriteStatus(), ioIllegalRegAddress);
    EXPECT_EQ(block.CommWriteErrors(), 1u);
    EXPECT_EQ(block.Elements(0), 5);
}

TEST_F(PLCBlockTest, DWordElementsOnRegistersFollowSwapWords) {
    TPLCBlock block;
    LoadIdentBlock(block);
    // A DWord element takes two registers; with SwapWords the first register is the high word,
    // giving 1*65536+2 = 65538, and without it 2*65536+1 = 131073.
    block.SetTagType(pttDWord);
    block.SetSize(1);
    EXPECT_EQ(block.RawValues().size(), 2u);
    driver.Registers[3000] = 1;
    driver.Registers[3001] = 2;
    block.Read();
    EXPECT_EQ(block.Elements(0), 65538);
    block.SetSwapWords(false); // reprocesses the last raw words
    EXPECT_EQ(block.Elements(0), 131073);

    block.SetSyncWrites(true);
    block.SetElements(0, 0x00030004); // low word first without SwapWords
    // 0x00030004 splits into low word 4 in register 3000 and high word 3 in 3001.
    EXPECT_EQ(driver.Registers[3000], 4);
    EXPECT_EQ(driver.Registers[3001], 3);
}

TEST_F(PLCBlockTest, ByteElementWriteKeepsTheOtherHalfOfItsRegister) {
    TPLCBlock block;
    LoadIdentBlock(block);
    // Three byte elements need two registers, each read low byte first: 0x1234 gives 0x34 and
    // 0x12, 0x5678 gives 0x78; writing 0xAB to element 1 replaces only the high byte of 3000,
    // making it 0xAB34.
    block.SetTagType(pttByte);
    block.SetSize(3);
    EXPECT_EQ(block.RawValues().size(), 2u);
    driver.Registers[3000] = 0x1234;
    driver.Registers[3001] = 0x5678;
    block.Read();
    EXPECT_EQ(block.ElementValues(), (TArrayOfDouble{0x34, 0x12, 0x78}));
    block.SetSyncWrites(true);
    block.SetElements(1, 0xAB);
    EXPECT_EQ(driver.Registers[3000], 0xAB34);
    EXPECT_EQ(driver.Registers[3001], 0x5678);
}

TEST_F(PLCBlockTest, WriteWithoutDriverChangesTheElementAndNoCounter) {
    TPLCBlock block;
    // With no driver, the write reports ioNullDriver yet still stores the value locally, and no
    // read or write counter moves.
    block.Write({5}, 1, 0);
    EXPECT_EQ(block.LastSyncWriteStatus(), ioNullDriver);
    EXPECT_EQ(block.Elements(0), 5);
    EXPECT_EQ(block.CommWritesOk() + block.CommWriteErrors(), 0u);
    EXPECT_EQ(block.CommReadsOK() + block.CommReadErrors(), 0u);
}

TEST_F(PLCBlockTest, AddressChangesReattachAScannedTag) {
    TPLCBlock block;
    // Setting a read function and a driver, with AutoRead left at its default, attaches the block
    // to the driver for scanning.
    block.SetMemReadFunction(3);
    block.SetProtocolDriver(&driver);
    ASSERT_TRUE(driver.HasTag(&block));
    EXPECT_TRUE(block.IsScanEnabled());
    const int attaches = driver.Attaches.load();

    // Address, station and refresh time each reattach the tag, one detach and one attach apiece;
    // Retries does not, nor does setting station 2 a second time.
    block.SetMemAddress(10);
    block.SetPLCStation(2);
    block.SetRefreshTime(500);
    EXPECT_EQ(driver.Attaches.load(), attaches + 3);
    EXPECT_EQ(driver.Detaches.load(), 3);
    block.SetRetries(5); // not part of the request plan
    block.SetPLCStation(2);
    EXPECT_EQ(driver.Attaches.load(), attaches + 3);
    EXPECT_TRUE(driver.HasTag(&block));

    // Function 1 switches the protocol word to a single bit and the tag type to pttDefault.
    block.SetMemReadFunction(1); // coils: one bit per protocol word
    EXPECT_EQ(block.WordBits(), 1);
    EXPECT_EQ(block.ProtocolTagType(), pttDefault);

    // Turning AutoRead off detaches the tag and stops scanning; turning it on again reattaches it.
    block.SetAutoRead(false);
    EXPECT_FALSE(driver.HasTag(&block));
    EXPECT_FALSE(block.IsScanEnabled());
    block.SetAutoRead(true);
    EXPECT_TRUE(driver.HasTag(&block));
}

TEST_F(PLCBlockTest, ChangingDriversMovesTheTag) {
    TRegisterDriver other;
    TPLCBlock block;
    block.SetProtocolDriver(&driver);
    // Moving to another driver detaches the tag from the first; a null driver detaches it from
    // any.
    block.SetProtocolDriver(&other);
    EXPECT_FALSE(driver.HasTag(&block));
    EXPECT_TRUE(other.HasTag(&block));
    block.SetProtocolDriver(nullptr);
    EXPECT_FALSE(other.HasTag(&block));
    EXPECT_EQ(block.ProtocolDriver(), nullptr);
}

TEST_F(PLCBlockTest, DestroyedTagLeavesItsDriverAndDropsQueuedChanges) {
    int delivered = 0;
    {
        TPLCBlock block;
        block.SetProtocolDriver(&driver);
        block.OnAsyncValueChange = [&](TTag*, const TArrayOfDouble&) { ++delivered; };
        // The write queues a value change; when the block leaves scope it detaches from the
        // driver, and the queued call still runs later but finds its tag gone, so the handler is
        // never reached.
        block.Write({1}, 1, 0);
        ASSERT_TRUE(driver.HasTag(&block));
    }
    EXPECT_EQ(driver.LinkedTagCount(), 0);
    const size_t before = ui.ExecutedCalls();
    ui.PumpQueued();
    EXPECT_GT(ui.ExecutedCalls(), before); // the queued change ran and found its tag gone
    EXPECT_EQ(delivered, 0);
}

TEST_F(PLCBlockTest, AverageUpdateRateMeasuresBackgroundResults) {
    TPLCBlock block;
    // -1 stands until a background result arrives.
    EXPECT_EQ(block.AvgUpdateRate(), -1);
    const TDateTime start = Now();
    // The three tcScanRead results come 100 and 200 ms apart, averaging 150; the tcRead result at
    // 900 ms is left out of the rate.
    block.CommandResultCallBack({1}, start, tcScanRead, ioOk, 0);
    block.CommandResultCallBack({2}, start + std::chrono::milliseconds(100), tcScanRead, ioOk, 0);
    block.CommandResultCallBack({3}, start + std::chrono::milliseconds(300), tcScanRead, ioOk, 0);
    block.CommandResultCallBack({4}, start + std::chrono::milliseconds(900), tcRead, ioOk, 0);
    EXPECT_EQ(block.AvgUpdateRate(), 150);
    EXPECT_EQ(block.LastASyncReadStatus(), ioOk);
}

TEST_F(PLCBlockTest, RequestFieldsAndScanPeriodAreRangeChecked) {
    TPLCBlock block;
    // The setter accepts this address and the range error is raised only when FillTagRec builds
    // the request; a refresh time of 0 throws and the 1000 default remains, while SetUpdateTime
    // changes the same period.
    block.SetMemAddress(0x80000000u);
    TTagRec tagRec;
    EXPECT_THROW(block.FillTagRec(tagRec, 0, 0), std::range_error);
    EXPECT_THROW(block.SetRefreshTime(0), std::out_of_range);
    EXPECT_EQ(block.RefreshTime(), 1000);
    block.SetUpdateTime(250);
    EXPECT_EQ(block.RefreshTime(), 250);
}

// Each new tag gets its own identifier of 38 characters in braces with a hyphen at position 9;
// outside loading SetTagGUID leaves it unchanged, and only RenewTagGUID replaces it.
TEST(TagIdentity, NewTagsGetDistinctWellFormedIdentifiers) {
    TPLCBlock a, b;
    EXPECT_NE(a.TagGUID(), b.TagGUID());
    ASSERT_EQ(a.TagGUID().size(), 38u);
    EXPECT_EQ(a.TagGUID().front(), '{');
    EXPECT_EQ(a.TagGUID()[9], '-');
    const std::string old = a.TagGUID();
    a.SetTagGUID("{00000000-0000-0000-0000-000000000000}"); // only while loading
    EXPECT_EQ(a.TagGUID(), old);
    a.RenewTagGUID();
    EXPECT_NE(a.TagGUID(), old);
}

} // namespace
