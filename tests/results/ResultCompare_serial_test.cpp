// Two result windows compared: the colours the list is drawn with, the sort
// by the key, and what closing either window leaves in the store.

#include <windows.h>
#include <commctrl.h>

#include <gtest/gtest.h>

#include <map>
#include <memory>

#include "ResultTestSupport.h"
#include "TestFrame.h"
#include "TestSupport.h"
#include "results/SearchResultDlg.h"

using namespace RESULTLIST;
using TESTS::C;

namespace {

const long kBlue = RGB(0, 0, 255), kGrey = RGB(192, 192, 192), kRed = RGB(255, 0, 0), kBlack = 0;

struct Host {
    const wchar_t* ipv4;
    const wchar_t* host;
    const wchar_t* comment;
    const wchar_t* date;
};

class ResultCompare : public ::testing::Test {
protected:
    void SetUp() override { TESTS::EnsureResultTables(); }

    std::unique_ptr<SearchResultDlg> Open(const std::vector<Host>& hosts) {
        const std::wstring title = L"検索結果" + std::to_wstring(++count);
        auto window = std::make_unique<SearchResultDlg>(30, title);
        // Each under its own title: a second child of the same title would
        // only activate the first.
        const bool opened = window->RegistMdiChild(GetModuleHandleW(nullptr), frame.Client(), L"IDD_MAN", title,
                                                   SearchResultDlg::kTemplate, &SearchResultDlg::DialogProc, 310,
                                                   true, &frame) != nullptr;
        PumpMessages();
        if (!opened || !window->List()) {
            ADD_FAILURE() << "result window not opened";
            return window;
        }
        SearchResultList* list = window->List();
        list->mode = FIND_WORKGROUP;
        EXPECT_TRUE(list->InitColumns(TESTS::Shown({DispItemID::IPV4, DispItemID::NET, DispItemID::COMMENT,
                                                    DispItemID::DATE}),
                                      DispItemTitles()));
        for (const auto& h : hosts) {
            auto row = list->AddRow(C(DispItemID::IPV4), h.ipv4);
            row->Cell(C(DispItemID::NET))->SetValue(h.host);
            row->Cell(C(DispItemID::COMMENT))->SetValue(h.comment);
            row->Cell(C(DispItemID::DATE))->SetValue(h.date);
        }
        EXPECT_TRUE(list->SettleWrites());
        list->SortBy(C(DispItemID::NET));
        PumpMessages();
        return window;
    }
    // The text colour the window answers for a cell, and the answers of the
    // stages before it.
    COLORREF DrawnColour(SearchResultDlg& window, int item, int subItem) {
        NMLVCUSTOMDRAW draw{};
        draw.nmcd.hdr.hwndFrom = window.ListHandle();
        draw.nmcd.hdr.idFrom = SearchResultDlg::kList;
        draw.nmcd.hdr.code = NM_CUSTOMDRAW;
        draw.nmcd.dwItemSpec = static_cast<DWORD_PTR>(item);
        HWND dialog = window.GetDialogHandle();
        for (DWORD stage : {static_cast<DWORD>(CDDS_PREPAINT), static_cast<DWORD>(CDDS_ITEMPREPAINT)}) {
            draw.nmcd.dwDrawStage = stage;
            // The dialog manager answers with the result the window set.
            EXPECT_EQ(SendMessageW(dialog, WM_NOTIFY, SearchResultDlg::kList, reinterpret_cast<LPARAM>(&draw)),
                      CDRF_NOTIFYSUBITEMDRAW);
        }
        draw.nmcd.dwDrawStage = CDDS_ITEMPREPAINT | CDDS_SUBITEM;
        draw.iSubItem = subItem;
        draw.clrText = RGB(1, 2, 3);
        EXPECT_EQ(SendMessageW(dialog, WM_NOTIFY, SearchResultDlg::kList, reinterpret_cast<LPARAM>(&draw)),
                  CDRF_NEWFONT);
        return draw.clrText;
    }
    long long StateRows(long long handle) {
        SYSTEM::SqliteDb::ResultSet rs;
        db->Query(L"SELECT COUNT(*) FROM search_state WHERE handle = ? OR src_handle = ?", {handle, handle}, rs);
        return rs.rows.empty() ? -1 : _wtoi64(rs.rows[0][0].c_str());
    }
    void Close(std::unique_ptr<SearchResultDlg>& window) {
        SendMessageW(frame.Client(), WM_MDIDESTROY, reinterpret_cast<WPARAM>(window->MdiChildHandle()), 0);
        PumpMessages();
        window.reset();
    }

    TestFrame frame;
    int count = 0;
    SYSTEM::SqliteDb* db = SYSTEM::SqliteDb::Instance(L"");
};

const std::vector<Host> kOld{{L"10.0.0.1", L"alpha", L"", L"2026/12/01 09:00:00"},
                             {L"10.0.0.2", L"bravo", L"old", L"2026/12/01 09:00:00"},
                             {L"10.0.0.3", L"charlie", L"", L"2026/12/01 09:00:00"}};
const std::vector<Host> kNew{{L"10.0.0.1", L"alpha", L"", L"2026/12/13 21:00:00"},
                             {L"10.0.0.2", L"bravo2", L"new", L"2026/12/13 21:00:00"},
                             {L"10.0.0.4", L"delta", L"", L"2026/12/13 21:00:00"}};

TEST_F(ResultCompare, ColoursByStateSortedByTheKey) {
    auto source = Open(kOld);
    auto destination = Open(kNew);
    // No custom drawing before a comparison.
    NMLVCUSTOMDRAW draw{};
    draw.nmcd.hdr.idFrom = SearchResultDlg::kList;
    draw.nmcd.hdr.code = NM_CUSTOMDRAW;
    draw.nmcd.dwDrawStage = CDDS_PREPAINT;
    EXPECT_EQ(SendMessageW(destination->GetDialogHandle(), WM_NOTIFY, SearchResultDlg::kList,
                           reinterpret_cast<LPARAM>(&draw)),
              FALSE);

    destination->List()->sortDirections[C(DispItemID::IPV4)] = 2;
    ASSERT_TRUE(destination->Compare(source.get(), 0));
    PumpMessages();
    ASSERT_EQ(destination->ItemCount(), 4);
    // Sorted by the key column (descending, its direction after the columns
    // were built): the added row first, the copy of the deleted one next.
    HWND list = destination->ListHandle();
    const std::vector<std::wstring> order{L"10.0.0.4", L"10.0.0.3", L"10.0.0.2", L"10.0.0.1"};
    for (int i = 0; i < 4; ++i) EXPECT_EQ(ListItemText(list, i, 0), order[i]) << i;
    // Columns: IPv4, host, comment, date.
    const std::vector<std::vector<long>> colours{{kBlue, kBlue, kBlue, kBlack},
                                                 {kGrey, kGrey, kGrey, kBlack},
                                                 {kBlack, kRed, kRed, kBlack},
                                                 {kBlack, kBlack, kBlack, kBlack}};
    for (int i = 0; i < 4; ++i)
        for (int s = 0; s < 4; ++s)
            EXPECT_EQ(static_cast<long>(DrawnColour(*destination, i, s)), colours[i][s]) << i << " " << s;
    ShowWindow(destination->MdiChildHandle(), SW_SHOWMAXIMIZED);
    RedrawWindow(frame.Frame(), nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
    PumpMessages(200);
    SaveScreenshot(L"result_compare_colours.png");

    // Closing the destination undoes the comparison.
    const long long destinationHandle = destination->List()->Handle();
    Close(destination);
    EXPECT_EQ(StateRows(destinationHandle), 0);
    EXPECT_EQ(TESTS::StoredRows(destinationHandle), 0);
    EXPECT_EQ(TESTS::StoredRows(source->List()->Handle()), 3);
}

TEST_F(ResultCompare, ClosingTheSourceFirstLeavesNoRowOfEither) {
    auto source = Open(kOld);
    auto destination = Open(kNew);
    ASSERT_TRUE(destination->Compare(source.get(), 2));
    const long long sourceHandle = source->List()->Handle(), destinationHandle = destination->List()->Handle();
    Close(source);
    // The copies still show in the destination.
    destination->List()->ShowPage(1);
    EXPECT_EQ(destination->ItemCount(), 5);
    Close(destination);
    EXPECT_EQ(TESTS::StoredRows(sourceHandle), 0);
    EXPECT_EQ(TESTS::StoredRows(destinationHandle), 0);
    EXPECT_EQ(StateRows(sourceHandle) + StateRows(destinationHandle), 0);
}

TEST_F(ResultCompare, EmptyDestinationIsRefusedAndAComparisonStays) {
    auto source = Open(kOld);
    auto destination = Open(kNew);
    ASSERT_TRUE(destination->Compare(source.get(), 0));
    auto empty = Open({});
    SeenBox box;
    AnswerNextBox(&box, IDOK);
    EXPECT_FALSE(empty->Compare(source.get(), 0));
    EXPECT_TRUE(box.seen);
    EXPECT_EQ(box.text, L"比較に失敗しました");
    EXPECT_EQ(StateRows(empty->List()->Handle()), 0);
    EXPECT_FALSE(empty->List()->compareFlag);
    // A key the lists lack fails the same way; the window has no comparison.
    SeenBox second;
    AnswerNextBox(&second, IDOK);
    EXPECT_FALSE(destination->Compare(source.get(), 4));
    EXPECT_EQ(second.text, L"比較に失敗しました");
    EXPECT_FALSE(destination->HasComparison());
    EXPECT_EQ(destination->ItemCount(), 3);
}

// A search that adds to a compared window finds its hosts among the list's
// own rows: a host that was only a copy is written as a new row and stays
// when the comparison goes.
TEST_F(ResultCompare, AddingToAComparedWindowKeepsEveryHost) {
    auto source = Open(kOld);
    auto destination = Open(kNew);
    ASSERT_TRUE(destination->Compare(source.get(), 0));
    SearchResultList* list = destination->List();
    // What the search command does with the window it reuses.
    destination->DropComparison();
    std::map<int, std::wstring> find{{C(DispItemID::IPV4), L"10.0.0.3"}};
    auto row = list->FindRow(find);
    if (!row) row = list->AddRow(C(DispItemID::IPV4), L"10.0.0.3");
    row->Cell(C(DispItemID::NET))->SetValue(L"charlie");
    ASSERT_TRUE(list->SettleWrites());
    ASSERT_TRUE(destination->Compare(source.get(), 0));
    destination->DropComparison();
    SYSTEM::SqliteDb::ResultSet rs;
    ASSERT_TRUE(db->Query(L"SELECT ipv4 FROM search_result WHERE handle = ? ORDER BY ipv4", {list->Handle()}, rs));
    ASSERT_EQ(rs.rows.size(), 4u);
    EXPECT_EQ(rs.rows[2][0], L"10.0.0.3");
}

}  // namespace
