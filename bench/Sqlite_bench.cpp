// Inserting 65,536 result rows of 12 columns in one transaction: values bound
// to a prepared statement versus values spliced into SQL text.
#include <cstdio>
#include <string>
#include <vector>

#include "BenchClock.h"
#include "foundation/ProgramState.h"
#include "foundation/SqliteDb.h"

namespace {

constexpr int kRows = 65536;
constexpr int kColumns = 12;

// The cell texts, made before the clock starts.
const std::vector<std::vector<std::wstring>>& Cells() {
    static const auto cells = [] {
        std::vector<std::vector<std::wstring>> rows(kRows, std::vector<std::wstring>(kColumns));
        for (int r = 0; r < kRows; ++r)
            for (int c = 0; c < kColumns; ++c)
                rows[r][c] = L"host-" + std::to_wstring(r) + L"-" + std::to_wstring(c) + L" ホスト";
        return rows;
    }();
    return cells;
}

const wchar_t* kCreate =
    L"CREATE TABLE r (c0 TEXT, c1 TEXT, c2 TEXT, c3 TEXT, c4 TEXT, c5 TEXT, c6 TEXT, c7 TEXT, c8 TEXT, c9 TEXT, "
    L"c10 TEXT, c11 TEXT);";

double Bound(SYSTEM::SqliteDb& db) {
    const auto& cells = Cells();
    BenchClock clock;
    if (!db.Begin()) return 0;
    auto stmt = db.Prepare(L"INSERT INTO r VALUES (?,?,?,?,?,?,?,?,?,?,?,?);");
    if (!stmt) return 0;
    std::vector<SYSTEM::SqlValue> values(kColumns);
    for (int row = 0; row < kRows; ++row) {
        for (int c = 0; c < kColumns; ++c) values[c] = cells[row][c];
        if (!stmt->Run(values)) return 0;
    }
    stmt.reset();
    if (!db.Commit()) return 0;
    return kRows / clock.Seconds();
}

double Spliced(SYSTEM::SqliteDb& db) {
    const auto& cells = Cells();
    BenchClock clock;
    if (!db.Begin()) return 0;
    for (int row = 0; row < kRows; ++row) {
        std::wstring sql = L"INSERT INTO r VALUES (";
        for (int c = 0; c < kColumns; ++c) {
            if (c) sql += L',';
            sql += SYSTEM::SqlQuote(cells[row][c]);
        }
        sql += L");";
        if (!db.Execute(sql)) return 0;
    }
    if (!db.Commit()) return 0;
    return kRows / clock.Seconds();
}

}  // namespace

int main() {
    Cells();
    SYSTEM::SqliteDb bound(L"", SYSTEM::ProgramFolder());
    SYSTEM::SqliteDb spliced(L"", SYSTEM::ProgramFolder());
    // Both runs keep the whole table in the page cache, so that the figures
    // compare statement handling rather than the temporary file.
    const wchar_t* kCache = L"PRAGMA cache_size = -65536;";
    if (!bound.IsReady() || !spliced.IsReady() || !bound.Execute(kCache) || !spliced.Execute(kCache) ||
        !bound.Execute(kCreate) || !spliced.Execute(kCreate)) {
        std::printf("sqlite: database not available\n");
        return 1;
    }
    double s = Spliced(spliced);
    double b = Bound(bound);
    std::printf("sqlite_rows_per_second bound (65536 rows x 12 columns, one transaction): %.0f\n", b);
    std::printf("sqlite_rows_per_second spliced (65536 rows x 12 columns, one transaction): %.0f\n", s);
    std::printf("sqlite_bound_over_spliced: %.2f\n", s > 0 ? b / s : 0.0);
    return (b > 0 && s > 0) ? 0 : 1;
}
