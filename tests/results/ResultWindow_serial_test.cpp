// The result window driven through its messages: paging controls, header
// sort, the row menu, copies, cells written from another thread, closing,
// and a look at a window of 65,536 rows.

#include <windows.h>
#include <commctrl.h>

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>

#include "ResultTestSupport.h"
#include "ResultWindowInFrame.h"
#include "TestFrame.h"
#include "foundation/window/WindowUtil.h"
#include "TestSupport.h"
#include "results/ResultListWorkers.h"
#include "results/SearchResultDlg.h"

using namespace RESULTLIST;
using TESTS::C;

namespace {

class ResultWindow : public ::testing::Test {
protected:
    void SetUp() override {
        TESTS::EnsureResultTables();
        window = std::make_unique<SearchResultDlg>(30, L"検索結果1", [this](const std::wstring& title) {
            removedTitle = title;
            window.reset();
        });
        ASSERT_TRUE(TESTS::OpenResultWindow(*window, frame));
        list = window->List();
        list->mode = FIND_PING;
        ASSERT_TRUE(list->InitColumns(TESTS::Shown({DispItemID::IPV4, DispItemID::NET, DispItemID::MAC}),
                                      DispItemTitles()));
    }
    void AddHosts(int count) {
        for (int i = 0; i < count; ++i) {
            auto row = list->AddRow(C(DispItemID::IPV4), L"10.0.0." + std::to_wstring(i + 1));
            row->Cell(C(DispItemID::NET))->SetValue(L"pc" + std::to_wstring(i + 1));
        }
        PumpMessages();
    }
    HWND Dialog() const { return window->GetDialogHandle(); }
    bool Enabled(int id) const { return IsWindowEnabled(GetDlgItem(Dialog(), id)) != FALSE; }
    std::wstring Text(int id) const { return SYSTEM::GetWindowTextString(GetDlgItem(Dialog(), id)); }
    void Press(int id) { SendMessageW(Dialog(), WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), 0); }
    void ClickHeader(int subItem) {
        NMLISTVIEW nm{};
        nm.hdr.hwndFrom = window->ListHandle();
        nm.hdr.idFrom = SearchResultDlg::kList;
        nm.hdr.code = LVN_COLUMNCLICK;
        nm.iItem = -1;
        nm.iSubItem = subItem;
        SendMessageW(Dialog(), WM_NOTIFY, SearchResultDlg::kList, reinterpret_cast<LPARAM>(&nm));
    }
    std::wstring Cell(int item, int subItem) {
        wchar_t buffer[256] = {};
        LVITEMW lv{};
        lv.iSubItem = subItem;
        lv.pszText = buffer;
        lv.cchTextMax = 256;
        SendMessageW(window->ListHandle(), LVM_GETITEMTEXTW, item, reinterpret_cast<LPARAM>(&lv));
        return buffer;
    }
    TestFrame frame;
    std::unique_ptr<SearchResultDlg> window;
    SearchResultList* list = nullptr;
    std::wstring removedTitle;
};

TEST_F(ResultWindow, SeventyRowsAtThirtyAPage) {
    window->UpdatePageControls();
    EXPECT_EQ(Text(SearchResultDlg::kCount), L"/ -");
    for (int id : {SearchResultDlg::kFirst, SearchResultDlg::kPrev, SearchResultDlg::kNext, SearchResultDlg::kLast,
                   SearchResultDlg::kPage, SearchResultDlg::kGo})
        EXPECT_FALSE(Enabled(id)) << id;
    AddHosts(70);
    list->sortDirections[C(DispItemID::IPV4)] = 1;
    list->SortBy(C(DispItemID::IPV4));
    EXPECT_EQ(Text(SearchResultDlg::kCount), L"/ 3");
    EXPECT_EQ(Text(SearchResultDlg::kPage), L"1");
    EXPECT_FALSE(Enabled(SearchResultDlg::kFirst));
    EXPECT_FALSE(Enabled(SearchResultDlg::kPrev));
    EXPECT_TRUE(Enabled(SearchResultDlg::kNext));
    Press(SearchResultDlg::kLast);
    EXPECT_EQ(Text(SearchResultDlg::kPage), L"3");
    EXPECT_FALSE(Enabled(SearchResultDlg::kNext));
    EXPECT_FALSE(Enabled(SearchResultDlg::kLast));
    EXPECT_TRUE(Enabled(SearchResultDlg::kFirst));
    EXPECT_TRUE(Enabled(SearchResultDlg::kGo));
    EXPECT_EQ(window->ItemCount(), 10);
    // A page beyond the last is refused with the message.
    SetDlgItemTextW(Dialog(), SearchResultDlg::kPage, L"4");
    SeenBox box;
    AnswerNextBox(&box, IDOK);
    Press(SearchResultDlg::kGo);
    EXPECT_TRUE(box.seen);
    EXPECT_EQ(box.text, L"ページ番号は1～3を設定してください。");
    Press(SearchResultDlg::kFirst);
    EXPECT_EQ(Cell(0, 0), L"10.0.0.1");
}

// Turning pages reuses the list view's items: every cell shows the row of
// its page, a cell that is empty on the new page is emptied, and no
// selection or focus is carried from one page to the next.
TEST_F(ResultWindow, PagesShownOverEachOtherKeepNoStaleCellOrSelection) {
    for (int i = 1; i <= 70; ++i) {
        auto row = list->AddRow(C(DispItemID::IPV4), L"10.0.0." + std::to_wstring(i));
        if (i % 3 != 0) row->Cell(C(DispItemID::NET))->SetValue(L"pc" + std::to_wstring(i));
    }
    PumpMessages();
    list->sortDirections[C(DispItemID::IPV4)] = 1;
    list->SortBy(C(DispItemID::IPV4));
    LVITEMW state{};
    state.stateMask = state.state = LVIS_SELECTED | LVIS_FOCUSED;
    SendMessageW(window->ListHandle(), LVM_SETITEMSTATE, 4, reinterpret_cast<LPARAM>(&state));
    for (int id : {SearchResultDlg::kNext, SearchResultDlg::kNext, SearchResultDlg::kFirst, SearchResultDlg::kLast}) {
        Press(id);
        const int page = _wtoi(Text(SearchResultDlg::kPage).c_str());
        const int count = page == 3 ? 10 : 30;
        ASSERT_EQ(window->ItemCount(), count) << page;
        for (int item = 0; item < count; ++item) {
            const int n = (page - 1) * 30 + item + 1;
            EXPECT_EQ(Cell(item, 0), L"10.0.0." + std::to_wstring(n)) << page << " " << item;
            EXPECT_EQ(Cell(item, 1), n % 3 ? L"pc" + std::to_wstring(n) : L"") << page << " " << item;
        }
        for (UINT flag : {LVNI_SELECTED, LVNI_FOCUSED})
            EXPECT_EQ(SendMessageW(window->ListHandle(), LVM_GETNEXTITEM, static_cast<WPARAM>(-1), flag), -1) << page;
    }
}

TEST_F(ResultWindow, HeaderClicksSortNumericallyAndKeepTheSelection) {
    AddHosts(12);
    ClickHeader(0);  // descending after the columns were built: first click ascends
    EXPECT_EQ(Cell(8, 0), L"10.0.0.9");
    EXPECT_EQ(Cell(9, 0), L"10.0.0.10");
    LVITEMW state{};
    state.stateMask = state.state = LVIS_SELECTED;
    SendMessageW(window->ListHandle(), LVM_SETITEMSTATE, 9, reinterpret_cast<LPARAM>(&state));
    ClickHeader(0);
    EXPECT_EQ(Cell(0, 0), L"10.0.0.12");
    EXPECT_EQ(window->SelectedLParam(), 9);
    EXPECT_EQ(Cell(static_cast<int>(SendMessageW(window->ListHandle(), LVM_GETNEXTITEM, static_cast<WPARAM>(-1),
                                                 LVNI_SELECTED)),
                   0),
              L"10.0.0.10");
}

TEST_F(ResultWindow, RowMenuCopiesAndHostNamesWithQuotes) {
    auto row = list->AddRow(C(DispItemID::IPV4), L"192.168.1.5");
    row->Cell(C(DispItemID::NET))->SetValue(L"pc01");
    row->Cell(C(DispItemID::MAC))->SetValue(L"00-11-22-33-44-55");
    auto odd = list->AddRow(C(DispItemID::NET), L"pc'01;x");
    PumpMessages();
    list->ShowPage(1);
    const std::vector<std::wstring> expected{L"http://192.168.1.5/ へアクセス", L"ftp://192.168.1.5/ へアクセス",
                                             L"\\\\192.168.1.5\\ へアクセス", L"192.168.1.5 へPING実行",
                                             L"192.168.1.5 へTRACERT実行", L"ホスト詳細情報表示",
                                             L"選択行をクリップ", L"選択行のIPv4アドレスをクリップ"};
    EXPECT_EQ(window->MenuCaptions(0, 0), expected);
    std::wstring host;
    EXPECT_EQ(window->PickHostText(0, 2, host), 2);
    EXPECT_EQ(host, L"pc01");
    // The name with a quote and a semicolon is shown unchanged, and is no host
    // to offer commands for.
    EXPECT_EQ(Cell(1, 1), L"pc'01;x");
    EXPECT_TRUE(window->MenuCaptions(1, 1).empty());

    EXPECT_EQ(window->SelectionText(0, -1), L"192.168.1.5\tpc01\t00-11-22-33-44-55\r\n");
    EXPECT_EQ(window->SelectionText(0, 1), L"pc01");
    ASSERT_TRUE(window->CopyToClipboard(window->SelectionText(0, -1)));
    ASSERT_TRUE(OpenClipboard(nullptr));
    HANDLE data = GetClipboardData(CF_TEXT);
    ASSERT_NE(data, nullptr);
    EXPECT_STREQ(static_cast<const char*>(GlobalLock(data)), "192.168.1.5\tpc01\t00-11-22-33-44-55\r\n");
    GlobalUnlock(data);
    CloseClipboard();
}

TEST_F(ResultWindow, CellsFromAnotherThreadArriveAndClosingDeletesTheRows) {
    std::atomic<bool> done{false};
    std::thread worker([this, &done] {
        auto row = list->AddRow(C(DispItemID::IPV4), L"10.0.0.1");
        row->Cell(C(DispItemID::NET))->SetValue(L"from-worker");
        done = true;
    });
    EXPECT_TRUE(PumpUntil([&done] { return done.load(); })) << "the worker's row never came";
    worker.join();
    PumpMessages();
    EXPECT_EQ(window->ItemCount(), 1);
    EXPECT_EQ(Cell(0, 1), L"from-worker");
    const long long handle = list->Handle();
    EXPECT_EQ(TESTS::StoredRows(handle), 1);
    SendMessageW(frame.Client(), WM_MDIDESTROY, reinterpret_cast<WPARAM>(window->MdiChildHandle()), 0);
    PumpMessages();
    EXPECT_EQ(removedTitle, L"検索結果1");
    EXPECT_FALSE(window);
    EXPECT_EQ(TESTS::StoredRows(handle), 0);
}

// The program closes while a list file loads into the window: the window's
// end stops the load and waits for it, while the worker still sends to the
// list view (its columns); the window thread never hangs on it.
TEST_F(ResultWindow, ClosingDuringALoadStopsTheLoad) {
    TESTS::TempDir dir;
    std::string bytes = "# IP Search Result\r\nIPV4\tNET\r\n";
    for (int i = 0; i < 60000; ++i)
        bytes += "10.1." + std::to_string(i / 250 % 250) + "." + std::to_string(i % 250 + 1) + "\thost\r\n";
    const std::wstring path = dir.Write(L"big.txt", bytes);
    std::atomic<bool> cancelled{false};
    RESULTLIST::ResultListOptions options;
    options.finished = [&](WORKER::ResultListFileWorker& worker) { cancelled = worker.WasCancelled(); };
    const long long handle = list->Handle();
    ASSERT_TRUE(RESULTLIST::LoadResultList(list, options, path));
    Sleep(50);
    SendMessageW(frame.Client(), WM_MDIDESTROY, reinterpret_cast<WPARAM>(window->MdiChildHandle()), 0);
    EXPECT_EQ(RESULTLIST::RunningFileWorkers(), 0u);
    EXPECT_TRUE(cancelled);
    PumpMessages();
    EXPECT_FALSE(window);
    EXPECT_EQ(TESTS::StoredRows(handle), 0);
}

TEST_F(ResultWindow, LargeListSortedByAddressOnPageTwo) {
    auto* db = SYSTEM::SqliteDb::Instance(L"");
    ASSERT_TRUE(db->Execute(
        L"WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < 65535) "
        L"INSERT INTO search_result (handle, lparam, ipv4, ipv4_sort, host, mac) "
        L"SELECT ?, i, '10.1.' || (((i * 40503) % 65536) / 256) || '.' || ((i * 40503) % 256), "
        L"167837696 + ((i * 40503) % 65536), printf('host-%05d', i), printf('00-11-22-33-%02X-%02X', "
        L"((i * 40503) % 65536) / 256, (i * 40503) % 256) FROM n",
        {list->Handle()}));
    list->Touch();
    list->sortDirections[C(DispItemID::IPV4)] = 1;
    list->SortBy(C(DispItemID::IPV4));
    window->FitToColumns();
    Press(SearchResultDlg::kNext);
    PumpMessages(200);
    EXPECT_EQ(Text(SearchResultDlg::kCount), L"/ 2185");
    EXPECT_EQ(Text(SearchResultDlg::kPage), L"2");
    EXPECT_EQ(Cell(0, 0), L"10.1.0.30");
    SaveScreenshot(L"result_window_65536.png");
}

}  // namespace
