#include "modbus/cross_event.h"

#include <chrono>

TCrossEvent::TCrossEvent(bool manualReset, bool initialState)
    : ManualReset(manualReset), Signaled(initialState) {}

// A waiter counts itself before it looks at the flag, and a setter stores the flag before it
// looks at the count (both sequentially consistent): either the waiter sees the signal or the
// setter sees the waiter and wakes it under the mutex, so no wake-up is lost.
bool TCrossEvent::SetEvent() {
    if (Signaled.exchange(true) && ManualReset)
        return true; // already set: every waiter has passed or will pass
    if (Waiters.load() == 0)
        return true;
    { std::lock_guard lock(Mutex); }
    // Every waiter of a manual-reset event passes; an auto-reset event lets one through.
    if (ManualReset)
        Changed.notify_all();
    else
        Changed.notify_one();
    return true;
}

bool TCrossEvent::ResetEvent() {
    Signaled.store(false);
    return true;
}

bool TCrossEvent::TakeSignal() {
    if (ManualReset)
        return Signaled.load();
    bool set = true;
    return Signaled.compare_exchange_strong(set, false);
}

TWaitResult TCrossEvent::WaitFor(std::uint32_t timeoutMs) {
    if (TakeSignal())
        return wrSignaled;
    if (timeoutMs == 0)
        return wrTimeout;
    std::unique_lock lock(Mutex);
    Waiters.fetch_add(1);
    auto signaled = [this] { return TakeSignal(); };
    bool taken = true;
    if (timeoutMs == INFINITE)
        Changed.wait(lock, signaled);
    else
        taken = Changed.wait_for(lock, std::chrono::milliseconds(timeoutMs), signaled);
    Waiters.fetch_sub(1);
    return taken ? wrSignaled : wrTimeout;
}

bool TCrossEvent::IsSet() const {
    return Signaled.load();
}
