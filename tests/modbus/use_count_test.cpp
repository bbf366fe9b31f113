#include "modbus/use_count.h"

#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <thread>
#include <vector>

namespace {

TEST(UseCount, RemoverWaitsForTheLastUser) {
    TUseCount count;
    count.Enter();
    count.Enter();
    auto removed = std::async(std::launch::async, [&] { count.WaitUntilUnused(); });
    EXPECT_EQ(std::future_status::timeout, removed.wait_for(std::chrono::milliseconds(20)));
    count.Leave();
    EXPECT_EQ(std::future_status::timeout, removed.wait_for(std::chrono::milliseconds(20)));
    count.Leave();
    removed.get();
    count.WaitUntilUnused(); // nobody uses it: returns at once
}

// Users take a resource that a remover takes away again and again; once the remover has waited,
// it spoils the old resource. A user must never see a spoiled resource it took.
TEST(UseCount, NoUserSeesAResourceAfterItsRemoverWaited) {
    constexpr int Spoiled = -1;
    struct TResource {
        std::atomic<int> Value{1};
    };
    std::vector<TResource> resources(2000);
    std::atomic<TResource*> current{nullptr};
    std::atomic<bool> done{false};
    std::atomic<int> spoiledSeen{0};
    TUseCount count;
    std::vector<std::thread> users;
    for (int u = 0; u < 3; ++u)
        users.emplace_back([&] {
            while (!done.load()) {
                count.Enter();
                if (TResource* taken = current.load()) {
                    std::this_thread::yield();
                    if (taken->Value.load() == Spoiled)
                        ++spoiledSeen;
                }
                count.Leave();
            }
        });
    for (TResource& resource : resources) {
        current.store(&resource);
        std::this_thread::yield();
        current.exchange(nullptr);
        count.WaitUntilUnused();
        resource.Value.store(Spoiled);
    }
    done.store(true);
    for (std::thread& user : users)
        user.join();
    EXPECT_EQ(0, spoiledSeen.load());
}

} // namespace
