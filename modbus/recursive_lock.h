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
    void lock();
    bool try_lock();
    void unlock();

private:
    bool TryTake(std::thread::id self);

    std::atomic<std::thread::id> Owner{};
    int Depth = 0; // touched only by the owner
    std::atomic<int> Waiters{0};
    std::mutex Mutex;
    std::condition_variable Free;
};
