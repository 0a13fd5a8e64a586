#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "net/NbtController.h"

TEST(NbtController, LimitsTheQueriesRunningAtOnce) {
    auto& nbt = IP::NbtController::GetInstance();
    nbt.SetLimit(2);
    std::atomic<int> inside{0}, peak{0};
    std::vector<std::thread> threads;
    for (int i = 0; i < 8; ++i) {
        threads.emplace_back([&] {
            nbt.AddRef();
            int now = ++inside;
            int p = peak.load();
            while (now > p && !peak.compare_exchange_weak(p, now)) {
            }
            Sleep(20);
            --inside;
            nbt.Release();
        });
    }
    for (auto& t : threads) t.join();
    EXPECT_EQ(peak.load(), 2);
    EXPECT_EQ(nbt.GetCount(), 0);

    nbt.SetLimit(0);  // no limit
    for (int i = 0; i < 5; ++i) nbt.AddRef();
    EXPECT_EQ(nbt.GetCount(), 5);
    for (int i = 0; i < 5; ++i) nbt.Release();
}
