/*
 * Base port logic shared by every medium. RunCommand admits a command to the channel through
 * EnterChannel and serialises it on CommandMutex. It then prepares the packet, lets the subclass's
 * Read and Write primitives run it, logs it and hands it to the traffic sink. Lock, Unlock and
 * EnterChannel share the owner word LockedByValue and the Pending count, so one driver can hold
 * the channel while other drivers' commands wait. SetActive opens or closes the port and raises
 * events; Deliver runs each event at once on the user-interface thread or posts it to the
 * notification thread.
 */
#include "modbus/comm_port_driver.h"

#include "modbus/cross_thread.h"
#include "modbus/event_notification_thread.h"
#include "modbus/platform/local_time.h"
#include "modbus/platform/log_file.h"
#include "modbus/platform/os_error.h"
#include "modbus/ui_thread.h"

#include <algorithm>
#include <cstdio>
#include <optional>

namespace {

// Decrements the pending-command count however RunCommand ends.
class TPendingGuard {
public:
    explicit TPendingGuard(std::atomic<std::int32_t>& count) : Count(count) {}
    // Takes back the count that EnterChannel added to Pending before it returned.
    ~TPendingGuard() { Count.fetch_sub(1); }
    TPendingGuard(const TPendingGuard&) = delete;
    TPendingGuard& operator=(const TPendingGuard&) = delete;

private:
    std::atomic<std::int32_t>& Count;
};

std::string HexBytes(const BYTES& bytes) {
    std::string text;
    // Each byte takes three characters, two hex digits and a blank, so the text ends with a blank:
    // bytes 1 and 3 give "01 03 ".
    text.reserve(bytes.size() * 3);
    char digits[4];
    for (std::uint8_t byte : bytes) {
        std::snprintf(digits, sizeof(digits), "%02X ", byte);
        text += digits;
    }
    return text;
}

// The commands that include a read; Writes, below, lists those that include a write. Both cover
// iocReadWrite and iocWriteRead.
bool Reads(TIOCommand command) {
    return command == iocRead || command == iocReadWrite || command == iocWriteRead;
}

bool Writes(TIOCommand command) {
    return command == iocWrite || command == iocReadWrite || command == iocWriteRead;
}

} // namespace

TCommPortDriver::TCommPortDriver() : Notifier(std::make_unique<TEventNotificationThread>()) {}

TCommPortDriver::~TCommPortDriver() {
    DestroyPort();
}

void TCommPortDriver::DestroyPort() {
    // exchange lets only the first call go on; any later call, such as the base destructor's after
    // a subclass's, returns at once.
    if (DestroyingFlag.exchange(true))
        return;
    std::vector<IPortDriverEventNotification*> drivers;
    {
        std::lock_guard lock(DriversMutex);
        drivers = RegisteredDrivers;
    }
    // A driver usually answers by unregistering, so the list is visited as a copy.
    for (IPortDriverEventNotification* driver : drivers)
        driver->PortRemoved(this);
    // DestroyingFlag is already set, so the Deliver functions that SetActive calls return early
    // and closing raises no event.
    Notifier->Stop();
    SetActive(false);
    std::lock_guard lock(DriversMutex);
    RegisteredDrivers.clear();
}

std::uint32_t TCommPortDriver::RunCommand(TIOCommand command, std::uint32_t bytesToWrite,
                                          std::span<const std::uint8_t> writeBuffer,
                                          std::uint32_t bytesToRead, std::uint32_t ownerId,
                                          std::uint32_t delayMs, TIOPacket* packet,
                                          const TPortNotifyEvent& before,
                                          const TPortNotifyEvent& after, const TIOTiming& timing) {
    // Returns before EnterChannel, so a port being destroyed adds no pending count and waits for
    // no channel.
    if (Destroying())
        return 0;
    // EnterChannel returns with Pending raised; the guard takes that count back on every exit, the
    // not-ready return below included.
    EnterChannel(ownerId);
    TPendingGuard pending(Pending);
    // Taken only after the channel was entered, so waiting for another driver's channel happens
    // before CommandMutex is held.
    std::lock_guard commandLock(CommandMutex);
    if (!IsPortReady())
        return 0;
    if (before)
        before(this);
    std::optional<TIOPacket> ownPacket; // made only for a caller that keeps no packet
    TIOPacket& p = packet ? *packet : ownPacket.emplace();
    // Ids start at 1 and rise by one for each prepared command, which leaves 0 free to mean that
    // nothing ran.
    const std::uint32_t id = LastPacketIdValue.fetch_add(1) + 1;
    PreparePacket(p, id, bytesToWrite, writeBuffer, bytesToRead, delayMs, timing);
    IPortTrafficSink* const sink = TrafficSink.load(std::memory_order_acquire);
    const auto started =
        sink ? std::chrono::system_clock::now() : std::chrono::system_clock::time_point{};
    // Checked again because before ran in between; a port that is no longer ready marks the packet
    // iorNotReady and still returns its id.
    if (IsPortReady())
        Execute(command, p);
    else
        MarkNotReady(command, p);
    // Logging and the sink see the packet after the command, whether it ran or was marked not
    // ready.
    if (LogOn.load())
        AppendLog(command, p);
    if (sink)
        sink->PortCommandDone(command, p, started);
    if (after)
        after(this);
    return id;
}

void TCommPortDriver::PreparePacket(TIOPacket& p, std::uint32_t id, std::uint32_t bytesToWrite,
                                    std::span<const std::uint8_t> writeBuffer,
                                    std::uint32_t bytesToRead, std::uint32_t delayMs,
                                    const TIOTiming& timing) {
    p.PacketId = id;
    p.WriteResult = p.ReadResult = iorNone;
    // The medium never sends beyond the buffer it was given.
    p.BytesToWrite =
        static_cast<std::uint32_t>(std::min<std::size_t>(bytesToWrite, writeBuffer.size()));
    // Assigned, not replaced: a packet kept by its caller reuses its storage. Bytes that lie in
    // the packet's own buffer (a caller sending the packet again) are copied out first.
    const std::less_equal<const std::uint8_t*> notAfter;
    const std::uint8_t* own = p.WriteBuffer.data();
    if (!writeBuffer.empty() && notAfter(own, writeBuffer.data()) &&
        notAfter(writeBuffer.data(), own + p.WriteBuffer.size()))
        p.WriteBuffer = BYTES(writeBuffer.begin(), writeBuffer.end());
    else
        p.WriteBuffer.assign(writeBuffer.begin(), writeBuffer.end());
    p.BytesWritten = 0;
    p.WriteTries = WriteRetries();
    p.DelayMs = delayMs;
    p.BytesToRead = bytesToRead;
    p.BytesReceived = 0;
    p.ReadTries = ReadRetries();
    p.Reserved1 = p.Reserved2 = nullptr;
    // Sized to bytesToRead and zeroed, so bytes that are never received read as 0.
    p.ReadBuffer.assign(bytesToRead, 0);
    p.Timing = timing;
}

bool TCommPortDriver::AbandonAnswer(const TPortNotifyEvent& before, const TPortNotifyEvent& after) {
    // Runs under CommandMutex without entering the channel, so it waits for a running command but
    // does not wait for a driver's channel lock.
    std::lock_guard commandLock(CommandMutex);
    if (Destroying())
        return false;
    if (before)
        before(this);
    // The base Reconnect returns false; a medium with connections overrides it.
    const bool reconnected = Reconnect();
    if (after)
        after(this);
    return reconnected;
}

void TCommPortDriver::Execute(TIOCommand command, TIOPacket& packet) {
    if (Destroying())
        return;
    // Kept for CurrentDelayMs while this command runs.
    CurrentDelay.store(packet.DelayMs);
    switch (command) {
    case iocRead:
        Read(packet);
        break;
    // iocReadWrite reads first and then writes; iocWriteRead does the opposite. Both pause in
    // between.
    case iocReadWrite:
        Read(packet);
        PauseBetweenWriteAndRead();
        Write(packet);
        break;
    case iocWrite:
        Write(packet);
        break;
    case iocWriteRead:
        Write(packet);
        PauseBetweenWriteAndRead();
        Read(packet);
        break;
    case iocNone:
        break;
    }
    // The totals add whatever the primitives recorded, even for a command that failed part way.
    RXBytesValue.fetch_add(packet.BytesReceived);
    TXBytesValue.fetch_add(packet.BytesWritten);
}

// Sets only the results of the directions the command has; the other stays iorNone, as
// PreparePacket left it.
void TCommPortDriver::MarkNotReady(TIOCommand command, TIOPacket& packet) {
    if (Reads(command))
        packet.ReadResult = iorNotReady;
    if (Writes(command))
        packet.WriteResult = iorNotReady;
}

void TCommPortDriver::AppendLog(TIOCommand command, const TIOPacket& packet) {
    if (!Log)
        return;
    // Both lines share a prefix holding the time and the command; each adds its own result and its
    // buffer in hex, and ends in CR LF.
    const std::string prefix = LocalTimeStamp() + ", " + IOCommandName(command) + ", Result=";
    const std::string readLine = prefix + IOResultName(packet.ReadResult) +
                                 ", Received: " + HexBytes(packet.ReadBuffer) + "\r\n";
    const std::string writeLine = prefix + IOResultName(packet.WriteResult) +
                                  ", Written:    " + HexBytes(packet.WriteBuffer) + "\r\n";
    std::string entry;
    // The lines follow the order in which Execute ran the directions; iocNone logs nothing.
    switch (command) {
    case iocRead:
        entry = readLine;
        break;
    case iocReadWrite:
        entry = readLine + writeLine;
        break;
    case iocWrite:
        entry = writeLine;
        break;
    case iocWriteRead:
        entry = writeLine + readLine;
        break;
    case iocNone:
        return;
    }
    Log->Append(entry);
}

// The channel lock without a mutex on its common paths. A command counts itself pending and then
// looks at the owner; Lock claims the channel for a trial and then looks at the pending count.
// Both use sequentially consistent order, so at least one of them sees the other and steps back:
// a command never runs on a channel another driver holds, and the channel is never granted while
// a command of another driver runs. A claim on trial keeps commands out but counts as nobody's
// (LockedBy, Unlock) and makes a concurrent Lock try again instead of failing. The mutex and
// condition serve only a command that has to wait.
void TCommPortDriver::EnterChannel(std::uint32_t ownerId) {
    // After a wake-up the command counts itself again and rereads the owner, since another Lock
    // may have claimed the channel meanwhile.
    for (;;) {
        Pending.fetch_add(1);
        const std::uint32_t owner = LockedByValue.load();
        if (owner == 0 || owner == ownerId)
            return;
        // The count is taken back before waiting, so a Lock that waits for Pending to reach 0 can
        // go on.
        Pending.fetch_sub(1);
        std::unique_lock lock(LockMutex);
        ChannelWaiters.fetch_add(1);
        // The predicate rereads the owner, so spurious wake-ups and notifications for other owners
        // leave the command waiting.
        Unlocked.wait(lock, [&] {
            const std::uint32_t now = LockedByValue.load();
            return now == 0 || now == ownerId;
        });
        ChannelWaiters.fetch_sub(1);
    }
}

void TCommPortDriver::SetChannelOwner(std::uint32_t owner) {
    LockedByValue.store(owner);
    // On the common path, with no command waiting, taking or giving back the channel touches no
    // mutex.
    if (ChannelWaiters.load() == 0)
        return;
    // Taking the mutex once makes sure a waiter that saw the channel held is waiting by now.
    { std::lock_guard lock(LockMutex); }
    Unlocked.notify_all();
}

bool TCommPortDriver::Lock(std::uint32_t ownerId) {
    // An id with the OnTrial bit would read as a claim on trial, so such ids are refused too.
    if (ownerId == 0 || (ownerId & OnTrial) != 0)
        return false; // 0 means "nobody" and cannot own the channel
    for (;;) {
        // Nothing is tried while a command is pending; the loop yields and looks again.
        if (Pending.load() == 0) {
            std::uint32_t seen = 0;
            // Owner 5 stores 0x80000005: every command, driver 5's own included, now sees an owner
            // it does not match and waits, while LockedBy still reports 0.
            if (LockedByValue.compare_exchange_strong(seen, ownerId | OnTrial)) {
                const bool idle = Pending.load() == 0;
                SetChannelOwner(idle ? ownerId : 0); // a command that came in between goes first
                if (idle)
                    return true;
            } else if ((seen & OnTrial) == 0) {
                return false;
            }
        }
        TCrossThread::Yield();
    }
}

bool TCommPortDriver::Unlock(std::uint32_t ownerId) {
    // LockedBy hides a claim on trial, so during another driver's trial this returns true and
    // leaves the claim alone.
    const std::uint32_t owner = LockedBy();
    if (owner != 0 && owner != ownerId)
        return false;
    if (owner != 0)
        SetChannelOwner(0);
    return true;
}

std::uint32_t TCommPortDriver::LockedBy() const {
    const std::uint32_t owner = LockedByValue.load();
    return (owner & OnTrial) != 0 ? 0 : owner;
}

void TCommPortDriver::AddProtocolDriver(IPortDriverEventNotification* driver) {
    if (!driver)
        throw EStackError("The component is not a valid protocol driver");
    std::lock_guard lock(DriversMutex);
    // Duplicates are ignored, so one RemoveProtocolDriver undoes any number of adds.
    if (std::find(RegisteredDrivers.begin(), RegisteredDrivers.end(), driver) ==
        RegisteredDrivers.end())
        RegisteredDrivers.push_back(driver);
}

void TCommPortDriver::RemoveProtocolDriver(IPortDriverEventNotification* driver) {
    std::lock_guard lock(DriversMutex);
    auto found = std::find(RegisteredDrivers.begin(), RegisteredDrivers.end(), driver);
    if (found == RegisteredDrivers.end())
        return;
    *found = RegisteredDrivers.back();
    RegisteredDrivers.pop_back();
}

std::size_t TCommPortDriver::RegisteredDriverCount() const {
    std::lock_guard lock(DriversMutex);
    return RegisteredDrivers.size();
}

void TCommPortDriver::SetActive(bool value) {
    std::lock_guard lock(CommandMutex);
    if (value) {
        // The outcome of OpenPort and the OS error right after it are captured before any event
        // runs.
        const bool ok = OpenPort();
        RefreshLastOSError();
        // Active is settled before the event, so a handler sees the port as it is.
        ActiveFlag.store(ok);
        if (ok)
            DeliverPortOpened();
        else
            DeliverPortOpenError();
    } else {
        const bool ok = ClosePort();
        RefreshLastOSError();
        // A close that fails leaves the port active.
        ActiveFlag.store(!ok);
        if (ok)
            DeliverPortClosed();
        else
            DeliverPortCloseError();
    }
}

std::int32_t TCommPortDriver::LastOSErrorNumber() const {
    std::lock_guard lock(ErrorMutex);
    return LastOSErrorNumberValue;
}

std::string TCommPortDriver::LastOSErrorMessage() const {
    std::lock_guard lock(ErrorMutex);
    return LastOSErrorMessageValue;
}

void TCommPortDriver::RefreshLastOSError() {
    // The code and its text are obtained before ErrorMutex is taken, so the lock guards only the
    // two assignments that readers see together.
    const int code = LastOSError();
    std::string text = OSErrorMessage(code);
    std::lock_guard lock(ErrorMutex);
    LastOSErrorNumberValue = code;
    LastOSErrorMessageValue = std::move(text);
}

void TCommPortDriver::SetLogIOActions(bool value) {
    std::lock_guard lock(CommandMutex);
    if (value == LogOn.load())
        return;
    if (value)
        Log = std::make_unique<TLogFile>(LogFileName);
    else
        Log.reset();
    LogOn.store(value);
}

void TCommPortDriver::SetTrafficSink(IPortTrafficSink* sink) {
    std::lock_guard lock(CommandMutex);
    // The release store pairs with RunCommand's acquire load, so the command thread sees a sink
    // set here fully built.
    TrafficSink.store(sink, std::memory_order_release);
}

std::string TCommPortDriver::LogFile() const {
    std::lock_guard lock(CommandMutex);
    return LogFileName;
}

void TCommPortDriver::SetLogFile(const std::string& path) {
    std::lock_guard lock(CommandMutex);
    if (path == LogFileName)
        return;
    // Logging is closed on the old file and reopened on the new one only if it was on;
    // CommandMutex is recursive, so the nested calls take it again.
    const bool wasOn = LogOn.load();
    SetLogIOActions(false);
    LogFileName = path;
    if (wasOn)
        SetLogIOActions(true);
}

void TCommPortDriver::RaiseIfActive() const {
    if (Active())
        throw EStackError("Cannot change the communication port properties while it's active!");
}

std::size_t TCommPortDriver::DiscardInput() {
    std::lock_guard lock(CommandMutex);
    // Nothing is discarded while the port is not ready; otherwise the subclass's DiscardReceived
    // gives the count.
    return IsPortReady() ? DiscardReceived() : 0;
}

void TCommPortDriver::ClearBuffersLocked() {
    std::lock_guard lock(CommandMutex);
    ClearBuffers();
}

// Base primitives: with no medium, every read and write ends iorNotReady.
void TCommPortDriver::Read(TIOPacket& packet) {
    packet.ReadResult = iorNotReady;
}

void TCommPortDriver::Write(TIOPacket& packet) {
    packet.WriteResult = iorNotReady;
}

void TCommPortDriver::ReportReadError(TIOResult error) {
    if (OnCommErrorReading)
        OnCommErrorReading(error);
}

void TCommPortDriver::ReportWriteError(TIOResult error) {
    if (OnCommErrorWriting)
        OnCommErrorWriting(error);
}

void TCommPortDriver::ReportPortOpened(TCommPortDriver* sender) {
    if (OnCommPortOpened)
        OnCommPortOpened(sender);
}

void TCommPortDriver::ReportPortOpenError(TCommPortDriver* sender) {
    if (OnCommPortOpenError)
        OnCommPortOpenError(sender);
}

void TCommPortDriver::ReportPortClosed(TCommPortDriver* sender) {
    if (OnCommPortClosed)
        OnCommPortClosed(sender);
}

void TCommPortDriver::ReportPortCloseError(TCommPortDriver* sender) {
    if (OnCommPortCloseError)
        OnCommPortCloseError(sender);
}

void TCommPortDriver::ReportPortDisconnected(TCommPortDriver* sender) {
    if (OnCommPortDisconnected)
        OnCommPortDisconnected(sender);
}

void TCommPortDriver::Deliver(std::uint32_t msgId, const std::function<void()>& call) {
    // The check is made on each call, so the same event runs synchronously or later depending on
    // the thread that raised it.
    if (UIThread().IsCurrent())
        call();
    else
        Notifier->PostCall(msgId, call, true);
}

void TCommPortDriver::ReportCommError(bool isWrite, TIOResult error) {
    // isWrite and error are captured by value, so a posted call does not depend on the caller's
    // variables.
    Deliver(TEventNotificationThread::ErrorEventMessage, [this, isWrite, error] {
        if (isWrite)
            ReportWriteError(error);
        else
            ReportReadError(error);
    });
}

void TCommPortDriver::DeliverPortOpened() {
    if (Destroying())
        return;
    Deliver(TEventNotificationThread::NotificationMessage, [this] { ReportPortOpened(this); });
    // Opened, closed and disconnected also notify the registered drivers; the two error events
    // reach only the port's own handlers.
    NotifyDrivers(pefOpened);
}

void TCommPortDriver::DeliverPortOpenError() {
    if (Destroying())
        return;
    Deliver(TEventNotificationThread::NotificationMessage, [this] { ReportPortOpenError(this); });
}

void TCommPortDriver::DeliverPortClosed() {
    if (Destroying())
        return;
    Deliver(TEventNotificationThread::NotificationMessage, [this] { ReportPortClosed(this); });
    NotifyDrivers(pefClosed);
}

void TCommPortDriver::DeliverPortCloseError() {
    if (Destroying())
        return;
    Deliver(TEventNotificationThread::NotificationMessage, [this] { ReportPortCloseError(this); });
}

void TCommPortDriver::DeliverPortDisconnected() {
    if (Destroying())
        return;
    Deliver(TEventNotificationThread::NotificationMessage,
            [this] { ReportPortDisconnected(this); });
    NotifyDrivers(pefDisconnected);
}

void TCommPortDriver::NotifyDrivers(std::uint32_t flag) {
    // The list is copied under DriversMutex and walked without the lock, so a driver may register
    // or unregister from inside its callbacks.
    std::vector<IPortDriverEventNotification*> drivers;
    {
        std::lock_guard lock(DriversMutex);
        drivers = RegisteredDrivers;
    }
    for (IPortDriverEventNotification* driver : drivers) {
        if ((driver->WantedPortEvents() & flag) == 0)
            continue;
        // Any flag other than pefOpened and pefClosed selects the disconnected handler.
        TPortNotifyEvent handler = flag == pefOpened   ? driver->GetPortOpenedHandler()
                                   : flag == pefClosed ? driver->GetPortClosedHandler()
                                                       : driver->GetPortDisconnectedHandler();
        if (handler)
            Notifier->PostCall(
                TEventNotificationThread::NotificationMessage, [handler] { handler(nullptr); },
                false);
    }
}
