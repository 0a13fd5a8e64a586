// The exports of a 65,536-row list with all 16 columns shown, each beside the
// list-file save of the same list in the same run: the HTML page, the list
// text with its clipboard copy, and the hosts text; peak memory at the end.
// One timing of each is chance (the same HTML page came at 1.07x and 2.60x
// the save in two runs), so each export is timed in five rounds, each
// between two saves, and its figure is the median of the rounds with the
// spread of their ratios.
#include <windows.h>
#include <commctrl.h>
#include <psapi.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "BenchClock.h"
#include "BenchRounds.h"
#include "app/ResultDatabase.h"
#include "results/ResultSchema.h"
#include "foundation/StringUtil.h"
#include "results/HtmlExport.h"
#include "results/ListCopy.h"
#include "results/ResultListWorkers.h"
#include "results/SearchResultList.h"

namespace {

constexpr int kRows = 65536;

class NullView : public RESULTLIST::ResultListView {
public:
    void PostCell(int, int, const std::wstring&, bool) override {}
    void SetColumns(const std::vector<std::pair<std::wstring, int>>& columns) override { titles = columns; }
    void ShowRows(const std::vector<RESULTLIST::PageRow>&, int) override {}
    void Clear() override {}
    int SelectedLParam() override { return -1; }
    std::vector<std::pair<std::wstring, int>> titles;
};

// The window the exports read: the list, and a hidden list view with its
// column titles.
class BenchWindow : public RESULTLIST::ResultWindow {
public:
    BenchWindow(RESULTLIST::SearchResultList* list, const std::vector<std::pair<std::wstring, int>>& titles)
        : _list(list) {
        INITCOMMONCONTROLSEX icc{sizeof(icc), ICC_LISTVIEW_CLASSES};
        InitCommonControlsEx(&icc);
        _view = CreateWindowExW(0, WC_LISTVIEWW, L"", WS_POPUP | LVS_REPORT, 0, 0, 400, 200, nullptr, nullptr,
                                GetModuleHandleW(nullptr), nullptr);
        for (size_t i = 0; i < titles.size(); ++i) {
            LVCOLUMNW column{};
            column.mask = LVCF_TEXT | LVCF_WIDTH;
            column.cx = titles[i].second;
            column.pszText = const_cast<wchar_t*>(titles[i].first.c_str());
            SendMessageW(_view, LVM_INSERTCOLUMNW, i, reinterpret_cast<LPARAM>(&column));
        }
    }
    ~BenchWindow() override { DestroyWindow(_view); }
    std::wstring Title() const override { return L"検索結果1"; }
    HWND MdiChildHandle() const override { return nullptr; }
    int ItemCount() const override { return kRows; }
    bool HasSelection() const override { return false; }
    bool CanReacquireMac() const override { return false; }
    RESULTLIST::SearchResultList* List() const override { return _list; }
    HWND ListHandle() const override { return _view; }

private:
    RESULTLIST::SearchResultList* _list;
    HWND _view;
};

std::wstring TempPath(const wchar_t* name) {
    wchar_t base[MAX_PATH] = {};
    GetTempPathW(MAX_PATH, base);
    return std::wstring(base) + name;
}

// Every column of a row, written straight into the store in one
// transaction (sort values as the store keeps them).
bool Fill(RESULTLIST::SearchResultList& list) {
    SYSTEM::SqliteDb* db = SYSTEM::SqliteDb::Instance(L"");
    std::wstring sql = L"INSERT INTO search_result ( handle ,lparam";
    std::wstring marks = L"?,?";
    for (int c = 0; c < RESULTLIST::kHostColumns; ++c) {
        const std::wstring name = list.SqlColumn(c, false), sort = list.SqlColumn(c, true);
        sql += L" ," + name;
        marks += L",?";
        if (sort != name) {
            sql += L" ," + sort;
            marks += L",?";
        }
    }
    auto stmt = db->Prepare(sql + L" ) VALUES (" + marks + L")");
    if (!stmt || !db->Begin()) return false;
    for (int i = 0; i < kRows; ++i) {
        const unsigned v = (static_cast<unsigned>(i) * 40503u) & 0xffffu;
        wchar_t buf[64];
        std::vector<SYSTEM::SqlValue> values{list.Handle(), static_cast<long long>(i)};
        for (int c = 0; c < RESULTLIST::kHostColumns; ++c) {
            const std::wstring name = list.SqlColumn(c, false), sort = list.SqlColumn(c, true);
            std::wstring text;
            if (name == L"ipv4") {
                swprintf(buf, 64, L"10.%u.%u.%u", 1 + v / 65536, (v / 256) % 256, v % 256);
                text = buf;
            } else if (name == L"ipv6") {
                swprintf(buf, 64, L"fe80::%x:%x", v / 256, v % 256);
                text = buf;
            } else {
                swprintf(buf, 64, L"cell %d-%d <&>", c, i);
                text = c == 1 ? (swprintf(buf, 64, L"host-%05d", i), std::wstring(buf)) : std::wstring(buf);
            }
            values.push_back(text);
            if (sort == name) continue;
            if (name == L"ipv4") values.push_back(RESULTLIST::SearchResultList::Ipv4SortValue(text));
            else if (name == L"ipv6") values.push_back(RESULTLIST::SearchResultList::Ipv6SortValue(text));
            else values.push_back(RESULTLIST::SearchResultList::LeadingNumber(text));
        }
        if (!stmt->Run(values)) {
            db->Rollback();
            return false;
        }
    }
    const bool ok = db->Commit();
    list.Touch();
    return ok;
}

template <class Call>
double Milliseconds(Call call) {
    BenchClock clock;
    call();
    return clock.Seconds() * 1000;
}

constexpr int kRounds = 5;

// Times the export in kRounds rounds, each between two list-file saves (the
// save after one round is the save before the next); a round's ratio is the
// export over the mean of the saves either side. Prints the median time and
// ratio, the spread of the ratios, and the target against the median.
void Figure(const char* what, const std::function<void()>& exportOnce, const std::function<double()>& save) {
    std::vector<double> times, ratios;
    double before = save();
    for (int round = 0; round < kRounds; ++round) {
        times.push_back(Milliseconds(exportOnce));
        const double after = save();
        ratios.push_back(times.back() / ((before + after) / 2));
        before = after;
    }
    const double ratio = Median(ratios);
    std::printf(
        "export: %s: %.0f ms, %.2fx the list-file save (median of %d rounds, %.2fx-%.2fx) (target <= 1.5x: %s)\n", what,
        Median(times), ratio, kRounds, *std::min_element(ratios.begin(), ratios.end()),
        *std::max_element(ratios.begin(), ratios.end()), ratio <= 1.5 ? "met" : "MISSED");
    std::fflush(stdout);
}

}  // namespace

int main() {
    if (!RESULTLIST::CreateResultSchema()) {
        std::printf("export: database not available\n");
        return 1;
    }
    NullView view;
    RESULTLIST::SearchResultList list(&view, 30);
    list.mode = RESULTLIST::FIND_PING;
    std::array<int, RESULTLIST::kHostColumns> positions;
    for (int c = 0; c < RESULTLIST::kHostColumns; ++c) positions[c] = c;
    if (!list.InitColumns(positions, RESULTLIST::DispItemTitles()) || !Fill(list)) {
        std::printf("export: list not filled\n");
        return 1;
    }
    list.sortDirections[0] = 1;
    list.SortBy(0);
    BenchWindow window(&list, view.titles);

    const std::wstring saved = TempPath(L"corvale_bench_export.txt");
    const std::wstring page = TempPath(L"corvale_bench_export.html");
    bool saveOk = true;
    std::vector<double> saves;
    const std::function<double()> save = [&] {
        saves.push_back(Milliseconds([&] {
            RESULTLIST::ResultListOptions options;
            options.finished = [&saveOk](WORKER::ResultListFileWorker& worker) {
                saveOk = saveOk && worker.Succeeded();
            };
            RESULTLIST::SaveResultList(&list, options, saved, false);
            RESULTLIST::WaitFileWorkers();
        }));
        return saves.back();
    };
    const double firstSave = save();
    std::printf("export: list-file save of %d rows x %d columns: %.0f ms (%s)\n", kRows, RESULTLIST::kHostColumns,
                firstSave, saveOk ? "ok" : "FAILED");
    std::printf("phase: display-order read of the rows, as stored: %.0f ms; as shown: %.0f ms\n",
                Milliseconds([&] { list.ForEachRowInOrder([](const std::vector<std::wstring>&) { return true; }); }),
                Milliseconds([&] {
                    list.ForEachRowInOrder([](const std::vector<std::wstring>&) { return true; }, true);
                }));
    try {
        Figure("HTML page", [&] { RESULTLIST::ExportHtml(window, page); }, save);
        size_t bytes = 0;
        std::vector<double> copies;
        Figure(
            "list text and clipboard copy",
            [&] {
                const std::string text = RESULTLIST::GetListText(window);
                bytes = text.size();
                copies.push_back(Milliseconds([&] { RESULTLIST::CopyToClipboard(nullptr, text); }));
            },
            save);
        std::printf("export: list text of %zu bytes (of it the clipboard copy %.0f ms, median)\n", bytes,
                    Median(copies));
        Figure("hosts text", [&] { bytes = RESULTLIST::GetHostsText(window).size(); }, save);
        std::printf("export: hosts text of %zu bytes\n", bytes);
    } catch (const std::wstring& text) {
        std::printf("export: failed: %s\n", STRING::ToUtf8(text).c_str());
    }
    std::printf("export: list-file save: median %.0f ms of %zu, %.0f-%.0f ms (%s)\n", Median(saves), saves.size(),
                *std::min_element(saves.begin(), saves.end()), *std::max_element(saves.begin(), saves.end()),
                saveOk ? "ok" : "FAILED");
    PROCESS_MEMORY_COUNTERS pmc{};
    pmc.cb = sizeof(pmc);
    GetProcessMemoryInfo(GetCurrentProcess(), &pmc, sizeof(pmc));
    std::printf("export: peak memory %.1f MB\n", pmc.PeakWorkingSetSize / 1048576.0);
    DeleteFileW(saved.c_str());
    DeleteFileW(page.c_str());
    return 0;
}
