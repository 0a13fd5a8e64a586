// The route search from its settings into a real result window, with its
// progress dialog: a loopback target answers at the first hop, a host behind
// a router namespace at the second, and the dialog's cancel button ends a
// route whose hop is still out. Through a chain of two router namespaces the
// routers answer hop by hop: over raw sockets everywhere, through the
// system's ICMP service where it passes their time-exceeded answers on.

#include <winsock2.h>
#include <ws2tcpip.h>
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "FakeRoute.h"
#include "NetnsHosts.h"
#include "RawSocketPing.h"
#include "ResultTestSupport.h"
#include "ResultWindowInFrame.h"
#include "TestFrame.h"
#include "TestSupport.h"
#include "foundation/UniqueHandle.h"
#include "resources/search_progress_ids.h"
#include "results/SearchResultDlg.h"
#include "search/Search.h"
#include "search/SearchProgressDialog.h"
#include "settings/SelConf.h"
#include "settings/ValueTree.h"

namespace {

// The progress dialog of this thread, once it is up.
HWND FindProgressDialog(DWORD thread) { return FindThreadDialog(thread, IDC_PROGRESS_CANCEL); }

class RouteSearch : public ::testing::Test {
protected:
    void SetUp() override {
        TESTS::EnsureResultTables();
        window = std::make_unique<SearchResultDlg>(100, L"検索結果1", [this](const std::wstring&) { window.reset(); });
        ASSERT_TRUE(TESTS::OpenResultWindow(*window, frame));
        window->List()->mode = RESULTLIST::FIND_ROUTE;
        ASSERT_TRUE(window->List()->InitColumns(TESTS::Shown({}), RESULTLIST::DispItemTitles()));
    }
    void TearDown() override { PumpMessages(); }

    std::shared_ptr<Search> Make(const std::string& target, int ttl, int timeout = 1000) {
        const std::string lines = "[Corvale]\r\nFindType=2\r\nThreadMax=4\r\n[RouteSearch]\r\nToAddress=" + target +
                                  "\r\nTracertTTL=" + std::to_string(ttl) + "\r\nTracertTimeOut=" +
                                  std::to_string(timeout) + "\r\nTracertDNS=0\r\n";
        conf = std::make_unique<SelConf>(LoadIniAsObjectVar(dir.Write(L"s.ini", lines)));
        // Behind the program's progress dialog.
        SEARCH::Services services;
        services.progress = std::make_shared<ProgressDialogRunner>();
        return CreateSearch(*conf, services);
    }
    std::vector<std::vector<std::wstring>> Rows() {
        std::vector<std::vector<std::wstring>> rows;
        window->List()->ForEachRowInOrder([&](const std::vector<std::wstring>& texts) {
            rows.push_back(texts);
            return true;
        });
        return rows;
    }

    TESTS::TempDir dir;
    std::unique_ptr<SelConf> conf;
    TestFrame frame;
    std::unique_ptr<SearchResultDlg> window;
};

}  // namespace

TEST_F(RouteSearch, ALoopbackTargetAnswersAtTheFirstHop) {
    auto search = Make("127.0.0.1", 10);
    ASSERT_NE(search, nullptr);
    EXPECT_TRUE(search->Start(window.get()));
    PumpMessages();
    EXPECT_EQ(window->List()->ipType, RESULTLIST::IPTYPE_V4);
    auto rows = Rows();
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0][0], L"1");
    EXPECT_EQ(rows[0][1], L"127.0.0.1");
    EXPECT_EQ(rows[0][2], L"");
    ASSERT_FALSE(rows[0][3].empty());
    EXPECT_TRUE(iswdigit(rows[0][3][0]));
}

TEST_F(RouteSearch, TheCancelButtonEndsTheRouteWhileAHopIsOut) {
    SYSTEM::UniqueHandle gate(CreateEventW(nullptr, TRUE, FALSE, nullptr));
    TESTS::RecordedRoute route({{1, {IP_TTL_EXPIRED_TRANSIT, L"10.200.1.2", 1}},
                                {2, {IP_TTL_EXPIRED_TRANSIT, L"10.200.1.3", 1, 1, true}}},
                               gate.get());
    auto search = Make("10.200.9.9", 30);
    ASSERT_NE(search, nullptr);
    const DWORD self = GetCurrentThreadId();
    std::wstring status;
    std::thread driver([&] {
        HWND dialog = FindProgressDialog(self);
        if (!dialog) return;
        while (route.Sent().size() < 2) Sleep(5);  // hop 2 is out
        SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(IDC_PROGRESS_CANCEL, BN_CLICKED), 0);
        wchar_t text[256] = {};
        GetDlgItemTextW(dialog, IDC_PROGRESS_STATUS, text, 256);
        status = text;
        SetEvent(gate.get());
    });
    const ULONGLONG start = GetTickCount64();
    search->Start(window.get());
    driver.join();
    PumpMessages();
    EXPECT_LT(GetTickCount64() - start, 10000u);
    EXPECT_EQ(status, L"キャンセル中…");
    EXPECT_EQ(route.Sent(), (std::vector<int>{1, 2}));
    // Hop 1's row stays; hop 2 answered after the cancel and writes none.
    auto rows = Rows();
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0][1], L"10.200.1.2");
}

TEST_F(RouteSearch, AHostBehindARouterNamespaceAnswersAtTheSecondHop) {
    ASSERT_EQ(TESTS::RunHostsScript(L"up"), "ok") << "the test hosts could not be made";
    auto search = Make("10.200.2.2", 10);
    ASSERT_NE(search, nullptr);
    const bool finished = search->Start(window.get());
    TESTS::RunHostsScript(L"down");
    PumpMessages();
    EXPECT_TRUE(finished);
    auto rows = Rows();
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0][0], L"1");
    if (TESTS::RunningUnderWine()) {
        // Wine's ICMP service does not pass the router's time-exceeded
        // answer on: the first hop reads as silent.
        EXPECT_EQ(rows[0][1], L"");
        EXPECT_EQ(rows[0][3], L"Time Out");
    } else {
        EXPECT_EQ(rows[0][1], L"10.200.1.2");
    }
    EXPECT_EQ(rows[1][0], L"2");
    EXPECT_EQ(rows[1][1], L"10.200.2.2");
    ASSERT_FALSE(rows[1][3].empty());
    EXPECT_TRUE(iswdigit(rows[1][3][0]));
}

namespace {

// The chain of two routers, made once for its tests.
class RouteChain : public RouteSearch {
protected:
    static void SetUpTestSuite() { _hosts = TESTS::RunHostsScript(L"up"); }
    static void TearDownTestSuite() { TESTS::RunHostsScript(L"down"); }
    void SetUp() override {
        ASSERT_EQ(_hosts, "ok") << "the test hosts could not be made";
        RouteSearch::SetUp();
    }

    // A row as expected: "#" for a time cell stands for any round trip (a
    // number of milliseconds).
    struct Row {
        const wchar_t* address;
        const wchar_t* time;
    };
    void ExpectRows(const std::vector<Row>& expected) {
        const auto rows = Rows();
        ASSERT_EQ(rows.size(), expected.size());
        for (size_t i = 0; i < rows.size(); ++i) {
            SCOPED_TRACE("row " + std::to_string(i + 1));
            EXPECT_EQ(rows[i][0], std::to_wstring(i + 1));
            EXPECT_EQ(rows[i][1], expected[i].address);
            EXPECT_EQ(rows[i][2], L"");
            if (std::wstring(expected[i].time) == L"#") {
                ASSERT_FALSE(rows[i][3].empty());
                EXPECT_TRUE(std::all_of(rows[i][3].begin(), rows[i][3].end(), iswdigit)) << rows[i][3];
            } else {
                EXPECT_EQ(rows[i][3], expected[i].time);
            }
        }
    }

    static std::string _hosts;
};
std::string RouteChain::_hosts;

const wchar_t* const kRouterA = L"10.200.4.2";
const wchar_t* const kRouterB = L"10.200.5.2";

}  // namespace

TEST_F(RouteChain, OverRawSocketsEachRouterAnswersAtItsHop) {
    struct Case {
        const char* target;
        int maxHop;
        int timeout;
        std::vector<Row> rows;
    };
    const Row a{kRouterA, L"#"}, b{kRouterB, L"#"}, silent{L"", L"Time Out"};
    const Case cases[] = {
        // The target answers at the third hop, and the route ends there.
        {"10.200.6.2", 10, 1000, {a, b, {L"10.200.6.2", L"#"}}},
        // The maximum hop count runs out at router B.
        {"10.200.6.2", 2, 1000, {a, {kRouterB, L"TTL Expired"}}},
        // Nobody holds the address: router B gives up resolving it and
        // answers unreachable, which ends the route.
        {"10.200.6.99", 10, 5000, {a, b, {kRouterB, L"Unreachable"}}},
        // A target that never answers: the hops after the routers time out
        // up to the maximum hop count.
        {"10.200.6.130", 4, 500, {a, b, silent, silent}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.target) + " max " + std::to_string(c.maxHop));
        window->List()->DeleteRows();
        window->List()->ClearListView();
        TESTS::RawSocketRoute route;
        auto search = Make(c.target, c.maxHop, c.timeout);
        ASSERT_NE(search, nullptr);
        EXPECT_TRUE(search->Start(window.get()));
        PumpMessages();
        ExpectRows(c.rows);
        std::vector<int> hops;
        for (size_t hop = 1; hop <= c.rows.size(); ++hop) hops.push_back(static_cast<int>(hop));
        EXPECT_EQ(route.Sent(), hops);
    }
    RedrawWindow(nullptr, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
    PumpMessages();
    SaveScreenshot(L"corvale5_route_chain.png");
}

TEST_F(RouteChain, ThroughTheSystemsIcmpServiceTheTargetIsFoundAtTheThirdHop) {
    auto search = Make("10.200.6.2", 10);
    ASSERT_NE(search, nullptr);
    EXPECT_TRUE(search->Start(window.get()));
    PumpMessages();
    if (TESTS::RunningUnderWine()) {
        // The routers' time-exceeded answers do not come through: their
        // hops read as silent, and the route goes on past them.
        ExpectRows({{L"", L"Time Out"}, {L"", L"Time Out"}, {L"10.200.6.2", L"#"}});
    } else {
        ExpectRows({{kRouterA, L"#"}, {kRouterB, L"#"}, {L"10.200.6.2", L"#"}});
    }
}

TEST_F(RouteChain, TheCancelButtonEndsARouteToASilentTargetWithinTheEchoOut) {
    TESTS::RawSocketRoute route;
    const int timeout = 1500;
    auto search = Make("10.200.6.130", 30, timeout);
    ASSERT_NE(search, nullptr);
    const DWORD self = GetCurrentThreadId();
    ULONGLONG clicked = 0;
    std::thread driver([&] {
        HWND dialog = FindProgressDialog(self);
        if (!dialog) return;
        // Hop 3 has timed out and written its row; hop 4's echo is out.
        for (ULONGLONG end = GetTickCount64() + 10000; route.Sent().size() < 4 && GetTickCount64() < end;) Sleep(5);
        Sleep(200);
        clicked = GetTickCount64();
        SendMessageW(GetDlgItem(dialog, IDC_PROGRESS_CANCEL), BM_CLICK, 0, 0);
    });
    search->Start(window.get());
    const ULONGLONG ended = GetTickCount64();
    driver.join();
    PumpMessages();
    ASSERT_NE(clicked, 0u);
    // The echo that is out is not cut short; nothing after it is sent.
    EXPECT_LT(ended - clicked, static_cast<ULONGLONG>(timeout) + 1000u);
    EXPECT_EQ(route.Sent(), (std::vector<int>{1, 2, 3, 4}));
    ExpectRows({{kRouterA, L"#"}, {kRouterB, L"#"}, {L"", L"Time Out"}});
}
