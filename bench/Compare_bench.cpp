// Comparison of two result lists of 65,536 host rows each (655 rows changed,
// 655 added, 655 deleted), beside the copy of both lists by one INSERT ...
// SELECT in the same run: the comparison keyed on IPv4 and on IPv6 (nine in
// ten rows without one), its undo, a coloured page turn beside an
// uncoloured one of the same list, and peak memory.
#include <windows.h>
#include <psapi.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "BenchClock.h"
#include "foundation/SqliteDb.h"
#include "results/CompareResultList.h"
#include "results/ResultColumns.h"
#include "results/ResultSchema.h"
#include "results/SearchResultList.h"

namespace {

constexpr int kRows = 65536;
constexpr int kDiff = 655;
constexpr int kPageSize = 100;

class NullView : public RESULTLIST::ResultListView {
public:
    void PostCell(int, int, const std::wstring&, bool) override {}
    void SetColumns(const std::vector<std::pair<std::wstring, int>>&) override {}
    void ShowRows(const std::vector<RESULTLIST::PageRow>& r, int) override { rows = r.size(); }
    void Clear() override {}
    int SelectedLParam() override { return -1; }
    size_t rows = 0;
};

std::unique_ptr<RESULTLIST::SearchResultList> MakeList(NullView& view) {
    auto list = std::make_unique<RESULTLIST::SearchResultList>(&view, kPageSize);
    list->mode = RESULTLIST::FIND_WORKGROUP;
    std::array<int, RESULTLIST::kHostColumns> positions;
    for (int c = 0; c < RESULTLIST::kHostColumns; ++c) positions[c] = c;
    list->InitColumns(positions, RESULTLIST::DispItemTitles());
    return list;
}

// Rows `first` to `last` - 1 of the numbering, written under the handle
// from row number `lparam` on; `host` names the host column's prefix.
bool Fill(SYSTEM::SqliteDb* db, long long handle, int first, int last, int lparam, const wchar_t* changedHost,
          int changedBelow) {
    const std::wstring sql =
        L"WITH RECURSIVE n(i) AS ( SELECT ?2 UNION ALL SELECT i + 1 FROM n WHERE i + 1 < ?3) "
        L"INSERT INTO search_result ( handle, lparam, ipv4_sort, ipv4, ipv6_sort, ipv6, host, mac, os, comment, "
        L"date) SELECT ?1, ?4 + i - ?2, 167772160 + i, '10.' || ( i / 65536) || '.' || ( i / 256 % 256) || '.' || "
        L"( i % 256), CASE WHEN i % 10 = 0 THEN printf( '%032x', i) ELSE '' END, CASE WHEN i % 10 = 0 THEN "
        L"printf( 'fe80::%x', i) ELSE '' END, CASE WHEN i < ?6 THEN ?5 ELSE 'host' END || i, printf( "
        L"'00-00-%02X-%02X-%02X-%02X', i / 16777216 % 256, i / 65536 % 256, i / 256 % 256, i % 256), "
        L"'Windows 10', 'row ' || i, '2026/12/13 21:00:00' FROM n";
    return db->Execute(sql, {handle, static_cast<long long>(first), static_cast<long long>(last),
                             static_cast<long long>(lparam), std::wstring(changedHost),
                             static_cast<long long>(changedBelow)});
}

long long Count(SYSTEM::SqliteDb* db, const std::wstring& sql, long long handle) {
    SYSTEM::SqliteDb::ResultSet rs;
    if (!db->Query(sql, {handle}, rs) || rs.rows.empty()) return -1;
    return _wtoi64(rs.rows[0][0].c_str());
}

double PageTurns(RESULTLIST::SearchResultList& list, bool coloured) {
    list.compareFlag = coloured;
    list.ShowPage(1);
    BenchClock clock;
    const int turns = 40;
    for (int t = 0; t < turns; ++t) list.ShowPage(2 + t % 2);
    return clock.Seconds() * 1000.0 / turns;
}

}  // namespace

int main() {
    if (!RESULTLIST::CreateResultSchema()) {
        std::printf("compare: database not available\n");
        return 1;
    }
    SYSTEM::SqliteDb* db = SYSTEM::SqliteDb::Instance(L"");
    NullView sourceView, destinationView;
    auto source = MakeList(sourceView);
    auto destination = MakeList(destinationView);
    // Source: rows 0 .. 65535. Destination: rows 0 .. 654 with other host
    // names (changed), rows 655 .. 1309 left out (deleted), the rest as
    // they are, and 655 rows after the source's last (added).
    bool ok = Fill(db, source->Handle(), 0, kRows, 0, L"host", 0) &&
              Fill(db, destination->Handle(), 0, kDiff, 0, L"renamed", kDiff) &&
              Fill(db, destination->Handle(), 2 * kDiff, kRows, kDiff, L"host", 0) &&
              Fill(db, destination->Handle(), kRows, kRows + kDiff, kRows - kDiff, L"host", 0);
    if (!ok) {
        std::printf("compare: fill failed: %ls\n", db->GetDetail().c_str());
        return 1;
    }
    source->Touch();
    destination->Touch();
    std::printf("compare: %lld source rows, %lld destination rows\n", Count(db, L"SELECT COUNT(*) FROM search_result WHERE handle = ?", source->Handle()),
                Count(db, L"SELECT COUNT(*) FROM search_result WHERE handle = ?", destination->Handle()));

    // The ceiling: both lists copied once.
    BenchClock clock;
    db->Execute(L"INSERT INTO search_result SELECT handle + 1000000, lparam, state, ipv4_sort, ipv6_sort, "
                L"restime_sort, ipv4, host, ipv6, mac, user, vendor, os, ie, dc, mastbrows, virtual, icmp, domain, "
                L"htype, comment, date, resno, restime FROM search_result WHERE handle IN ( ?1, ?2)",
                {source->Handle(), destination->Handle()});
    const double copyMs = clock.Seconds() * 1000.0;
    db->Execute(L"DELETE FROM search_result WHERE handle > 1000000");
    std::printf("compare: copy of both lists (131,072 rows, INSERT ... SELECT): %.0f ms\n", copyMs);

    for (int key : {0, 1}) {
        const char* name = key == 0 ? "IPv4" : "IPv6 (90% without)";
        std::unique_ptr<RESULTLIST::CompareResultList> comparison;
        clock.Restart();
        try {
            comparison = std::make_unique<RESULTLIST::CompareResultList>(source->Handle(), destination->Handle(),
                                                                         key, RESULTLIST::IPTYPE_NONE);
        } catch (const wchar_t* text) {
            std::printf("compare: %s: failed: %ls\n", name, text);
            return 1;
        }
        const double compareMs = clock.Seconds() * 1000.0;
        const long long changed =
            Count(db, L"SELECT COUNT(*) FROM search_state WHERE handle = ? AND state = 2", destination->Handle());
        const long long added =
            Count(db, L"SELECT COUNT(*) FROM search_state WHERE handle = ? AND state = 0", destination->Handle());
        const long long copies =
            Count(db, L"SELECT COUNT(*) FROM search_result WHERE handle = ? AND state = 1", destination->Handle());
        std::printf("compare: keyed on %s: %.0f ms, %.2fx the copy (target <= 10x: %s); %lld changed, %lld added, "
                    "%lld copies\n",
                    name, compareMs, compareMs / copyMs, compareMs <= 10 * copyMs ? "met" : "MISSED", changed, added,
                    copies);
        if (key == 0) {
            destination->Touch();
            const double plain = PageTurns(*destination, false);
            const double coloured = PageTurns(*destination, true);
            std::printf("compare: page turn of %d rows: %.2f ms uncoloured, %.2f ms coloured, %.2fx (target <= 2x: "
                        "%s)\n",
                        kPageSize, plain, coloured, coloured / plain, coloured <= 2 * plain ? "met" : "MISSED");
        }
        clock.Restart();
        comparison.reset();
        const double undoMs = clock.Seconds() * 1000.0;
        std::printf("compare: undo keyed on %s: %.0f ms, %.2fx the copy (target <= 0.5x: %s)\n", name, undoMs,
                    undoMs / copyMs, undoMs <= 0.5 * copyMs ? "met" : "MISSED");
        destination->Touch();
    }
    PROCESS_MEMORY_COUNTERS pmc{};
    pmc.cb = sizeof(pmc);
    GetProcessMemoryInfo(GetCurrentProcess(), &pmc, sizeof(pmc));
    std::printf("compare: peak working set %.1f MB\n", pmc.PeakWorkingSetSize / (1024.0 * 1024.0));
    return 0;
}
