// The MAC re-acquisition job and its searcher over recorded neighbour tables:
// which address of a row is looked up, what the row gets, the lookup
// threads, and how a cancel or a failed thread start still ends the job.

#include "foundation/ServiceSlot.h"
#include "HostInfoTestSupport.h"

#include <atomic>
#include <thread>
#include <optional>

#include "foundation/MacVendorInfo.h"
#include "foundation/UniqueHandle.h"
#include "net/FakeResolver.h"
#include "search/ReacquisitionMacSearcher.h"
#include "search/workers/ReacquireMacWorker.h"

using TESTS::ArpRow;
using TESTS::C;
using TESTS::NeighbourRow;
using WORKER::ReacquireMacWorker;

namespace {

const std::wstring kMacV4 = L"00-0C-29-00-00-04";  // a virtual-machine prefix
const std::wstring kMacV6 = L"AC-DE-48-00-00-06";
const std::wstring kMacName4 = L"AC-DE-48-00-00-14";
const std::wstring kMacName6 = L"AC-DE-48-00-00-16";
const std::wstring kStale = L"11-11-11-11-11-11";

std::wstring VendorOf(const std::wstring& mac) { return SYSTEM::LoadMacVendorMap(mac)->Vendor(); }

// An ARP read that waits at a gate, to hold the lookups while a test acts.
class GatedSource : public TESTS::FakeAdapterSource {
public:
    DWORD ReadIpNetTable(std::vector<MIB_IPNETROW>& out) override {
        SetEvent(reached.get());
        WaitForSingleObject(gate.get(), 10000);
        return FakeAdapterSource::ReadIpNetTable(out);
    }
    SYSTEM::UniqueHandle gate{CreateEventW(nullptr, TRUE, FALSE, nullptr)};
    SYSTEM::UniqueHandle reached{CreateEventW(nullptr, TRUE, FALSE, nullptr)};
};

// A list showing the addresses, the name and the three MAC columns (the
// vendor hidden unless asked), with rows whose MAC column holds a stale text.
class ReacquireMac : public testing::Test {
protected:
    ReacquireMac() {
        TESTS::EnsureResultTables();
        source->arpRows = {ArpRow(L"10.0.0.4", kMacV4), ArpRow(L"10.0.0.14", kMacName4)};
        source->neighbourRows = {NeighbourRow(L"2001:db8::6", kMacV6), NeighbourRow(L"2001:db8::16", kMacName6)};
        resolver->forward[{AF_INET, L"v4host"}] = {L"10.0.0.14"};
        resolver->forward[{AF_INET6, L"v4host"}] = {L"2001:db8::16"};
        resolver->forward[{AF_INET6, L"v6host"}] = {L"2001:db8::16"};
        MakeList(true);
    }
    // The thread starts a case lets happen (all, unless it says).
    std::optional<SYSTEM::ScopedSlot<ReacquireMacWorker::ThreadStartSlot>> starts;

    void MakeList(bool showVendor) {
        list = std::make_unique<RESULTLIST::SearchResultList>(&view, 50);
        list->mode = RESULTLIST::FIND_PING;
        auto shown = showVendor ? TESTS::Shown({DispItemID::IPV4, DispItemID::NET, DispItemID::IPV6, DispItemID::MAC,
                                                DispItemID::MAKER, DispItemID::VIRTUAL})
                                : TESTS::Shown({DispItemID::IPV4, DispItemID::NET, DispItemID::IPV6, DispItemID::MAC});
        ASSERT_TRUE(list->InitColumns(shown, RESULTLIST::DispItemTitles()));
    }
    // A row with the texts (IPv4, name, IPv6) and the stale MAC.
    int AddRow(const std::wstring& v4, const std::wstring& name, const std::wstring& v6) {
        auto row = list->NewRow();
        row->Cell(C(DispItemID::IPV4))->SetValue(v4);
        row->Cell(C(DispItemID::NET))->SetValue(name);
        row->Cell(C(DispItemID::IPV6))->SetValue(v6);
        row->Cell(C(DispItemID::MAC))->SetValue(kStale);
        row->Cell(C(DispItemID::MAKER))->SetValue(L"old vendor");
        return row->LParam();
    }
    // The rows of the shown page, as the window would hand them over.
    std::vector<int> ShownRows() {
        list->ShowPage(1);
        std::vector<int> lparams;
        for (const auto& row : view.rows) lparams.push_back(row.lparam);
        return lparams;
    }
    std::wstring Stored(int lparam, DispItemID column) {
        SYSTEM::SqliteDb::ResultSet rs;
        const std::wstring name = RESULTLIST::GetSqlColumnName(C(column), false, RESULTLIST::IPTYPE_NONE);
        EXPECT_TRUE(SYSTEM::SqliteDb::Instance(L"")->Query(
            L"SELECT " + name + L" FROM search_result WHERE handle = ? AND lparam = ?",
            {list->Handle(), static_cast<long long>(lparam)}, rs));
        return rs.rows.empty() || rs.rows[0].empty() ? L"<no row>" : rs.rows[0][0];
    }

    std::shared_ptr<TESTS::FakeAdapterSource> source = std::make_shared<TESTS::FakeAdapterSource>();
    TESTS::ScopedAdapterSource scopedSource{source};
    std::shared_ptr<TESTS::FakeResolver> resolver = std::make_shared<TESTS::FakeResolver>();
    TESTS::ScopedResolver scopedResolver{resolver};
    TESTS::FakeListView view;
    std::unique_ptr<RESULTLIST::SearchResultList> list;
    TESTS::TraceCapture trace;
};

}  // namespace

TEST_F(ReacquireMac, EachRowTakesTheMacOfItsFirstUsableAddressOrName) {
    struct Case {
        const wchar_t *v4, *name, *v6;
        std::wstring mac;  // what the row then holds; kStale: left as it was
    };
    const Case cases[] = {
        {L"10.0.0.4", L"", L"2001:db8::6", kMacV4},       // IPv4 first, IPv6 not asked
        {L"", L"", L"2001:db8::6", kMacV6},               // IPv6 alone
        {L"10.0.0.4,10.0.0.5", L"", L"", kMacV4},         // the first of several addresses
        {L"", L"v4host", L"", kMacName4},                 // a name: IPv4 first
        {L"", L"v6host", L"", kMacName6},                 // IPv6 when IPv4 has no answer
        {L"10.0.0.99", L"v4host", L"", L""},              // looked up, no MAC: emptied
        {L"", L"nowhere", L"", kStale},                   // no lookup could run: kept
        {L"", L"", L"", kStale},
    };
    // Shown zero-padded: the lookups take the plain address.
    list->zeroPad = true;
    std::vector<int> lparams;
    for (const Case& c : cases) lparams.push_back(AddRow(c.v4, c.name, c.v6));
    ReacquireMacWorker worker(list.get(), ShownRows(), 256);
    int finished = 0;
    worker.finished = [&] { ++finished; };
    std::atomic<int> started{0};
    starts.emplace([&](int) { return ++started, true; });
    worker.exec();

    EXPECT_EQ(worker.Wait(0), WAIT_OBJECT_0);
    EXPECT_EQ(finished, 1);
    EXPECT_EQ(started.load(), static_cast<int>(std::size(cases)));  // one thread per row, not 256
    for (size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(testing::Message() << "row " << i);
        EXPECT_EQ(Stored(lparams[i], DispItemID::MAC), c.mac);
        const bool kept = c.mac == kStale;
        EXPECT_EQ(Stored(lparams[i], DispItemID::MAKER), kept ? L"old vendor" : VendorOf(c.mac));
        EXPECT_EQ(Stored(lparams[i], DispItemID::VIRTUAL), c.mac == kMacV4 ? L"○" : L"");
    }
    // The new texts reach the view through its posted cells.
    bool posted = false;
    for (const auto& cell : view.Snapshot())
        if (cell.lparam == lparams[0] && cell.position == list->positions[C(DispItemID::MAC)] && cell.text == kMacV4)
            posted = true;
    EXPECT_TRUE(posted);
    EXPECT_NE(trace.Text().find(L"MACアドレス再取得開始"), std::wstring::npos);
    EXPECT_NE(trace.Text().find(L"MACアドレス再取得完了"), std::wstring::npos);
}

TEST_F(ReacquireMac, HiddenColumnsAreStoredButNotShown) {
    MakeList(false);
    const int lparam = AddRow(L"10.0.0.4", L"", L"");
    ReacquireMacWorker worker(list.get(), ShownRows(), 4);
    const size_t before = view.Snapshot().size();
    worker.exec();
    EXPECT_EQ(Stored(lparam, DispItemID::MAC), kMacV4);
    EXPECT_EQ(Stored(lparam, DispItemID::MAKER), VendorOf(kMacV4));
    EXPECT_EQ(Stored(lparam, DispItemID::VIRTUAL), L"○");
    const auto posted = view.Snapshot();
    ASSERT_EQ(posted.size(), before + 1);  // the MAC only
    EXPECT_EQ(posted.back().position, list->positions[C(DispItemID::MAC)]);
}

TEST_F(ReacquireMac, NoRowsOrNoThreadStillEndsTheJob) {
    // No row: no thread, and the job ends.
    {
        ReacquireMacWorker worker(list.get(), ShownRows(), 256);
        int finished = 0, started = 0;
        worker.finished = [&] { ++finished; };
        starts.emplace([&](int) { return ++started, true; });
        worker.exec();
        EXPECT_EQ(started, 0);
        EXPECT_EQ(finished, 1);
        EXPECT_TRUE(worker.IsDone());
    }
    // Only the first thread starts: it does every row.
    const int a = AddRow(L"10.0.0.4", L"", L""), b = AddRow(L"", L"", L"2001:db8::6");
    {
        starts.emplace([](int n) { return n == 0; });
        ReacquireMacWorker worker(list.get(), ShownRows(), 256);
        worker.exec();
        EXPECT_TRUE(worker.IsDone());
        EXPECT_EQ(Stored(a, DispItemID::MAC), kMacV4);
        EXPECT_EQ(Stored(b, DispItemID::MAC), kMacV6);
    }
    // None starts: nothing is written, and the job still ends.
    const int c = AddRow(L"10.0.0.14", L"", L"");
    {
        starts.emplace([](int) { return false; });
        ReacquireMacWorker worker(list.get(), ShownRows(), 256);
        int finished = 0;
        worker.finished = [&] { ++finished; };
        worker.exec();
        EXPECT_EQ(finished, 1);
        EXPECT_TRUE(worker.IsDone());
        EXPECT_EQ(Stored(c, DispItemID::MAC), kStale);
        EXPECT_NE(trace.Text().find(L"スレッド生成失敗"), std::wstring::npos);
    }
}

TEST_F(ReacquireMac, ACancelWhileRowsAreLookedUpLeavesTheRestAsTheyWere) {
    auto gated = std::make_shared<GatedSource>();
    gated->arpRows = source->arpRows;
    TESTS::ScopedAdapterSource scoped{gated};
    std::vector<int> lparams;
    for (int i = 0; i < 6; ++i) lparams.push_back(AddRow(L"10.0.0.4", L"", L""));
    ReacquireMacWorker worker(list.get(), ShownRows(), 2);
    std::atomic<int> finished{0};
    worker.finished = [&] { ++finished; };
    std::thread run([&] { worker.exec(); });
    ASSERT_EQ(WaitForSingleObject(gated->reached.get(), 10000), WAIT_OBJECT_0);
    worker.Cancel();
    EXPECT_FALSE(worker.IsDone());  // running: it ends by itself
    SetEvent(gated->gate.get());
    run.join();
    EXPECT_EQ(finished.load(), 1);
    EXPECT_TRUE(worker.IsDone());
    for (int lparam : lparams) EXPECT_EQ(Stored(lparam, DispItemID::MAC), kStale);
}

TEST_F(ReacquireMac, TheSearcherPostsOneJobAndAJobDroppedByACancelStillEnds) {
    const int lparam = AddRow(L"10.0.0.4", L"", L"");
    {
        ReacquisitionMacSearcher searcher(nullptr, 4, nullptr);
        searcher.list = list.get();
        searcher.rows = ShownRows();
        std::atomic<int> finished{0};
        searcher.finished = [&] { ++finished; };
        searcher.start();
        searcher.WaitAll();
        EXPECT_EQ(searcher.workers.size(), 1u);
        EXPECT_EQ(finished.load(), 1);
        EXPECT_EQ(Stored(lparam, DispItemID::MAC), kMacV4);
    }
    // A pool of one thread held by another job: the re-acquisition waits in
    // the queue, and the cancel drops it. It ends all the same, so that
    // neither the searcher's wait nor the one who waits for `finished` hangs.
    class Holder : public WORKER::Worker_Base {
    public:
        void exec() override {
            if (!_start()) return;
            WaitForSingleObject(CancelEvent(), 10000);
            SetDone();
        }
    };
    ReacquisitionMacSearcher searcher(nullptr, 1, nullptr);
    searcher.list = list.get();
    searcher.rows = ShownRows();
    std::atomic<int> finished{0};
    searcher.finished = [&] { ++finished; };
    searcher.Post(new Holder);
    searcher.start();
    searcher.Cancel();
    searcher.WaitAll();
    EXPECT_EQ(finished.load(), 1);
    EXPECT_TRUE(searcher.IsCancelled());
}
