// One table read shared by the threads that ask at the same time: each
// caller gets a read that began after it asked, and fewer reads run than
// there are callers.

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <thread>
#include <vector>

#include "net/SharedRead.h"

namespace {

TEST(SharedRead, CallersShareReadsThatBeganAfterTheyAsked) {
    IP::SharedRead<long> shared;
    std::atomic<long> clock{0}, reads{0}, stale{0};
    std::vector<std::thread> threads;
    constexpr int kThreads = 32, kRounds = 20;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&] {
            for (int r = 0; r < kRounds; ++r) {
                const long asked = clock++;
                auto result = shared.Get([&](long& value) {
                    ++reads;
                    value = clock++;
                    Sleep(2);
                    return static_cast<DWORD>(NO_ERROR);
                });
                ASSERT_EQ(result.rc, static_cast<DWORD>(NO_ERROR));
                ASSERT_TRUE(result.value);
                if (*result.value <= asked) ++stale;
            }
        });
    for (auto& t : threads) t.join();
    EXPECT_EQ(stale.load(), 0) << "a read that began before the call was handed out";
    EXPECT_LT(reads.load(), kThreads * kRounds);
}

TEST(SharedRead, AMomentOfTheCallersOwnLetsAnEarlierFinishedReadServe) {
    IP::SharedRead<long> shared;
    long reads = 0;
    auto read = [&](long& value) {
        value = ++reads;
        return static_cast<DWORD>(NO_ERROR);
    };
    const uint64_t before = IP::TableMoment();
    Sleep(2);
    EXPECT_EQ(*shared.Get(read).value, 1);
    {
        // The read began after the moment: it serves again, without a read.
        IP::TableFreshness fresh(before);
        EXPECT_EQ(*shared.Get(read).value, 1);
        EXPECT_EQ(*shared.Get(read).value, 1);
        // An inner, later moment needs a read that began after it.
        Sleep(2);
        IP::TableFreshness later(IP::TableMoment());
        EXPECT_EQ(*shared.Get(read).value, 2);
        EXPECT_EQ(*shared.Get(read).value, 2);
    }
    // Without a moment every call gets a read of its own.
    EXPECT_EQ(*shared.Get(read).value, 3);
    EXPECT_EQ(IP::TableFreshness::Since(IP::TableKind::Neighbours), 0u);

    // Each kind of table has its own moment.
    IP::SharedRead<long> adapters(IP::TableKind::Adapters);
    long adapterReads = 0;
    auto readAdapters = [&](long& value) {
        value = ++adapterReads;
        return static_cast<DWORD>(NO_ERROR);
    };
    const uint64_t sweepBegan = IP::TableMoment();
    Sleep(2);
    EXPECT_EQ(*adapters.Get(readAdapters).value, 1);
    {
        Sleep(2);
        IP::TableFreshness fresh(IP::TableMoment(), sweepBegan);
        EXPECT_EQ(*adapters.Get(readAdapters).value, 1);
        EXPECT_EQ(*shared.Get(read).value, 4);
    }

    // Other threads keep their own moments (none here): each call reads.
    std::thread other([&] { EXPECT_EQ(*shared.Get(read).value, 5); });
    other.join();
}

TEST(SharedRead, SpacedReadsBeginTheSpacingApartAndStillServeOnlyFreshCallers) {
    constexpr DWORD kSpacingMs = 60;
    IP::SharedRead<long> shared(IP::TableKind::Neighbours, kSpacingMs);
    LARGE_INTEGER frequency;
    QueryPerformanceFrequency(&frequency);
    const auto msSince = [&](uint64_t moment, uint64_t since) {
        return static_cast<double>(moment - since) * 1000.0 / static_cast<double>(frequency.QuadPart);
    };
    std::vector<uint64_t> starts;
    std::atomic<long> clock{0}, stale{0};
    auto read = [&](long& value) {
        starts.push_back(IP::TableMoment());  // one read at a time
        value = clock++;
        return static_cast<DWORD>(NO_ERROR);
    };
    // Taken before the first read's own moment; every later read begins at
    // least the spacing after the one before, so the n-th read (from 0) can
    // not begin before n spacings have passed since here. A reader held up
    // on a busy machine only makes its read begin later.
    const uint64_t began = IP::TableMoment();
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t)
        threads.emplace_back([&] {
            for (int r = 0; r < 5; ++r) {
                const long asked = clock++;
                auto result = shared.Get(read);
                if (!result.value || *result.value <= asked) ++stale;
            }
        });
    for (auto& t : threads) t.join();
    EXPECT_EQ(stale.load(), 0);
    ASSERT_GE(starts.size(), 2u);
    // 40 calls, and at least one read more than each thread's own rounds.
    EXPECT_LT(starts.size(), 40u);
    // A few milliseconds each for a sleep that ends early by a clock tick.
    for (size_t i = 1; i < starts.size(); ++i)
        EXPECT_GE(msSince(starts[i], began), static_cast<double>(i) * (kSpacingMs - 5)) << "read " << i;

    // Unspaced, a read that is due starts at once.
    IP::SharedRead<long> unspaced;
    const ULONGLONG before = GetTickCount64();
    for (int i = 0; i < 5; ++i) unspaced.Get(read);
    EXPECT_LT(GetTickCount64() - before, 200u);
}

TEST(SharedRead, ErrorsAndExceptionsReachTheCaller) {
    IP::SharedRead<int> shared;
    auto failed = shared.Get([](int&) { return static_cast<DWORD>(ERROR_NOT_SUPPORTED); });
    EXPECT_EQ(failed.rc, static_cast<DWORD>(ERROR_NOT_SUPPORTED));
    EXPECT_THROW(shared.Get([](int&) -> DWORD { throw 7; }), int);
    // The next caller is not left waiting for the read that threw.
    auto ok = shared.Get([](int& v) {
        v = 3;
        return static_cast<DWORD>(NO_ERROR);
    });
    ASSERT_TRUE(ok.value);
    EXPECT_EQ(*ok.value, 3);
}

}  // namespace
