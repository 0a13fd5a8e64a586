// The settings file under the main window: the search settings saved
// whole.

#include <windows.h>
#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <string>

#include "MainWindowRun.h"
#include "ProgramRun.h"
#include "TestSupport.h"
#include "app/MainDlg.h"
#include "app/SettingsCheck.h"
#include "app/SettingsWindows.h"
#include "app/StartupOptions.h"
#include "foundation/StringUtil.h"
#include "foundation/window/WindowUtil.h"
#include "resources/resource_ids.h"
#include "resources/settings_ids.h"
#include "settings/pages/SearchMethodDialog.h"
#include "settings/pages/SelectDlg.h"
#include "settings/pages/SubDlg.h"
#include "window/TestFrame.h"

using namespace TESTS;

namespace {

// Steps run one per timer tick, so that they also run inside a modal loop
// that the test enters after StartSteps.
std::deque<std::function<void()>> g_steps;
bool g_stepping = false;

void CALLBACK RunNextStep(HWND, UINT, UINT_PTR id, DWORD) {
    if (g_stepping) return;
    if (g_steps.empty()) {
        KillTimer(nullptr, id);
        return;
    }
    auto step = std::move(g_steps.front());
    g_steps.pop_front();
    g_stepping = true;
    step();
    g_stepping = false;
}

void StartSteps(std::deque<std::function<void()>> steps) {
    g_steps = std::move(steps);
    SetTimer(nullptr, 0, 60, RunNextStep);
}

int LineCount(HWND dialog, int id) { return static_cast<int>(SendDlgItemMessageW(dialog, id, LB_GETCOUNT, 0, 0)); }

// The ping page of the open search settings.
HWND PingPage(APP::SettingsWindows& windows) {
    SubDlg* search = windows.SearchSettings();
    if (!search) return nullptr;
    auto* method = dynamic_cast<SearchMethodDialog*>(search->Host()->Page(0));
    return method ? method->SubPage(FINDTYPE_PING)->Handle() : nullptr;
}

}  // namespace

TEST(SettingsSave, RangesDeletedInTheEditorStayDeletedAfterTheSave) {
    TempDir dir;
    const std::wstring settings =
        WriteSettings(dir, "FindType=1\r\n[SearchRange]\r\nRngeIpv4_1=0,127.0.0.0/24\r\nRngeIpv4_2=1,127.0.0.9\r\n"
                           "RngeIpv4_3=0,127.0.1.0/24\r\nRngeIpv6_1=0,::1\r\n");
    std::wstring saved;
    int shownAfterReload = -1;
    RunMainWindow(settings, [&](HWND frame) {
        APP::SettingsWindows* windows = MainDlg::Instance()->SettingsWindows();
        ASSERT_NE(windows, nullptr);
        SendMessageW(frame, WM_COMMAND, IDM_SEARCH_SETTINGS, 0);
        HWND ping = PingPage(*windows);
        ASSERT_NE(ping, nullptr);
        EXPECT_EQ(LineCount(ping, IDC_PING_RANGES), 3);

        // In the range editor the first range is deleted twice, then the
        // list is confirmed.
        auto deleteFirst = [] {
            HWND editor = FindWindowW(L"#32770", L"調査範囲編集");
            ASSERT_NE(editor, nullptr);
            HWND list = GetDlgItem(editor, IDC_SCOPE_LIST);
            SendMessageW(list, LB_SETCURSEL, 0, 0);
            SendMessageW(editor, WM_COMMAND, MAKEWPARAM(IDC_SCOPE_LIST, LBN_SELCHANGE), reinterpret_cast<LPARAM>(list));
            SendMessageW(GetDlgItem(editor, IDC_SCOPE_DELETE), BM_CLICK, 0, 0);
        };
        StartSteps({deleteFirst, deleteFirst, [] {
                        HWND editor = FindWindowW(L"#32770", L"調査範囲編集");
                        ASSERT_NE(editor, nullptr);
                        EXPECT_EQ(LineCount(editor, IDC_SCOPE_LIST), 1);
                        SendMessageW(GetDlgItem(editor, IDC_SCOPE_OK), BM_CLICK, 0, 0);
                    }});
        SendMessageW(GetDlgItem(ping, IDC_PING_EDIT), BM_CLICK, 0, 0);  // returns when the editor closes
        EXPECT_TRUE(g_steps.empty());
        EXPECT_EQ(LineCount(ping, IDC_PING_RANGES), 1);

        EXPECT_TRUE(windows->StorePages());
        saved = STRING::FromAnsi(ReadBytes(settings));
        APP::LoadSettingsFrom(*MainDlg::Instance(), settings);
        shownAfterReload = LineCount(ping, IDC_PING_RANGES);
    });
    EXPECT_NE(saved.find(L"RngeIpv4_1=0,127.0.1.0/24"), std::wstring::npos) << saved;
    EXPECT_EQ(saved.find(L"RngeIpv4_2"), std::wstring::npos) << saved;
    EXPECT_EQ(saved.find(L"RngeIpv4_3"), std::wstring::npos) << saved;
    EXPECT_NE(saved.find(L"RngeIpv6_1=0,::1"), std::wstring::npos) << saved;
    EXPECT_EQ(shownAfterReload, 1);
}
