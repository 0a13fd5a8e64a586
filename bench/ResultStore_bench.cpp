// The result store at 65,536 rows in one list: loading and saving the list
// file, a header sort with page 1, page turns, cell writes from 64 threads
// (each write its own update), and the ping sweep's pattern from 256
// threads into a new list (per address: find by the address, insert, five
// cell writes); peak memory at the end. A figure of writes ends when the
// writes are stored.
#include <windows.h>
#include <psapi.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "BenchClock.h"
#include "results/ResultSchema.h"
#include "foundation/Synchronization.h"
#include "foundation/StringUtil.h"
#include "net/ValueValidator.h"
#include "results/ResultListWorkers.h"
#include "results/SearchResultList.h"

namespace {

constexpr int kRows = 65536;

class NullView : public RESULTLIST::ResultListView {
public:
    void PostCell(int, int, const std::wstring&, bool) override {}
    void SetColumns(const std::vector<std::pair<std::wstring, int>>&) override {}
    void ShowRows(const std::vector<RESULTLIST::PageRow>& rows, int) override { shown = rows.size(); }
    void Clear() override {}
    int SelectedLParam() override { return -1; }
    size_t shown = 0;
};

std::wstring TempPath(const wchar_t* name) {
    wchar_t base[MAX_PATH] = {};
    GetTempPathW(MAX_PATH, base);
    return std::wstring(base) + name;
}

bool WriteSource(const std::wstring& path) {
    std::string text = "# IP Search Result\r\nIPV4\tNET\tMAC\tCOMMENT\tICMP\r\n";
    for (int i = 0; i < kRows; ++i) {
        // Scrambled so that sorting has work to do.
        const unsigned v = (static_cast<unsigned>(i) * 40503u) & 0xffffu;
        char line[200];
        std::snprintf(line, sizeof line, "10.%u.%u.%u\thost-%05d\t00-11-22-33-%02X-%02X\tcomment %d\tOK\r\n", 1 + v / 65536,
                      (v / 256) % 256, v % 256, i, (v >> 8) & 0xff, v & 0xff, i);
        text += line;
    }
    HANDLE f = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (f == INVALID_HANDLE_VALUE) return false;
    DWORD written = 0;
    const bool ok = WriteFile(f, text.data(), static_cast<DWORD>(text.size()), &written, nullptr) != FALSE;
    CloseHandle(f);
    return ok;
}

}  // namespace

int main() {
    if (!RESULTLIST::CreateResultSchema()) {
        std::printf("result store: database not available\n");
        return 1;
    }
    if (const char* pragma = std::getenv("BENCH_PRAGMA")) {
        const bool ok = SYSTEM::SqliteDb::Instance(L"")->Execute(STRING::FromUtf8(pragma));
        std::printf("result store: %s: %s\n", pragma, ok ? "ok" : "failed");
    }
    const std::wstring source = TempPath(L"corvale_bench_source.txt");
    const std::wstring saved = TempPath(L"corvale_bench_saved.txt");
    if (!WriteSource(source)) return 1;

    NullView view;
    RESULTLIST::SearchResultList list(&view, 30);
    bool ok = false;
    RESULTLIST::ResultListOptions options;
    options.finished = [&ok](WORKER::ResultListFileWorker& w) { ok = w.Succeeded(); };
    BenchClock clock;
    if (std::getenv("BENCH_MAINTHREAD")) {
        std::FILE* f = nullptr;
        _wfopen_s(&f, source.c_str(), L"rb");
        WORKER::ResultLoadWorker worker(&list, options, f);
        worker.exec();
    } else {
        RESULTLIST::LoadResultList(&list, options, source);
        RESULTLIST::WaitFileWorkers();
    }
    std::printf("result store: load of %d rows from a list file: %.0f ms (%s)\n", list.CountRows(),
                clock.Seconds() * 1000, ok ? "ok" : "FAILED");

    clock.Restart();
    list.sortDirections[0] = 1;
    list.SortBy(0);
    std::printf("result store: header sort by IPv4 and page 1: %.1f ms (%zu rows shown)\n", clock.Seconds() * 1000,
                view.shown);
    clock.Restart();
    const int turns = 200;
    for (int p = 0; p < turns; ++p) list.ShowPage(2 + p % 100);
    std::printf("result store: page turn: %.2f ms each\n", clock.Seconds() * 1000 / turns);

    clock.Restart();
    RESULTLIST::SaveResultList(&list, options, saved, false);
    RESULTLIST::WaitFileWorkers();
    std::printf("result store: save of the list as a file: %.0f ms (%s)\n", clock.Seconds() * 1000, ok ? "ok" : "FAILED");

    if (std::getenv("BENCH_PHASES")) {
        clock.Restart();
        int n = 0;
        list.ForEachRowInOrder([&n](const std::vector<std::wstring>&) { return ++n > 0; });
        std::printf("phase: display-order read of %d rows: %.0f ms\n", n, clock.Seconds() * 1000);
        clock.Restart();
        std::FILE* f = nullptr;
        _wfopen_s(&f, source.c_str(), L"rb");
        std::string line;
        std::vector<std::string> fields;
        RESULTLIST::ListFileFormat format;
        int lines = 0;
        while (RESULTLIST::ReadLine(f, line)) lines += RESULTLIST::SplitLine(line, format, fields) ? 1 : 0;
        std::printf("phase: read and split %d lines: %.0f ms\n", lines, clock.Seconds() * 1000);
        std::fseek(f, 0, SEEK_SET);
        clock.Restart();
        int good = 0;
        while (RESULTLIST::ReadLine(f, line)) {
            RESULTLIST::SplitLine(line, format, fields);
            int kind = 0;
            for (size_t c = 0; c < fields.size() && c < 5; ++c) {
                static const int cols[] = {0, 1, 3, 14, 11};
                good += VALID::ValueValidator::ValidateColItem(STRING::FromAnsi(fields[c]), cols[c], 1, kind);
            }
        }
        std::printf("phase: read, split and check cells: %.0f ms (%d)\n", clock.Seconds() * 1000, good);
        std::fclose(f);
        clock.Restart();
        for (int i = 0; i < kRows; ++i) RESULTLIST::SearchResultList::Ipv4SortValue(L"10.1.2.3");
        std::printf("phase: %d address sort values: %.0f ms\n", kRows, clock.Seconds() * 1000);
        auto* db = SYSTEM::SqliteDb::Instance(L"");
        std::wstring sql = L"INSERT INTO search_result ( handle ,lparam ,ipv4 ,ipv4_sort ,host ,mac ,comment ,icmp ) VALUES ";
        for (int r = 0; r < 501; ++r) sql += r ? L",(?,?,?,?,?,?,?,?)" : L"(?,?,?,?,?,?,?,?)";
        clock.Restart();
        db->Begin();
        auto stmt = db->Prepare(sql);
        std::vector<SYSTEM::SqlValue> values;
        double bindMs = 0;
        for (int b = 0; b < 130; ++b) {
            values.clear();
            for (int r = 0; r < 501; ++r) {
                const int i = b * 501 + r;
                values.push_back(999999LL);
                values.push_back(static_cast<long long>(i));
                const int v = i * 40503 % 65536;
                values.push_back(std::wstring(L"10.2.") + std::to_wstring(v / 256) + L"." + std::to_wstring(v % 256));
                values.push_back(static_cast<long long>(i * 40503 % 65536));
                values.push_back(L"host-" + std::to_wstring(i));
                values.push_back(L"00-11-22-33-" + std::to_wstring(v / 256) + L"-" + std::to_wstring(v % 256));
                values.push_back(L"comment " + std::to_wstring(i));
                values.push_back(std::wstring(L"OK"));
            }
            BenchClock run;
            if (!stmt || !stmt->Run(values)) std::printf("phase: insert failed\n");
            bindMs += run.Seconds() * 1000;
        }
        db->Commit();
        std::printf("phase: 65130 rows in 130 prepared inserts: %.0f ms (of it in Run %.0f ms)\n", clock.Seconds() * 1000, bindMs);
        db->Execute(L"DELETE FROM search_result WHERE handle = 999999");
    }
    // BENCH_THREADS: another number of writers (the figure is for 64).
    const int threads = std::getenv("BENCH_THREADS") ? std::max(1, std::atoi(std::getenv("BENCH_THREADS"))) : 64;
    const int perThread = 64000 / threads;
    std::atomic<int> failures{0};
    std::vector<std::thread> pool;
    clock.Restart();
    for (int t = 0; t < threads; ++t)
        pool.emplace_back([&, t] {
            for (int i = 0; i < perThread; ++i)
                if (!list.UpdateCell(14, (t * perThread + i) % kRows, L"written " + std::to_wstring(i))) ++failures;
        });
    for (auto& th : pool) th.join();
    const double handedOver = clock.Seconds();
    if (!list.SettleWrites()) ++failures;
    const double seconds = clock.Seconds();
    SYSTEM::SqliteDb::ResultSet rs;
    SYSTEM::SqliteDb::Instance(L"")->Query(
        L"SELECT COUNT(*) FROM search_result WHERE handle = ? AND comment LIKE 'written %'", {list.Handle()}, rs);
    std::printf("result store: cell writes from %d threads: %.0f per second (%d failed, %ls rows written; "
                "all handed over after %.0f ms)\n",
                threads, threads * perThread / seconds, failures.load(), rs.rows.empty() ? L"?" : rs.rows[0][0].c_str(),
                handedOver * 1000);

    {
        // The ping sweep: one lock per address over the find and the insert.
        NullView sweepView;
        RESULTLIST::SearchResultList sweep(&sweepView, 30);
        sweep.mode = RESULTLIST::FIND_PING;
        std::array<int, 16> shown;
        shown.fill(-1);
        const int columns[] = {0, 1, 3, 4, 11, 15};  // IPv4, name, MAC, vendor, ICMP, date
        for (int i = 0; i < 6; ++i) shown[columns[i]] = i;
        sweep.InitColumns(shown, RESULTLIST::DispItemTitles());
        // BENCH_SWEEP_THREADS: another number of sweep threads (the figure is for 256).
        const int sweepThreads =
            std::getenv("BENCH_SWEEP_THREADS") ? std::max(1, std::atoi(std::getenv("BENCH_SWEEP_THREADS"))) : 256;
        std::array<CriticalSection, 61> keyLocks;
        std::atomic<int> next{0}, found{0};
        std::atomic<int> sweepFailures{0};
        pool.clear();
        clock.Restart();
        for (int t = 0; t < sweepThreads; ++t)
            pool.emplace_back([&] {
                for (int i = next++; i < kRows; i = next++) {
                    const std::wstring address =
                        L"10.1." + std::to_wstring(i / 256) + L"." + std::to_wstring(i % 256);
                    std::unique_ptr<RESULTLIST::SearchResultRow> row;
                    {
                        CSLock key(keyLocks[i % keyLocks.size()]);
                        row = sweep.FindRow({{0, address}});
                        if (row) ++found;
                        else row = sweep.AddRow(0, address);
                    }
                    if (!row || row->LParam() < 0) {
                        ++sweepFailures;
                        continue;
                    }
                    row->Cell(11)->SetValue(L"OK");
                    row->Cell(15)->SetValue(L"2026/12/13 01:02:03");
                    row->Cell(1)->SetValue(L"host-" + std::to_wstring(i));
                    row->Cell(3)->SetValue(L"00-11-22-33-44-" + std::to_wstring(i % 100));
                    row->Cell(4)->SetValue(L"vendor");
                }
            });
        for (auto& th : pool) th.join();
        const double sweepHandedOver = clock.Seconds();
        if (!sweep.SettleWrites()) ++sweepFailures;
        const double sweepSeconds = clock.Seconds();
        std::printf("result store: ping sweep pattern from %d threads: %.0f rows per second, %.0f writes per second "
                    "(%d rows, %d found twice, %d failed; all handed over after %.0f ms)\n",
                    sweepThreads, kRows / sweepSeconds, kRows * 6 / sweepSeconds, sweep.CountRows(), found.load(),
                    sweepFailures.load(), sweepHandedOver * 1000);
    }

    PROCESS_MEMORY_COUNTERS counters{};
    counters.cb = sizeof counters;
    if (GetProcessMemoryInfo(GetCurrentProcess(), &counters, sizeof counters))
        std::printf("result store: peak working set %.1f MB, peak private %.1f MB\n",
                    counters.PeakWorkingSetSize / 1048576.0, counters.PeakPagefileUsage / 1048576.0);
    DeleteFileW(source.c_str());
    DeleteFileW(saved.c_str());
    return 0;
}
