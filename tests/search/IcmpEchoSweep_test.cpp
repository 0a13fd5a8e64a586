// The ping sweep with no window at all: a result list without a list view
// as its target and a recording progress sink. A loopback range swept into
// the list with its rows, bars and texts, a cancel in the middle of a sweep,
// an empty scope, and the ping search taking the runner it is given.

#include <winsock2.h>
#include <ws2tcpip.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "FakeEchoSocket.h"
#include "FakeProgress.h"
#include "SweepTestSupport.h"
#include "TestSupport.h"
#include "foundation/StringUtil.h"
#include "results/ResultTestSupport.h"
#include "results/SearchResultList.h"
#include "results/SearchTarget.h"
#include "search/IcmpEchoSearcher.h"
#include "search/Search.h"
#include "settings/SelConf.h"
#include "settings/ValueTree.h"

using RESULTLIST::SearchResultList;
using TESTS::C;
using TESTS::Range;

namespace {

// A search target that is a bare result list.
class BareTarget : public RESULTLIST::SearchTarget {
public:
    BareTarget() {
        TESTS::EnsureResultTables();
        list = std::make_unique<SearchResultList>(&view, 100);
        list->mode = RESULTLIST::FIND_PING;
        EXPECT_TRUE(list->InitColumns(TESTS::Shown({DispItemID::IPV4, DispItemID::NET, DispItemID::MAC,
                                                     DispItemID::ICMP, DispItemID::DATE}),
                                      RESULTLIST::DispItemTitles()));
    }
    SearchResultList* List() const override { return list.get(); }
    HWND MdiChildHandle() const override { return nullptr; }
    std::wstring Title() const override { return L"検索結果1"; }
    std::vector<int> ShownLParams() const override { return {}; }

    // Address -> ICMP text of every stored row.
    std::map<std::wstring, std::wstring> Rows() { return TESTS::IcmpByAddress(*list); }

    TESTS::FakeListView view;
    std::unique_ptr<SearchResultList> list;
};

bool Has(const std::vector<std::wstring>& texts, const std::wstring& text) {
    return std::find(texts.begin(), texts.end(), text) != texts.end();
}

class SweepWithoutWindow : public ::testing::Test {
protected:
    SweepWithoutWindow() {
        settings.resultWindow = &target;
        settings.pingTimeOut = 300;
        settings.threadMax = 8;
        services.progress = runner;
    }

    BareTarget target;
    PingSearchSettings settings;
    std::shared_ptr<TESTS::FakeProgressRunner> runner = std::make_shared<TESTS::FakeProgressRunner>();
    SEARCH::Services services;
};

}  // namespace

TEST_F(SweepWithoutWindow, ALoopbackRangeGoesIntoTheListWithItsProgress) {
    settings.pingTimeOut = 2000;
    IcmpEchoSearcher<in_addr> searcher(in_addr{}, settings, services);
    searcher.scope = {Range("127.0.0.1", "127.0.0.20")};
    searcher.start();

    EXPECT_EQ(runner->runs, 1);
    EXPECT_EQ(runner->look.traceName, L"IcmpEchoSearcher<struct in_addr>::start");
    EXPECT_FALSE(runner->look.minimise);
    EXPECT_FALSE(runner->look.topmostBars);
    EXPECT_EQ(runner->owner, nullptr);
    EXPECT_EQ(&searcher.ProgressDialog(), runner->sink.get());
    EXPECT_FALSE(searcher.IsCancelled());

    auto rows = target.Rows();
    ASSERT_EQ(rows.size(), 20u);
    for (int i = 1; i <= 20; ++i) EXPECT_EQ(rows[L"127.0.0." + std::to_wstring(i)], L"○") << i;
    auto row = target.list->FindRow({{C(DispItemID::IPV4), L"127.0.0.7"}});
    ASSERT_TRUE(row);
    EXPECT_EQ(row->Cell(C(DispItemID::DATE))->Text().size(), 19u) << "yyyy/mm/dd hh:mm:ss";

    auto& sink = *runner->sink;
    EXPECT_EQ(sink.upper->GetRange(), 20);
    EXPECT_EQ(sink.upper->GetPos(), 20);
    EXPECT_EQ(sink.lower->GetRange(), 20);
    EXPECT_EQ(sink.lower->GetPos(), 20);
    const auto texts = sink.Texts();
    EXPECT_TRUE(Has(texts, L"127.0.0.7 スキャン終了"));
    EXPECT_TRUE(Has(texts, L"情報取得済…　20/20"));
    EXPECT_FALSE(Has(texts, L"キャンセル中…"));
}

TEST_F(SweepWithoutWindow, ACancelInTheMiddleEndsTheSweepAndKeepsTheRowsSoFar) {
    TESTS::ScopedFakeEcho echo;
    echo.network->answerAll = true;
    settings.pingInterval = 20;  // one echo per 20 ms: 200 addresses take 4 s
    settings.threadMax = 4;
    IcmpEchoSearcher<in_addr> searcher(in_addr{}, settings, services);
    searcher.scope = {Range("127.0.2.1", "127.0.2.200")};
    ULONGLONG cancelled = 0;
    runner->during = [&](TESTS::FakeProgressRunner& r, PROGRESS::Work& work) {
        for (ULONGLONG end = GetTickCount64() + 10000; r.sink->upper->GetPos() < 10 && GetTickCount64() < end;)
            Sleep(5);
        cancelled = GetTickCount64();
        r.Cancel(work);
    };
    searcher.start();

    EXPECT_TRUE(searcher.IsCancelled());
    ASSERT_NE(cancelled, 0u);
    EXPECT_LT(runner->endedTick - cancelled, 2000u);
    const int32_t swept = runner->sink->upper->GetPos();
    EXPECT_GE(swept, 10);
    EXPECT_LT(swept, 200);
    auto rows = target.Rows();
    EXPECT_GE(rows.size(), 1u);
    EXPECT_LT(rows.size(), 200u);
    // A row the cancel caught between its insert and its status keeps what
    // was written so far, never another status.
    for (const auto& [address, icmp] : rows)
        EXPECT_TRUE(icmp == L"○" || icmp.empty()) << STRING::ToUtf8(address) << " " << STRING::ToUtf8(icmp);
    EXPECT_LT(echo.network->Destinations().size(), 200u);
}

TEST_F(SweepWithoutWindow, AnEmptyScopeEndsAtOnceAndAnUnattendedRunIsShownMinimised) {
    TESTS::ScopedFakeEcho echo;
    settings.unattended = true;
    IcmpEchoSearcher<in_addr> searcher(in_addr{}, settings, services);
    searcher.start();
    EXPECT_EQ(runner->runs, 1);
    EXPECT_TRUE(runner->look.minimise);
    EXPECT_TRUE(echo.network->Destinations().empty());
    EXPECT_TRUE(target.Rows().empty());
    // A total of 0 leaves both maxima as they were.
    EXPECT_EQ(runner->sink->upper->GetRange(), 2147483647);
    EXPECT_EQ(runner->sink->lower->GetRange(), 2147483647);
    EXPECT_EQ(runner->sink->upper->GetPos(), 0);
}

TEST_F(SweepWithoutWindow, ThePingSearchSweepsBehindTheRunnerItIsGiven) {
    TESTS::ScopedFakeEcho echo;
    echo.network->answering = {"127.0.9.2", "127.0.9.3"};
    TESTS::TempDir dir;
    const std::string lines =
        "[Corvale]\r\nFindType=1\r\nThreadMax=4\r\n[IpSearch]\r\nIPTYPE=0\r\nPingTimeOut=100\r\nDNS=0\r\n"
        "Pings=1\r\nArp=0\r\n[SearchRange]\r\nRngeIpv4_1=0,127.0.9.1-127.0.9.4\r\n";
    SelConf conf(LoadIniAsObjectVar(dir.Write(L"s.ini", lines)));
    auto search = CreateSearch(conf, services);
    ASSERT_NE(search, nullptr);
    EXPECT_TRUE(search->Start(&target));
    EXPECT_TRUE(search->Notice().empty());
    EXPECT_EQ(runner->runs, 1);
    EXPECT_EQ(runner->sink->upper->GetPos(), 4);
    EXPECT_EQ(target.Rows(), (std::map<std::wstring, std::wstring>{{L"127.0.9.2", L"○"}, {L"127.0.9.3", L"○"}}));
}
