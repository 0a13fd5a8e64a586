// Result windows of the main window: numbered titles, deferred removal,
// and the address display form command.

#include <windows.h>
#include <commctrl.h>
#include <gtest/gtest.h>

#include <functional>

#include "MainWindowRun.h"
#include "ProgramRun.h"
#include "TestSupport.h"
#include "app/MainDlg.h"
#include "app/ResultDatabase.h"
#include "app/SettingsCheck.h"
#include "app/StartupOptions.h"
#include "foundation/SqliteDb.h"
#include "foundation/ProgramState.h"
#include "resources/resource_ids.h"
#include "results/SearchResultDlg.h"
#include "window/TestFrame.h"

using namespace TESTS;

namespace {

long long TESTS_StoredRows(long long handle) {
    SYSTEM::SqliteDb::ResultSet rs;
    SYSTEM::SqliteDb::Instance(L"")->Query(L"SELECT COUNT(*) FROM search_result WHERE handle = ?", {handle}, rs);
    return rs.rows.empty() ? -1 : _wtoi64(rs.rows[0][0].c_str());
}


}  // namespace

TEST(ResultWindows, TitlesAreNumberedRemovedAfterTheWindowAndTheAddressFormToggles) {
    ASSERT_TRUE(APP::CreateResultSchema());
    TempDir dir;
    bool checked = false;
    RunMainWindow(WriteSettings(dir, ""), [&](HWND frame) {
        checked = true;
        MainDlg* main = MainDlg::Instance();
        SearchResultDlg* w1 = main->NewResultWindow(30);
        SearchResultDlg* w2 = main->NewResultWindow(30);
        SearchResultDlg* w3 = main->NewResultWindow(30);
        ASSERT_TRUE(w1 && w2 && w3);
        EXPECT_EQ(w3->Title(), L"検索結果3");
        EXPECT_EQ(APP::ResultWindows().Size(), 3u);
        const long long handle = w3->List()->Handle();
        w3->List()->AddRow(0, L"10.0.0.1");
        HWND client = GetParent(w3->MdiChildHandle());
        SendMessageW(client, WM_MDIDESTROY, reinterpret_cast<WPARAM>(w3->MdiChildHandle()), 0);
        // Still there while the destroy is handled; gone once it returned.
        PumpMessages(100);
        EXPECT_EQ(APP::ResultWindows().Size(), 2u);
        EXPECT_EQ(APP::ResultWindows().Find(L"検索結果3"), nullptr);
        EXPECT_EQ(TESTS_StoredRows(handle), 0);
        SearchResultDlg* w4 = main->NewResultWindow(30);
        ASSERT_TRUE(w4);
        EXPECT_EQ(w4->Title(), L"検索結果3");

        RESULTLIST::SearchResultList* list = w4->List();
        std::array<int, 16> positions;
        positions.fill(-1);
        positions[0] = 0;
        ASSERT_TRUE(list->InitColumns(positions, RESULTLIST::DispItemTitles()));
        list->AddRow(0, L"10.0.0.1");
        list->SortBy(0);
        SendMessageW(client, WM_MDIACTIVATE, reinterpret_cast<WPARAM>(w4->MdiChildHandle()), 0);
        SendMessageW(frame, WM_COMMAND, MAKEWPARAM(IDM_ADDRESS_FORM, 0), 0);
        wchar_t text[64] = {};
        LVITEMW lv{};
        lv.pszText = text;
        lv.cchTextMax = 64;
        SendMessageW(w4->ListHandle(), LVM_GETITEMTEXTW, 0, reinterpret_cast<LPARAM>(&lv));
        EXPECT_STREQ(text, L"010.000.000.001");
        SendMessageW(frame, WM_COMMAND, MAKEWPARAM(IDM_ADDRESS_FORM, 0), 0);
        SendMessageW(w4->ListHandle(), LVM_GETITEMTEXTW, 0, reinterpret_cast<LPARAM>(&lv));
        EXPECT_STREQ(text, L"10.0.0.1");
        main->UpdateResultMenus(true);
        EXPECT_FALSE(GetMenuState(GetMenu(frame), IDM_SAVE_LIST, MF_BYCOMMAND) & MF_GRAYED);
    });
    EXPECT_TRUE(checked);
}
