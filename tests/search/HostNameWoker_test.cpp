// The name lookup job: this computer's names shortened, other names whole,
// failures and cancels.

#include "HostInfoTestSupport.h"

#include <thread>

#include "net/FakeResolver.h"
#include "net/IPAddrConverter.h"
#include "search/workers/HostNameWoker.h"

namespace {

std::wstring PtrName(const wchar_t* address) {
    return IP::MakeIp6ArpaName(TESTS::Sockaddr(address).Ipv6.sin6_addr);
}

class HostNames : public testing::Test {
protected:
    HostNames() {
        source->adapters = {TESTS::Adapter({L"2001:db8::1"})};
        resolver->reverse[PtrName(L"2001:db8::1")] = {0, {L"me.example.test"}};
        resolver->reverse[PtrName(L"2001:db8::2")] = {0, {L"files.branch.example.test"}};
        resolver->reverse[PtrName(L"2001:db8::3")] = {5000, {L"slow.example.test"}};
    }
    std::shared_ptr<TESTS::FakeAdapterSource> source = std::make_shared<TESTS::FakeAdapterSource>();
    TESTS::ScopedAdapterSource scopedSource{source};
    std::shared_ptr<TESTS::FakeResolver> resolver = std::make_shared<TESTS::FakeResolver>();
    TESTS::ScopedResolver scopedResolver{resolver};
    TESTS::TraceCapture trace;
    TESTS::WorkerRows rows;
};

}  // namespace

TEST_F(HostNames, ThisComputersNameIsCutAtTheFirstDotOthersStayWhole) {
    const struct {
        const wchar_t* address;
        const wchar_t* name;
    } cases[] = {
        {L"2001:db8::1", L"me"},
        {L"2001:db8::2", L"files.branch.example.test"},
        {L"2001:db8::9", L""},  // no name
    };
    for (const auto& c : cases) {
        auto row = rows.Row(L"10.0.0.1");
        row->Cell(static_cast<int>(DispItemID::NET))->SetValue(L"old");
        WORKER::HostNameWoker worker(row.get(), c.address, AF_INET6, 1000);
        worker.exec();
        EXPECT_EQ(worker.Wait(0), WAIT_OBJECT_0);
        EXPECT_EQ(worker.Name(), c.name) << c.address;
        EXPECT_EQ(rows.Stored(*row, DispItemID::NET), c.name) << c.address;
    }
    EXPECT_NE(trace.Text().find(L"ホスト名取得失敗:2001:db8::9"), std::wstring::npos);
    // Without a row the name is only kept.
    WORKER::HostNameWoker rowless(nullptr, L"2001:db8::2", AF_INET6, 1000);
    rowless.exec();
    EXPECT_EQ(rowless.Name(), L"files.branch.example.test");
}

TEST_F(HostNames, CancelStopsARunningLookupAndNothingIsWritten) {
    auto row = rows.Row(L"10.0.0.1");
    WORKER::HostNameWoker worker(row.get(), L"2001:db8::3", AF_INET6, 10000);
    std::thread runner([&] { worker.exec(); });
    while (!worker.IsStarted()) Sleep(1);
    Sleep(50);
    const ULONGLONG start = GetTickCount64();
    worker.Cancel();
    EXPECT_EQ(worker.Wait(5000), WAIT_OBJECT_0);
    EXPECT_LT(GetTickCount64() - start, 3000u);
    runner.join();
    EXPECT_EQ(resolver->cancels.load(), 1);
    EXPECT_EQ(worker.Name(), L"");
    EXPECT_EQ(rows.Stored(*row, DispItemID::NET), L"");

    // Cancelled before it runs: done at once, no query.
    auto unwritten = rows.Unwritten();
    const int queries = resolver->ptrQueries;
    WORKER::HostNameWoker early(unwritten.get(), L"2001:db8::2", AF_INET6, 1000);
    early.Cancel();
    EXPECT_EQ(early.Wait(0), WAIT_OBJECT_0);
    early.exec();
    EXPECT_EQ(unwritten->LParam(), -1);
    EXPECT_EQ(resolver->ptrQueries, queries);
}
