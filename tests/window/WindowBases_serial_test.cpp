// Tool windows (MDI children hosting a dialog), modal dialogs and message
// boxes, shown for real in a harness frame.

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <sstream>
#include <optional>

#include "foundation/ServiceSlot.h"
#include "TestFrame.h"
#include "foundation/ProgramState.h"
#include "foundation/StringUtil.h"
#include "foundation/Trace.h"
#include "foundation/window/BaseDlg.h"
#include "foundation/window/BaseMdiChild.h"
#include "foundation/window/CommonControl.h"
#include "foundation/window/EnterKey.h"
#include "foundation/window/WindowUtil.h"
#include "window_test_ids.h"

namespace {

class ToolWindow : public BaseMdiChild {
public:
    explicit ToolWindow(bool resizable = true) : BaseMdiChild(resizable) { _firstFocusId = IDC_EDIT; }
    bool CanClose() override { return allowClose; }
    bool allowClose = true;

    static INT_PTR CALLBACK DialogProc(HWND hwnd, UINT message, WPARAM, LPARAM lParam) {
        if (message == WM_INITDIALOG) {
            SetWindowLongPtrW(hwnd, GWLP_USERDATA, lParam);
            return TRUE;
        }
        return FALSE;
    }
    HWND Open(TestFrame& frame, const wchar_t* title = L"IPアドレス計算") {
        return RegistMdiChild(GetModuleHandleW(nullptr), frame.Client(), L"IDD_TEST_TOOL", title, IDD_HOSTED,
                              &ToolWindow::DialogProc, IDI_TEST1, true, &frame);
    }
};

int CountChildren(HWND client, const wchar_t* className) {
    int n = 0;
    for (HWND w = GetWindow(client, GW_CHILD); w; w = GetWindow(w, GW_HWNDNEXT))
        if (SYSTEM::GetClassNameString(w) == className) ++n;
    return n;
}

POINT TopLeftInClient(HWND child, HWND client) {
    RECT rc{};
    GetWindowRect(child, &rc);
    MapWindowPoints(nullptr, client, reinterpret_cast<POINT*>(&rc), 2);
    return POINT{rc.left, rc.top};
}

class PopupDlg : public BaseDlg {
public:
    INT_PTR DialogProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) override {
        if (message == WM_INITDIALOG) {
            initParam = lParam;
            GetWindowRect(hwnd, &placed);
            PostMessageW(hwnd, WM_COMMAND, IDOK, 0);
            return TRUE;
        }
        if (message == WM_COMMAND && LOWORD(wParam) == IDOK) {
            EndDialog(hwnd, 77);
            return TRUE;
        }
        return FALSE;
    }
    LPARAM initParam = 0;
    RECT placed{};
};

bool g_enterDown = false;
bool FakeEnter() { return g_enterDown; }

}  // namespace

TEST(ToolWindows, OpenedTwiceStaysOneWindowAndIsActivatedAgain) {
    TestFrame frame;
    ToolWindow calc, other;
    HWND child = calc.Open(frame);
    ASSERT_NE(child, nullptr);
    EXPECT_EQ(calc.GetMdiChildHandle(), child);
    ASSERT_NE(calc.GetDialogHandle(), nullptr);
    EXPECT_EQ(GetParent(calc.GetDialogHandle()), child);
    // The hosted dialog got the object, and the first-focus control the focus.
    EXPECT_EQ(GetWindowLongPtrW(calc.GetDialogHandle(), GWLP_USERDATA), reinterpret_cast<LONG_PTR>(&calc));
    PumpMessages(50);
    EXPECT_EQ(GetFocus(), GetDlgItem(calc.GetDialogHandle(), IDC_EDIT));
    EXPECT_EQ(TopLeftInClient(child, frame.Client()).x, 0);

    // A second window with another title opens at the next cascade step.
    HWND second = other.Open(frame, L"IPアドレス一括変換");
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(TopLeftInClient(second, frame.Client()).x, 20);
    EXPECT_EQ(TopLeftInClient(second, frame.Client()).y, 20);
    EXPECT_EQ(reinterpret_cast<HWND>(SendMessageW(frame.Client(), WM_MDIGETACTIVE, 0, 0)), second);

    // Opening the first again activates it; no window is added.
    EXPECT_EQ(calc.Open(frame), child);
    EXPECT_EQ(CountChildren(frame.Client(), L"IDD_TEST_TOOL"), 2);
    EXPECT_EQ(reinterpret_cast<HWND>(SendMessageW(frame.Client(), WM_MDIGETACTIVE, 0, 0)), child);
    EXPECT_EQ(BaseMdiChild::OpenChildren().size(), 2u);

    // Its system menu offers the close and next-window entries.
    wchar_t item[64] = {};
    GetMenuStringW(GetSystemMenu(child, FALSE), SC_NEXTWINDOW, item, 64, MF_BYCOMMAND);
    EXPECT_STREQ(item, L"次のウィンドウに移る(&T)");

    // WM_CLOSE asks CanClose; the window closes only when it agrees, and the
    // owner's Window menu follows.
    calc.allowClose = false;
    SendMessageW(child, WM_CLOSE, 0, 0);
    EXPECT_TRUE(IsWindow(child));
    calc.allowClose = true;
    frame.menuUpdates.clear();
    SendMessageW(child, WM_CLOSE, 0, 0);
    EXPECT_FALSE(IsWindow(child));
    EXPECT_EQ(calc.GetMdiChildHandle(), nullptr);
    EXPECT_NE(std::find(frame.menuUpdates.begin(), frame.menuUpdates.end(), static_cast<UINT>(WM_DESTROY)),
              frame.menuUpdates.end());
    EXPECT_EQ(BaseMdiChild::OpenChildren().size(), 1u);

    // Reopened later, it is a new window again at the first free step.
    HWND again = calc.Open(frame);
    ASSERT_NE(again, nullptr);
    EXPECT_NE(again, nullptr);
    EXPECT_EQ(TopLeftInClient(again, frame.Client()).x, 0);
    calc.CloseMdiChild();
    other.CloseMdiChild();
    PumpMessages(20);
    EXPECT_TRUE(BaseMdiChild::OpenChildren().empty());
}

TEST(ToolWindows, AnotherObjectOpeningTheTitleOfAnOpenWindowLeavesThatWindowListed) {
    TestFrame frame;
    ToolWindow first;
    HWND child = first.Open(frame, L"ホスト詳細  検索結果1 - pc1");
    ASSERT_NE(child, nullptr);
    {
        // A second object under the same title activates the open window
        // and is then deleted, as a second detail window of one host is.
        ToolWindow second;
        EXPECT_EQ(second.Open(frame, L"ホスト詳細  検索結果1 - pc1"), child);
        EXPECT_EQ(CountChildren(frame.Client(), L"IDD_TEST_TOOL"), 1);
    }
    ASSERT_EQ(BaseMdiChild::OpenChildren().size(), 1u);
    EXPECT_EQ(BaseMdiChild::OpenChildren()[0].first, child);
    // The next window still cascades past it, and it closes as usual.
    ToolWindow other;
    HWND next = other.Open(frame, L"IPアドレス一括変換");
    ASSERT_NE(next, nullptr);
    EXPECT_EQ(TopLeftInClient(next, frame.Client()).x, 20);
    first.CloseMdiChild();
    EXPECT_FALSE(IsWindow(child));
    ASSERT_EQ(BaseMdiChild::OpenChildren().size(), 1u);
    EXPECT_EQ(BaseMdiChild::OpenChildren()[0].first, next);
    other.CloseMdiChild();
    PumpMessages(20);
    EXPECT_TRUE(BaseMdiChild::OpenChildren().empty());
}

TEST(ToolWindows, BusyStateGreysTheOthersAndMovingClearsTheCascadeFlag) {
    TestFrame frame;
    ToolWindow a, b(false);
    HWND ha = a.Open(frame, L"一");
    HWND hb = b.Open(frame, L"二");
    ASSERT_TRUE(ha && hb);
    // A window that is not resizable has no sizing frame.
    EXPECT_EQ(GetWindowLongPtrW(hb, GWL_STYLE) & WS_THICKFRAME, 0);
    b.EnableOtherWindows(false);
    EXPECT_FALSE(frame.menuBarEnabled);
    EXPECT_FALSE(IsWindowEnabled(ha));
    EXPECT_TRUE(IsWindowEnabled(hb));
    EXPECT_NE(GetMenuState(GetSystemMenu(hb, FALSE), SC_CLOSE, MF_BYCOMMAND) & MF_GRAYED, 0u);
    b.EnableOtherWindows(true);
    EXPECT_TRUE(frame.menuBarEnabled);
    EXPECT_TRUE(IsWindowEnabled(ha));
    EXPECT_EQ(GetMenuState(GetSystemMenu(hb, FALSE), SC_CLOSE, MF_BYCOMMAND) & MF_GRAYED, 0u);
    EXPECT_EQ(reinterpret_cast<HWND>(SendMessageW(frame.Client(), WM_MDIGETACTIVE, 0, 0)), hb);

    frame.cascaded = true;
    SetWindowPos(ha, nullptr, 5, 5, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
    EXPECT_FALSE(frame.cascaded);
    // While the frame arranges its children, sizing keeps the flag.
    frame.cascaded = true;
    frame.arranging = true;
    SetWindowPos(ha, nullptr, 0, 0, 300, 200, SWP_NOMOVE | SWP_NOZORDER);
    EXPECT_TRUE(frame.cascaded);
    a.CloseMdiChild();
    b.CloseMdiChild();
}

TEST(ToolWindows, ANewResizableWindowOpensMaximisedWhenTheActiveOneIs) {
    TestFrame frame;
    ToolWindow a, b;
    HWND ha = a.Open(frame, L"一");
    ASSERT_NE(ha, nullptr);
    SendMessageW(frame.Client(), WM_MDIMAXIMIZE, reinterpret_cast<WPARAM>(ha), 0);
    HWND hb = b.Open(frame, L"二");
    ASSERT_NE(hb, nullptr);
    EXPECT_TRUE(IsZoomed(hb));
    a.CloseMdiChild();
    b.CloseMdiChild();
}

TEST(ToolWindows, APlacedWindowThatCannotBeResizedKeepsItsDialogsSize) {
    TestFrame frame;
    ToolWindow first, fixed(false), sizable;
    ASSERT_NE(first.Open(frame, L"一"), nullptr);
    HWND hf = fixed.Open(frame, L"二");
    HWND hs = sizable.Open(frame, L"三");
    ASSERT_TRUE(hf && hs);
    RECT client{};
    GetClientRect(frame.Client(), &client);
    // The fixed window goes to its cascade place, in the size of its dialog
    // (not stretched over the frame, which looks maximised).
    EXPECT_EQ(TopLeftInClient(hf, frame.Client()).x, 20);
    RECT inside{}, dialog{};
    GetClientRect(hf, &inside);
    GetWindowRect(fixed.GetDialogHandle(), &dialog);
    EXPECT_EQ(inside.right, dialog.right - dialog.left);
    EXPECT_EQ(inside.bottom, dialog.bottom - dialog.top);
    EXPECT_FALSE(IsZoomed(hf));
    // A resizable one still takes the rest of the frame.
    RECT placed{};
    GetWindowRect(hs, &placed);
    EXPECT_EQ(placed.right - placed.left, client.right - 10 - 40);
    EXPECT_EQ(placed.bottom - placed.top, client.bottom - 10 - 40);
    first.CloseMdiChild();
    fixed.CloseMdiChild();
    sizable.CloseMdiChild();
}

TEST(MessageBoxes, ABoxIsCentredOnItsOwnerCaptionedLikeItAndGivesTheFocusBack) {
    TestFrame frame(700, 500);
    ToolWindow tool;
    HWND child = tool.Open(frame);
    ASSERT_NE(child, nullptr);
    HWND dialog = tool.GetDialogHandle();
    SetWindowTextW(dialog, L"");  // the hosted dialog has no title: its parent's is taken
    HWND edit = GetDlgItem(dialog, IDC_EDIT);
    SetFocus(edit);

    SeenBox seen;
    AnswerNextBox(&seen, IDOK);
    EXPECT_EQ(tool.MessageBox(L"ホスト名が不正です。", nullptr, MB_ICONERROR), IDOK);
    ASSERT_TRUE(seen.seen);
    EXPECT_EQ(seen.caption, L"IPアドレス計算");
    EXPECT_EQ(seen.text, L"ホスト名が不正です。");
    RECT owner{};
    GetWindowRect(dialog, &owner);
    POINT a = CentreOf(seen.rect), b = CentreOf(owner);
    EXPECT_LE(std::abs(a.x - b.x), 1);
    EXPECT_LE(std::abs(a.y - b.y), 1);
    EXPECT_EQ(GetFocus(), edit);

    // A box shown for an edit control takes the caption of its parent.
    SetWindowTextW(dialog, L"ポートスキャン");
    SYSTEM::WindowUtil editUtil(edit);
    SetWindowTextW(edit, L"入力");
    AnswerNextBox(&seen, IDOK);
    editUtil.MessageBox(L"確認", nullptr, MB_OK);
    EXPECT_EQ(seen.caption, L"ポートスキャン");

    // The free-standing boxes: centred on the owner, captioned with its title.
    AnswerNextBox(&seen, IDNO);
    EXPECT_EQ(SYSTEM::OwnerCaptionMessageBox(frame.Frame(), L"終了します。", MB_YESNO), IDNO);
    EXPECT_EQ(seen.caption, L"Corvale5 テスト");
    GetWindowRect(frame.Frame(), &owner);
    a = CentreOf(seen.rect);
    b = CentreOf(owner);
    EXPECT_LE(std::abs(a.x - b.x), 1);
    EXPECT_LE(std::abs(a.y - b.y), 1);
    tool.CloseMdiChild();
}

namespace {

// What another CBT hook of the thread saw of the dialogs made while it was
// set: their creation and their activation.
struct OtherHook {
    OtherHook() {
        t_seen = this;
        hook = SetWindowsHookExW(WH_CBT, &OtherHook::Proc, nullptr, GetCurrentThreadId());
    }
    ~OtherHook() {
        if (hook) UnhookWindowsHookEx(hook);
        t_seen = nullptr;
    }
    static LRESULT CALLBACK Proc(int code, WPARAM wParam, LPARAM lParam) {
        if (OtherHook* seen = t_seen) {
            if (code == HCBT_CREATEWND) {
                const auto* create = reinterpret_cast<CBT_CREATEWNDW*>(lParam);
                const LPCWSTR cls = create->lpcs->lpszClass;
                const bool dialog = IS_INTRESOURCE(cls) ? LOWORD(reinterpret_cast<ULONG_PTR>(cls)) == 32770
                                                        : _wcsicmp(cls, L"#32770") == 0;
                if (dialog) ++seen->created;
            } else if (code == HCBT_ACTIVATE) {
                const HWND window = reinterpret_cast<HWND>(wParam);
                if (SYSTEM::GetClassNameString(window) == L"#32770") seen->activated = window;
            }
        }
        return CallNextHookEx(nullptr, code, wParam, lParam);
    }
    static inline thread_local OtherHook* t_seen = nullptr;
    HHOOK hook = nullptr;
    int created = 0;
    HWND activated = nullptr;
};

}  // namespace

// The toolkit's boxes set a hook of their own to centre themselves: it
// passes the box's events on, so that a hook set before it (one that wants
// the box's handle, say) still sees them, and the box is still centred.
TEST(MessageBoxes, AnotherHookOfTheThreadSeesTheBoxesThatTheToolkitCentres) {
    TestFrame frame(700, 500);
    ToolWindow tool;
    ASSERT_NE(tool.Open(frame), nullptr);
    struct Case {
        const char* what;
        HWND owner;
        std::function<int()> show;
    };
    const Case cases[] = {
        {"a window's box", tool.GetDialogHandle(), [&tool] { return tool.MessageBox(L"確認", nullptr, MB_OKCANCEL); }},
        {"a centred box", frame.Frame(),
         [&frame] { return SYSTEM::CenteredMessageBox(frame.Frame(), L"確認", L"Corvale5", MB_OKCANCEL); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        OtherHook other;
        ASSERT_NE(other.hook, nullptr);
        SeenBox seen;
        AnswerNextBox(&seen, IDCANCEL);
        EXPECT_EQ(c.show(), IDCANCEL);
        ASSERT_TRUE(seen.seen);
        EXPECT_EQ(other.created, 1);
        EXPECT_NE(other.activated, nullptr);
        EXPECT_FALSE(IsWindow(other.activated));  // the box, gone once answered
        RECT owner{};
        GetWindowRect(c.owner, &owner);
        const POINT a = CentreOf(seen.rect), b = CentreOf(owner);
        EXPECT_LE(std::abs(a.x - b.x), 1);
        EXPECT_LE(std::abs(a.y - b.y), 1);
    }
    tool.CloseMdiChild();
}

TEST(MessageBoxes, AnUnattendedRunWritesTheTextToTheTraceAndAnswersOk) {
    wchar_t temp[MAX_PATH] = {};
    GetTempPathW(MAX_PATH, temp);
    const std::wstring path = std::wstring(temp) + L"corvale_box_trace.log";
    DeleteFileW(path.c_str());
    SYSTEM::SetTracePath(path);
    SYSTEM::SetTraceEnabled(true);
    SYSTEM::SetUnattended(true);
    WindowBase base(nullptr);
    const int answer = base.MessageBox(L"データベースの初期化に失敗しました。", L"Corvale5", MB_YESNO);
    SYSTEM::SetUnattended(false);
    SYSTEM::SetTraceEnabled(false);
    EXPECT_EQ(answer, IDOK);
    std::ifstream in(STRING::ToAnsi(path), std::ios::binary);
    std::stringstream content;
    content << in.rdbuf();
    EXPECT_NE(STRING::FromAnsi(content.str()).find(L"データベースの初期化に失敗しました。"), std::wstring::npos);
    in.close();
    DeleteFileW(path.c_str());
}

TEST(Dialogs, AModalDialogOpensCentredOnItsMonitor) {
    TestFrame frame(500, 400);
    PopupDlg dlg;
    EXPECT_EQ(dlg.DoModal(GetModuleHandleW(nullptr), IDD_POPUP, frame.Frame(), 1234), 77);
    EXPECT_EQ(dlg.initParam, 1234);
    MONITORINFO info{};
    info.cbSize = sizeof(info);
    GetMonitorInfoW(MonitorFromWindow(frame.Frame(), MONITOR_DEFAULTTOPRIMARY), &info);
    POINT a = CentreOf(dlg.placed), b = CentreOf(info.rcWork);
    EXPECT_LE(std::abs(a.x - b.x), 1);
    EXPECT_LE(std::abs(a.y - b.y), 1);
}

TEST(Dialogs, CentringOnAMonitorStaysOnThatMonitor) {
    struct Case {
        RECT area;
        int w, h;
        POINT expected;
    } cases[] = {
        {{0, 0, 1280, 1024}, 400, 300, {440, 362}},
        // A second monitor right of the first keeps the dialog on it.
        {{1280, 0, 2560, 1024}, 400, 300, {1720, 362}},
        // A monitor above-left of the primary one.
        {{-1024, -768, 0, 0}, 200, 100, {-612, -434}},
        // Too large on one axis: that axis starts at the monitor's edge.
        {{1280, 0, 2560, 1024}, 1500, 300, {1280, 362}},
    };
    for (const auto& c : cases) {
        POINT pt = SYSTEM::WindowUtil::CentreInArea(c.area, c.w, c.h);
        EXPECT_EQ(pt.x, c.expected.x);
        EXPECT_EQ(pt.y, c.expected.y);
    }
}

TEST(Dialogs, TheMonitorListTextHoldsEachRectangleLeftMonitorFirst) {
    MONITORINFOEXW right{}, left{};
    right.rcMonitor = {1920, 0, 3200, 1024};
    right.rcWork = {1920, 0, 3200, 984};
    left.rcMonitor = {0, 0, 1920, 1080};
    left.rcWork = {0, 0, 1920, 1040};
    left.dwFlags = MONITORINFOF_PRIMARY;
    SYSTEM::MonitorLayout layout;
    SYSTEM::BuildMonitorLayout({right, left}, layout);
    EXPECT_EQ(layout.text, L"0,0,1920,1080,1920,0,3200,1024");
    EXPECT_EQ(layout.workUnion.right, 3200);
    EXPECT_EQ(layout.workUnion.bottom, 1040);
    EXPECT_EQ(layout.primaryWork.bottom, 1040);
    SYSTEM::GetMonitorList(layout);
    ASSERT_EQ(layout.monitors.size(), 1u);
    EXPECT_EQ(layout.text, L"0,0,1280,1024");
}

TEST(Confirmations, TheQuestionIsAskedOnlyWhileEnterIsDown) {
    TestFrame frame(400, 300);
    std::optional<SYSTEM::ScopedSlot<SYSTEM::EnterKeySlot>> enterKey(std::in_place, &FakeEnter);
    g_enterDown = false;
    EXPECT_TRUE(SYSTEM::ConfirmOnEnterKey(L"比較を開始します。\nよろしいですか？", frame.Frame()));
    g_enterDown = true;
    SeenBox seen;
    AnswerNextBox(&seen, IDNO);
    EXPECT_FALSE(SYSTEM::ConfirmOnEnterKey(L"比較を開始します。\nよろしいですか？", frame.Frame()));
    EXPECT_TRUE(seen.seen);
    AnswerNextBox(&seen, IDYES);
    EXPECT_TRUE(SYSTEM::ConfirmOnEnterKey(L"比較を開始します。\nよろしいですか？", frame.Frame()));
    enterKey.reset();
    EXPECT_FALSE(SYSTEM::IsEnterKeyDown());
}

TEST(Icons, LoadingIconImages) {
    EXPECT_NE(SYSTEM::LoadIconImage(IDI_TEST1, 16, 16), nullptr);
    EXPECT_EQ(SYSTEM::LoadIconImage(4999, 16, 16), nullptr);
    try {
        SYSTEM::LoadIconImage(0, 16, 16);
        ADD_FAILURE() << "id 0 must throw";
    } catch (const wchar_t* text) {
        EXPECT_STREQ(text, L"リソースが見つかりません。");
    }
    EXPECT_EQ(MdiChildTitleTable().count(L"コマンド実行"), 1u);
    EXPECT_EQ(MdiChildTitleTable().count(L"パケットキャプチャ"), 1u);
}

namespace {

class BrokenTool : public BaseMdiChild {
public:
    BrokenTool() : BaseMdiChild(true) {}
};

// A hosted dialog that answers the dialog-children query.
INT_PTR CALLBACK AnsweringProc(HWND hwnd, UINT message, WPARAM, LPARAM) {
    if (message == WM_USER) {
        SetWindowLongPtrW(hwnd, DWLP_MSGRESULT, MAKELONG(42, 0x534B));
        return TRUE;
    }
    return message == WM_INITDIALOG;
}

}  // namespace

TEST(ToolWindows, AHostedDialogThatFailsMakesNoWindowAndShowsNoBox) {
    TestFrame frame(600, 400);
    BrokenTool tool;
    SeenBox seen;
    AnswerNextBox(&seen, IDOK);
    HWND child = tool.RegistMdiChild(GetModuleHandleW(nullptr), frame.Client(), L"IDD_TEST_BROKEN", L"壊れた窓", 4242,
                                     &ToolWindow::DialogProc, 0, true);
    PumpMessages(100);
    EXPECT_EQ(child, nullptr);
    EXPECT_FALSE(seen.seen);
    EXPECT_EQ(CountChildren(frame.Client(), L"IDD_TEST_BROKEN"), 0);
    EXPECT_TRUE(BaseMdiChild::OpenChildren().empty());
}

TEST(ToolWindows, TheDefaultButtonQueryIsAnsweredByTheHostedDialog) {
    TestFrame frame(600, 400);
    // WM_USER is DM_GETDEFID: the tool window answers with the default
    // button of its hosted dialog, so that Enter reaches that button.
    ToolWindow tool;
    HWND child = tool.Open(frame, L"既定ボタン");
    ASSERT_NE(child, nullptr);
    EXPECT_EQ(SendMessageW(child, DM_GETDEFID, 0, 0), MAKELRESULT(IDC_BUTTON, DC_HASDEFID));
    BrokenTool answering;
    HWND other = answering.RegistMdiChild(GetModuleHandleW(nullptr), frame.Client(), L"IDD_TEST_ANSWER", L"応答",
                                          IDD_HOSTED, AnsweringProc, 0, true);
    ASSERT_NE(other, nullptr);
    EXPECT_EQ(SendMessageW(other, DM_GETDEFID, 0, 0), MAKELRESULT(42, DC_HASDEFID));
    // Without a hosted dialog nobody answers: the window's own procedure does.
    BrokenTool empty;
    HWND bare = empty.RegistMdiChild(GetModuleHandleW(nullptr), frame.Client(), L"IDD_TEST_BARE", L"空", -1,
                                     nullptr, 0, true);
    ASSERT_NE(bare, nullptr);
    EXPECT_EQ(SendMessageW(bare, DM_GETDEFID, 0, 0), 0);
    tool.CloseMdiChild();
    answering.CloseMdiChild();
    empty.CloseMdiChild();
}

TEST(MessageBoxes, AReadOnlySettingsFileIsReportedAndEndsTheProgram) {
    wchar_t temp[MAX_PATH] = {};
    GetTempPathW(MAX_PATH, temp);
    const std::wstring ini = std::wstring(temp) + L"corvale5_readonly.ini";
    CloseHandle(CreateFileW(ini.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr));
    SYSTEM::SetSettingsFilePath(ini);
    TestFrame frame(400, 300);
    WindowBase base(frame.Frame());
    EXPECT_TRUE(base.CheckIniReadOnly());
    SetFileAttributesW(ini.c_str(), FILE_ATTRIBUTE_READONLY);
    SeenBox seen;
    AnswerNextBox(&seen, IDOK);
    EXPECT_FALSE(base.CheckIniReadOnly());
    EXPECT_EQ(seen.text, L"設定ファイルが読み取り専用です。\nCorvale5を終了します。");
    EXPECT_EQ(seen.caption, L"Corvale5");  // whatever window asks
    MSG msg;
    EXPECT_TRUE(PeekMessageW(&msg, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE));
    SetFileAttributesW(ini.c_str(), FILE_ATTRIBUTE_NORMAL);
    DeleteFileW(ini.c_str());

    // A file deleted meanwhile goes to the settings subsystem, which makes
    // it again; the save may go on.
    int made = 0;
    SYSTEM::SetMissingSettingsFileHandler([&] {
        ++made;
        CloseHandle(CreateFileW(ini.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr));
    });
    EXPECT_TRUE(base.CheckIniReadOnly());
    EXPECT_EQ(made, 1);
    EXPECT_NE(GetFileAttributesW(ini.c_str()), INVALID_FILE_ATTRIBUTES);
    EXPECT_TRUE(base.CheckIniReadOnly());
    EXPECT_EQ(made, 1);
    SYSTEM::SetMissingSettingsFileHandler(nullptr);
    DeleteFileW(ini.c_str());
    EXPECT_TRUE(base.CheckIniReadOnly());
    EXPECT_FALSE(PeekMessageW(&msg, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE));
    SYSTEM::SetSettingsFilePath(L"");
}
