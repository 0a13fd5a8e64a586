#include "TestFrame.h"

#include <commctrl.h>

#include <algorithm>
#include <cstdio>

#include "foundation/ProgramState.h"
#include "foundation/window/WindowUtil.h"

namespace {

LRESULT CALLBACK FrameProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    HWND client = reinterpret_cast<HWND>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
    return DefFrameProcW(hwnd, client, message, wParam, lParam);
}

HWND g_client = nullptr;
SeenBox* g_seen = nullptr;
int g_button = IDOK;
std::wstring g_screenshot;

BOOL CALLBACK FindBox(HWND hwnd, LPARAM found) {
    if (IsWindowVisible(hwnd) && SYSTEM::GetClassNameString(hwnd) == L"#32770" &&
        (GetWindowLongPtrW(hwnd, GWL_STYLE) & WS_CHILD) == 0) {
        *reinterpret_cast<HWND*>(found) = hwnd;
        return FALSE;
    }
    return TRUE;
}

void CALLBACK AnswerTimer(HWND, UINT, UINT_PTR id, DWORD) {
    HWND box = ShownBox();
    if (!box) return;
    KillTimer(nullptr, id);
    if (g_seen) {
        g_seen->seen = true;
        g_seen->caption = SYSTEM::GetWindowTextString(box);
        GetWindowRect(box, &g_seen->rect);
        // The text of a message box is its static control 0xFFFF.
        g_seen->text = SYSTEM::GetWindowTextString(GetDlgItem(box, 0xFFFF));
    }
    if (!g_screenshot.empty()) {
        RedrawWindow(nullptr, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
        SaveScreenshot(g_screenshot);
        g_screenshot.clear();
    }
    PostMessageW(box, WM_COMMAND, static_cast<WPARAM>(g_button), 0);
}

}  // namespace

HWND ShownBox() {
    HWND box = nullptr;
    EnumThreadWindows(GetCurrentThreadId(), FindBox, reinterpret_cast<LPARAM>(&box));
    return box;
}

namespace {

struct DialogLook {
    int controlId;
    HWND found;
};

BOOL CALLBACK TakeDialogWithControl(HWND hwnd, LPARAM param) {
    auto* look = reinterpret_cast<DialogLook*>(param);
    if (!IsWindowVisible(hwnd) || !GetDlgItem(hwnd, look->controlId)) return TRUE;
    look->found = hwnd;
    return FALSE;
}

}  // namespace

HWND FindThreadDialog(DWORD thread, int controlId, DWORD waitMs) {
    DialogLook look{controlId, nullptr};
    const ULONGLONG end = GetTickCount64() + waitMs;
    for (;;) {
        EnumThreadWindows(thread, TakeDialogWithControl, reinterpret_cast<LPARAM>(&look));
        if (look.found || GetTickCount64() >= end) return look.found;
        Sleep(10);
    }
}

TestFrame::TestFrame(int width, int height) {
    static bool registered = false;
    HINSTANCE instance = GetModuleHandleW(nullptr);
    if (!registered) {
        INITCOMMONCONTROLSEX icc{sizeof(icc), ICC_WIN95_CLASSES | ICC_BAR_CLASSES | ICC_LISTVIEW_CLASSES};
        InitCommonControlsEx(&icc);
        WNDCLASSEXW wc{};
        wc.cbSize = sizeof(wc);
        wc.lpfnWndProc = FrameProc;
        wc.hInstance = instance;
        wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
        wc.hbrBackground = reinterpret_cast<HBRUSH>(static_cast<INT_PTR>(COLOR_APPWORKSPACE + 1));
        wc.lpszClassName = L"CorvaleTestFrame";
        RegisterClassExW(&wc);
        registered = true;
    }
    _frame = CreateWindowExW(0, L"CorvaleTestFrame", L"Corvale5 テスト", WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN, 40,
                             30, width, height, nullptr, nullptr, instance, nullptr);
    CLIENTCREATESTRUCT ccs{nullptr, 50000};
    _client = CreateWindowExW(WS_EX_CLIENTEDGE, L"MDICLIENT", nullptr,
                              WS_CHILD | WS_CLIPCHILDREN | WS_VSCROLL | WS_HSCROLL | WS_VISIBLE, 0, 0, 0, 0, _frame,
                              nullptr, instance, &ccs);
    SetWindowLongPtrW(_frame, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(_client));
    ShowWindow(_frame, SW_SHOW);
    UpdateWindow(_frame);
    RECT rc{};
    GetClientRect(_frame, &rc);
    MoveWindow(_client, 0, 0, rc.right, rc.bottom, TRUE);
    SetForegroundWindow(_frame);
    BaseMdiChild::SetDefaultOwner(this);
    g_client = _client;
    PumpMessages(10);
}

TestFrame::~TestFrame() {
    if (BaseMdiChild::DefaultOwner() == this) BaseMdiChild::SetDefaultOwner(nullptr);
    if (g_client == _client) g_client = nullptr;
    DestroyWindow(_frame);
    PumpMessages(10);
}

namespace {

// As the program's loop does: the tool windows are dialogs.
void Dispatch(MSG& msg) {
    for (HWND w = g_client ? GetWindow(g_client, GW_CHILD) : nullptr; w; w = GetWindow(w, GW_HWNDNEXT))
        if (IsDialogMessageW(w, &msg)) return;
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
}

// Until a message comes, for at most `ms` (a sent message is handled by the
// wait itself).
void AwaitMessage(DWORD ms) { MsgWaitForMultipleObjectsEx(0, nullptr, ms, QS_ALLINPUT, MWMO_INPUTAVAILABLE); }

}  // namespace

void PumpMessages(DWORD milliseconds) {
    const DWORD end = GetTickCount() + milliseconds;
    for (;;) {
        const LONG left = static_cast<LONG>(end - GetTickCount());
        MSG msg;
        if (!PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
            if (left <= 0) return;
            AwaitMessage(static_cast<DWORD>(std::min<LONG>(left, 5)));
            continue;
        }
        Dispatch(msg);
        // Once the time is up, a message posted after it (or made for this
        // call, as a paint or a timer's) is the last one.
        if (left <= 0 && static_cast<LONG>(msg.time - end) > 0) return;
    }
}

bool PumpUntil(const std::function<bool()>& done, DWORD limitMs) {
    const ULONGLONG end = GetTickCount64() + limitMs;
    for (;;) {
        if (done()) return true;
        const ULONGLONG now = GetTickCount64();
        if (now >= end) return false;
        MSG msg;
        if (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE))
            Dispatch(msg);
        else
            AwaitMessage(static_cast<DWORD>(std::min<ULONGLONG>(end - now, 5)));
    }
}

void AnswerNextBox(SeenBox* seen, int button, const std::wstring& screenshot) {
    g_screenshot = screenshot;
    g_seen = seen;
    g_button = button;
    SetTimer(nullptr, 0, 50, AnswerTimer);
}

POINT CentreOf(const RECT& rc) { return POINT{(rc.left + rc.right) / 2, (rc.top + rc.bottom) / 2}; }

std::wstring SaveScreenshot(const std::wstring& name) {
    // Wine starts Unix programs too: ImageMagick's import grabs the X screen.
    // The picture goes beside the test executable, in the build tree.
    std::wstring unixPath = SYSTEM::ProgramFile(name);
    if (unixPath.size() > 2 && unixPath[1] == L':') unixPath = unixPath.substr(2);
    for (auto& c : unixPath)
        if (c == L'\\') c = L'/';
    std::wstring command = L"Z:\\usr\\bin\\import -window root \"" + unixPath + L"\"";
    const std::wstring windowsPath = SYSTEM::ProgramFile(name);
    DeleteFileW(windowsPath.c_str());
    STARTUPINFOW si{};
    si.cb = sizeof(si);
    PROCESS_INFORMATION pi{};
    if (!CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi)) {
        fprintf(stderr, "screenshot not taken (error %lu): %ls\n", GetLastError(), command.c_str());
        return std::wstring();
    }
    // A Unix process cannot be waited for: wait for its picture instead.
    LONGLONG lastSize = -1;
    for (int i = 0; i < 100; ++i) {
        Sleep(150);
        WIN32_FILE_ATTRIBUTE_DATA data{};
        if (!GetFileAttributesExW(windowsPath.c_str(), GetFileExInfoStandard, &data)) continue;
        const LONGLONG size = (static_cast<LONGLONG>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
        if (size > 0 && size == lastSize) break;
        lastSize = size;
    }
    if (pi.hThread) CloseHandle(pi.hThread);
    if (pi.hProcess) CloseHandle(pi.hProcess);
    return unixPath;
}

std::wstring ListItemText(HWND list, int item, int subItem) {
    wchar_t text[256] = {};
    LVITEMW lv{};
    lv.iSubItem = subItem;
    lv.pszText = text;
    lv.cchTextMax = 256;
    SendMessageW(list, LVM_GETITEMTEXTW, static_cast<WPARAM>(item), reinterpret_cast<LPARAM>(&lv));
    return text;
}
