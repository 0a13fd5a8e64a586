// Comparison of two result lists: the state rows and copies it leaves in the
// store, its undo, its failures and the plans of its statements.

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <set>

#include "ResultTestSupport.h"
#include "TestSupport.h"
#include "results/CompareResultList.h"
#include "results/ResultColumns.h"

using namespace RESULTLIST;
using TESTS::C;

namespace {

// A row of a fixture: column -> text.
using Row = std::map<int, std::wstring>;

struct Outcome {
    std::map<int, int> states;          // destination lparam -> state (0 added, 2 changed)
    std::multiset<std::wstring> copied; // first shown text of each copy
    long long stateRows = 0;
};

class CompareLists : public ::testing::Test {
protected:
    void SetUp() override { TESTS::EnsureResultTables(); }

    // A host list showing IPv4, host name, IPv6, MAC, comment and date; or
    // a route list of the IpType.
    std::unique_ptr<SearchResultList> MakeList(TESTS::FakeListView& view, const std::vector<Row>& rows,
                                               int routeIpType = -1) {
        auto list = std::make_unique<SearchResultList>(&view, 50);
        list->mode = routeIpType < 0 ? FIND_WORKGROUP : FIND_ROUTE;
        list->ipType = routeIpType < 0 ? IPTYPE_NONE : routeIpType;
        EXPECT_TRUE(list->InitColumns(TESTS::Shown({DispItemID::IPV4, DispItemID::NET, DispItemID::IPV6,
                                                    DispItemID::MAC, DispItemID::COMMENT, DispItemID::DATE}),
                                      DispItemTitles()));
        for (const auto& row : rows) {
            auto stored = list->AddRow(row.begin()->first, row.begin()->second);
            for (const auto& [column, text] : row) stored->Cell(column)->SetValue(text);
        }
        EXPECT_TRUE(list->SettleWrites());
        return list;
    }

    Outcome Read(const SearchResultList& destination, int textColumn = 0) {
        Outcome out;
        SYSTEM::SqliteDb::ResultSet rs;
        EXPECT_TRUE(db->Query(L"SELECT lparam, state FROM search_state WHERE handle = ? AND state != 1",
                              {destination.Handle()}, rs));
        for (const auto& r : rs.rows) out.states[_wtoi(r[0].c_str())] = _wtoi(r[1].c_str());
        const std::wstring name = destination.SqlColumn(textColumn, false);
        EXPECT_TRUE(db->Query(L"SELECT " + name + L" FROM search_result WHERE handle = ? AND state = 1",
                              {destination.Handle()}, rs));
        for (const auto& r : rs.rows) out.copied.insert(r[0]);
        EXPECT_TRUE(db->Query(L"SELECT COUNT(*) FROM search_state WHERE handle = ?", {destination.Handle()}, rs));
        out.stateRows = _wtoi64(rs.rows[0][0].c_str());
        return out;
    }

    SYSTEM::SqliteDb* db = SYSTEM::SqliteDb::Instance(L"");
};

const int V4 = C(DispItemID::IPV4), NET = C(DispItemID::NET), V6 = C(DispItemID::IPV6), MAC = C(DispItemID::MAC),
          CMT = C(DispItemID::COMMENT), DATE = C(DispItemID::DATE);

Row Host(const std::wstring& ipv4, const std::wstring& host, const std::wstring& mac = L"",
         const std::wstring& comment = L"", const std::wstring& date = L"2026/01/01 10:00:00",
         const std::wstring& ipv6 = L"") {
    return Row{{V4, ipv4}, {NET, host}, {V6, ipv6}, {MAC, mac}, {CMT, comment}, {DATE, date}};
}

TEST_F(CompareLists, HostListOutcomes) {
    struct Case {
        const char* name;
        std::vector<Row> source, destination;
        int key;
        std::map<int, int> states;
        std::multiset<std::wstring> copied;  // host names of the copies
    } cases[] = {
        {"identical lists", {Host(L"10.0.0.1", L"a"), Host(L"10.0.0.2", L"b")},
         {Host(L"10.0.0.1", L"a"), Host(L"10.0.0.2", L"b")}, 0, {}, {}},
        {"added, deleted, changed",
         {Host(L"10.0.0.1", L"a"), Host(L"10.0.0.2", L"b"), Host(L"10.0.0.3", L"c")},
         {Host(L"10.0.0.1", L"a"), Host(L"10.0.0.2", L"b2"), Host(L"10.0.0.4", L"d")},
         0, {{1, 2}, {2, 0}}, {L"c"}},
        {"the search time never differs", {Host(L"10.0.0.1", L"a", L"", L"", L"2026/01/01 10:00:00")},
         {Host(L"10.0.0.1", L"a", L"", L"", L"2026/02/02 11:11:11")}, 0, {}, {}},
        {"empty keys pair only rows equal in full",
         {Host(L"", L"a"), Host(L"", L"b"), Host(L"", L"x")},
         {Host(L"", L"a"), Host(L"", L"b", L"", L"new"), Host(L"", L"y")}, 0, {{1, 0}, {2, 0}}, {L"b", L"x"}},
        {"duplicate source keys link one row, the other is copied",
         {Host(L"10.0.0.1", L"a1"), Host(L"10.0.0.1", L"a2")}, {Host(L"10.0.0.1", L"a3")}, 0, {{0, 2}},
         {L"a1 or a2"}},
        {"a duplicate equal in full leaves the row unchanged",
         {Host(L"10.0.0.1", L"a1"), Host(L"10.0.0.1", L"a2")}, {Host(L"10.0.0.1", L"a2")}, 0, {}, {L"a1"}},
        {"keyed on the host name", {Host(L"10.0.0.1", L"a"), Host(L"10.0.0.2", L"b")},
         {Host(L"10.0.0.9", L"a"), Host(L"10.0.0.2", L"c")}, 2, {{0, 2}, {1, 0}}, {L"b"}},
        {"keyed on the MAC address", {Host(L"10.0.0.1", L"a", L"00-11-22-33-44-55")},
         {Host(L"10.0.0.7", L"a", L"00-11-22-33-44-55"), Host(L"10.0.0.8", L"b", L"")}, 3, {{0, 2}, {1, 0}}, {}},
        {"keyed on IPv6",
         {Host(L"10.0.0.1", L"a", L"", L"", L"d", L"fe80::1"), Host(L"10.0.0.2", L"b", L"", L"", L"d", L"")},
         {Host(L"10.0.0.1", L"a", L"", L"", L"d", L"fe80::1"), Host(L"10.0.0.2", L"b", L"", L"", L"d", L""),
          Host(L"10.0.0.3", L"c", L"", L"", L"d", L"")},
         1, {{2, 0}}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TESTS::FakeListView sv, dv;
        auto source = MakeList(sv, c.source);
        auto destination = MakeList(dv, c.destination);
        {
            CompareResultList comparison(source->Handle(), destination->Handle(), c.key, IPTYPE_NONE);
            EXPECT_EQ(db->GetStatus(), SYSTEM::SqliteDb::SUCCESS) << db->GetDetail();
            EXPECT_FALSE(db->InTransaction());
            const Outcome out = Read(*destination, NET);
            EXPECT_EQ(out.states, c.states);
            if (c.copied == std::multiset<std::wstring>{L"a1 or a2"}) {
                // The database picks which duplicate is linked.
                ASSERT_EQ(out.copied.size(), 1u);
                EXPECT_TRUE(*out.copied.begin() == L"a1" || *out.copied.begin() == L"a2");
            } else {
                EXPECT_EQ(out.copied, c.copied);
            }
            // A changed row is never also copied back as deleted.
            EXPECT_EQ(out.stateRows, static_cast<long long>(c.states.size() + c.copied.size()));
        }
        // The undo leaves the lists as they were.
        const Outcome after = Read(*destination, NET);
        EXPECT_EQ(after.stateRows, 0);
        EXPECT_TRUE(after.copied.empty());
        EXPECT_EQ(TESTS::StoredRows(destination->Handle()), static_cast<long long>(c.destination.size()));
        EXPECT_EQ(TESTS::StoredRows(source->Handle()), static_cast<long long>(c.source.size()));
    }
}

TEST_F(CompareLists, RouteListOutcomes) {
    auto hop = [](const std::wstring& no, const std::wstring& ip, const std::wstring& host,
                  const std::wstring& time = L"1ms") {
        return Row{{ROUTE_NO, no}, {ROUTE_IP, ip}, {ROUTE_NET, host}, {ROUTE_TIME, time}};
    };
    struct Case {
        const char* name;
        int ipType;
        std::vector<Row> source, destination;
        int key;
        std::map<int, int> states;
        std::multiset<std::wstring> copied;  // IP addresses of the copies
    } cases[] = {
        {"IPv4 route keyed on the address: hop numbers never differ", IPTYPE_V4,
         {hop(L"1", L"10.0.0.1", L"gw"), hop(L"2", L"10.0.1.1", L"r1")},
         {hop(L"1", L"10.0.0.1", L"gw"), hop(L"3", L"10.0.1.1", L"r1"), hop(L"4", L"10.0.2.1", L"r2")}, 0,
         {{2, 0}}, {}},
        {"IPv6 route keyed on the address", IPTYPE_V6,
         {hop(L"1", L"fe80::1", L"gw"), hop(L"2", L"fe80::2", L"x")},
         {hop(L"1", L"fe80::1", L"gw2", L"5ms")}, 1, {{0, 2}}, {L"fe80::2"}},
        {"keyed on the hop number", IPTYPE_V4, {hop(L"1", L"10.0.0.1", L"gw"), hop(L"2", L"10.0.1.1", L"r1")},
         {hop(L"1", L"10.0.0.1", L"gw"), hop(L"2", L"10.0.9.9", L"r9")}, 4, {{1, 2}}, {}},
        {"keyed on the host name", IPTYPE_V4, {hop(L"1", L"10.0.0.1", L"gw")},
         {hop(L"1", L"10.0.0.2", L"gw"), hop(L"2", L"10.0.0.3", L"other")}, 2, {{0, 2}, {1, 0}}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TESTS::FakeListView sv, dv;
        auto source = MakeList(sv, c.source, c.ipType);
        auto destination = MakeList(dv, c.destination, c.ipType);
        CompareResultList comparison(source->Handle(), destination->Handle(), c.key, c.ipType);
        const Outcome out = Read(*destination, ROUTE_IP);
        EXPECT_EQ(out.states, c.states);
        EXPECT_EQ(out.copied, c.copied);
    }
}

TEST_F(CompareLists, KeysWithoutColumnFailAndLeaveNothing) {
    struct Case {
        int ipType;  // -1: host list
        int key;
    } cases[] = {{IPTYPE_V4, 3}, {IPTYPE_V6, 3}, {-1, 4}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key);
        TESTS::FakeListView sv, dv;
        const Row row = c.ipType < 0 ? Host(L"10.0.0.1", L"a") : Row{{ROUTE_NO, L"1"}, {ROUTE_IP, L"10.0.0.1"}};
        const Row other = c.ipType < 0 ? Host(L"10.0.0.2", L"b") : Row{{ROUTE_NO, L"1"}, {ROUTE_IP, L"10.0.0.2"}};
        auto source = MakeList(sv, {row}, c.ipType);
        auto destination = MakeList(dv, {other}, c.ipType);
        try {
            CompareResultList comparison(source->Handle(), destination->Handle(), c.key,
                                         c.ipType < 0 ? IPTYPE_NONE : c.ipType);
            ADD_FAILURE() << "compared";
        } catch (const wchar_t* text) {
            EXPECT_STREQ(text, L"比較に失敗しました");
        }
        EXPECT_FALSE(db->InTransaction());
        const Outcome out = Read(*destination);
        EXPECT_EQ(out.stateRows, 0);
        EXPECT_TRUE(out.copied.empty());
    }
}

TEST_F(CompareLists, EmptyDestinationNumbersCopiesFromOne) {
    TESTS::FakeListView sv, dv;
    auto source = MakeList(sv, {Host(L"10.0.0.1", L"a"), Host(L"10.0.0.2", L"b")});
    auto destination = MakeList(dv, {});
    CompareResultList comparison(source->Handle(), destination->Handle(), 0, IPTYPE_NONE);
    SYSTEM::SqliteDb::ResultSet rs;
    ASSERT_TRUE(db->Query(L"SELECT lparam FROM search_result WHERE handle = ? AND state = 1 ORDER BY lparam",
                          {destination->Handle()}, rs));
    ASSERT_EQ(rs.rows.size(), 2u);
    EXPECT_EQ(rs.rows[0][0], L"1");
    EXPECT_EQ(rs.rows[1][0], L"2");
}

TEST_F(CompareLists, ComparingAgainReplacesEverything) {
    TESTS::FakeListView sv, dv;
    auto source = MakeList(sv, {Host(L"10.0.0.1", L"a"), Host(L"10.0.0.2", L"b")});
    auto destination = MakeList(dv, {Host(L"10.0.0.1", L"z"), Host(L"10.0.0.3", L"b")});
    auto first = std::make_unique<CompareResultList>(source->Handle(), destination->Handle(), 0, IPTYPE_NONE);
    EXPECT_EQ(Read(*destination, NET).copied, (std::multiset<std::wstring>{L"b"}));
    // The window releases the comparison before it makes the next one.
    first.reset();
    CompareResultList second(source->Handle(), destination->Handle(), 2, IPTYPE_NONE);
    const Outcome out = Read(*destination, NET);
    EXPECT_EQ(out.states, (std::map<int, int>{{0, 0}, {1, 2}}));
    EXPECT_EQ(out.copied, (std::multiset<std::wstring>{L"a"}));
    // The copy of the first comparison (lparam 2) is gone: the new one took
    // its number.
    SYSTEM::SqliteDb::ResultSet rs;
    ASSERT_TRUE(db->Query(L"SELECT lparam FROM search_result WHERE handle = ? AND state = 1",
                          {destination->Handle()}, rs));
    ASSERT_EQ(rs.rows.size(), 1u);
    EXPECT_EQ(rs.rows[0][0], L"2");
}

// A comparison begins one transaction and ends it once; when the database
// refuses the transaction the comparison fails and leaves nothing, and an
// undo refused likewise is run again before the next page load.
TEST_F(CompareLists, RefusedTransactionsFailTheComparisonAndDeferTheUndo) {
    TESTS::FakeListView sv, dv;
    auto source = MakeList(sv, {Host(L"10.0.0.1", L"a"), Host(L"10.0.0.2", L"b")});
    auto destination = MakeList(dv, {Host(L"10.0.0.1", L"a")});
    // This thread's own open transaction makes Begin fail at once.
    ASSERT_TRUE(db->Begin());
    EXPECT_THROW(CompareResultList(source->Handle(), destination->Handle(), 0, IPTYPE_NONE), const wchar_t*);
    ASSERT_TRUE(db->Rollback());
    EXPECT_EQ(Read(*destination).stateRows, 0);

    auto comparison = std::make_unique<CompareResultList>(source->Handle(), destination->Handle(), 0, IPTYPE_NONE);
    EXPECT_EQ(TESTS::StoredRows(destination->Handle()), 2);
    ASSERT_TRUE(db->Begin());
    comparison.reset();
    ASSERT_TRUE(db->Rollback());
    EXPECT_TRUE(CompareResultList::HasPendingUndo(destination->Handle()));
    // The page load runs it first: the copy does not show as a row.
    destination->compareFlag = false;
    destination->ShowPage(1);
    EXPECT_FALSE(CompareResultList::HasPendingUndo(destination->Handle()));
    EXPECT_EQ(TESTS::StoredRows(destination->Handle()), 1);
    ASSERT_EQ(dv.rows.size(), 1u);
    EXPECT_EQ(Read(*destination).stateRows, 0);
}

TEST_F(CompareLists, ClosedSourceRowsGoWithTheLastComparison) {
    TESTS::FakeListView sv, dv;
    auto source = MakeList(sv, {Host(L"10.0.0.1", L"a"), Host(L"10.0.0.2", L"b")});
    auto destination = MakeList(dv, {Host(L"10.0.0.1", L"a2")});
    const long long sourceHandle = source->Handle();
    auto comparison = std::make_unique<CompareResultList>(sourceHandle, destination->Handle(), 0, IPTYPE_NONE);
    source.reset();
    // Still referred to by the changed row.
    EXPECT_EQ(TESTS::StoredRows(sourceHandle), 2);
    comparison.reset();
    EXPECT_EQ(TESTS::StoredRows(sourceHandle), 0);
    EXPECT_EQ(TESTS::StoredRows(destination->Handle()), 1);
}

TEST_F(CompareLists, PageRowsCarryTheComparisonColours) {
    TESTS::FakeListView sv, dv;
    auto source = MakeList(sv, {Host(L"10.0.0.1", L"a"), Host(L"10.0.0.2", L"b", L"", L"old"),
                                Host(L"10.0.0.3", L"c")});
    auto destination = MakeList(dv, {Host(L"10.0.0.1", L"a", L"", L"", L"2026/12/12 00:00:00"),
                                     Host(L"10.0.0.2", L"b", L"", L"new"), Host(L"10.0.0.4", L"d")});
    CompareResultList comparison(source->Handle(), destination->Handle(), 0, IPTYPE_NONE);
    destination->Touch();
    destination->compareFlag = true;
    destination->sortDirections[V4] = 1;
    destination->SortBy(V4);
    ASSERT_EQ(dv.rows.size(), 4u);
    // Positions: IPv4, host, IPv6, MAC, comment, date.
    const long B = 16711680, G = 12632256, R = 255;
    const std::vector<std::vector<long>> expected{{},
                                                  {0, 0, 0, 0, R, 0},
                                                  {G, G, G, G, G, 0},
                                                  {B, B, B, B, B, 0}};
    const std::vector<std::wstring> addresses{L"10.0.0.1", L"10.0.0.2", L"10.0.0.3", L"10.0.0.4"};
    for (size_t i = 0; i < dv.rows.size(); ++i) {
        EXPECT_EQ(dv.rows[i].texts[0], addresses[i]);
        EXPECT_EQ(dv.rows[i].colours, expected[i]) << i;
    }
}

// The statements probe the key's index or read a list once: no row is
// paired with every row of the other list, even when most keys are empty.
TEST_F(CompareLists, PlansProbeTheKeyIndexAtFullSize) {
    TESTS::FakeListView sv, dv;
    auto source = MakeList(sv, {});
    auto destination = MakeList(dv, {});
    // 65,536 rows each; one in ten has an IPv6 address.
    const std::wstring fill =
        L"WITH RECURSIVE n(i) AS ( SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < 65535) "
        L"INSERT INTO search_result ( handle, lparam, ipv4_sort, ipv4, ipv6_sort, ipv6, host, date) "
        L"SELECT ?1, i, 167772160 + i, 'x' || i, CASE WHEN i % 10 = 0 THEN 'v' || i ELSE '' END, '', 'h' || i, "
        L"'d' FROM n";
    ASSERT_TRUE(db->Execute(fill, {source->Handle()}));
    ASSERT_TRUE(db->Execute(fill, {destination->Handle()}));
    for (int key : {0, 1}) {
        SCOPED_TRACE(key);
        CompareResultList comparison(source->Handle(), destination->Handle(), key, IPTYPE_NONE);
        EXPECT_EQ(Read(*destination).stateRows, 0);
        const std::wstring index = L"result_i_" + comparison.KeyColumn();
        const std::vector<std::pair<std::wstring, std::vector<SYSTEM::SqlValue>>> statements{
            {comparison.ChangedAndAddedSql(), {source->Handle(), destination->Handle()}},
            {comparison.DeletedSql(), {source->Handle(), destination->Handle(), 65535LL}},
            {comparison.CopiesSql(), {source->Handle(), destination->Handle()}}};
        int probes = 0;
        for (const auto& [sql, values] : statements) {
            SYSTEM::SqliteDb::ResultSet plan;
            ASSERT_TRUE(db->Query(L"EXPLAIN QUERY PLAN " + sql, values, plan)) << db->GetDetail();
            for (const auto& row : plan.rows) {
                const std::wstring& step = row.back();
                EXPECT_EQ(step.find(L"SCAN search_result"), std::wstring::npos) << step;
                EXPECT_EQ(step.find(L"AUTOMATIC"), std::wstring::npos) << step;
                if (step.find(L"USING INDEX " + index + L" (" + comparison.KeyColumn() + L"=?)") !=
                    std::wstring::npos)
                    ++probes;
            }
        }
        // The changed rows' pairing and the added rows' test.
        EXPECT_EQ(probes, 2);
    }
}

}  // namespace
