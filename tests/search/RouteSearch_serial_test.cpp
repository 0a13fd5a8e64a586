// The route search from its settings into a real result window, with its
// progress dialog: a loopback target answers at the first hop, a host behind
// a router namespace at the second, and the dialog's cancel button ends a
// route whose hop is still out.

#include <winsock2.h>
#include <ws2tcpip.h>
#include <windows.h>

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "FakeRoute.h"
#include "NetnsHosts.h"
#include "ResultTestSupport.h"
#include "TestFrame.h"
#include "TestSupport.h"
#include "foundation/UniqueHandle.h"
#include "resources/search_progress_ids.h"
#include "results/SearchResultDlg.h"
#include "search/Search.h"
#include "settings/SelConf.h"
#include "settings/ValueTree.h"

namespace {

BOOL CALLBACK TakeProgressDialog(HWND hwnd, LPARAM out) {
    if (GetDlgItem(hwnd, IDC_PROGRESS_CANCEL) && IsWindowVisible(hwnd)) {
        *reinterpret_cast<HWND*>(out) = hwnd;
        return FALSE;
    }
    return TRUE;
}

// The progress dialog of this thread, once it is up.
HWND FindProgressDialog(DWORD thread) {
    for (int i = 0; i < 1000; ++i) {
        HWND found = nullptr;
        EnumThreadWindows(thread, &TakeProgressDialog, reinterpret_cast<LPARAM>(&found));
        if (found) return found;
        Sleep(10);
    }
    return nullptr;
}

class RouteSearch : public ::testing::Test {
protected:
    void SetUp() override {
        TESTS::EnsureResultTables();
        window = std::make_unique<SearchResultDlg>(100, L"検索結果1", [this](const std::wstring&) { window.reset(); });
        ASSERT_TRUE(window->RegistMdiChild(GetModuleHandleW(nullptr), frame.Client(), L"IDD_MAN", L"検索結果1",
                                           SearchResultDlg::kTemplate, &SearchResultDlg::DialogProc, 310, true,
                                           &frame));
        PumpMessages();
        window->List()->mode = RESULTLIST::FIND_ROUTE;
        ASSERT_TRUE(window->List()->InitColumns(TESTS::Shown({}), RESULTLIST::DispItemTitles()));
    }
    void TearDown() override { PumpMessages(); }

    std::shared_ptr<Search> Make(const std::string& target, int ttl) {
        const std::string lines = "[Corvale]\r\nFindType=2\r\nThreadMax=4\r\n[RouteSearch]\r\nToAddress=" + target +
                                  "\r\nTracertTTL=" + std::to_string(ttl) + "\r\nTracertTimeOut=1000\r\nTracertDNS=0\r\n";
        conf = std::make_unique<SelConf>(LoadIniAsObjectVar(dir.Write(L"s.ini", lines)));
        return CreateSearch(*conf);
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
    const bool wine = GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "wine_get_version") != nullptr;
    if (wine) {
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
