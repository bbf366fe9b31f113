/*
 * Checks that TRecursiveLock lets its owning thread lock again, and keeps others out until the
 * owner's last unlock. It also checks that an unlock by a non-owner is ignored and that threads
 * are excluded under contention.
 */
#include "modbus/recursive_lock.h"

#include <gtest/gtest.h>

#include <future>
#include <mutex>
#include <thread>
#include <vector>

namespace {

TEST(RecursiveLock, OwnerTakesItAgainOthersWaitForTheLastUnlock) {
    TRecursiveLock lock;
    lock.lock();
    lock.lock();
    // Each call tries the lock from a fresh thread; the try must fail while any of the owner's
    // locks remain.
    auto other = [&] { return std::async(std::launch::async, [&] { return lock.try_lock(); }); };
    EXPECT_FALSE(other().get());
    lock.unlock();
    EXPECT_FALSE(other().get()); // still held once
    // An unlock by a thread that does not hold it changes nothing.
    std::async(std::launch::async, [&] { lock.unlock(); }).get();
    EXPECT_FALSE(other().get());
    lock.unlock();
    auto taken = other();
    EXPECT_TRUE(taken.get());
}

TEST(RecursiveLock, ExcludesOtherThreadsUnderContention) {
    TRecursiveLock lock;
    long counter = 0; // guarded by lock only
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&] {
            for (int i = 0; i < 20000; ++i) {
                // Nested guards take the lock twice per step; 4 threads × 20000 steps give exactly
                // 80000 only if no increment is lost.
                std::lock_guard outer(lock);
                std::lock_guard inner(lock);
                ++counter;
            }
        });
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(80000, counter);
}

} // namespace
