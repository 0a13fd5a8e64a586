// The ping sweep run into a real result window behind the progress dialog:
// the walk over the scope, threads and progress, the rows it writes, the
// neighbour table, overwrite, cancel, a failed thread start and the echo
// logs. Only loopback is pinged for real; every other range goes to the
// recording socket.

#include <winsock2.h>
#include <ws2tcpip.h>
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>
#include <optional>

#include "foundation/ServiceSlot.h"
#include "FakeAdapterSource.h"
#include "FakeEchoSocket.h"
#include "ResultTestSupport.h"
#include "ResultWindowInFrame.h"
#include "SweepTestSupport.h"
#include "TestFrame.h"
#include "TestSupport.h"
#include "foundation/StringUtil.h"
#include "results/SearchResultDlg.h"
#include "search/EchoLog.h"
#include "search/IcmpEchoSearcher.h"
#include "search/SearchProgressDialog.h"

using RESULTLIST::SearchResultList;
using TESTS::C;
using TESTS::Range;
using TESTS::V4;

namespace {

// Runs the sweeps behind the progress dialog, as the program's runner does,
// and keeps the dialog of the latest run for the test to drive.
class DialogRunner : public PROGRESS::Runner {
public:
    int Run(PROGRESS::Work& work, const PROGRESS::Look& look, HWND owner) override {
        auto dialog = std::make_shared<SearchProgressDialog>(look.minimise, look.topmostBars, look.upperRange);
        {
            std::lock_guard<std::mutex> guard(_lock);
            _dialog = dialog;
        }
        return SearchProgressDialog::Run(dialog, work, look.traceName, GetModuleHandleW(nullptr), owner);
    }
    // The dialog once it is up (null when none came within ten seconds).
    std::shared_ptr<SearchProgressDialog> Shown() {
        for (ULONGLONG end = GetTickCount64() + 10000; GetTickCount64() < end; Sleep(5)) {
            std::shared_ptr<SearchProgressDialog> dialog;
            {
                std::lock_guard<std::mutex> guard(_lock);
                dialog = _dialog;
            }
            if (dialog && WaitForSingleObject(dialog->InitialisedEvent(), 0) == WAIT_OBJECT_0) return dialog;
        }
        return nullptr;
    }

private:
    std::mutex _lock;
    std::shared_ptr<SearchProgressDialog> _dialog;
};

class PingSweep : public ::testing::Test {
protected:
    void SetUp() override {
        TESTS::EnsureResultTables();
        window = std::make_unique<SearchResultDlg>(100, L"検索結果1", [this](const std::wstring&) { window.reset(); });
        ASSERT_TRUE(TESTS::OpenResultWindow(*window, frame));
        list = window->List();
        list->mode = RESULTLIST::FIND_PING;
        ASSERT_TRUE(list->InitColumns(TESTS::Shown({DispItemID::IPV4, DispItemID::NET, DispItemID::IPV6,
                                                     DispItemID::MAC, DispItemID::ICMP, DispItemID::DATE}),
                                      RESULTLIST::DispItemTitles()));
        settings.resultWindow = window.get();
        settings.pingTimeOut = 300;
        settings.threadMax = 8;
        services.progress = std::make_shared<DialogRunner>();
    }
    void TearDown() override { PumpMessages(); }

    // Runs a sweep over the ranges; `during` runs on a thread of its own once
    // the progress dialog is up.
    std::unique_ptr<IcmpEchoSearcher<in_addr>> Sweep(std::vector<std::pair<uint32_t, uint32_t>> scope,
                                                     std::function<void(SearchProgressDialog&)> during = {}) {
        auto runner = std::make_shared<DialogRunner>();
        SEARCH::Services shown;
        shown.progress = runner;
        auto searcher = std::make_unique<IcmpEchoSearcher<in_addr>>(in_addr{}, settings, shown);
        searcher->scope = std::move(scope);
        std::thread driver;
        if (during) {
            driver = std::thread([&] {
                auto dialog = runner->Shown();
                ASSERT_NE(dialog, nullptr);
                during(*dialog);
            });
        }
        searcher->start();
        if (driver.joinable()) driver.join();
        PumpMessages();
        return searcher;
    }
    // Address -> ICMP text of every stored row.
    std::map<std::wstring, std::wstring> Rows() { return TESTS::IcmpByAddress(*list); }

    TestFrame frame;
    std::unique_ptr<SearchResultDlg> window;
    SearchResultList* list = nullptr;
    PingSearchSettings settings;
    SEARCH::Services services;
};

TEST_F(PingSweep, LoopbackHostsAnswerAndGetRows) {
    settings.pingTimeOut = 2000;
    auto searcher = Sweep({Range("127.0.0.1", "127.0.0.20")});
    auto rows = Rows();
    ASSERT_EQ(rows.size(), 20u);
    for (int i = 1; i <= 20; ++i) EXPECT_EQ(rows[L"127.0.0." + std::to_wstring(i)], L"○") << i;
    auto row = list->FindRow({{C(DispItemID::IPV4), L"127.0.0.7"}});
    ASSERT_TRUE(row);
    EXPECT_EQ(row->Cell(C(DispItemID::DATE))->Text().size(), 19u) << "yyyy/mm/dd hh:mm:ss";
    EXPECT_EQ(searcher->ProgressDialog().Upper()->GetPos(), 20);
    EXPECT_EQ(searcher->ProgressDialog().Lower()->GetPos(), 20);
    SaveScreenshot(L"ping_sweep_loopback.png");
}

TEST_F(PingSweep, WalksTheScopeInOrderAcrossAnOctetBoundary) {
    TESTS::ScopedFakeEcho echo;
    settings.threadMax = 1;
    settings.pingTimeOut = 30;
    settings.pingTTL = 0x140;  // only the low byte counts
    auto searcher = Sweep({Range("192.168.0.250", "192.168.1.5")});
    std::vector<std::string> expected;
    auto add = [&](std::string prefix, int last) { expected.push_back(prefix.append(std::to_string(last))); };
    for (int i = 250; i <= 255; ++i) add("192.168.0.", i);
    for (int i = 0; i <= 5; ++i) add("192.168.1.", i);
    // One echo per address, silent or not.
    EXPECT_EQ(echo.network->Destinations(), expected);
    EXPECT_EQ(searcher->ProgressDialog().Upper()->GetRange(), 12);
    EXPECT_EQ(searcher->ProgressDialog().Upper()->GetPos(), 12);
    EXPECT_EQ(echo.network->hopLimit, 0x40);
    EXPECT_TRUE(Rows().empty()) << "silent hosts are left out";
}

TEST_F(PingSweep, TopOfTheAddressSpaceAndFewerAddressesThanThreads) {
    TESTS::ScopedFakeEcho echo;
    echo.network->answerAll = true;
    settings.threadMax = 10;
    settings.resultWindow = nullptr;  // nothing to show: only the walk counts
    IcmpEchoSearcher<in_addr> searcher(in_addr{}, settings, services);
    searcher.scope = {{V4("255.255.255.253"), 0}};
    EXPECT_EQ(searcher.CountAddresses(), 3u);
    std::atomic<int> started{0};
    {
        SYSTEM::ScopedSlot<IcmpEchoSearcher<in_addr>::ThreadStartSlot> counted([&](int) {
            ++started;
            return true;
        });
        searcher.start();
    }
    auto sent = echo.network->Destinations();
    std::sort(sent.begin(), sent.end());
    EXPECT_EQ(sent, (std::vector<std::string>{"255.255.255.253", "255.255.255.254", "255.255.255.255"}));
    // Three addresses, three sweep threads, though ten were allowed.
    EXPECT_EQ(started.load(), 3);
}

TEST_F(PingSweep, IPv6SweepVisitsTheKnownAddressesInOrder) {
    TESTS::ScopedFakeEcho echo;
    echo.network->answering = {"::1"};
    settings.ipType = 1;
    settings.pingTimeOut = 50;
    settings.threadMax = 1;
    auto v6 = [](const char* text) {
        in6_addr a{};
        inet_pton(AF_INET6, text, &a);
        return a;
    };
    IcmpEchoSearcher<in6_addr> searcher(in6_addr{}, settings, services);
    searcher.scope = {{v6("2001:db8::2"), v6("::1"), v6("2001:db8::1")}, {v6("2001:db8::1:0")}};
    EXPECT_EQ(searcher.CountAddresses(), 4u);
    searcher.start();
    std::vector<std::string> walked;
    for (const auto& d : echo.network->Destinations())
        if (walked.empty() || walked.back() != d) walked.push_back(d);
    EXPECT_EQ(walked, (std::vector<std::string>{"::1", "2001:db8::1", "2001:db8::2", "2001:db8::1:0"}));
    std::vector<std::map<int, std::wstring>> rows;
    ASSERT_TRUE(list->QueryRow({}, rows));
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0][C(DispItemID::IPV6)], L"::1");
    EXPECT_EQ(rows[0][C(DispItemID::ICMP)], L"○");
    EXPECT_EQ(echo.network->hopLimit, 128);
}

TEST_F(PingSweep, TheTickerPacesTheRequestsOfAllThreads) {
    TESTS::ScopedFakeEcho echo;
    echo.network->answerAll = true;
    settings.pingInterval = 150;
    settings.threadMax = 6;
    settings.resultWindow = nullptr;
    IcmpEchoSearcher<in_addr> searcher(in_addr{}, settings, services);
    searcher.scope = {Range("127.0.5.1", "127.0.5.6")};
    searcher.start();
    auto ticks = echo.network->SendTicks();
    ASSERT_EQ(ticks.size(), 6u);
    std::sort(ticks.begin(), ticks.end());
    // One request per interval, whatever the number of threads: none leaves
    // ahead of its time (a little slack for the timer's granularity).
    for (size_t i = 1; i < ticks.size(); ++i) EXPECT_GE(ticks[i] - ticks[0] + 30, 150u * i) << i;
}

TEST_F(PingSweep, PacingKeepsItsRateWhenTheTimerWakesLate) {
    TESTS::ScopedFakeEcho echo;
    echo.network->answerAll = true;
    settings.pingInterval = 5;
    settings.threadMax = 16;
    settings.resultWindow = nullptr;
    // Every wait of the ticker lasts 40 ms, as with a system timer coarser
    // than the interval (Windows without a raised timer resolution: 15.6 ms
    // for a 1 ms wait).
    {
        SYSTEM::ScopedSlot<IcmpEchoSearcher<in_addr>::TickWaitSlot> coarse([](DWORD) { Sleep(40); });
        IcmpEchoSearcher<in_addr> searcher(in_addr{}, settings);
        searcher.scope = {Range("127.0.6.1", "127.0.6.80")};
        searcher.start();
    }
    auto ticks = echo.network->SendTicks();
    ASSERT_EQ(ticks.size(), 80u);
    std::sort(ticks.begin(), ticks.end());
    // 80 requests 5 ms apart take 0.4 s, not 80 wakes of 40 ms (3.2 s) ...
    EXPECT_LT(ticks.back() - ticks.front(), 1600u);
    // ... and a late wake lets go of only the requests that were due.
    for (size_t i = 1; i < ticks.size(); ++i) EXPECT_GE(ticks[i] - ticks[0] + 45, 5u * i) << i;
}

TEST_F(PingSweep, RequestsKeepTheirPaceAfterAStretchOfSilentAddresses) {
    TESTS::ScopedFakeEcho echo;
    // 12 silent addresses, then 10 that answer. Two threads waiting out
    // 400 ms time-outs send one request per 200 ms, half the pace of one per
    // 100 ms: while they wait, a request comes due every 200 ms that no
    // thread takes. Once the answers come the threads are free at once.
    for (int i = 13; i <= 22; ++i) echo.network->answering.insert("127.0.8." + std::to_string(i));
    settings.pingInterval = 100;
    settings.threadMax = 2;
    settings.pingTimeOut = 400;
    settings.resultWindow = nullptr;
    IcmpEchoSearcher<in_addr> searcher(in_addr{}, settings);
    searcher.scope = {Range("127.0.8.1", "127.0.8.22")};
    searcher.start();
    ASSERT_EQ(echo.network->Destinations().size(), 22u);
    // However the run is cut, a stretch holds at most one request per
    // interval of its length and one more, plus what a timer period's
    // catch-up explains: a sixth of one at this interval, here up to one to
    // leave room for late send times. Not the answering addresses back to
    // back.
    EXPECT_LE(echo.network->MostAheadOfPace(100), 2.0);
}

TEST_F(PingSweep, RequestsKeepTheirPaceWhenTheTickerReadsTheClockBeforeThePaceBegins) {
    // When it first counts the due requests after request `stale` has gone
    // out (the only reading that goes through the clock slot, so the stale
    // one always reaches the step that lets requests go), the ticker gets a
    // reading taken before the pace began to count from that request: one
    // from before the sweep for the first request; for the catch-up of the
    // thread back from the first of two silent addresses (1.2 s time-outs),
    // which counts the pace anew from its own reading, one from just after
    // the request before it, 300 ms or more before the new count. The
    // interval is twice the one above, so that a busy machine's late sends
    // stay within the bound.
    struct Case {
        const char* what;
        int silent;
        size_t stale;
    };
    const Case cases[] = {{"the first request", 0, 1}, {"a catch-up after silent addresses", 2, 3}};
    const auto counter = [] {
        LARGE_INTEGER now;
        QueryPerformanceCounter(&now);
        return static_cast<uint64_t>(now.QuadPart);
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TESTS::ScopedFakeEcho echo;
        for (int i = c.silent + 1; i <= 6; ++i) echo.network->answering.insert("127.0.10." + std::to_string(i));
        settings.pingInterval = 200;
        settings.threadMax = 2;
        settings.pingTimeOut = 1200;
        settings.resultWindow = nullptr;
        // Read and written by the ticker alone once the sweep has begun.
        uint64_t earlier = counter();
        bool held = c.stale == 1;
        std::atomic<bool> given{false};
        SYSTEM::ScopedSlot<IcmpEchoSearcher<in_addr>::TickClockSlot> clock([&]() -> uint64_t {
            const uint64_t now = counter();
            if (given) return now;
            const size_t sent = echo.network->Destinations().size();
            if (held && sent >= c.stale) {
                given = true;
                return earlier;
            }
            if (!held && sent + 1 == c.stale) {
                earlier = now;
                held = true;
            }
            return now;
        });
        {
            IcmpEchoSearcher<in_addr> searcher(in_addr{}, settings);
            searcher.scope = {Range("127.0.10.1", "127.0.10.6")};
            searcher.start();
        }
        ASSERT_TRUE(given.load()) << "the ticker never counted the due requests from the earlier reading";
        ASSERT_EQ(echo.network->Destinations().size(), 6u);
        // The bound of the test above, not the answering addresses back to
        // back.
        std::pair<size_t, ULONGLONG> worst{0, 0};
        EXPECT_LE(echo.network->MostAheadOfPace(200, &worst), 2.0)
            << worst.first << " requests in " << worst.second << " ms";
    }
}

TEST_F(PingSweep, APacedSweepWithNothingToSearchEnds) {
    // Over before its ticker may even have run (an empty or wholly excluded
    // scope): the sweep still ends, every time.
    settings.pingInterval = 1;
    settings.resultWindow = nullptr;
    for (int round = 0; round < 40; ++round) {
        auto ended = std::make_shared<SYSTEM::WaitFlag>();
        // On a thread of its own, so that a sweep that never ends fails the
        // test instead of hanging it.
        std::thread run([ended, settings = settings] {
            {
                IcmpEchoSearcher<in_addr> sweep(in_addr{}, settings);
                sweep.start();
            }
            ended->Set();
        });
        // The fixture's windows answer what the sweep's dialog sends them.
        PumpUntil([&ended] { return ended->Value() != 0; });
        if (ended->Value() == 0) {
            run.detach();
            FAIL() << "round " << round << ": the sweep did not end";
        }
        run.join();
    }
}

TEST_F(PingSweep, AnsweringOnlyKeepsRepliesAndNeighbourTableHits) {
    TESTS::ScopedFakeEcho echo;
    auto table = std::make_shared<TESTS::FakeAdapterSource>();
    MIB_IPNETROW arp{};
    arp.dwAddr = V4("192.168.0.7");
    arp.dwType = MIB_IPNET_TYPE_DYNAMIC;
    arp.dwPhysAddrLen = 6;
    table->arpRows = {arp};
    TESTS::ScopedAdapterSource source(table);
    settings.arp = true;
    settings.pingTimeOut = 50;
    Sweep({Range("192.168.0.5", "192.168.0.8")});
    auto rows = Rows();
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[L"192.168.0.7"], L"○");
    auto row = list->FindRow({{C(DispItemID::IPV4), L"192.168.0.7"}});
    ASSERT_TRUE(row);
    EXPECT_EQ(row->Cell(C(DispItemID::NET))->Text(), L"");
}

TEST_F(PingSweep, EveryAddressGetsARowWhenSilentOnesAreKept) {
    TESTS::ScopedFakeEcho echo;
    echo.network->answering = {"127.0.0.2"};
    // Its one reply is lost: the address counts as silent, it is not asked
    // again.
    echo.network->answering.insert("127.0.0.3");
    echo.network->dropFirst["127.0.0.3"] = 1;
    settings.pings = false;
    settings.pingTimeOut = 100;
    Sweep({Range("127.0.0.1", "127.0.0.4")});
    EXPECT_EQ(Rows(), (std::map<std::wstring, std::wstring>{
                          {L"127.0.0.1", L"Time Out"}, {L"127.0.0.2", L"○"}, {L"127.0.0.3", L"Time Out"},
                          {L"127.0.0.4", L"Time Out"}}));
    EXPECT_EQ(echo.network->Destinations().size(), 4u);
}

TEST_F(PingSweep, ExistingRowsChangeOnlyWithOverwrite) {
    TESTS::ScopedFakeEcho echo;
    echo.network->answerAll = true;
    {
        auto old = list->AddRow(C(DispItemID::IPV4), L"127.0.0.2");
        old->Cell(C(DispItemID::ICMP))->SetValue(L"old");
    }
    Sweep({Range("127.0.0.1", "127.0.0.3")});
    auto rows = Rows();
    EXPECT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[L"127.0.0.2"], L"old");
    EXPECT_EQ(rows[L"127.0.0.1"], L"○");

    settings.overwrite = true;
    Sweep({Range("127.0.0.1", "127.0.0.3")});
    rows = Rows();
    EXPECT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[L"127.0.0.2"], L"○");
}

TEST_F(PingSweep, ManyThreadsOnFewAddressesNeverAddAHostTwice) {
    settings.threadMax = 32;
    // Longer than the fake network holds its replies back (up to a second).
    settings.pingTimeOut = 2000;
    // Each of four addresses eight times in a row: the 32 requests are
    // answered together while the dialog's thread is busy, so the threads
    // come to the result list at once, eight after each other per host.
    for (int round = 1; round <= 3; ++round) {
        TESTS::ScopedFakeEcho echo;
        echo.network->answerAll = true;
        echo.network->holdUntil = 32;
        std::vector<std::pair<uint32_t, uint32_t>> scope;
        for (int host = 1; host <= 4; ++host) {
            std::string address = "127.0.";
            address.append(std::to_string(round)).append(".").append(std::to_string(host));
            for (int i = 0; i < 8; ++i) scope.push_back(Range(address.c_str(), address.c_str()));
        }
        Sweep(scope, [](SearchProgressDialog& dialog) {
            dialog.AddHandler(WM_APP + 77, [](HWND, UINT, WPARAM, LPARAM) -> LRESULT {
                Sleep(600);
                return 0;
            });
            PostMessageW(dialog.GetHwnd(), WM_APP + 77, 0, 0);
        });
        EXPECT_EQ(Rows().size(), 4u * round);  // Rows() fails on a host seen twice
    }
}

TEST_F(PingSweep, CancelEndsTheSweepAndKeepsTheRowsSoFar) {
    TESTS::ScopedFakeEcho echo;
    echo.network->answerAll = true;
    settings.pingInterval = 20;  // one echo per 20 ms: 200 addresses take 4 s
    settings.threadMax = 4;
    ULONGLONG cancelled = 0;
    auto searcher = Sweep({Range("127.0.2.1", "127.0.2.200")}, [&](SearchProgressDialog& dialog) {
        Sleep(800);
        cancelled = GetTickCount64();
        SendMessageW(dialog.GetHwnd(), WM_COMMAND, MAKEWPARAM(IDC_PROGRESS_CANCEL, BN_CLICKED), 0);
    });
    const ULONGLONG ended = GetTickCount64();
    EXPECT_TRUE(searcher->IsCancelled());
    EXPECT_LT(ended - cancelled, 2000u);
    auto rows = Rows();
    EXPECT_GT(rows.size(), 0u);
    EXPECT_LT(rows.size(), 200u);
    // Every host answers; a row the cancel caught between its insert and its
    // status keeps what was written so far, never another status.
    for (const auto& [address, icmp] : rows)
        EXPECT_TRUE(icmp == L"○" || icmp.empty()) << STRING::ToUtf8(address) << " " << STRING::ToUtf8(icmp);
    EXPECT_LT(echo.network->Destinations().size(), 200u);
}

TEST_F(PingSweep, SweepRunsWithTheThreadsThatCouldStart) {
    TESTS::ScopedFakeEcho echo;
    echo.network->answerAll = true;
    settings.threadMax = 4;
    std::optional<SYSTEM::ScopedSlot<IcmpEchoSearcher<in_addr>::ThreadStartSlot>> starts(std::in_place,
                                                                                          [](int index) { return index < 1; });
    Sweep({Range("127.0.3.1", "127.0.3.10")});
    EXPECT_EQ(Rows().size(), 10u);
    EXPECT_EQ(echo.network->Identifiers().size(), 1u);

    // No thread at all: the sweep ends at once instead of waiting.
    starts.emplace([](int) { return false; });
    const ULONGLONG start = GetTickCount64();
    Sweep({Range("127.0.4.1", "127.0.4.10")});
    EXPECT_LT(GetTickCount64() - start, 5000u);
    EXPECT_EQ(Rows().size(), 10u);
}

TEST_F(PingSweep, EchoLogsRecordRequestsAndReplies) {
    TESTS::ScopedFakeEcho echo;
    echo.network->answerAll = true;
    TESTS::TempDir folder;
    SEARCH::EchoLog::SetFolder(folder.Path());
    settings.echoRequest = true;
    settings.echoReply = true;
    Sweep({Range("127.0.0.1", "127.0.0.2")});
    auto lines = [](const std::string& text) { return STRING::Split(STRING::FromAnsi(text), L"\r\n"); };
    auto requests = lines(TESTS::ReadBytes(folder.File(L"echo_request.log")));
    auto replies = lines(TESTS::ReadBytes(folder.File(L"echo_reply.log")));
    ASSERT_GE(requests.size(), 3u);
    EXPECT_EQ(requests[0], L"size\tdestination\ttype\tcode\tid\tseq");
    EXPECT_EQ(requests[1].substr(0, 11), L"10\t127.0.0.");
    ASSERT_GE(replies.size(), 3u);
    EXPECT_EQ(replies[1].substr(0, 3), L"30\t");

    // A sweep made and given up while another one logs (its own settings
    // without the logs) leaves the other's logs whole.
    echo.network->answerAll = false;
    echo.network->answering = {"127.0.7.3", "127.0.7.7"};
    settings.threadMax = 2;
    settings.pingTimeOut = 40;
    const size_t sentBefore = echo.network->Destinations().size();
    Sweep({Range("127.0.7.1", "127.0.7.12")}, [this](SearchProgressDialog&) {
        PingSearchSettings quiet = settings;
        quiet.echoRequest = quiet.echoReply = false;
        quiet.resultWindow = nullptr;
        for (int i = 0; i < 5; ++i) {
            IcmpEchoSearcher<in_addr> other(in_addr{}, quiet);
            Sleep(20);
        }
    });
    auto count = [&](const wchar_t* name, const wchar_t* prefix) {
        size_t n = 0;
        for (const auto& line : lines(TESTS::ReadBytes(folder.File(name))))
            if (line.find(prefix) != std::wstring::npos) ++n;
        return n;
    };
    const size_t sent = echo.network->Destinations().size() - sentBefore;
    EXPECT_GE(sent, 12u);
    EXPECT_EQ(count(L"echo_request.log", L"\t127.0.7."), sent) << "a request line for every request";
    EXPECT_EQ(count(L"echo_reply.log", L"30\t127.0.7."), 2u) << "a reply line for every packet read";

    // The next sweep without the options leaves the files alone.
    settings.echoRequest = false;
    settings.echoReply = false;
    const std::string before = TESTS::ReadBytes(folder.File(L"echo_request.log"));
    Sweep({Range("127.0.0.3", "127.0.0.3")});
    EXPECT_EQ(TESTS::ReadBytes(folder.File(L"echo_request.log")), before);
    SEARCH::EchoLog::SetFolder(L"");
}

}  // namespace
