/*
 * TProtocolDriver arbitrates device access among the user-interface thread, a scan thread and an
 * update thread. CommandLock and IoLock guard device traffic. The ScanAllowed event is reset by
 * any thread that wants the device, and the scan thread waits for it to be set before it takes
 * both locks for a cycle. TPauseScan wraps that pattern for synchronous reads, writes, attach,
 * detach, port changes and port notifications. Tags appear in two lists: FLinkedTags holds those
 * attached for scanning, FUsers those that reference the driver. Results go back through the
 * callback carried in each TTagRec.
 */
#include "modbus/protocol_driver.h"

#include "modbus/comm_port_driver.h"
#include "modbus/cross_thread.h"
#include "modbus/io_types.h"
#include "modbus/plc_tag.h"
#include "modbus/scan_thread.h"
#include "modbus/scan_update.h"

#include <algorithm>
#include <limits>

namespace {

// Each driver gets its own ID, starting at 1; the port compares it with LockedBy to tell whether
// this driver holds the port.
std::atomic<uint32_t> NextDriverID{1};

} // namespace

TProtocolDriver::TPauseScan::TPauseScan(TProtocolDriver& driver)
    : FDriver(driver), FCommand(driver.CommandLock, std::defer_lock),
      FIo(driver.IoLock, std::defer_lock) {
    // FUses counts pauses and is passed to the pacing. The event is reset before the locks are
    // taken so that the scan thread starts no new cycle while this one waits. The lock order is
    // CommandLock, then IoLock, as in LockedScanRead.
    FDriver.Arm();
    FDriver.FUses.fetch_add(1, std::memory_order_relaxed);
    FDriver.ResetScanAllowed();
    FCommand.lock();
    FIo.lock();
}

TProtocolDriver::TPauseScan::~TPauseScan() {
    FIo.unlock();
    FCommand.unlock();
    // Set only after both locks are free, so a woken scan thread can take them.
    FDriver.SetScanAllowedAgain();
}

TProtocolDriver::TProtocolDriver() : FDriverID(NextDriverID.fetch_add(1)) {
    // The threads are only created here; StartWorkers starts them. The update thread reports its
    // average tag update time into FAvgTagUpdateTime.
    FUpdateThread = std::make_unique<TScanUpdate>(
        [this](double averageMs) { FAvgTagUpdateTime.store(averageMs); }, this);
    FUpdateThread->SetPriority(tpHighest);
    FUpdateThread->OnGetValue = [this](const TTagRec& tagRec, TScanReadRec& values) {
        LockedGetValue(tagRec, values);
    };
    FUpdateThread->OnScanTags = [this](TArrayOfScanUpdateRec& results) {
        // Nothing attached, nothing due: the locks stay with whoever talks to the device.
        if (LinkedTagCount() == 0)
            return FUpdatePace.Next(FUses.load(std::memory_order_relaxed));
        // The value returned is the wait in milliseconds before the next collection.
        return CollectDueTags(results);
    };
    FScanThread = std::make_unique<TScanThread>(FUpdateThread.get());
    FScanThread->SetPriority(tpTimeCritical);
    FScanThread->OnDoScanRead = [this](TScanThread* sender, int32_t& needSleep) {
        LockedScanRead(sender, needSleep);
    };
    FScanThread->OnDoScanWrite = [this](const TTagRec& tagRec, const TArrayOfDouble& values) {
        return LockedScanWrite(tagRec, values);
    };
}

TProtocolDriver::~TProtocolDriver() {
    DestroyDriver();
}

void TProtocolDriver::StartWorkers() {
    // A second call, or a call once destruction has begun, does nothing. WaitInit blocks until the
    // scan thread has finished starting.
    if (FDestroying.load() || FScanThread->Started())
        return;
    FUpdateThread->Start();
    FScanThread->Start();
    FScanThread->WaitInit();
}

void TProtocolDriver::DestroyDriver() {
    if (FDestroyed)
        return;
    FDestroyed = true;
    FDestroying.store(true);
    // The threads are stopped first, so no cycle touches tags while they are being dropped.
    FScanThread->StopAndWait();
    FUpdateThread->StopAndWait();
    // Works on copies, because DropDriver calls DetachTag and RemoveUser, which change the lists
    // under TagsLock.
    std::vector<TPLCTag*> tags = LinkedTagList();
    for (auto it = tags.rbegin(); it != tags.rend(); ++it)
        (*it)->DropDriver();
    std::vector<TPLCTag*> users;
    {
        std::lock_guard lock(TagsLock);
        users = FUsers;
    }
    for (TPLCTag* tag : users)
        tag->DropDriver();
    // The port goes last, once no tag refers to this driver.
    SetCommunicationPort(nullptr);
}

void TProtocolDriver::ResetScanAllowed() {
    // Retries with a yield until the event accepts the reset.
    while (!ScanAllowed.ResetEvent())
        TCrossThread::Yield();
}

void TProtocolDriver::SetScanAllowedAgain() {
    while (!ScanAllowed.SetEvent())
        TCrossThread::Yield();
}

void TProtocolDriver::SetCommunicationPort(TCommPortDriver* port) {
    // The pause keeps every scan cycle out while the port changes.
    TPauseScan pause(*this);
    TCommPortDriver* current = FPort.load();
    if (port == current)
        return;
    if (current) {
        // A lock this driver holds on the old port is given up before the driver leaves it.
        if (current->LockedBy() == FDriverID)
            current->Unlock(FDriverID);
        current->RemoveProtocolDriver(this);
    }
    if (port)
        port->AddProtocolDriver(this);
    FPort.store(port);
}

void TProtocolDriver::Read(const TTagRec& tagRec) {
    TPauseScan pause(*this);
    // The values' storage serves request after request; a request made from inside the callback
    // finds it lent out and uses storage of its own.
    TArrayOfDouble values = std::move(FReadValues);
    const TProtocolIOResult result = ReadValues(tagRec, values, true);
    // The callback runs while the pause still holds both locks.
    if (tagRec.CallBack)
        tagRec.CallBack(values, Now(), tcRead, result, tagRec.OffSet);
    FReadValues = std::move(values);
}

void TProtocolDriver::Write(const TTagRec& tagRec, const TArrayOfDouble& values) {
    if (ReadOnly()) {
        // A read-only driver answers at once with ioReadOnlyProtocol and never pauses scanning.
        if (tagRec.CallBack)
            tagRec.CallBack(values, Now(), tcWrite, ioReadOnlyProtocol, tagRec.OffSet);
        return;
    }
    TPauseScan pause(*this);
    const TProtocolIOResult result = WriteValues(tagRec, values, true);
    if (tagRec.CallBack)
        tagRec.CallBack(values, Now(), tcWrite, result, tagRec.OffSet);
}

uint32_t TProtocolDriver::NextRequestId(uint32_t& counter) {
    // Wraps from 4294967295 to 0.
    counter = counter == std::numeric_limits<uint32_t>::max() ? 0 : counter + 1;
    return counter;
}

uint32_t TProtocolDriver::ScanRead(const TTagRec& tagRec) {
    // Arm marks the driver as in use; until then LockedScanRead only sleeps by the pace.
    Arm();
    std::lock_guard lock(RequestIdLock);
    if (FDestroying.load())
        return 0;
    const uint32_t id = NextRequestId(FScanReadCounter);
    FUpdateThread->PostRead(tagRec);
    return id;
}

uint32_t TProtocolDriver::ScanWrite(const TTagRec& tagRec, const TArrayOfDouble& values) {
    Arm();
    if (ReadOnly()) {
        if (tagRec.CallBack)
            tagRec.CallBack(values, Now(), tcScanWrite, ioReadOnlyProtocol, tagRec.OffSet);
        return 0;
    }
    std::lock_guard lock(RequestIdLock);
    if (FDestroying.load())
        return 0;
    const uint32_t id = NextRequestId(FScanWriteCounter);
    // The record carries the request ID, a copy of the values and the time of the request.
    auto writeRec = std::make_shared<TScanWriteRec>();
    writeRec->RequestId = id;
    writeRec->Tag = tagRec;
    writeRec->Values = values;
    writeRec->ValueTimeStamp = Now();
    FScanThread->PostWrite(std::move(writeRec));
    // Gives the scan thread a chance to take the write.
    TCrossThread::Yield();
    return id;
}

void TProtocolDriver::AttachTag(TPLCTag* tag) {
    // Rejected before any list changes. Tags attach with scanning off, and the workers are woken
    // only after the pause has released the locks.
    if (dynamic_cast<IScanableTagInterface*>(tag) == nullptr)
        throw EStackError("The IScanableTagInterface Interface isn't supported!");
    {
        TPauseScan pause(*this);
        InternalAttachTag(tag, false);
    }
    WakeWorkers();
}

void TProtocolDriver::WakeWorkers() {
    FScanThread->Wake();
    FUpdateThread->Wake();
}

void TProtocolDriver::DetachTag(TPLCTag* tag) {
    TPauseScan pause(*this);
    InternalDetachTag(tag);
}

void TProtocolDriver::InternalAttachTag(TPLCTag* tag, bool scanEnabled) {
    {
        std::lock_guard lock(TagsLock);
        // Attaching a tag twice throws.
        if (std::find(FLinkedTags.begin(), FLinkedTags.end(), tag) != FLinkedTags.end())
            throw EStackError("This Tag already linked with this protocol driver!");
        FLinkedTags.push_back(tag);
    }
    dynamic_cast<IScanableTagInterface*>(tag)->SetScanEnabled(scanEnabled);
}

void TProtocolDriver::InternalDetachTag(TPLCTag* tag) {
    {
        std::lock_guard lock(TagsLock);
        auto it = std::find(FLinkedTags.begin(), FLinkedTags.end(), tag);
        // Detaching a tag that is not linked does nothing.
        if (it == FLinkedTags.end())
            return;
        FLinkedTags.erase(it);
    }
    if (auto* scanable = dynamic_cast<IScanableTagInterface*>(tag))
        scanable->SetScanEnabled(false);
    else
        tag->SetScanEnabled(false);
}

bool TProtocolDriver::HasTag(const TPLCTag* tag) const {
    std::lock_guard lock(TagsLock);
    return std::find(FLinkedTags.begin(), FLinkedTags.end(), tag) != FLinkedTags.end();
}

int32_t TProtocolDriver::LinkedTagCount() const {
    std::lock_guard lock(TagsLock);
    return static_cast<int32_t>(FLinkedTags.size());
}

TPLCTag* TProtocolDriver::LinkedTags(int32_t index) const {
    std::lock_guard lock(TagsLock);
    if (index < 0 || static_cast<size_t>(index) >= FLinkedTags.size())
        throw EStackError("Out of bounds!");
    return FLinkedTags[static_cast<size_t>(index)];
}

void TProtocolDriver::AddUser(TPLCTag* tag) {
    std::lock_guard lock(TagsLock);
    // Adding a user twice keeps one entry.
    if (std::find(FUsers.begin(), FUsers.end(), tag) == FUsers.end())
        FUsers.push_back(tag);
}

bool TProtocolDriver::HasUser(const TPLCTag* tag) const {
    std::lock_guard lock(TagsLock);
    return std::find(FUsers.begin(), FUsers.end(), tag) != FUsers.end();
}

void TProtocolDriver::RemoveUser(TPLCTag* tag) {
    std::lock_guard lock(TagsLock);
    // Removes every entry for the tag.
    FUsers.erase(std::remove(FUsers.begin(), FUsers.end(), tag), FUsers.end());
}

std::vector<TPLCTag*> TProtocolDriver::LinkedTagList() const {
    std::lock_guard lock(TagsLock);
    // Returns a copy, so callers can walk it without holding TagsLock.
    return FLinkedTags;
}

void TProtocolDriver::ReleaseIoLock(TCommPortDriver*) {
    // Lets the port give up IoLock while it waits and take it back afterwards; the calling thread
    // must hold it when releasing.
    IoLock.unlock();
}

void TProtocolDriver::AcquireIoLock(TCommPortDriver*) {
    IoLock.lock();
}

TPortNotifyEvent
TProtocolDriver::PausedHandler(void (TProtocolDriver::*handler)(TCommPortDriver*)) {
    // Each port notification runs its handler inside a pause.
    return [this, handler](TCommPortDriver* sender) {
        TPauseScan pause(*this);
        (this->*handler)(sender);
    };
}

TPortNotifyEvent TProtocolDriver::GetPortOpenedHandler() {
    return PausedHandler(&TProtocolDriver::HandlePortOpened);
}

TPortNotifyEvent TProtocolDriver::GetPortClosedHandler() {
    return PausedHandler(&TProtocolDriver::HandlePortClosed);
}

TPortNotifyEvent TProtocolDriver::GetPortDisconnectedHandler() {
    return PausedHandler(&TProtocolDriver::HandlePortDisconnected);
}

void TProtocolDriver::NotifyPortOpened(TCommPortDriver* sender) {
    GetPortOpenedHandler()(sender);
}

void TProtocolDriver::NotifyPortClosed(TCommPortDriver* sender) {
    GetPortClosedHandler()(sender);
}

void TProtocolDriver::NotifyPortDisconnected(TCommPortDriver* sender) {
    GetPortDisconnectedHandler()(sender);
}

void TProtocolDriver::PortRemoved(TCommPortDriver* port) {
    // Acts only when the port removed is this driver's own.
    if (port != nullptr && port == FPort.load())
        SetCommunicationPort(nullptr);
}

void TProtocolDriver::LockedScanRead(TScanThread* sender, int32_t& needSleep) {
    // Unarmed, or no work: the scan thread sleeps for the paced interval.
    if (!Armed() || !ScanCycleHasWork()) {
        // Not used yet (the object may still be under way), or nothing to scan.
        needSleep = FScanPace.Next(FUses.load(std::memory_order_relaxed));
        return;
    }
    // Waits in short steps so that a stop is noticed while another thread holds the pause.
    while (ScanAllowed.WaitFor(1) != wrSignaled)
        if (FDestroying.load() || (sender && sender->Terminated()))
            return;
    {
        std::lock_guard command(CommandLock);
        std::lock_guard io(IoLock);
        // Runs with both locks held; the yield afterwards lets waiting threads take them.
        ScanReadCycle(sender, needSleep);
    }
    TCrossThread::Yield();
}

TProtocolIOResult TProtocolDriver::LockedScanWrite(const TTagRec& tagRec,
                                                   const TArrayOfDouble& values) {
    // Read-only is answered before the pause, so the locks are never taken.
    if (ReadOnly())
        return ioReadOnlyProtocol;
    TPauseScan pause(*this);
    return WriteValues(tagRec, values, false);
}

void TProtocolDriver::LockedGetValue(const TTagRec& tagRec, TScanReadRec& values) {
    // Takes only IoLock, but resets the event first so the scan thread stays out while the cache
    // is read.
    ResetScanAllowed();
    {
        std::lock_guard io(IoLock);
        ReadFromCache(tagRec, values);
    }
    SetScanAllowedAgain();
}

int32_t TProtocolDriver::CollectDueTags(TArrayOfScanUpdateRec& results) {
    int32_t result = 0;
    bool anyDue = false;
    ResetScanAllowed();
    {
        std::lock_guard io(IoLock);
        TCommPortDriver* port = FPort.load();
        if (FDestroying.load()) {
            result = 0;
        } else if (port == nullptr || !port->IsPortReady()) {
            // Without a ready port the update thread checks again after 50 ms.
            result = 50;
        } else {
            bool positiveMet = false;
            for (TPLCTag* tag : LinkedTagList()) {
                auto* scanable = dynamic_cast<IScanableTagInterface*>(tag);
                if (scanable == nullptr || !scanable->IsScanEnabled())
                    continue;
                // ReadSomethingAlways decides between the clock of the last value and the clock of
                // the last scan.
                const int64_t remaining = ReadSomethingAlways() ? scanable->TimeToNextValueRefresh()
                                                                : scanable->TimeToNextScan();
                if (remaining > 0) {
                    const auto clipped = static_cast<int32_t>(
                        std::min<int64_t>(remaining, std::numeric_limits<int32_t>::max()));
                    // Keeps the smallest positive wait, clipped to int32 range. Example: tags
                    // waiting 300 and 120 ms give 120, but one due tag makes the result 0.
                    result = positiveMet ? std::min(result, clipped) : clipped;
                    positiveMet = true;
                    continue;
                }
                anyDue = true;
                TTagRec tagRec;
                scanable->FillTagRec(tagRec, 0, 0);
                TScanReadRec cached;
                // Sized to the tag's word count; a negative count gives an empty buffer.
                cached.Values.resize(static_cast<size_t>(std::max(tagRec.WordCount, 0)));
                ReadFromCache(tagRec, cached);
                results.push_back(
                    {tagRec.CallBack, cached.ValuesTimeStamp, cached.ReadResult, cached.Values});
            }
        }
    }
    if (anyDue)
        result = 0;
    SetScanAllowedAgain();
    return result;
}
