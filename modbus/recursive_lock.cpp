#include "modbus/recursive_lock.h"

// Only the owner ever stores its own id, so a thread that reads its id there holds the lock.
bool TRecursiveLock::TryTake(std::thread::id self) {
    if (Owner.load(std::memory_order_relaxed) == self) {
        ++Depth;
        return true;
    }
    std::thread::id none;
    if (!Owner.compare_exchange_strong(none, self))
        return false;
    Depth = 1;
    return true;
}

void TRecursiveLock::lock() {
    const std::thread::id self = std::this_thread::get_id();
    if (TryTake(self))
        return;
    // Counted before the attempt under the mutex: an unlock that gives the lock back after the
    // attempt failed sees the waiter and wakes it (both sides use sequentially consistent order).
    std::unique_lock lock(Mutex);
    Waiters.fetch_add(1);
    while (!TryTake(self))
        Free.wait(lock);
    Waiters.fetch_sub(1);
}

bool TRecursiveLock::try_lock() {
    return TryTake(std::this_thread::get_id());
}

void TRecursiveLock::unlock() {
    if (Owner.load(std::memory_order_relaxed) != std::this_thread::get_id() || --Depth > 0)
        return;
    Owner.store(std::thread::id());
    if (Waiters.load() == 0)
        return;
    // Taking the mutex once makes sure a waiter that saw the lock held is waiting by now.
    { std::lock_guard wait(Mutex); }
    Free.notify_one();
}
