// The route search's hops: one row per hop (number, address, time) through
// a recorded route of echoes, the end of the route at the target, an
// unreachable answer, an error, the last hop, and cancels (a running hop and
// a hop still waiting in the pool's queue); the route search behind the
// progress runner it is given, cancelled from there.

#include <winsock2.h>
#include <ws2tcpip.h>
#include <iphlpapi.h>
#include <icmpapi.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

#include "FakeProgress.h"
#include "FakeRoute.h"
#include "TestSupport.h"
#include "foundation/Worker.h"
#include "results/ResultColumns.h"
#include "results/ResultTestSupport.h"
#include "results/SearchResultList.h"
#include "results/SearchTarget.h"
#include "search/Search.h"
#include "search/SearchThread.h"
#include "settings/ValueTree.h"
#include "settings/SelConf.h"
#include "search/TracertSearcher.h"
#include "search/workers/PingWorker.h"
#include "search/workers/TracertWorker.h"

namespace {

// A route-mode list on the test database.
struct RouteRows {
    RouteRows() {
        TESTS::EnsureResultTables();
        list = std::make_unique<RESULTLIST::SearchResultList>(&view, 30);
        list->mode = RESULTLIST::FIND_ROUTE;
        list->ipType = RESULTLIST::IPTYPE_V4;
        EXPECT_TRUE(list->InitColumns(TESTS::Shown({}), RESULTLIST::DispItemTitles()));
    }
    // Rows in hop order: number, address, host name, time.
    std::vector<std::vector<std::wstring>> Rows() {
        std::vector<std::vector<std::wstring>> rows;
        list->ForEachRowInOrder([&](const std::vector<std::wstring>& texts) {
            rows.push_back(texts);
            return true;
        });
        return rows;
    }
    TESTS::FakeListView view;
    std::unique_ptr<RESULTLIST::SearchResultList> list;
};

using Rows = std::vector<std::vector<std::wstring>>;

std::unique_ptr<TracertSearcher> MakeSearcher(RouteRows& rows, int maxHop, unsigned threads = 4,
                                              const wchar_t* target = L"10.200.2.2") {
    auto searcher = std::make_unique<TracertSearcher>(nullptr, nullptr, threads, target,
                                                      static_cast<uint16_t>(AF_INET), 500, maxHop, false, L"");
    searcher->list = rows.list.get();
    return searcher;
}

// Runs the searcher on a search thread; false when it did not end in time.
bool RunToEnd(std::unique_ptr<TracertSearcher> searcher, DWORD milliseconds,
              const std::function<void(TracertSearcher&)>& meanwhile = {}) {
    TracertSearcher* raw = searcher.get();
    SearchThread thread(std::move(searcher));
    std::atomic<bool> completed{false};
    thread.start([&] { completed = true; });
    if (meanwhile) meanwhile(*raw);
    for (DWORD waited = 0; !completed && waited < milliseconds; waited += 10) Sleep(10);
    return completed;
}

}  // namespace

TEST(TracertWorker, ResultCodesGiveTheRowTextsAndTheEndOfTheRoute) {
    struct Case {
        int code;
        uint32_t hop;
        bool row;
        const wchar_t* address;
        const wchar_t* time;
        bool last;
    } cases[] = {
        {IP::PING_REPLY, 3, true, L"10.0.0.9", L"12", true},
        {IP::PING_TIMEOUT, 2, true, L"", L"Time Out", false},
        {IP::PING_TTL_EXPIRED, 2, true, L"10.0.0.9", L"12", false},
        {IP::PING_TTL_EXPIRED, 5, true, L"10.0.0.9", L"TTL Expired", false},
        {IP::PING_NET_UNREACHABLE, 2, true, L"10.0.0.9", L"Unreachable", true},
        {IP::PING_HOST_UNREACHABLE, 2, true, L"10.0.0.9", L"Unreachable", true},
        {IP::PING_PROTOCOL_UNREACHABLE, 2, true, L"10.0.0.9", L"Unreachable", true},
        {IP::PING_PORT_UNREACHABLE, 2, true, L"10.0.0.9", L"Unreachable", true},
        {IP::PING_ERROR, 2, false, L"", L"", false},
        {-1, 2, false, L"", L"", false},
    };
    for (const auto& c : cases) {
        WORKER::TracertWorker::Outcome out;
        EXPECT_EQ(WORKER::TracertWorker::Decide(c.code, L"10.0.0.9", 12, c.hop, 5, out), c.row) << c.code;
        if (!c.row) continue;
        EXPECT_EQ(out.address, c.address) << c.code;
        EXPECT_EQ(out.time, c.time) << c.code;
        EXPECT_EQ(out.lastHop, c.last) << c.code;
        EXPECT_EQ(out.clearName, c.code == IP::PING_TIMEOUT);
    }
}

TEST(TracertSearcher, OneRowPerHopUntilTheTargetAnswers) {
    RouteRows rows;
    TESTS::RecordedRoute route({{1, {IP_TTL_EXPIRED_TRANSIT, L"10.200.1.2", 1}},
                         {2, {IP_REQ_TIMED_OUT, nullptr, 0, 0}},
                         {3, {IP_SUCCESS, L"10.200.2.2", 4}}});
    ASSERT_TRUE(RunToEnd(MakeSearcher(rows, 30), 10000));
    EXPECT_EQ(rows.Rows(), (Rows{{L"1", L"10.200.1.2", L"", L"1"},
                                 {L"2", L"", L"", L"Time Out"},
                                 {L"3", L"10.200.2.2", L"", L"4"}}));
    // Nothing is sent past the target, and each hop limit once, in order.
    EXPECT_EQ(route.Sent(), (std::vector<int>{1, 2, 3}));
}

TEST(TracertSearcher, TheRouteEndsAtTheLastHopAnUnreachableAnswerOrAnError) {
    struct Case {
        int maxHop;
        std::map<int, TESTS::Answer> hops;
        Rows rows;
        std::vector<int> sent;
    };
    const Case cases[] = {
        // The last hop still expires: its time reads so.
        {2,
         {{1, {IP_TTL_EXPIRED_TRANSIT, L"10.200.1.2", 1}}, {2, {IP_TTL_EXPIRED_TRANSIT, L"10.200.1.3", 2}}},
         {{L"1", L"10.200.1.2", L"", L"1"}, {L"2", L"10.200.1.3", L"", L"TTL Expired"}},
         {1, 2}},
        // One hop at most: one echo, no wait for it in the searcher.
        {1, {{1, {IP_TTL_EXPIRED_TRANSIT, L"10.200.1.2", 1}}}, {{L"1", L"10.200.1.2", L"", L"TTL Expired"}}, {1}},
        {5,
         {{1, {IP_TTL_EXPIRED_TRANSIT, L"10.200.1.2", 1}}, {2, {IP_DEST_HOST_UNREACHABLE, L"10.200.1.2", 3}}},
         {{L"1", L"10.200.1.2", L"", L"1"}, {L"2", L"10.200.1.2", L"", L"Unreachable"}},
         {1, 2}},
        // An error writes no row and ends the route.
        {5, {{1, {IP_TTL_EXPIRED_TRANSIT, L"10.200.1.2", 1}}, {2, {IP_BAD_DESTINATION, nullptr, 0}}},
         {{L"1", L"10.200.1.2", L"", L"1"}}, {1, 2}},
        {0, {}, {}, {}},
    };
    for (const auto& c : cases) {
        RouteRows rows;
        TESTS::RecordedRoute route(c.hops);
        ASSERT_TRUE(RunToEnd(MakeSearcher(rows, c.maxHop), 10000)) << c.maxHop;
        EXPECT_EQ(rows.Rows(), c.rows) << c.maxHop;
        EXPECT_EQ(route.Sent(), c.sent) << c.maxHop;
    }
}

TEST(TracertSearcher, ATargetThatIsNoAddressEndsTheRouteWithoutARow) {
    TESTS::TraceCapture trace;
    RouteRows rows;
    TESTS::RecordedRoute route({});
    ASSERT_TRUE(RunToEnd(MakeSearcher(rows, 5, 4, L"not-an-address"), 10000));
    EXPECT_TRUE(rows.Rows().empty());
    EXPECT_TRUE(route.Sent().empty());
    EXPECT_NE(trace.Text().find(L"IPアドレス変換失敗：not-an-address"), std::wstring::npos);
    EXPECT_NE(trace.Text().find(L"TracertWorker 例外 1"), std::wstring::npos);
}

TEST(TracertSearcher, CancelEndsARunningHopAndPostsNoFurtherOne) {
    RouteRows rows;
    SYSTEM::UniqueHandle gate(CreateEventW(nullptr, TRUE, FALSE, nullptr));
    TESTS::RecordedRoute route({{1, {IP_TTL_EXPIRED_TRANSIT, L"10.200.1.2", 1, 1, true}}}, gate.get());
    ASSERT_TRUE(RunToEnd(MakeSearcher(rows, 30), 10000, [&](TracertSearcher& searcher) {
        while (route.Sent().empty()) Sleep(5);
        searcher.Cancel();
        SetEvent(gate.get());
    }));
    // The hop's echo came back after the cancel: no row, no second hop.
    EXPECT_TRUE(rows.Rows().empty());
    EXPECT_EQ(route.Sent(), (std::vector<int>{1}));
}

namespace {

// Holds the pool's only thread until it is cancelled.
class Blocker : public WORKER::Worker_Base {
public:
    void exec() override {
        if (!_start()) return;
        running = true;
        WaitForSingleObject(CancelEvent(), 10000);
        SetDone();
    }
    std::atomic<bool> running{false};
};

}  // namespace

TEST(TracertSearcher, CancelOfAHopStillInTheQueueEndsTheSearch) {
    RouteRows rows;
    TESTS::RecordedRoute route({{1, {IP_TTL_EXPIRED_TRANSIT, L"10.200.1.2", 1}}});
    auto searcher = MakeSearcher(rows, 30, 1);
    auto* blocker = new Blocker;
    searcher->Post(blocker);
    while (!blocker->running) Sleep(5);
    ASSERT_TRUE(RunToEnd(std::move(searcher), 10000, [&](TracertSearcher& s) {
        // Hop 1 waits behind the blocker; the searcher waits for hop 1.
        while (s.pool->PendingCount() == 0) Sleep(5);
        s.Cancel();
    }));
    EXPECT_TRUE(rows.Rows().empty());
    EXPECT_TRUE(route.Sent().empty());
}

TEST(PingWorker, AddressesAreParsedBeforeTheEchoAndIPv6TakesTheUnspecifiedSource) {
    TESTS::TraceCapture trace;
    TESTS::RecordedRoute route({{7, {IP_SUCCESS, L"127.0.0.1", 0}}});
    struct Case {
        const wchar_t* destination;
        int family;
        const wchar_t* source;
        bool sent;
        const wchar_t* traced;
    } cases[] = {
        {L"127.0.0.1", AF_INET, L"", true, nullptr},
        {L"0.0.0.0", AF_INET, L"", false, L"IPアドレス変換失敗：0.0.0.0"},
        {L"::1", AF_INET, L"", false, L"IPアドレス変換失敗：::1"},
        {L"::1", AF_INET6, L"::", true, nullptr},
        {L"::1", AF_INET6, L"", false, L"送信元IPアドレス変換失敗："},
        {L"127.0.0.1", 0, L"", false, nullptr},
    };
    for (const auto& c : cases) {
        const size_t before = route.Sent().size();
        WORKER::PingWorker ping(500, 7, c.destination, c.family, c.source);
        ping.exec();
        EXPECT_TRUE(ping.IsDone());
        EXPECT_EQ(route.Sent().size() - before, c.sent ? 1u : 0u) << c.destination;
        EXPECT_EQ(ping.Result(), c.sent ? IP::PING_REPLY : -1) << c.destination;
        if (c.traced) {
            EXPECT_NE(trace.Text().find(c.traced), std::wstring::npos) << c.traced;
        }
    }
    ASSERT_EQ(route.families.size(), 2u);
    EXPECT_EQ(route.families[1], AF_INET6);
    const in6_addr any{};
    EXPECT_EQ(std::memcmp(&route.sources[1], &any, sizeof(any)), 0);
}

TEST(SearchRoute, TheTargetGivesTheAddressFamilyOfTheList) {
    struct Case {
        const char* target;
        int family;
        int ipType;
    } cases[] = {
        {"127.0.0.1", AF_INET, 0},
        {"::1", AF_INET6, 1},
        // No target: family 0, shown as an IPv6 list.
        {"", 0, 1},
    };
    for (const auto& c : cases) {
        TESTS::TempDir dir;
        const std::string lines = std::string("[Corvale]\r\nFindType=2\r\nAddResult=1\r\n[RouteSearch]\r\nToAddress=") +
                                  c.target + "\r\n";
        SelConf conf(LoadIniAsObjectVar(dir.Write(L"s.ini", lines)));
        auto search = CreateSearch(conf);
        ASSERT_NE(search, nullptr) << c.target;
        EXPECT_EQ(search->GetSearchType(), 2);
        EXPECT_EQ(search->GetIpType(), c.ipType) << c.target;
        EXPECT_FALSE(search->IsAddResult());
        const std::wstring target(c.target, c.target + std::strlen(c.target));
        EXPECT_EQ(ResolveRouteTarget(target).si_family, c.family) << c.target;
    }
}

namespace {

// The route list as a search target without a window.
class RouteTarget : public RESULTLIST::SearchTarget {
public:
    RESULTLIST::SearchResultList* List() const override { return rows.list.get(); }
    HWND MdiChildHandle() const override { return nullptr; }
    std::wstring Title() const override { return L"検索結果1"; }
    std::vector<int> ShownLParams() const override { return {}; }
    RouteRows rows;
};

}  // namespace

TEST(SearchRoute, RunsItsHopsBehindTheRunnerItIsGivenUntilItsCancel) {
    RouteTarget target;
    target.rows.list->ipType = RESULTLIST::IPTYPE_V6;
    SYSTEM::UniqueHandle gate(CreateEventW(nullptr, TRUE, FALSE, nullptr));
    TESTS::RecordedRoute route({{1, {IP_TTL_EXPIRED_TRANSIT, L"10.200.1.2", 1}},
                                {2, {IP_TTL_EXPIRED_TRANSIT, L"10.200.1.3", 1, 1, true}}},
                               gate.get());
    auto runner = std::make_shared<TESTS::FakeProgressRunner>();
    runner->during = [&](TESTS::FakeProgressRunner& r, PROGRESS::Work& work) {
        while (route.Sent().size() < 2) Sleep(5);  // hop 2 is out
        r.Cancel(work);
        SetEvent(gate.get());
    };
    SEARCH::Services services;
    services.progress = runner;
    TESTS::TempDir dir;
    SelConf conf(LoadIniAsObjectVar(dir.Write(
        L"s.ini", "[Corvale]\r\nFindType=2\r\nThreadMax=4\r\n[RouteSearch]\r\nToAddress=10.200.9.9\r\n"
                  "TracertTTL=30\r\nTracertTimeOut=1000\r\nTracertDNS=0\r\n")));
    auto search = CreateSearch(conf, services);
    ASSERT_NE(search, nullptr);
    search->Start(&target);

    EXPECT_EQ(runner->runs, 1);
    EXPECT_EQ(runner->look.traceName, L"`anonymous-namespace'::SearchRoute::Start");
    EXPECT_TRUE(runner->look.topmostBars);
    EXPECT_EQ(runner->look.upperRange, 30);
    EXPECT_EQ(runner->sink->lower->GetRange(), 30);
    EXPECT_EQ(target.rows.list->ipType, RESULTLIST::IPTYPE_V4);
    const auto texts = runner->sink->Texts();
    EXPECT_NE(std::find(texts.begin(), texts.end(), L"ルート検索中( 1 / 30 )…"), texts.end());
    // Hop 1's row stays; hop 2 answered after the cancel and writes none.
    EXPECT_EQ(target.rows.Rows(), (Rows{{L"1", L"10.200.1.2", L"", L"1"}}));
    EXPECT_EQ(route.Sent(), (std::vector<int>{1, 2}));
}
