#pragma once
// Counts the users of a resource that another thread may take away (a socket's descriptor), so
// that the one who takes it away can wait until the last user has left before it is destroyed.
// A user enters and then takes the resource; the remover takes the resource away from new users
// and then waits. Both orders are sequentially consistent, so either the user finds the resource
// gone or the remover sees the user and waits for it. Entering and leaving are one atomic
// operation each; only a waiting remover sleeps, and the last user to leave wakes it.

#include <atomic>

class TUseCount {
public:
    void Enter() { Users.fetch_add(1); }
    void Leave() {
        if (Users.fetch_sub(1) == 1 && Removers.load() > 0)
            Users.notify_all();
    }
    void WaitUntilUnused() {
        Removers.fetch_add(1);
        for (int users = Users.load(); users != 0; users = Users.load())
            Users.wait(users);
        Removers.fetch_sub(1);
    }

private:
    std::atomic<int> Users{0};
    std::atomic<int> Removers{0};
};
