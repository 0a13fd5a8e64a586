// A message handler that throws, whatever it throws: the procedure that
// called it traces the exception and shows one box, and the window and the
// program go on. Driven through real window messages of every kind of
// procedure the toolkit has.

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <set>
#include <stdexcept>
#include <string>
#include <system_error>
#include <vector>

#include <windows.h>

#include "TestFrame.h"
#include "TestSupport.h"
#include "foundation/StringUtil.h"
#include "foundation/window/BaseDlg.h"
#include "foundation/window/BaseMdiChild.h"
#include "foundation/window/Window.h"
#include "window_test_ids.h"

namespace {

const std::wstring kUnexpected = L"予期しないエラーが発生しました。";
constexpr UINT kFire = WM_APP + 21;

// Answers OK in every message box this thread shows while it lives and keeps
// their texts. Windows of the test that are dialogs too are named in `known`.
class BoxAnswerer {
public:
    BoxAnswerer() {
        s_self = this;
        _timer = SetTimer(nullptr, 0, 30, &BoxAnswerer::_tick);
    }
    ~BoxAnswerer() {
        KillTimer(nullptr, _timer);
        s_self = nullptr;
    }
    std::set<HWND> known;
    std::vector<std::wstring> texts;

private:
    static BOOL CALLBACK _find(HWND hwnd, LPARAM found) {
        if (IsWindowVisible(hwnd) && SYSTEM::GetClassNameString(hwnd) == L"#32770" &&
            (GetWindowLongPtrW(hwnd, GWL_STYLE) & WS_CHILD) == 0 && !s_self->known.count(hwnd) &&
            !s_self->_answered.count(hwnd)) {
            *reinterpret_cast<HWND*>(found) = hwnd;
            return FALSE;
        }
        return TRUE;
    }
    static void CALLBACK _tick(HWND, UINT, UINT_PTR, DWORD) {
        if (!s_self) return;
        HWND box = nullptr;
        EnumThreadWindows(GetCurrentThreadId(), &BoxAnswerer::_find, reinterpret_cast<LPARAM>(&box));
        if (!box) return;
        s_self->_answered.insert(box);
        s_self->texts.push_back(SYSTEM::GetWindowTextString(GetDlgItem(box, 0xFFFF)));
        PostMessageW(box, WM_COMMAND, IDOK, 0);
    }

    static inline BoxAnswerer* s_self = nullptr;
    std::set<HWND> _answered;
    UINT_PTR _timer = 0;
};

size_t Count(const std::wstring& text, const std::wstring& part) {
    size_t n = 0;
    for (size_t pos = text.find(part); pos != std::wstring::npos; pos = text.find(part, pos + part.size())) ++n;
    return n;
}

// What the handlers of every window do: raise the exception of the case, or
// count the message as handled.
std::function<void()> g_raise;
int g_handled = 0;
void HandleMessage() {
    if (g_raise) g_raise();
    ++g_handled;
}

class ThrowingTool : public BaseMdiChild {
public:
    ThrowingTool() : BaseMdiChild(true) {}
    static INT_PTR CALLBACK DialogProc(HWND, UINT message, WPARAM wParam, LPARAM) {
        if (message == WM_COMMAND && LOWORD(wParam) == IDC_BUTTON) {
            HandleMessage();
            return TRUE;
        }
        return message == WM_INITDIALOG;
    }
    LRESULT WindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) override {
        if (message == kFire) {
            HandleMessage();
            return 0;
        }
        return BaseMdiChild::WindowProc(hwnd, message, wParam, lParam);
    }
};

class ThrowingDlg : public BaseDlg {
public:
    INT_PTR DialogProc(HWND, UINT message, WPARAM wParam, LPARAM) override {
        if (message == WM_COMMAND && LOWORD(wParam) == IDOK) {
            HandleMessage();
            return TRUE;
        }
        return message == WM_INITDIALOG;
    }
};

class CommandDialog : public WINDOW::Dialog {
public:
    explicit CommandDialog(HWND hwnd) : Dialog(hwnd) {
        SetCommand(IDOK, [](WORD, LPARAM) { HandleMessage(); });
    }
};

// Handles this thread's messages for a while, even when one keeps coming.
void PumpFor(DWORD milliseconds) {
    const DWORD end = GetTickCount() + milliseconds;
    MSG msg;
    while (static_cast<LONG>(end - GetTickCount()) > 0) {
        if (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&msg);
            DispatchMessageW(&msg);
        } else {
            Sleep(5);
        }
    }
}

void Click(HWND dialog, int id) { SendMessageW(GetDlgItem(dialog, id), BM_CLICK, 0, 0); }

HWND ShowPopup(HWND hwnd) {
    ShowWindow(hwnd, SW_SHOWNA);
    return hwnd;
}

// An MDI child of the toolkit, with its object in `object`.
WINDOW::WindowT<long>* ToolkitChild(TestFrame& frame, const wchar_t* title,
                                    std::unique_ptr<WINDOW::WindowT<long>>& object) {
    return WINDOW::WindowT<long>::CreateMdiChild(
        [&object](HWND hwnd) {
            object = std::make_unique<WINDOW::MDIChildWindow>(hwnd);
            return object.get();
        },
        frame.Client(), title);
}

}  // namespace

TEST(MessageGuard, AnExceptionFromAnyHandlerIsTracedAndShownOnceAndTheWindowGoesOn) {
    TestFrame frame;
    HINSTANCE instance = GetModuleHandleW(nullptr);
    BoxAnswerer boxes;
    boxes.known.insert(frame.Frame());

    // The toolkit's windows and dialogs.
    std::unique_ptr<WINDOW::WindowT<long>> childObject;
    WINDOW::WindowT<long>* child = ToolkitChild(frame, L"ツールキットの子", childObject);
    ASSERT_NE(child, nullptr);
    child->SetMsgHandler(kFire, [](HWND, UINT, WPARAM, LPARAM) -> LRESULT {
        HandleMessage();
        return 0;
    });

    std::unique_ptr<CommandDialog> dialogObject;
    HWND dialog = ShowPopup(WINDOW::Dialog::Create(IDD_POPUP, frame.Frame(), [&](HWND hwnd) {
        dialogObject = std::make_unique<CommandDialog>(hwnd);
        return dialogObject.get();
    }));
    ASSERT_NE(dialog, nullptr);

    // A subclassed control.
    WINDOW::WindowSubclass edit(dialog, IDC_EDIT);
    edit.SubclassEvents().SetHandler(kFire, [](HWND, UINT, WPARAM, LPARAM) -> LRESULT {
        HandleMessage();
        return 0;
    });

    // A dialog of the pair that the capture and port scan windows use.
    HWND paired = ShowPopup(CreateDialogParamW(instance, MAKEINTRESOURCEW(IDD_POPUP), frame.Frame(),
                                               &WINDOW::DlgObjectMap::WindowProc, 0));
    ASSERT_NE(paired, nullptr);
    EventMap<int> pairedMap;
    pairedMap.SetHandler(WM_COMMAND, [](HWND, UINT, WPARAM wParam, LPARAM) -> INT_PTR {
        if (LOWORD(wParam) == IDOK) HandleMessage();
        return TRUE;
    });
    WINDOW::DlgEventMaps::Instance().Add(paired, &pairedMap);

    // A window of the main window's kind.
    auto& frameProcedure = EventProcedure<long>::FrameInstance();
    frameProcedure.DefaultMap().SetDefaultHandler(DefWindowProcW);
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof(wc);
    wc.lpfnWndProc = &EventProcedure<long>::FrameProc;
    wc.hInstance = instance;
    wc.lpszClassName = L"CorvaleGuardedFrame";
    RegisterClassExW(&wc);
    HWND top = CreateWindowExW(0, wc.lpszClassName, L"Corvale5", WS_OVERLAPPEDWINDOW, 100, 100, 300, 200, nullptr,
                               nullptr, instance, nullptr);
    ASSERT_NE(top, nullptr);
    EventMap<long> topMap;
    topMap.SetHandler(kFire, [](HWND, UINT, WPARAM, LPARAM) -> LRESULT {
        HandleMessage();
        return 0;
    });
    frameProcedure.Add(top, &topMap);

    // A modeless dialog of the dialog base, and a tool window with its
    // hosted dialog.
    ThrowingDlg based;
    ShowPopup(based.CreateModeless(instance, IDD_POPUP, frame.Frame()));
    ASSERT_NE(based.GetHwnd(), nullptr);
    ThrowingTool tool;
    ASSERT_NE(tool.RegistMdiChild(instance, frame.Client(), L"IDD_GUARDED_TOOL", L"ツール", IDD_HOSTED,
                                  &ThrowingTool::DialogProc, 0, true, &frame),
              nullptr);
    for (HWND known : {dialog, paired, based.GetHwnd()}) boxes.known.insert(known);
    PumpMessages(50);

    struct Surface {
        const char* name;
        HWND window;
        std::function<void()> fire;
    };
    const Surface surfaces[] = {
        {"toolkit window", child->Handle(), [&] { SendMessageW(child->Handle(), kFire, 0, 0); }},
        {"toolkit dialog", dialog, [&] { Click(dialog, IDOK); }},
        {"subclassed control", edit.SubclassedHandle(), [&] { SendMessageW(edit.SubclassedHandle(), kFire, 0, 0); }},
        {"paired dialog", paired, [&] { Click(paired, IDOK); }},
        {"main window kind", top, [&] { SendMessageW(top, kFire, 0, 0); }},
        {"dialog base", based.GetHwnd(), [&] { Click(based.GetHwnd(), IDOK); }},
        {"tool window", tool.GetMdiChildHandle(), [&] { SendMessageW(tool.GetMdiChildHandle(), kFire, 0, 0); }},
        {"tool window's dialog", tool.GetDialogHandle(), [&] { Click(tool.GetDialogHandle(), IDC_BUTTON); }},
    };
    struct Kind {
        const char* name;
        std::function<void()> raise;
        std::wstring box;     // the text shown
        std::wstring traced;  // a part of the trace line
    };
    const Kind kinds[] = {
        {"std::runtime_error", [] { throw std::runtime_error("disk on fire"); }, kUnexpected, L"disk on fire"},
        {"std::system_error",
         [] { throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again)); },
         kUnexpected, L"std::system_error"},
        {"int", [] { throw 7; }, kUnexpected, L"例外発生"},
        {"the program's own text", [] { throw std::wstring(L"リソースが見つかりません。"); },
         L"リソースが見つかりません。", L"リソースが見つかりません。"},
    };

    TESTS::TraceCapture trace;
    for (const Surface& surface : surfaces) {
        ASSERT_TRUE(IsWindow(surface.window)) << surface.name;
        for (const Kind& kind : kinds) {
            SCOPED_TRACE(std::string(surface.name) + ", " + kind.name);
            const size_t boxesBefore = boxes.texts.size();
            const size_t tracedBefore = Count(trace.Text(), L"例外発生");
            g_raise = kind.raise;
            surface.fire();
            g_raise = nullptr;
            PumpMessages(20);
            ASSERT_EQ(boxes.texts.size(), boxesBefore + 1);
            EXPECT_EQ(boxes.texts.back(), kind.box);
            const std::wstring text = trace.Text();
            EXPECT_EQ(Count(text, L"例外発生"), tracedBefore + 1);
            EXPECT_NE(text.find(kind.traced), std::wstring::npos) << STRING::ToUtf8(text);

            // The window is still there and handles the same message again.
            ASSERT_TRUE(IsWindow(surface.window));
            const int handled = g_handled;
            surface.fire();
            EXPECT_EQ(g_handled, handled + 1);
            EXPECT_EQ(boxes.texts.size(), boxesBefore + 1);
        }
    }

    frameProcedure.Remove(top, &topMap);
    DestroyWindow(top);
    WINDOW::DlgEventMaps::Instance().Remove(paired, &pairedMap);
    DestroyWindow(paired);
    DestroyWindow(based.GetHwnd());
    DestroyWindow(dialog);
    childObject.reset();
    tool.CloseMdiChild();
    PumpMessages(20);
}

TEST(MessageGuard, NoSecondBoxWhileOneIsUpOrForTheSameFailureAgainAndAFailedPaintIsNotAskedForOverAndOver) {
    TestFrame frame;
    BoxAnswerer boxes;
    boxes.known.insert(frame.Frame());
    std::unique_ptr<WINDOW::WindowT<long>> object;
    WINDOW::WindowT<long>* child = ToolkitChild(frame, L"描画", object);
    ASSERT_NE(child, nullptr);
    HWND hwnd = child->Handle();
    PumpMessages(100);
    TESTS::TraceCapture trace;

    // The first failure posts a second one, which arrives while the first
    // box is up: it is traced only.
    child->SetMsgHandler(kFire, [](HWND h, UINT, WPARAM wParam, LPARAM) -> LRESULT {
        if (wParam == 0) PostMessageW(h, kFire, 1, 0);
        throw std::runtime_error(wParam == 1 ? "second" : "first");
    });
    SendMessageW(hwnd, kFire, 0, 0);
    PumpMessages(200);
    EXPECT_EQ(boxes.texts, std::vector<std::wstring>{kUnexpected});
    std::wstring text = trace.Text();
    EXPECT_NE(text.find(L"first"), std::wstring::npos);
    EXPECT_NE(text.find(L"second"), std::wstring::npos);

    // The same failure of the same window and message again: traced only.
    SendMessageW(hwnd, kFire, 2, 0);
    PumpMessages(100);
    EXPECT_EQ(boxes.texts.size(), 1u);
    EXPECT_EQ(Count(trace.Text(), L"first"), 2u) << STRING::ToUtf8(trace.Text());

    // A paint handler that fails shows one box and is not called over and
    // over for the same area (closing the box uncovers the window again).
    int paints = 0;
    child->SetMsgHandler(WM_PAINT, [&paints](HWND, UINT, WPARAM, LPARAM) -> LRESULT {
        ++paints;
        throw std::logic_error("cannot paint");
    });
    boxes.texts.clear();
    InvalidateRect(hwnd, nullptr, TRUE);
    PumpFor(500);
    EXPECT_EQ(boxes.texts, std::vector<std::wstring>{kUnexpected});
    EXPECT_GE(paints, 1);
    EXPECT_LE(paints, 10);
    EXPECT_NE(trace.Text().find(L"cannot paint"), std::wstring::npos);
    EXPECT_TRUE(IsWindow(hwnd));
    object.reset();
    DestroyWindow(hwnd);
}
