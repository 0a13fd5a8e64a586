// The main window's compare command: the comparison settings window picks
// the lists, and the destination window, an icon before, is restored,
// activated and compared.

#include <windows.h>

#include <gtest/gtest.h>

#include <array>
#include <functional>

#include "MainWindowRun.h"
#include "ProgramRun.h"
#include "TestSupport.h"
#include "app/MainDlg.h"
#include "resources/compare_ids.h"
#include "resources/resource_ids.h"
#include "results/ResultColumns.h"
#include "results/SearchResultDlg.h"
#include "window/TestFrame.h"

using namespace TESTS;

namespace {

std::function<void(HWND)> g_script;

BOOL CALLBACK FindCompareDialog(HWND hwnd, LPARAM found) {
    if (IsWindowVisible(hwnd) && GetDlgItem(hwnd, IDC_CMP_COMPARE) && GetDlgItem(hwnd, IDC_CMP_SOURCE)) {
        *reinterpret_cast<HWND*>(found) = hwnd;
        return FALSE;
    }
    return TRUE;
}

void CALLBACK ScriptTimer(HWND, UINT, UINT_PTR id, DWORD) {
    HWND dialog = nullptr;
    EnumThreadWindows(GetCurrentThreadId(), FindCompareDialog, reinterpret_cast<LPARAM>(&dialog));
    if (!dialog) return;
    KillTimer(nullptr, id);
    auto script = std::move(g_script);
    g_script = nullptr;
    if (script) script(dialog);
}

void Choose(HWND dialog, int id, int index) {
    SendDlgItemMessageW(dialog, id, LB_SETCURSEL, index, 0);
    SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(id, LBN_SELCHANGE), reinterpret_cast<LPARAM>(GetDlgItem(dialog, id)));
}

SearchResultDlg* HostWindow(MainDlg* main, const std::vector<const wchar_t*>& hosts) {
    SearchResultDlg* window = main->NewResultWindow(30);
    if (!window) return nullptr;
    RESULTLIST::SearchResultList* list = window->List();
    std::array<int, RESULTLIST::kHostColumns> positions;
    positions.fill(-1);
    positions[static_cast<int>(DispItemID::IPV4)] = 0;
    positions[static_cast<int>(DispItemID::NET)] = 1;
    list->mode = RESULTLIST::FIND_PING;
    if (!list->InitColumns(positions, RESULTLIST::DispItemTitles())) return nullptr;
    for (const wchar_t* host : hosts) list->AddRow(static_cast<int>(DispItemID::IPV4), host);
    list->SettleWrites();
    list->SortBy(static_cast<int>(DispItemID::IPV4));
    return window;
}

TEST(CompareCommand, IconicDestinationIsRestoredActivatedAndCompared) {
    TempDir dir;
    const std::wstring settings = WriteSettings(dir, "");
    bool restored = false, active = false, compared = false, opened = false;
    int items = 0;
    RunMainWindow(settings, [&](HWND frame) {
        MainDlg* main = MainDlg::Instance();
        ASSERT_NE(main, nullptr);
        SearchResultDlg* source = HostWindow(main, {L"10.0.0.1", L"10.0.0.2"});
        SearchResultDlg* destination = HostWindow(main, {L"10.0.0.1", L"10.0.0.3"});
        ASSERT_NE(source, nullptr);
        ASSERT_NE(destination, nullptr);
        HWND child = destination->MdiChildHandle();
        HWND client = GetParent(child);
        ShowWindow(child, SW_MINIMIZE);
        SendMessageW(client, WM_MDIACTIVATE, reinterpret_cast<WPARAM>(source->MdiChildHandle()), 0);
        PumpMessages(100);
        ASSERT_TRUE(IsIconic(child));
        g_script = [&](HWND dialog) {
            opened = true;
            Choose(dialog, IDC_CMP_SOURCE, 0);
            Choose(dialog, IDC_CMP_DEST, 1);
            SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(IDC_CMP_COMPARE, BN_CLICKED),
                         reinterpret_cast<LPARAM>(GetDlgItem(dialog, IDC_CMP_COMPARE)));
        };
        SetTimer(nullptr, 0, 30, ScriptTimer);
        SendMessageW(frame, WM_COMMAND, IDM_COMPARE, 0);
        PumpMessages(100);
        restored = !IsIconic(child);
        active = reinterpret_cast<HWND>(SendMessageW(client, WM_MDIGETACTIVE, 0, 0)) == child;
        compared = destination->HasComparison();
        items = destination->ItemCount();
    });
    EXPECT_TRUE(opened);
    EXPECT_TRUE(restored);
    EXPECT_TRUE(active);
    EXPECT_TRUE(compared);
    // Its two rows and the copy of the source's 10.0.0.2.
    EXPECT_EQ(items, 3);
}

}  // namespace
