#include "modbus/recursive_lock.h"

void TRecursiveLock::WaitAndTake(std::thread::id self) {
    // Counted before the attempt under the mutex: an unlock that gives the lock back after the
    // attempt failed sees the waiter and wakes it (both sides use sequentially consistent order).
    std::unique_lock lock(Mutex);
    Waiters.fetch_add(1);
    while (!TryTake(self))
        Free.wait(lock);
    Waiters.fetch_sub(1);
}

void TRecursiveLock::WakeOne() {
    // Taking the mutex once makes sure a waiter that saw the lock held is waiting by now.
    { std::lock_guard wait(Mutex); }
    Free.notify_one();
}
