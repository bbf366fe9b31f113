#pragma once
// A recursive ownership lock in the manner of the platform's critical sections. Ownership is an
// atomic owner field: a lock nobody holds is taken, and given back, with one atomic operation
// each; only a thread that has to wait uses the private mutex, which is never held while the lock
// is, so locks of this kind never nest mutexes among themselves. An unlock by a thread that does
// not hold the lock does nothing. Usable with std::lock_guard and std::unique_lock.

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

class TRecursiveLock {
public:
    void lock() {
        const std::thread::id self = std::this_thread::get_id();
        if (!TryTake(self))
            WaitAndTake(self);
    }
    bool try_lock() { return TryTake(std::this_thread::get_id()); }
    void unlock() {
        if (Owner.load(std::memory_order_relaxed) != std::this_thread::get_id() || --Depth > 0)
            return;
        Owner.store(std::thread::id());
        if (Waiters.load() != 0)
            WakeOne();
    }

private:
    // Only the owner ever stores its own id, so a thread that reads its id there holds the lock.
    bool TryTake(std::thread::id self) {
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
    void WaitAndTake(std::thread::id self);
    void WakeOne();

    std::atomic<std::thread::id> Owner{};
    int Depth = 0; // touched only by the owner
    std::atomic<int> Waiters{0};
    std::mutex Mutex;
    std::condition_variable Free;
};
