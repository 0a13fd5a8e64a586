#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "FakeProviderTree.h"
#include "TestSupport.h"
#include "foundation/ThreadPool.h"
#include "net/NetQueries.h"
#include "net/FakeNetApi.h"
#include "search/workers/HostEnumWorker.h"

namespace {

using TESTS::Container;
using TESTS::Server;
using TESTS::Share;

struct Found {
    std::mutex lock;
    std::vector<std::wstring> hosts;  // "name|group", in report order
    std::atomic<int> completions{0};

    WORKER::HostEnumWorker::HostFn OnHost() {
        return [this](const WORKER::NtwkHostInfo& h) {
            EXPECT_TRUE(h.is_computer);
            std::lock_guard<std::mutex> guard(lock);
            hosts.push_back(h.host + L"|" + h.domain);
        };
    }
    std::vector<std::wstring> Sorted() {
        std::lock_guard<std::mutex> guard(lock);
        auto out = hosts;
        std::sort(out.begin(), out.end());
        return out;
    }
};

struct HostEnum : testing::Test {
    std::shared_ptr<TESTS::FakeProviderTree> fake = std::make_shared<TESTS::FakeProviderTree>();
    TESTS::ScopedNetApi scoped{fake};
    std::wstring self = IP::JoinInfo().computerName;
    Found found;
    NETRESOURCEW root{};

    // The provider's root, a domain tree three containers deep and this
    // computer's workgroup, which lists this computer too.
    void SetUp() override {
        ASSERT_FALSE(self.empty());
        fake->tree[L""] = {Container(L"WORKGROUP"), Container(L"CORP")};
        fake->tree[L"WORKGROUP"] = {Server(self), Server(L"PC2"), Share(L"\\\\PC2\\share")};
        fake->tree[L"CORP"] = {Server(L"SRV1"), Container(L"SUB"), Container(L"EMPTY")};
        fake->tree[L"SUB"] = {Container(L"DEEP"), Server(L"SRV2")};
        fake->tree[L"DEEP"] = {Server(L"SRV3"), Server(L"SRV4")};
        root.dwScope = RESOURCE_GLOBALNET;
        root.dwDisplayType = RESOURCEDISPLAYTYPE_DOMAIN;
        root.dwUsage = RESOURCEUSAGE_CONTAINER;
        root.lpRemoteName = group;
        root.lpProvider = const_cast<wchar_t*>(L"Microsoft Windows Network");
    }
    void TearDown() override { Reset(); }

    // Posts a top job for `root` to the pool of `threads` (made on first use).
    WORKER::HostEnumWorker* Post(unsigned threads) {
        if (!pool) pool = std::make_unique<SYSTEM::ThreadPool>(threads);
        jobs.push_back(std::make_unique<WORKER::HostEnumWorker>(pool.get(), &root, found.OnHost(),
                                                                [this] { ++found.completions; }));
        pool->Push(jobs.back().get());
        return jobs.back().get();
    }
    // As a searcher does: the pool ends before its jobs are deleted.
    void Reset() {
        pool.reset();
        jobs.clear();
        found.hosts.clear();
        found.completions = 0;
    }

    wchar_t group[32] = L"";
    std::vector<std::unique_ptr<WORKER::HostEnumWorker>> jobs;
    std::unique_ptr<SYSTEM::ThreadPool> pool;
};

}  // namespace

TEST_F(HostEnum, NestedDomainsOnOneThreadReportEveryHostOnce) {
    for (unsigned threads : {1u, 4u}) {
        Reset();
        auto* worker = Post(threads);
        ASSERT_EQ(worker->Wait(20000), WAIT_OBJECT_0) << threads << " threads";
        EXPECT_EQ(found.completions.load(), 1);
        std::vector<std::wstring> expected = {self + L"|WORKGROUP", L"PC2|WORKGROUP", L"SRV1|CORP",
                                              L"SRV2|SUB",          L"SRV3|DEEP",     L"SRV4|DEEP"};
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(found.Sorted(), expected);
        // This computer comes first, before any enumeration result.
        EXPECT_EQ(found.hosts.front(), self + L"|WORKGROUP");
    }
}

TEST_F(HostEnum, OnlyAGroupOfItsOwnReportsThisComputer) {
    struct Case {
        const wchar_t* group;
        std::vector<std::wstring> hosts;
    } cases[] = {
        {L"WORKGROUP", {self + L"|WORKGROUP", L"PC2|WORKGROUP"}},
        {L"DEEP", {L"SRV3|DEEP", L"SRV4|DEEP"}},
    };
    for (const auto& c : cases) {
        Reset();
        wcscpy_s(group, c.group);
        auto* worker = Post(1);
        ASSERT_EQ(worker->Wait(20000), WAIT_OBJECT_0);
        auto expected = c.hosts;
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(found.Sorted(), expected) << c.group;
    }
}

TEST_F(HostEnum, FailedContainerIsTracedAndTheRestStillReported) {
    TESTS::TraceCapture trace;
    fake->failing = {L"SUB"};
    auto* worker = Post(2);
    ASSERT_EQ(worker->Wait(20000), WAIT_OBJECT_0);
    EXPECT_EQ(found.completions.load(), 1);
    EXPECT_EQ(found.Sorted(), (std::vector<std::wstring>{L"PC2|WORKGROUP", L"SRV1|CORP", self + L"|WORKGROUP"}));
    EXPECT_NE(trace.Text().find(L"ネットワークリソース列挙失敗"), std::wstring::npos);

    // A root that cannot be enumerated ends the job too.
    found.hosts.clear();
    fake->failing = {L""};
    auto* failed = Post(2);
    ASSERT_EQ(failed->Wait(20000), WAIT_OBJECT_0);
    EXPECT_EQ(found.completions.load(), 2);
}

TEST_F(HostEnum, CancelEndsTheTreeWhetherJobsRunOrWait) {
    // One job is held inside its enumeration while the others wait in the
    // pool; the cancel comes from the searcher (the pool drops the waiting
    // jobs) or from the top job alone.
    for (bool throughPool : {true, false}) {
        SCOPED_TRACE(throughPool ? "pool" : "top job");
        Reset();
        SYSTEM::UniqueHandle gate(CreateEventW(nullptr, TRUE, FALSE, nullptr));
        fake->gate = gate.get();
        fake->gated = {L"WORKGROUP"};
        auto* worker = Post(1);
        while (fake->waiting.load() == 0) Sleep(5);  // WORKGROUP holds the one thread; CORP waits
        if (throughPool)
            pool->CancelAll();
        else
            worker->Cancel();
        SetEvent(gate.get());
        ASSERT_EQ(worker->Wait(20000), WAIT_OBJECT_0);
        EXPECT_EQ(found.completions.load(), 1);
        EXPECT_EQ(found.Sorted(), std::vector<std::wstring>{self + L"|WORKGROUP"});
        Reset();
        fake->gated.clear();
    }
}

TEST(HostEnumStandalone, CancelledBeforeItRunsEndsAtOnce) {
    NETRESOURCEW root{};
    std::atomic<int> calls{0};
    SYSTEM::ThreadPool pool(1);
    WORKER::HostEnumWorker worker(&pool, &root, [&](const WORKER::NtwkHostInfo&) { ++calls; }, [&] { ++calls; });
    worker.Cancel();
    EXPECT_TRUE(worker.IsDone());
    worker.exec();  // as the pool would, had it not dropped the job
    EXPECT_EQ(calls.load(), 0);
}

TEST(HostEnumPlatform, WithoutANetworkProviderOnlyThisComputerIsReported) {
    // The platform's enumeration answers that there is no network here.
    TESTS::TraceCapture trace;
    TESTS::ScopedNetApi platform{std::make_shared<IP::PlatformNetApi>()};
    const IP::JoinInfo join;
    NETRESOURCEW root{};
    root.dwScope = RESOURCE_GLOBALNET;
    root.dwDisplayType = RESOURCEDISPLAYTYPE_DOMAIN;
    root.dwUsage = RESOURCEUSAGE_CONTAINER;
    root.lpRemoteName = const_cast<wchar_t*>(L"");
    root.lpProvider = const_cast<wchar_t*>(L"Microsoft Windows Network");
    std::vector<std::wstring> hosts;
    std::atomic<int> completions{0};
    auto pool = std::make_unique<SYSTEM::ThreadPool>(1);
    auto worker = std::make_unique<WORKER::HostEnumWorker>(
        pool.get(), &root, [&](const WORKER::NtwkHostInfo& h) { hosts.push_back(h.host + L"|" + h.domain); },
        [&] { ++completions; });
    pool->Push(worker.get());
    ASSERT_EQ(worker->Wait(20000), WAIT_OBJECT_0);
    pool.reset();
    EXPECT_EQ(completions.load(), 1);
    EXPECT_EQ(hosts, std::vector<std::wstring>{join.computerName + L"|" + join.workgroup});
    EXPECT_NE(trace.Text().find(L"ネットワークリソース列挙失敗"), std::wstring::npos);
}
