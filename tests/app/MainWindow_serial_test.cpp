// The main window in this process, with the program's resources: menu 2100
// and its states, the command router and the window-menu commands.

#include <windows.h>
#include <gtest/gtest.h>

#include <functional>

#include "TestSupport.h"
#include "ProgramRun.h"
#include "app/MainDlg.h"
#include "app/SettingsCheck.h"
#include "app/StartupOptions.h"
#include "foundation/ProgramState.h"
#include "foundation/window/Window.h"
#include "resources/resource_ids.h"
#include "window/TestFrame.h"

using namespace TESTS;

namespace {

std::function<void(HWND)> g_check;

void CALLBACK CheckTimer(HWND, UINT, UINT_PTR id, DWORD) {
    KillTimer(nullptr, id);
    MainDlg* main = MainDlg::Instance();
    if (main && main->Frame() && g_check) g_check(main->Frame());
    if (main && main->Frame()) PostMessageW(main->Frame(), WM_CLOSE, 0, 0);
}

// Creates the main window, runs `check` once it is up, closes it and
// returns the exit code of its loop.
int RunMainWindow(const std::wstring& settings, std::function<void(HWND)> check) {
    APP::ResetStartupOptions(APP::Options(), SYSTEM::ProgramFolder());
    APP::SetSettingsPath(settings);
    g_check = std::move(check);
    MainDlg main(GetModuleHandleW(nullptr));
    SetTimer(nullptr, 0, 400, CheckTimer);
    const int code = main.Create();
    g_check = nullptr;
    APP::SetSettingsPath(SYSTEM::ProgramFile(L"corvale5.ini"));
    return code;
}

std::wstring MenuText(HMENU menu, int position) {
    wchar_t text[128] = {};
    GetMenuStringW(menu, static_cast<UINT>(position), text, 128, MF_BYPOSITION);
    return text;
}

bool ItemEnabled(HMENU menu, UINT id, bool byPosition = false) {
    return !(GetMenuState(menu, id, byPosition ? MF_BYPOSITION : MF_BYCOMMAND) & (MF_GRAYED | MF_DISABLED));
}

LRESULT CALLBACK ChildProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    return DefMDIChildProcW(hwnd, message, wParam, lParam);
}

HWND OpenPlainChild(const wchar_t* title) {
    static bool registered = false;
    if (!registered) {
        WNDCLASSW wc{};
        wc.lpfnWndProc = ChildProc;
        wc.hInstance = GetModuleHandleW(nullptr);
        wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
        wc.hbrBackground = reinterpret_cast<HBRUSH>(static_cast<INT_PTR>(COLOR_WINDOW + 1));
        wc.lpszClassName = L"CorvalePlainChild";
        RegisterClassW(&wc);
        registered = true;
    }
    return CreateMDIWindowW(L"CorvalePlainChild", title, WS_OVERLAPPEDWINDOW | WS_VISIBLE, CW_USEDEFAULT,
                            CW_USEDEFAULT, 300, 200, WINDOW::GetMdiClient(), GetModuleHandleW(nullptr), 0);
}

}  // namespace

TEST(MainWindow, MenuTwoThousandOneHundredWithTheCommandsOfThisBuildEnabled) {
    TempDir dir;
    const std::wstring settings = WriteSettings(dir, "");
    bool checked = false;
    const int code = RunMainWindow(settings, [&](HWND frame) {
        checked = true;
        HMENU menu = GetMenu(frame);
        ASSERT_NE(menu, nullptr);
        const std::vector<std::wstring> menus = {L"ファイル(&F)", L"検索(&S)", L"機能(&T)", L"ウィンドウ(&W)",
                                                 L"その他(&O)"};
        ASSERT_EQ(GetMenuItemCount(menu), 5);
        for (int i = 0; i < 5; ++i) EXPECT_EQ(MenuText(menu, i), menus[i]);
        for (UINT id : {IDM_EXIT, IDM_ABOUT, IDM_HOSTS, IDM_LMHOSTS, IDM_SERVICES, IDM_PROTOCOL, IDM_COMMAND_PROMPT,
                        IDM_SERVICE_CONSOLE, IDM_LOAD_SETTINGS, IDM_SAVE_SETTINGS, IDM_LOAD_LIST})
            EXPECT_TRUE(ItemEnabled(menu, id)) << id;
        // Commands whose windows come later, and the result-list commands
        // without a result window, stay grey.
        for (UINT id : {IDM_SEARCH_SETTINGS, IDM_SAVE_LIST, IDM_COMPARE, IDM_HOST_DETAIL,
                        IDM_MAC_REACQUIRE, IDM_ADDRESS_FORM, IDM_BROWSER, IDM_CLIP_LIST, IDM_CLIP_HOSTS,
                        IDM_RANGE_CALC, IDM_BULK_CONVERT, IDM_PORT_SCAN, IDM_PACKET_CAPTURE, IDM_COMMAND,
                        IDM_SEND_MESSAGE, IDM_MAC_LIST_UPDATE, IDM_OTHER_SETTINGS, IDM_LOG_MODE})
            EXPECT_FALSE(ItemEnabled(menu, id)) << id;
        // No child yet: the Window menu is grey.
        EXPECT_FALSE(ItemEnabled(menu, 3, true));
        EXPECT_EQ(SYSTEM::GetWindowTextString(frame), L"Corvale5");
        // A command without a handler reaches the frame's default
        // processing and changes nothing.
        SendMessageW(frame, WM_COMMAND, IDM_SEARCH_SETTINGS, 0);
        EXPECT_TRUE(IsWindow(frame));
    });
    EXPECT_TRUE(checked);
    EXPECT_EQ(code, 0);
}

TEST(MainWindow, WindowMenuCommandsArrangeAndCloseTheChildren) {
    TempDir dir;
    const std::wstring settings = WriteSettings(dir, "");
    const int code = RunMainWindow(settings, [&](HWND frame) {
        HWND a = OpenPlainChild(L"A");
        HWND b = OpenPlainChild(L"B");
        ASSERT_NE(a, nullptr);
        ASSERT_NE(b, nullptr);
        MainDlg::Instance()->UpdateWindowMenu(WM_MDIACTIVATE);
        PumpMessages(100);
        HMENU menu = GetMenu(frame);
        EXPECT_TRUE(ItemEnabled(menu, 3, true));
        EXPECT_TRUE(ItemEnabled(menu, IDM_CASCADE));
        EXPECT_TRUE(ItemEnabled(menu, IDM_NEXT_WINDOW));
        EXPECT_FALSE(ItemEnabled(menu, IDM_ARRANGE_ICONS));

        // Cascade: the children are stepped and stretched to the client
        // less the steps.
        SendMessageW(frame, WM_COMMAND, IDM_CASCADE, 0);
        PumpMessages(100);
        RECT client{}, ra{}, rb{};
        GetClientRect(WINDOW::GetMdiClient(), &client);
        GetWindowRect(a, &ra);
        GetWindowRect(b, &rb);
        EXPECT_EQ(ra.right - ra.left, rb.right - rb.left);
        EXPECT_GT(rb.left, ra.left);
        EXPECT_GT(ra.right - ra.left, 300);
        EXPECT_LE(ra.right - ra.left, client.right);

        // Minimise the active child: arrange icons becomes possible.
        SendMessageW(frame, WM_COMMAND, IDM_MINIMIZE, 0);
        MainDlg::Instance()->UpdateWindowMenu(WM_SIZE);
        PumpMessages(100);
        EXPECT_TRUE(ItemEnabled(menu, IDM_ARRANGE_ICONS));

        SendMessageW(frame, WM_COMMAND, IDM_CLOSE_ALL, 0);
        PumpMessages(50);
        EXPECT_FALSE(IsWindow(a));
        EXPECT_FALSE(IsWindow(b));
        MainDlg::Instance()->UpdateWindowMenu(WM_DESTROY);
        PumpMessages(100);
        EXPECT_FALSE(ItemEnabled(menu, 3, true));
    });
    EXPECT_EQ(code, 0);
    // Closing saved the position.
    EXPECT_EQ(GetPrivateProfileIntW(L"WindowPoint", L"W", 0, settings.c_str()), 960u);
}
