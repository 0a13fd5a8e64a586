#include <gtest/gtest.h>

#include <stdexcept>
#include <thread>

#include "foundation/Synchronization.h"
#include "foundation/ScopeExit.h"

TEST(CSLock, LeavesTheSectionWhenTheBlockEndsByAnException) {
    CriticalSection cs;
    try {
        CSLock lock(cs);
        throw std::runtime_error("x");
    } catch (const std::runtime_error&) {
    }
    bool entered = false;
    std::thread other([&] {
        entered = cs.TryEnter();
        if (entered) cs.Leave();
    });
    other.join();
    EXPECT_TRUE(entered);
}

TEST(ScopeExit, RunsOnceEitherEarlyOrAtTheEnd) {
    int runs = 0;
    {
        SYSTEM::ScopeExit guard([&] { ++runs; });
        guard.Execute();
        EXPECT_EQ(runs, 1);
    }
    EXPECT_EQ(runs, 1);
    {
        SYSTEM::ScopeExit guard([&] { ++runs; });
    }
    EXPECT_EQ(runs, 2);
}
