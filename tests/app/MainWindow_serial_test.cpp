// The main window in this process, with the program's resources: menu 2100
// and its states, the command router and the window-menu commands.

#include <windows.h>
#include <gtest/gtest.h>

#include <functional>
#include <new>
#include <system_error>
#include <stdexcept>

#include "TestSupport.h"
#include "MainWindowRun.h"
#include "ProgramRun.h"
#include "app/MainDlg.h"
#include "app/MainToolbar.h"
#include "app/SettingsWindows.h"
#include "app/SettingsCheck.h"
#include "app/StartupOptions.h"
#include "app/WindowPoint.h"
#include "foundation/ProgramState.h"
#include "foundation/window/Window.h"
#include "resources/resource_ids.h"
#include "resources/settings_ids.h"
#include "settings/pages/SelectDlg.h"
#include "settings/pages/SubDlg.h"
#include "window/TestFrame.h"

using namespace TESTS;

namespace {


std::wstring MenuText(HMENU menu, int position) {
    wchar_t text[128] = {};
    GetMenuStringW(menu, static_cast<UINT>(position), text, 128, MF_BYPOSITION);
    return text;
}

std::wstring ItemText(HMENU menu, UINT id) {
    wchar_t text[128] = {};
    GetMenuStringW(menu, id, text, 128, MF_BYCOMMAND);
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

std::vector<WORD>* g_commandSink = nullptr;
bool g_menuShot = false;

void CALLBACK ShootMenuAndClose(HWND, UINT, UINT_PTR id, DWORD) {
    KillTimer(nullptr, id);
    g_menuShot = !SaveScreenshot(L"corvale5_menu.png").empty();
    EndMenu();
}

LRESULT CALLBACK RecordCommands(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_COMMAND && g_commandSink) g_commandSink->push_back(LOWORD(wParam));
    return DefWindowProcW(hwnd, message, wParam, lParam);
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
        // Items with their access keys.
        const std::pair<UINT, const wchar_t*> items[] = {
            {IDM_RANGE_CALC, L"IPアドレス範囲計算(&I)"}, {IDM_HOST_DETAIL, L"ホスト詳細表示(&H)"},
            {IDM_MAC_LIST_UPDATE, L"MACリスト更新(&U)"},  {IDM_COMMAND_PROMPT, L"コマンドプロンプト(&P)"},
            {IDM_SERVICE_CONSOLE, L"サービスメニュー(&M)"}, {IDM_EXIT, L"終了(&X)"},
        };
        for (auto [id, text] : items) EXPECT_EQ(ItemText(menu, id), text) << id;
        for (UINT id : {IDM_EXIT, IDM_ABOUT, IDM_HOSTS, IDM_LMHOSTS, IDM_SERVICES, IDM_PROTOCOL, IDM_COMMAND_PROMPT,
                        IDM_SERVICE_CONSOLE, IDM_LOAD_SETTINGS, IDM_SAVE_SETTINGS, IDM_LOAD_LIST, IDM_SEARCH_SETTINGS,
                        IDM_OTHER_SETTINGS, IDM_RANGE_CALC, IDM_COMMAND, IDM_LOG_MODE, IDM_MAC_LIST_UPDATE,
                        IDM_BULK_CONVERT, IDM_PORT_SCAN, IDM_PACKET_CAPTURE})
            EXPECT_TRUE(ItemEnabled(menu, id)) << id;
        // Commands whose windows come later, and the result-list commands
        // without a result window, stay grey.
        for (UINT id : {IDM_SAVE_LIST, IDM_HOST_DETAIL,
                        IDM_MAC_REACQUIRE, IDM_ADDRESS_FORM, IDM_BROWSER, IDM_CLIP_LIST, IDM_CLIP_HOSTS,
                        IDM_SEND_MESSAGE})
            EXPECT_FALSE(ItemEnabled(menu, id)) << id;
        // No child yet: the Window menu is grey.
        EXPECT_FALSE(ItemEnabled(menu, 3, true));
        EXPECT_EQ(SYSTEM::GetWindowTextString(frame), L"Corvale5");
        // A command without a handler reaches the frame's default
        // processing and changes nothing.
        constexpr int kUnboundCommand = 2999;
        ASSERT_FALSE(MainDlg::Instance()->HasCommand(kUnboundCommand));
        SendMessageW(frame, WM_COMMAND, kUnboundCommand, 0);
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

TEST(MainWindow, LoadingSettingsSwitchesOnlyToAFileThatCanBeRead) {
    TempDir dir;
    const std::wstring settings = WriteSettings(dir, "");
    const std::wstring other = dir.Write(L"other.ini", "[Corvale]\r\nIconSize=1\r\n");
    std::wstring missingNotes, loadedNotes, pathAfterMissing, pathAfterLoad;
    RunMainWindow(settings, [&](HWND) {
        missingNotes = APP::LoadSettingsFrom(*MainDlg::Instance(), dir.File(L"missing.ini"));
        pathAfterMissing = APP::Options().settingsPath;
        loadedNotes = APP::LoadSettingsFrom(*MainDlg::Instance(), other);
        pathAfterLoad = APP::Options().settingsPath;
    });
    EXPECT_EQ(missingNotes, L"読み込みを中止しました。");
    EXPECT_EQ(pathAfterMissing, settings);
    EXPECT_EQ(loadedNotes, L"設定を読み込みました。");
    EXPECT_EQ(pathAfterLoad, other);
}

TEST(WindowPoint, SizesOrStylesOutOfRangeGiveTheDefaultPlace) {
    HWND window = CreateWindowExW(0, L"STATIC", L"place", WS_OVERLAPPEDWINDOW, 10, 10, 300, 200, nullptr, nullptr,
                                  GetModuleHandleW(nullptr), nullptr);
    ASSERT_NE(window, nullptr);
    struct Case {
        int w, h, style;
        bool defaults;
    };
    for (const Case& c : {Case{700, 500, 0, false}, Case{0, 500, 0, true}, Case{700, 0, 0, true},
                          Case{700, 500, 3, true}, Case{700, 500, -1, true}}) {
        APP::WindowPoint point;
        point.savedMonitors = point.layout.text;
        point.x = 20;
        point.y = 30;
        point.w = c.w;
        point.h = c.h;
        point.style = c.style;
        point.Validate(window);
        const RECT rc = APP::WindowPoint::FrameBounds(window);
        EXPECT_EQ(rc.right - rc.left, c.defaults ? 960 : 700) << c.w << " " << c.h << " " << c.style;
        EXPECT_EQ(rc.left, c.defaults ? (GetSystemMetrics(SM_CXSCREEN) - 960) / 2 : 20);
    }
    DestroyWindow(window);
}

TEST(MainWindow, CommandFailuresAreShownAndForwardedCommandsReachTheirDialog) {
    TempDir dir;
    const std::wstring settings = WriteSettings(dir, "");
    SeenBox seen;
    std::vector<WORD> forwarded;
    RunMainWindow(settings, [&](HWND frame) {
        MainDlg* main = MainDlg::Instance();
        main->BindCommand({IDM_RANGE_CALC}, [](WORD, LPARAM) { throw std::wstring(L"計算できません。"); });
        EXPECT_TRUE(ItemEnabled(GetMenu(frame), IDM_RANGE_CALC));
        AnswerNextBox(&seen, IDOK);
        SendMessageW(frame, WM_COMMAND, IDM_RANGE_CALC, 0);

        // A stand-in for a tool window's dialog that records its commands.
        HWND dialog = CreateWindowExW(0, L"STATIC", L"", 0, 0, 0, 1, 1, nullptr, nullptr, GetModuleHandleW(nullptr),
                                      nullptr);
        g_commandSink = &forwarded;
        SetWindowLongPtrW(dialog, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(RecordCommands));
        main->ForwardCommands({18180, 18190}, [dialog] { return dialog; });
        SendMessageW(frame, WM_COMMAND, 18190, 0);
        SendMessageW(frame, WM_COMMAND, 18200, 0);  // not forwarded
        DestroyWindow(dialog);
        g_commandSink = nullptr;
    });
    EXPECT_TRUE(seen.seen);
    EXPECT_EQ(seen.text, L"計算できません。");
    EXPECT_EQ(seen.caption, L"Corvale5");
    EXPECT_EQ(forwarded, (std::vector<WORD>{18190}));
}

TEST(MainWindow, ACommandFailingWithAnyExceptionShowsOneBoxAndTheWindowGoesOn) {
    TempDir dir;
    const std::wstring settings = WriteSettings(dir, "");
    const std::wstring unexpected = L"予期しないエラーが発生しました。";
    struct Case {
        const char* name;
        std::function<void()> raise;
        std::wstring box;
    };
    const Case cases[] = {
        {"std::runtime_error", [] { throw std::runtime_error("broken"); }, unexpected},
        {"std::system_error",
         [] { throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again)); }, unexpected},
        {"std::bad_alloc", [] { throw std::bad_alloc(); }, unexpected},
        {"int", [] { throw 9; }, unexpected},
        {"wide text", [] { throw L"保存する検索結果を選択してください。"; }, L"保存する検索結果を選択してください。"},
    };
    TraceCapture trace;
    int calls = 0;
    RunMainWindow(settings, [&](HWND frame) {
        MainDlg* main = MainDlg::Instance();
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            main->BindCommand({IDM_RANGE_CALC}, [&c](WORD, LPARAM) { c.raise(); });
            SeenBox seen;
            AnswerNextBox(&seen, IDOK);
            SendMessageW(frame, WM_COMMAND, IDM_RANGE_CALC, 0);
            EXPECT_TRUE(seen.seen);
            EXPECT_EQ(seen.text, c.box);
            EXPECT_EQ(seen.caption, L"Corvale5");
            // The window goes on: the same command works again.
            ASSERT_TRUE(IsWindow(frame));
            main->BindCommand({IDM_RANGE_CALC}, [&calls](WORD, LPARAM) { ++calls; });
            const int before = calls;
            SendMessageW(frame, WM_COMMAND, IDM_RANGE_CALC, 0);
            EXPECT_EQ(calls, before + 1);
        }
    });
    EXPECT_EQ(calls, 5);
    const std::wstring text = trace.Text();
    EXPECT_NE(text.find(L"broken"), std::wstring::npos);
    EXPECT_NE(text.find(L"std::system_error"), std::wstring::npos);
}

TEST(MainWindow, AMissingLmhostsIsOfferedFromItsSampleToAnAdministrator) {
    const std::wstring lmhosts = SYSTEM::SystemDirectoryPath(L"\\drivers\\etc\\lmhosts");
    if (FileExists(lmhosts)) GTEST_SKIP() << "lmhosts exists here";
    TempDir dir;
    const std::wstring settings = WriteSettings(dir, "");
    SeenBox seen;
    RunMainWindow(settings, [&](HWND frame) {
        AnswerNextBox(&seen, IDNO);
        SendMessageW(frame, WM_COMMAND, IDM_LMHOSTS, 0);
    });
    // Wine runs everything as an administrator: the question comes, and a
    // "no" leaves the file missing.
    EXPECT_TRUE(seen.seen);
    EXPECT_EQ(seen.text, L"ファイル " + lmhosts + L" が見つかりません。\n lmhosts.samを元に作成しますか？");
    EXPECT_FALSE(FileExists(lmhosts));
}

TEST(MainWindow, TheToolsMenuOpensFromItsMnemonic) {
    TempDir dir;
    const std::wstring settings = WriteSettings(dir, "");
    g_menuShot = false;
    RunMainWindow(settings, [&](HWND frame) {
        PumpMessages(300);
        SetTimer(nullptr, 0, 600, ShootMenuAndClose);
        PostMessageW(frame, WM_SYSCOMMAND, SC_KEYMENU, L't');
        PumpMessages(1500);
    });
    EXPECT_TRUE(g_menuShot);
}

TEST(MainWindow, SettingsCommandsOpenTheSettingsWindowsAndStoreDisplaySettings) {
    TempDir dir;
    const std::wstring settings =
        WriteSettings(dir, "ThreadMax=300\r\n[ListViewOrder]\r\nmain=IPV4,NET\r\n");
    bool checked = false;
    const int code = RunMainWindow(settings, [&](HWND frame) {
        checked = true;
        HMENU menu = GetMenu(frame);
        EXPECT_TRUE(ItemEnabled(menu, IDM_SEARCH_SETTINGS));
        EXPECT_TRUE(ItemEnabled(menu, IDM_OTHER_SETTINGS));
        APP::SettingsWindows* windows = MainDlg::Instance()->SettingsWindows();
        ASSERT_NE(windows, nullptr);

        // The search settings open once, showing the settings file.
        SendMessageW(frame, WM_COMMAND, IDM_SEARCH_SETTINGS, 0);
        SubDlg* search = windows->SearchSettings();
        ASSERT_NE(search, nullptr);
        HWND order = search->Host()->Page(1)->Handle();
        EXPECT_EQ(SYSTEM::GetWindowTextString(GetDlgItem(order, IDC_ORDER_THREADS)), L"300");
        SendMessageW(frame, WM_COMMAND, IDT_SEARCH_SETTINGS, 0);
        EXPECT_EQ(windows->SearchSettings(), search);
        PumpMessages(100);
        RedrawWindow(nullptr, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
        SaveScreenshot(L"corvale5_search_settings.png");

        // A display setting handed to the search command is stored.
        SelConf conf;
        conf.NeedsSearch()->Value() = false;
        conf.ListViewOrder()->Value() = {{L"new", {DispItemID::IPV4, DispItemID::MAC}}, {L"main", {DispItemID::IPV4}}};
        SeenBox seen;
        AnswerNextBox(&seen, IDOK);
        windows->FindNet(conf);
        EXPECT_EQ(seen.text, L"表示設定を保存しました。");
        EXPECT_EQ(seen.caption, L"Corvale5");
        wchar_t value[64] = {};
        GetPrivateProfileStringW(L"ListViewOrder", L"new", L"", value, 64, settings.c_str());
        EXPECT_STREQ(value, L"IPV4,MAC");

        // Saving the settings takes the open pages along; loading shows the
        // file in them.
        SetDlgItemTextW(order, IDC_ORDER_THREADS, L"500");
        EXPECT_TRUE(windows->StorePages());
        GetPrivateProfileStringW(L"Corvale", L"ThreadMax", L"", value, 64, settings.c_str());
        EXPECT_STREQ(value, L"500");
        WritePrivateProfileStringW(L"Corvale", L"ThreadMax", L"400", settings.c_str());
        APP::LoadSettingsFrom(*MainDlg::Instance(), settings);
        EXPECT_EQ(SYSTEM::GetWindowTextString(GetDlgItem(order, IDC_ORDER_THREADS)), L"400");
        // A wrong value stops the save with its message.
        SetDlgItemTextW(order, IDC_ORDER_THREADS, L"5");
        SeenBox wrong;
        AnswerNextBox(&wrong, IDOK);
        EXPECT_FALSE(windows->StorePages());
        EXPECT_EQ(wrong.text, L"同時に実行する検索スレッドの上限スレッド数は\n数値(10～1024)を入力してください。");
        SetDlgItemTextW(order, IDC_ORDER_THREADS, L"400");

        // The program settings window opens as "その他の設定".
        SendMessageW(frame, WM_COMMAND, IDM_OTHER_SETTINGS, 0);
        PumpMessages(100);
        HWND client = nullptr;
        for (HWND w = GetWindow(frame, GW_CHILD); w; w = GetWindow(w, GW_HWNDNEXT))
            if (SYSTEM::GetClassNameString(w) == L"MDIClient") client = w;
        ASSERT_NE(client, nullptr);
        bool found = false;
        for (HWND w = GetWindow(client, GW_CHILD); w; w = GetWindow(w, GW_HWNDNEXT))
            found = found || SYSTEM::GetWindowTextString(w) == L"その他の設定";
        EXPECT_TRUE(found);
    });
    EXPECT_TRUE(checked);
    EXPECT_EQ(code, 0);
}
