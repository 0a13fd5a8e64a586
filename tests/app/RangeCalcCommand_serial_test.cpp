// The IP address calculator opened from the main window's command: one
// window, activated again by a second command, reached by Enter and Escape
// through the program's dialog handling.

#include <windows.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "MainWindowRun.h"
#include "ProgramRun.h"
#include "TestSupport.h"
#include "app/MainDlg.h"
#include "foundation/window/EnterKey.h"
#include "foundation/window/Window.h"
#include "foundation/window/WindowUtil.h"
#include "net/FakeResolver.h"
#include "net/LocalHostName.h"
#include "resources/calc_ids.h"
#include "resources/resource_ids.h"
#include "window/TestFrame.h"

using namespace TESTS;

namespace {

const wchar_t kTitle[] = L"IPアドレス範囲計算";

bool g_enterDown = false;
bool FakeEnter() { return g_enterDown; }

class FakeLocalName : public IP::LocalNameSource {
public:
    bool HostName(std::wstring& name) override {
        name = L"calc-pc";
        return true;
    }
};

// The program's own handling of the queue: the tool windows' dialogs first.
void PumpLikeTheProgram(DWORD milliseconds) {
    const DWORD end = GetTickCount() + milliseconds;
    do {
        MSG msg;
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
            bool taken = false;
            for (HWND child = GetWindow(WINDOW::GetMdiClient(), GW_CHILD); child && !taken;
                 child = GetWindow(child, GW_HWNDNEXT))
                taken = IsDialogMessageW(child, &msg) != FALSE;
            if (taken) continue;
            TranslateMessage(&msg);
            DispatchMessageW(&msg);
        }
        Sleep(5);
    } while (static_cast<LONG>(end - GetTickCount()) > 0);
}

int CountCalculators(HWND client) {
    int count = 0;
    for (HWND w = FindWindowExW(client, nullptr, L"IDD_CLC", nullptr); w; w = FindWindowExW(client, w, L"IDD_CLC", nullptr))
        ++count;
    return count;
}

// The first window with the control id among all descendants.
struct Search {
    int id;
    HWND found;
};

BOOL CALLBACK MatchId(HWND hwnd, LPARAM param) {
    auto* search = reinterpret_cast<Search*>(param);
    if (GetDlgCtrlID(hwnd) != search->id) return TRUE;
    search->found = hwnd;
    return FALSE;
}

HWND FindDescendant(HWND parent, int id) {
    Search search{id, nullptr};
    EnumChildWindows(parent, MatchId, reinterpret_cast<LPARAM>(&search));
    return search.found;
}

// Presses a key in the focused control, as the keyboard does.
void PressKey(WPARAM key) {
    PostMessageW(GetFocus(), WM_KEYDOWN, key, 1);
    PostMessageW(GetFocus(), WM_KEYUP, key, 0xC0000001);
}

}  // namespace

TEST(RangeCalcCommand, OpensOneCalculatorThatEnterAndEscapeReach) {
    TempDir dir;
    const std::wstring settings = WriteSettings(dir, "");
    auto resolver = std::make_shared<FakeResolver>();
    resolver->forward[{AF_INET, L"calc-pc"}] = {L"127.0.0.5"};
    ScopedResolver scopedResolver(resolver);
    auto previousName = IP::SetLocalNameSource(std::make_shared<FakeLocalName>());
    SYSTEM::SetEnterKeyProbe(&FakeEnter);
    SeenBox question, noBox;
    bool checked = false;
    RunMainWindow(settings, [&](HWND frame) {
        HWND client = WINDOW::GetMdiClient();
        SendMessageW(frame, WM_COMMAND, IDM_RANGE_CALC, 0);
        PumpLikeTheProgram(200);
        HWND calc = FindWindowExW(client, nullptr, L"IDD_CLC", kTitle);
        ASSERT_NE(calc, nullptr);
        EXPECT_EQ(CountCalculators(client), 1);
        EXPECT_EQ(reinterpret_cast<HWND>(SendMessageW(client, WM_MDIGETACTIVE, 0, 0)), calc);
        EXPECT_FALSE(IsZoomed(calc));
        EXPECT_NE(GetClassLongPtrW(calc, GCLP_HICONSM), 0);

        // Another child comes in front; the toolbar's command brings the
        // calculator back instead of a second one.
        SendMessageW(frame, WM_COMMAND, IDM_SEARCH_SETTINGS, 0);
        PumpLikeTheProgram(100);
        HWND other = reinterpret_cast<HWND>(SendMessageW(client, WM_MDIGETACTIVE, 0, 0));
        ASSERT_NE(other, nullptr);
        EXPECT_NE(other, calc);
        SendMessageW(frame, WM_COMMAND, IDT_RANGE_CALC, 0);
        PumpLikeTheProgram(100);
        EXPECT_EQ(CountCalculators(client), 1);
        EXPECT_EQ(reinterpret_cast<HWND>(SendMessageW(client, WM_MDIGETACTIVE, 0, 0)), calc);

        // Enter in a field presses the page's "計　算", which asks first.
        HWND host = FindDescendant(calc, IDC_CALC4_HOST);
        ASSERT_NE(host, nullptr);
        EXPECT_EQ(SYSTEM::GetWindowTextString(host), L"calc-pc");
        SetFocus(host);
        g_enterDown = true;
        AnswerNextBox(&question, IDNO);
        PressKey(VK_RETURN);
        PumpLikeTheProgram(300);
        g_enterDown = false;

        // Escape closes it without a question.
        SetFocus(host);
        AnswerNextBox(&noBox, IDOK);
        PressKey(VK_ESCAPE);
        PumpLikeTheProgram(300);
        EXPECT_FALSE(IsWindow(calc));
        EXPECT_EQ(CountCalculators(client), 0);
        checked = true;
    });
    SYSTEM::SetEnterKeyProbe(nullptr);
    IP::SetLocalNameSource(previousName);
    EXPECT_TRUE(checked);
    EXPECT_TRUE(question.seen);
    EXPECT_EQ(question.text, L"IPアドレス範囲計算を行います。\nよろしいですか？");
    EXPECT_EQ(question.caption, kTitle);
    EXPECT_FALSE(noBox.seen);
}
