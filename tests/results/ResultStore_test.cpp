// The result store: stored cells, sort values, sorted pages, finds, and
// lists written from several threads.

#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <memory>
#include <thread>

#include "ResultTestSupport.h"
#include "TestSupport.h"
#include "foundation/ScopeExit.h"
#include "results/ResultColumns.h"
#include "results/StoreWriteQueue.h"

using namespace RESULTLIST;
using TESTS::C;

namespace {

class ResultStore : public ::testing::Test {
protected:
    void SetUp() override { TESTS::EnsureResultTables(); }
    // A host list showing IPv4, host name and MAC.
    std::unique_ptr<SearchResultList> MakeList(TESTS::FakeListView& view, int perPage = 30) {
        auto list = std::make_unique<SearchResultList>(&view, perPage);
        list->mode = FIND_PING;
        EXPECT_TRUE(list->InitColumns(TESTS::Shown({DispItemID::IPV4, DispItemID::NET, DispItemID::MAC}),
                                      DispItemTitles()));
        return list;
    }
    SYSTEM::SqliteDb* db = SYSTEM::SqliteDb::Instance(L"");
};

TEST(ResultColumns, StoredAndSortNames) {
    struct Case {
        int column;
        bool sort;
        int key;
        const wchar_t* name;
    } cases[] = {
        {0, true, 3, L"ipv4_sort"},  {0, false, 3, L"ipv4"},        {3, true, 3, L"mac"},
        {2, true, 3, L"ipv6_sort"},  {4, false, 3, L"vendor"},      {15, false, 3, L"date"},
        {16, false, 3, L""},         {1, false, 1, L"ipv6"},        {1, true, 1, L"ipv6_sort"},
        {1, true, 0, L"ipv4_sort"},  {0, false, 0, L"resno"},       {3, true, 0, L"restime_sort"},
        {2, false, 1, L"host"},      {4, false, 1, L""},            {-1, false, 3, L""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(GetSqlColumnName(c.column, c.sort, c.key), c.name) << c.column << " " << c.sort << " " << c.key;
}

TEST(ResultColumns, AddressListsRenderPaddedOrPlain) {
    std::wstring text = L"10.0.0.1,192.168.1.10";
    ASSERT_TRUE(FormatAddressList(0, text, true));
    EXPECT_EQ(text, L"010.000.000.001,192.168.001.010");
    ASSERT_TRUE(FormatAddressList(0, text, false));
    EXPECT_EQ(text, L"10.0.0.1,192.168.1.10");
    std::wstring mixed = L"10.0.0.1,fe80::1";
    EXPECT_FALSE(FormatAddressList(0, mixed, false));
    EXPECT_EQ(mixed, L"10.0.0.1,fe80::1");
}

TEST_F(ResultStore, RowsNumberFromZeroAndTextsStayAsWritten) {
    TESTS::FakeListView view;
    auto list = MakeList(view);
    EXPECT_EQ(list->GetMaxLParam(), -1);
    const std::wstring name = L"pc'01; DROP TABLE search_result;--";
    auto row = list->AddRow(C(DispItemID::NET), name);
    EXPECT_EQ(row->LParam(), 0);
    row->Cell(C(DispItemID::IPV4))->SetValue(L"10.0.0.2");
    EXPECT_EQ(list->GetMaxLParam(), 0);

    SYSTEM::SqliteDb::ResultSet rs;
    ASSERT_TRUE(db->Query(L"SELECT host, ipv4, ipv4_sort FROM search_result WHERE handle = ?", {list->Handle()}, rs));
    ASSERT_EQ(rs.rows.size(), 1u);
    EXPECT_EQ(rs.rows[0][0], name);
    EXPECT_EQ(rs.rows[0][2], L"167772162");
    // Shown on the page as written, both as a posted cell and on a page load.
    auto posted = view.Snapshot();
    ASSERT_FALSE(posted.empty());
    EXPECT_EQ(posted[0].text, name);
    EXPECT_TRUE(posted[0].allowInsert);
    list->ShowPage(1);
    ASSERT_EQ(view.rows.size(), 1u);
    EXPECT_EQ(view.rows[0].texts[1], name);
    std::map<int, std::wstring> find{{C(DispItemID::NET), name}};
    auto found = list->FindRow(find);
    ASSERT_TRUE(found);
    EXPECT_EQ(found->LParam(), 0);
    EXPECT_EQ(found->Cell(C(DispItemID::IPV4))->Text(), L"10.0.0.2");
    EXPECT_FALSE(list->FindRow({{C(DispItemID::NET), L"pc'01"}}));
}

TEST_F(ResultStore, FirstWriteToHiddenColumnIsStored) {
    TESTS::FakeListView view;
    auto list = MakeList(view);
    auto row = list->AddRow(C(DispItemID::OS), L"Windows");
    ASSERT_EQ(row->LParam(), 0);
    SYSTEM::SqliteDb::ResultSet rs;
    ASSERT_TRUE(db->Query(L"SELECT os FROM search_result WHERE handle = ?", {list->Handle()}, rs));
    ASSERT_EQ(rs.rows.size(), 1u);
    EXPECT_EQ(rs.rows[0][0], L"Windows");
    // Hidden cells are blanked at the end of a search.
    list->ClearHiddenColumns();
    ASSERT_TRUE(db->Query(L"SELECT os FROM search_result WHERE handle = ?", {list->Handle()}, rs));
    EXPECT_EQ(rs.rows[0][0], L"");
}

TEST_F(ResultStore, ResponseTimeSortsAsNumberOnInsertAndUpdate) {
    TESTS::FakeListView view;
    SearchResultList list(&view, 30);
    list.mode = FIND_ROUTE;
    list.ipType = IPTYPE_V4;
    ASSERT_TRUE(list.InitColumns(TESTS::Shown({}), DispItemTitles()));
    auto row = list.AddRow(3, L"12ms");
    row->Cell(0)->SetValue(L"3");
    auto second = list.AddRow(0, L"4");
    second->Cell(3)->SetValue(L"9ms");
    SYSTEM::SqliteDb::ResultSet rs;
    ASSERT_TRUE(db->Query(L"SELECT restime_sort, typeof(restime_sort), resno, typeof(resno) FROM search_result "
                          L"WHERE handle = ? ORDER BY lparam",
                          {list.Handle()}, rs));
    ASSERT_EQ(rs.rows.size(), 2u);
    EXPECT_EQ(rs.rows[0], (std::vector<std::wstring>{L"12", L"integer", L"3", L"integer"}));
    EXPECT_EQ(rs.rows[1], (std::vector<std::wstring>{L"9", L"integer", L"4", L"integer"}));
    // Ascending by response time: 9ms before 12ms.
    list.sortDirections[3] = 1;
    list.SortBy(3);
    EXPECT_EQ(view.Column(3), (std::vector<std::wstring>{L"9ms", L"12ms"}));
}

TEST_F(ResultStore, HeaderSortOrdersAddressesNumericallyAndBreaksTies) {
    TESTS::FakeListView view;
    auto list = MakeList(view);
    const wchar_t* rows[][3] = {{L"10.0.0.10", L"b", L"00-00-00-00-00-02"},
                                {L"10.0.0.9", L"a", L"00-00-00-00-00-03"},
                                {L"10.0.0.9", L"c", L"00-00-00-00-00-01"},
                                {L"10.0.0.1", L"d", L"00-00-00-00-00-02"}};
    for (auto& r : rows) {
        auto row = list->AddRow(C(DispItemID::IPV4), r[0]);
        row->Cell(C(DispItemID::NET))->SetValue(r[1]);
        row->Cell(C(DispItemID::MAC))->SetValue(r[2]);
    }
    list->sortDirections[C(DispItemID::IPV4)] = 1;
    list->SortBy(C(DispItemID::IPV4));
    EXPECT_EQ(view.Column(0), (std::vector<std::wstring>{L"10.0.0.1", L"10.0.0.9", L"10.0.0.9", L"10.0.0.10"}));
    EXPECT_EQ(view.Column(1), (std::vector<std::wstring>{L"d", L"a", L"c", L"b"}));  // ties: creation order
    // MAC first, then IPv4: IPv4 decides, MAC breaks ties (descending).
    list->SortBy(C(DispItemID::MAC));
    list->SortBy(C(DispItemID::IPV4));
    EXPECT_EQ(view.Column(1), (std::vector<std::wstring>{L"d", L"a", L"c", L"b"}));
    list->sortDirections[C(DispItemID::MAC)] = 1;
    list->SortBy(C(DispItemID::MAC));
    list->SortBy(C(DispItemID::IPV4));
    EXPECT_EQ(view.Column(1), (std::vector<std::wstring>{L"d", L"c", L"a", L"b"}));
    list->sortDirections[C(DispItemID::IPV4)] = 2;
    list->SortBy(C(DispItemID::IPV4));
    EXPECT_EQ(view.Column(0).front(), L"10.0.0.10");
    EXPECT_GE(view.pageChanges, 1);
}

TEST_F(ResultStore, PagesCoverRanksAndSelectionFollowsRowOnShownPage) {
    TESTS::FakeListView view;
    auto list = MakeList(view, 30);
    for (int i = 0; i < 70; ++i) list->AddRow(C(DispItemID::IPV4), L"10.0.1." + std::to_wstring(i + 1));
    EXPECT_EQ(list->CountRows(), 70);
    EXPECT_EQ(list->PageCount(), 3);
    list->sortDirections[C(DispItemID::IPV4)] = 1;
    list->SortBy(C(DispItemID::IPV4));
    EXPECT_EQ(list->CurrentPage(), 1);
    ASSERT_EQ(view.rows.size(), 30u);
    list->ShowPage(3);
    EXPECT_EQ(list->CurrentPage(), 3);
    ASSERT_EQ(view.rows.size(), 10u);
    EXPECT_EQ(view.rows.front().texts[0], L"10.0.1.61");
    list->ShowPage(4);  // beyond the last page: nothing happens
    EXPECT_EQ(list->CurrentPage(), 3);
    EXPECT_EQ(view.rows.size(), 10u);

    // Row 65 (10.0.1.66) selected on page 3; descending it lands on page 1 and
    // is selected again there; a row that moves off the page is not.
    view.selected = 65;
    list->sortDirections[C(DispItemID::IPV4)] = 2;
    list->SortBy(C(DispItemID::IPV4));
    EXPECT_EQ(view.selected, 65);
    list->ShowPage(3);
    EXPECT_EQ(view.selected, -1);
}

TEST_F(ResultStore, CellsBeyondTheShownPageChangeOnlyTheStore) {
    TESTS::FakeListView view;
    auto list = MakeList(view, 2);
    for (int i = 0; i < 3; ++i) list->AddRow(C(DispItemID::NET), L"h" + std::to_wstring(i));
    for (const auto& p : view.Snapshot()) EXPECT_LT(p.lparam, 2);
    list->UpdateCell(C(DispItemID::NET), 2, L"changed");
    list->ShowPage(2);
    EXPECT_EQ(view.Column(1), (std::vector<std::wstring>{L"changed"}));
}

TEST_F(ResultStore, HeldUpdatesReachTheStoreAndViewAtFlush) {
    TESTS::FakeListView view;
    auto list = MakeList(view);
    auto row = list->AddRow(C(DispItemID::IPV4), L"10.0.0.9");
    row->HoldUpdates();
    row->Cell(C(DispItemID::NET))->SetValue(L"first");
    row->Cell(C(DispItemID::NET))->SetValue(L"pc'09");
    row->Cell(C(DispItemID::MAC))->SetValue(L"00-11-22-33-44-55");
    row->Cell(C(DispItemID::OS))->SetValue(L"hidden column");
    const size_t postedBefore = view.Snapshot().size();
    SYSTEM::SqliteDb::ResultSet rs;
    const std::wstring select = L"SELECT host, mac, os, ipv4 FROM search_result WHERE handle = ?";
    ASSERT_TRUE(db->Query(select, {list->Handle()}, rs));
    ASSERT_EQ(rs.rows.size(), 1u);
    EXPECT_EQ(rs.rows[0], (std::vector<std::wstring>{L"", L"", L"", L"10.0.0.9"})) << "held until the flush";
    EXPECT_EQ(row->Cell(C(DispItemID::NET))->Text(), L"pc'09");

    ASSERT_TRUE(row->Flush());
    ASSERT_TRUE(db->Query(select, {list->Handle()}, rs));
    EXPECT_EQ(rs.rows[0], (std::vector<std::wstring>{L"pc'09", L"00-11-22-33-44-55", L"hidden column", L"10.0.0.9"}));
    auto posted = view.Snapshot();
    ASSERT_EQ(posted.size(), postedBefore + 3) << "one post per held cell, the last text only";
    EXPECT_EQ(posted[postedBefore].text, L"pc'09");
    // After the flush a write goes through at once again; a second flush
    // has nothing left to write.
    row->Cell(C(DispItemID::NET))->SetValue(L"again");
    ASSERT_TRUE(db->Query(select, {list->Handle()}, rs));
    EXPECT_EQ(rs.rows[0][0], L"again");
    EXPECT_TRUE(row->Flush());
    EXPECT_EQ(view.Snapshot().size(), postedBefore + 4);
}

TEST_F(ResultStore, ViewIsCalledWithoutAnyLockHeld) {
    // The view handles a written cell on its own thread; a page load runs
    // there meanwhile. Were a lock held during the call, this would hang.
    TESTS::FakeListView view;
    auto list = MakeList(view);
    view.onPost = [&] {
        auto pageLoad = std::async(std::launch::async, [&] { list->ShowPage(1); });
        EXPECT_EQ(pageLoad.wait_for(std::chrono::seconds(10)), std::future_status::ready);
    };
    std::thread worker([&] {
        auto row = list->AddRow(C(DispItemID::IPV4), L"10.0.0.1");
        row->Cell(C(DispItemID::NET))->SetValue(L"x");
    });
    worker.join();
    view.onPost = nullptr;
}

TEST_F(ResultStore, TwoListsFilledFromTwoThreadsNeverMix) {
    TESTS::FakeListView viewA, viewB;
    auto a = MakeList(viewA, 50);
    auto b = MakeList(viewB, 50);
    std::atomic<bool> stop{false};
    auto fill = [](SearchResultList* list, const std::wstring& tag) {
        for (int i = 0; i < 150; ++i) {
            auto row = list->AddRow(C(DispItemID::NET), tag + std::to_wstring(i));
            row->Cell(C(DispItemID::IPV4))->SetValue(L"10.0." + std::to_wstring(i / 200) + L"." + std::to_wstring(i % 200 + 1));
            list->FindRow({{C(DispItemID::NET), tag + std::to_wstring(i)}});
        }
    };
    std::thread ta(fill, a.get(), L"A"), tb(fill, b.get(), L"B");
    // Meanwhile page loads on both lists.
    std::thread pager([&] {
        while (!stop) {
            a->ShowPage(1);
            b->ShowPage(1);
        }
    });
    ta.join();
    tb.join();
    stop = true;
    pager.join();
    for (auto [list, view, tag] : {std::make_tuple(a.get(), &viewA, L'A'), std::make_tuple(b.get(), &viewB, L'B')}) {
        EXPECT_EQ(list->CountRows(), 150);
        for (int page = 1; page <= 3; ++page) {
            list->ShowPage(page);
            ASSERT_EQ(view->rows.size(), 50u);
            for (const auto& r : view->rows) EXPECT_EQ(r.texts[1][0], tag);
        }
    }
}

TEST_F(ResultStore, ClosingAListDeletesItsRowsUnlessTheProgramEndsAndHandlesAreNeverReused) {
    TESTS::FakeListView view;
    long long handle;
    {
        auto list = MakeList(view);
        handle = list->Handle();
        list->AddRow(C(DispItemID::NET), L"gone");
        EXPECT_EQ(TESTS::StoredRows(handle), 1);
    }
    EXPECT_EQ(TESTS::StoredRows(handle), 0);
    auto next = MakeList(view);
    EXPECT_NE(next->Handle(), handle);
    EXPECT_EQ(next->CountRows(), 0);

    // Once the program ends, a list leaves its rows to the private database,
    // which goes with the process.
    next->AddRow(C(DispItemID::NET), L"left");
    handle = next->Handle();
    EXPECT_EQ(TESTS::StoredRows(handle), 1);
    RESULTLIST::SearchResultList::ProgramEnding();
    next.reset();
    RESULTLIST::SearchResultList::ProgramEnding(false);
    EXPECT_EQ(TESTS::StoredRows(handle), 1);
    SYSTEM::SqliteDb::Instance(L"")->Execute(L"DELETE FROM search_result WHERE handle = ?", {handle});
}

TEST_F(ResultStore, RowsReferencedByAComparisonOutliveTheirList) {
    TESTS::FakeListView view;
    long long handle;
    {
        auto list = MakeList(view);
        handle = list->Handle();
        list->AddRow(C(DispItemID::NET), L"kept");
        ASSERT_TRUE(db->Execute(L"INSERT INTO search_state (handle, lparam, src_handle, src_lparam, state) "
                                L"VALUES (?, 0, ?, 0, 2)",
                                {handle + 100000, handle}));
    }
    EXPECT_EQ(TESTS::StoredRows(handle), 1);
    db->Execute(L"DELETE FROM search_state WHERE src_handle = ?", {handle});
    db->Execute(L"DELETE FROM search_result WHERE handle = ?", {handle});
}

TEST_F(ResultStore, InitColumnsNeedsSixteenTitles) {
    TESTS::FakeListView view;
    SearchResultList list(&view, 30);
    std::vector<std::wstring> titles = DispItemTitles();
    titles.pop_back();
    EXPECT_FALSE(list.InitColumns(TESTS::Shown({DispItemID::IPV4}), titles));
    EXPECT_TRUE(view.columns.empty());
    list.mode = FIND_ROUTE;
    ASSERT_TRUE(list.InitColumns(TESTS::Shown({}), DispItemTitles()));
    ASSERT_EQ(view.columns.size(), 4u);
    EXPECT_EQ(view.columns[1].first, L"IP アドレス");
    EXPECT_EQ(view.columns[3].second, 70);
}

TEST_F(ResultStore, RowTextsOfTheShownPage) {
    TESTS::FakeListView view;
    auto list = MakeList(view, 1);
    auto r0 = list->AddRow(C(DispItemID::IPV4), L"10.0.0.1");
    auto r1 = list->AddRow(C(DispItemID::IPV4), L"10.0.0.2");
    list->SortBy(C(DispItemID::IPV4));  // descending: row 1 on page 1
    auto texts = list->GetRowTexts(1, {C(DispItemID::IPV4), C(DispItemID::OS)});
    EXPECT_EQ(texts[C(DispItemID::IPV4)], L"10.0.0.2");
    EXPECT_EQ(texts[C(DispItemID::OS)], L"");
    EXPECT_TRUE(list->GetRowTexts(0, {}).empty());
}

// The queue's own thread applies nothing while this lives: writes wait
// until a statement applies them.
class HeldWrites {
public:
    HeldWrites() : _queue(StoreWriteQueue::Of(SYSTEM::SqliteDb::Instance(L""))) { _queue->HoldBackground(true); }
    ~HeldWrites() { _queue->HoldBackground(false); }
    bool Waiting() const { return _queue->Pending(); }

private:
    StoreWriteQueue* _queue;
};

// Rows "<tag><n>" with MAC "m<n>", written by `threads` threads at once.
void WriteRows(SearchResultList* list, const std::wstring& tag, int threads, int perThread) {
    std::vector<std::thread> pool;
    for (int t = 0; t < threads; ++t)
        pool.emplace_back([=] {
            for (int i = t * perThread; i < (t + 1) * perThread; ++i) {
                auto row = list->AddRow(C(DispItemID::NET), tag + std::to_wstring(i));
                row->Cell(C(DispItemID::MAC))->SetValue(L"m" + std::to_wstring(i));
            }
        });
    for (auto& t : pool) t.join();
}

TEST_F(ResultStore, EveryReadSeesAllWritesMadeBeforeIt) {
    TESTS::FakeListView view;
    auto list = MakeList(view, 30);
    HeldWrites held;
    WriteRows(list.get(), L"h", 64, 20);
    ASSERT_TRUE(held.Waiting());
    // Straight after the writers: the count, a find, a page, a direct query.
    EXPECT_EQ(list->CountRows(), 1280);
    auto found = list->FindRow({{C(DispItemID::NET), L"h1279"}});
    ASSERT_TRUE(found);
    EXPECT_EQ(found->Cell(C(DispItemID::MAC))->Text(), L"m1279");
    list->UpdateCell(C(DispItemID::MAC), found->LParam(), L"changed");
    list->sortDirections[C(DispItemID::MAC)] = 1;
    list->SortBy(C(DispItemID::MAC));
    ASSERT_EQ(view.rows.size(), 30u);
    EXPECT_EQ(view.rows[0].texts[2], L"changed");
    EXPECT_EQ(view.rows[1].texts[2], L"m0");
    list->UpdateCell(C(DispItemID::MAC), found->LParam(), L"m1279");
    SYSTEM::SqliteDb::ResultSet rs;
    ASSERT_TRUE(db->Query(L"SELECT COUNT(*) FROM search_result WHERE handle = ? AND mac = 'm' || substr(host, 2)",
                          {list->Handle()}, rs));
    EXPECT_EQ(rs.rows[0][0], L"1280");
    // Row numbers are 0 to 1279, each once.
    ASSERT_TRUE(db->Query(L"SELECT COUNT(DISTINCT lparam), MIN(lparam), MAX(lparam) FROM search_result "
                          L"WHERE handle = ?",
                          {list->Handle()}, rs));
    EXPECT_EQ(rs.rows[0], (std::vector<std::wstring>{L"1280", L"0", L"1279"}));
    EXPECT_TRUE(list->SettleWrites());
}

TEST_F(ResultStore, FindKnowsAbsentKeysWithoutWaitingForWrites) {
    TESTS::FakeListView view;
    auto list = MakeList(view);
    auto first = list->AddRow(C(DispItemID::IPV4), L"10.0.0.1");
    EXPECT_FALSE(list->FindRow({{C(DispItemID::IPV4), L"10.0.0.2"}}));
    HeldWrites held;
    auto second = list->AddRow(C(DispItemID::IPV4), L"10.0.0.2");
    list->UpdateCell(C(DispItemID::IPV4), first->LParam(), L"10.0.0.3");
    // Absent: answered with the writes still waiting.
    EXPECT_FALSE(list->FindRow({{C(DispItemID::IPV4), L"10.0.0.9"}}));
    EXPECT_FALSE(list->FindRow({{C(DispItemID::IPV4), L"10.0.0.9"}, {C(DispItemID::NET), L""}}));
    EXPECT_TRUE(held.Waiting());
    // Present, changed or gone: read from the store.
    auto found = list->FindRow({{C(DispItemID::IPV4), L"10.0.0.2"}});
    ASSERT_TRUE(found);
    EXPECT_EQ(found->LParam(), second->LParam());
    ASSERT_TRUE(list->FindRow({{C(DispItemID::IPV4), L"10.0.0.3"}}));
    EXPECT_FALSE(list->FindRow({{C(DispItemID::IPV4), L"10.0.0.1"}}));
    // Rows that a statement of the caller stored are found after Touch.
    ASSERT_TRUE(db->Execute(L"INSERT INTO search_result (handle, lparam, ipv4) VALUES (?, 7, '10.0.0.7')",
                            {list->Handle()}));
    list->Touch();
    auto direct = list->FindRow({{C(DispItemID::IPV4), L"10.0.0.7"}});
    ASSERT_TRUE(direct);
    EXPECT_EQ(direct->LParam(), 7);
    EXPECT_EQ(list->AddRow(C(DispItemID::IPV4), L"10.0.0.8")->LParam(), 8);
}

TEST_F(ResultStore, AListClosedWithWritesWaitingLeavesNoRowsBehind) {
    TESTS::FakeListView viewA, viewB;
    auto b = MakeList(viewB, 50);
    long long handle;
    {
        auto a = MakeList(viewA, 50);
        handle = a->Handle();
        HeldWrites held;
        std::thread other([&] { WriteRows(b.get(), L"B", 8, 25); });
        WriteRows(a.get(), L"A", 8, 25);
        other.join();
        ASSERT_TRUE(held.Waiting());
        a.reset();
        EXPECT_EQ(TESTS::StoredRows(handle), 0);
    }
    EXPECT_EQ(TESTS::StoredRows(handle), 0);
    EXPECT_EQ(b->CountRows(), 200);
    SYSTEM::SqliteDb::ResultSet rs;
    ASSERT_TRUE(db->Query(L"SELECT COUNT(*) FROM search_result WHERE handle = ? AND host LIKE 'B%'", {b->Handle()},
                          rs));
    EXPECT_EQ(rs.rows[0][0], L"200");
}

TEST_F(ResultStore, AFailedWriteIsTracedAndCountedAndTheOthersStay) {
    TESTS::TraceCapture trace;
    TESTS::FakeListView view;
    auto list = MakeList(view);
    // One update undoes its whole transaction, one insert is refused.
    ASSERT_TRUE(db->Execute(L"CREATE TEMP TRIGGER refuse_update BEFORE UPDATE OF host ON search_result "
                            L"WHEN NEW.host = 'refused' BEGIN SELECT RAISE(ROLLBACK, 'update refused'); END"));
    ASSERT_TRUE(db->Execute(L"CREATE TEMP TRIGGER refuse_insert BEFORE INSERT ON search_result "
                            L"WHEN NEW.host = 'no row' BEGIN SELECT RAISE(ABORT, 'insert refused'); END"));
    SYSTEM::ScopeExit drop([&] {
        db->Execute(L"DROP TRIGGER IF EXISTS refuse_update");
        db->Execute(L"DROP TRIGGER IF EXISTS refuse_insert");
    });
    std::vector<std::unique_ptr<SearchResultRow>> rows;
    for (int i = 0; i < 4; ++i) rows.push_back(list->AddRow(C(DispItemID::NET), L"r" + std::to_wstring(i)));
    std::unique_ptr<SearchResultRow> unstored;
    {
        HeldWrites held;
        // In one batch: writes before and after the refused one.
        rows[0]->Cell(C(DispItemID::MAC))->SetValue(L"before");
        rows[1]->Cell(C(DispItemID::NET))->SetValue(L"refused");
        rows[2]->Cell(C(DispItemID::MAC))->SetValue(L"after");
        unstored = list->AddRow(C(DispItemID::NET), L"no row");
        rows[3]->Cell(C(DispItemID::MAC))->SetValue(L"last");
        std::wstring reason;
        EXPECT_FALSE(list->SettleWrites(&reason));
        // The number of failed writes and the database's reason for the first.
        EXPECT_EQ(reason.rfind(L"2件: ", 0), 0u) << reason;
        EXPECT_NE(reason.find(L"update refused"), std::wstring::npos) << reason;
    }
    EXPECT_TRUE(list->SettleWrites()) << "counted once";
    const std::wstring traced = trace.Text();
    EXPECT_NE(traced.find(L"[SearchResultList::UpdateCell]"), std::wstring::npos) << traced;
    EXPECT_NE(traced.find(L"update refused"), std::wstring::npos);
    EXPECT_NE(traced.find(L"[SearchResultList::InsertRow]"), std::wstring::npos);
    SYSTEM::SqliteDb::ResultSet rs;
    ASSERT_TRUE(db->Query(L"SELECT host, mac FROM search_result WHERE handle = ? ORDER BY lparam", {list->Handle()},
                          rs));
    ASSERT_EQ(rs.rows.size(), 4u);
    EXPECT_EQ(rs.rows[0], (std::vector<std::wstring>{L"r0", L"before"}));
    EXPECT_EQ(rs.rows[1], (std::vector<std::wstring>{L"r1", L""}));
    EXPECT_EQ(rs.rows[2], (std::vector<std::wstring>{L"r2", L"after"}));
    EXPECT_EQ(rs.rows[3], (std::vector<std::wstring>{L"r3", L"last"}));
    // The next write to the row that was not stored stores it.
    unstored->Cell(C(DispItemID::MAC))->SetValue(L"stored now");
    EXPECT_TRUE(list->SettleWrites());
    auto found = list->FindRow({{C(DispItemID::MAC), L"stored now"}});
    ASSERT_TRUE(found);
    EXPECT_EQ(found->LParam(), unstored->LParam());
    EXPECT_EQ(list->CountRows(), 5);
}

}  // namespace

