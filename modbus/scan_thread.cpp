/*
 * Runs a driver's queued writes and its scan cycles on one worker thread. Execute sets FInitDone,
 * then loops until terminated: it drains the spooled writes, runs one OnDoScanRead cycle, and
 * sleeps FMinTimeOfScan milliseconds when that is nonzero. FWritePending is set by PostWrite, Wake
 * and StopAndWait, and it cuts short the wait inside each cycle.
 */
#include "modbus/scan_thread.h"

#include "modbus/io_types.h"
#include "modbus/scan_update.h"
#include "modbus/ui_thread.h"

#include <chrono>
#include <thread>

TScanThread::TScanThread(TScanUpdate* updater) : FUpdater(updater) {}

TScanThread::~TScanThread() {
    StopAndWait();
}

void TScanThread::PostWrite(std::shared_ptr<TScanWriteRec> writeRec) {
    // This blocks until Execute has signalled FInitDone, so a write is spooled only once the loop
    // runs.
    if (!Started() || FInitDone.WaitFor(TCrossEvent::INFINITE) != wrSignaled)
        throw EStackError("The thread is suspended?");
    FSpool.PostMessage(ScanWriteMessage, 0, std::move(writeRec), true);
    FWritePending.SetEvent();
}

void TScanThread::WaitInit() {
    while (FInitDone.WaitFor(TCrossEvent::INFINITE) != wrSignaled) {
    }
}

void TScanThread::StopAndWait() {
    Terminate();
    Wake();
    if (Started()) {
        // Polls for the loop's end once per millisecond. On the user-interface thread it keeps
        // running pending work meanwhile, so that work this thread waits for can still finish.
        while (FFinished.WaitFor(1) != wrSignaled)
            if (UIThread().IsCurrent())
                UIThread().ProcessPending(1);
    }
    WaitFor();
}

void TScanThread::Execute() {
    FInitDone.SetEvent();
    while (!Terminated()) {
        RunWrites();
        RunScanCycle();
        if (const uint32_t pause = FMinTimeOfScan.load(); pause > 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(pause));
    }
    FFinished.SetEvent();
}

void TScanThread::RunWrites() {
    if (!OnDoScanWrite)
        return;
    FWritePending.WaitFor(1);
    // The reset comes before the drain, so a write posted during the drain sets the event again
    // rather than being lost.
    FWritePending.ResetEvent();
    TSpoolMessage message;
    while (!Terminated() && FSpool.TakeMessage(message, ScanWriteMessage, ScanWriteMessage)) {
        auto writeRec = std::static_pointer_cast<TScanWriteRec>(message.LParam);
        // The result travels inside the record to the updater, when one is present.
        writeRec->WriteResult = OnDoScanWrite(writeRec->Tag, writeRec->Values);
        if (FUpdater)
            FUpdater->PostWriteResult(std::move(writeRec));
    }
}

void TScanThread::RunScanCycle() {
    if (!OnDoScanRead)
        return;
    try {
        int32_t needSleep = 0;
        OnDoScanRead(this, needSleep);
        // A queued write, a wake-up or a stop ends the pause early.
        if (needSleep > 0)
            FWritePending.WaitFor(static_cast<uint32_t>(needSleep));
        else if (needSleep < 0)
            TCrossThread::Yield();
    } catch (...) {
        // A failed cycle is not fatal to scanning: the next one tries again.
    }
}
