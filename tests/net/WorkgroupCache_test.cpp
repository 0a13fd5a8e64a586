#include <gtest/gtest.h>

#include <atomic>
#include <list>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "FakeNetApi.h"
#include "net/WorkgroupCache.h"

namespace {

// What one request received.
struct Served {
    std::mutex lock;
    std::vector<std::list<std::wstring>> lists;
    int finishes = 0;
    HANDLE finished = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    ~Served() { CloseHandle(finished); }
    IP::WorkgroupCache::ListFn List() {
        return [this](std::list<std::wstring>& names) {
            std::lock_guard<std::mutex> guard(lock);
            lists.push_back(names);
        };
    }
    IP::WorkgroupCache::FinishFn Finish() {
        return [this] {
            {
                std::lock_guard<std::mutex> guard(lock);
                ++finishes;
            }
            SetEvent(finished);
        };
    }
};

struct CacheFixture : testing::Test {
    std::shared_ptr<TESTS::FakeNetApi> fake = std::make_shared<TESTS::FakeNetApi>();
    TESTS::ScopedNetApi scoped{fake};
};

using WorkgroupCache = CacheFixture;

}  // namespace

TEST_F(WorkgroupCache, RequestsPostedTogetherGetTheSameList) {
    fake->children = {L"WORKGROUP", L"営業部"};
    HANDLE gate = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    fake->enumWait = gate;
    Served first, a, b;
    IP::WorkgroupCache cache;
    cache.Request(first.List(), first.Finish());  // the thread takes it and waits at the gate
    while (!cache.IsBusy()) Sleep(5);
    cache.Request(a.List(), a.Finish());
    cache.Request(b.List(), b.Finish());
    SetEvent(gate);
    ASSERT_EQ(WaitForSingleObject(a.finished, 10000), WAIT_OBJECT_0);
    ASSERT_EQ(WaitForSingleObject(b.finished, 10000), WAIT_OBJECT_0);
    const std::list<std::wstring> expected = {L"WORKGROUP", L"営業部"};
    EXPECT_EQ(a.lists, std::vector<std::list<std::wstring>>{expected});
    EXPECT_EQ(b.lists, std::vector<std::list<std::wstring>>{expected});
    EXPECT_EQ(a.finishes, 1);
    EXPECT_EQ(fake->enumCalls, 2);  // one pass for the first, one for the two together
    CloseHandle(gate);
}

TEST_F(WorkgroupCache, WithoutChildrenTheLocalWorkgroup) {
    fake->wksta[L""] = {500, L"PC", L"LOCALGROUP", 10, 0};
    Served s;
    IP::WorkgroupCache cache;
    cache.Request(s.List(), s.Finish());
    ASSERT_EQ(WaitForSingleObject(s.finished, 10000), WAIT_OBJECT_0);
    EXPECT_EQ(s.lists, std::vector<std::list<std::wstring>>{{L"LOCALGROUP"}});
}

TEST_F(WorkgroupCache, CancelledRequestsAreNeverCalledBack) {
    fake->children = {L"WORKGROUP"};
    HANDLE gate = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    fake->enumWait = gate;
    Served taken, pending, later;
    {
        IP::WorkgroupCache cache;
        cache.Request(taken.List(), taken.Finish());
        while (!cache.IsBusy()) Sleep(5);  // the thread has taken it
        cache.Request(pending.List(), pending.Finish());
        // The dialog closes: Cancel returns at once although a batch is taken.
        ULONGLONG start = GetTickCount64();
        cache.Cancel();
        EXPECT_LT(GetTickCount64() - start, 100u);
        SetEvent(gate);
        while (cache.IsBusy()) Sleep(5);
        // A request after the cancel is served again.
        cache.Request(later.List(), later.Finish());
        ASSERT_EQ(WaitForSingleObject(later.finished, 10000), WAIT_OBJECT_0);
    }
    EXPECT_TRUE(taken.lists.empty());
    EXPECT_EQ(taken.finishes, 0);
    EXPECT_TRUE(pending.lists.empty());
    EXPECT_EQ(pending.finishes, 0);
    EXPECT_EQ(later.lists.size(), 1u);
    CloseHandle(gate);
}

TEST_F(WorkgroupCache, AtExitAPendingRequestGetsOnlyItsFinish) {
    HANDLE gate = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    fake->enumWait = gate;
    Served busy, pending;
    auto* cache = new IP::WorkgroupCache;
    cache->Request(busy.List(), busy.Finish());
    while (!cache->IsBusy()) Sleep(5);
    cache->Request(pending.List(), pending.Finish());
    std::thread end([cache] { delete cache; });
    Sleep(100);
    SetEvent(gate);
    end.join();
    EXPECT_EQ(pending.finishes, 1);
    EXPECT_TRUE(pending.lists.empty());
    EXPECT_EQ(busy.finishes, 1);
    CloseHandle(gate);
}
