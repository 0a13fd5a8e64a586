#include "foundation/window/WindowUtil.h"

#include <shellapi.h>
#include <shlwapi.h>

#include <algorithm>

#include "foundation/Synchronization.h"
#include "foundation/StringUtil.h"
#include "foundation/VectorEx.h"

namespace SYSTEM {

namespace {

constexpr int kTextChars = 1024;

// State of the box being shown, per thread (a worker may show a box too).
struct BoxHook {
    HHOOK hook = nullptr;
    HWND owner = nullptr;
    HWND activated = nullptr;
};
thread_local BoxHook g_box;

struct CenteredHook {
    HHOOK hook = nullptr;
    HWND owner = nullptr;
};
thread_local CenteredHook g_centered;

bool IsDialogClass(HWND hwnd) { return _wcsicmp(GetClassNameString(hwnd).c_str(), L"#32770") == 0; }

RECT WorkAreaOf(HWND hwnd) {
    MONITORINFO info{};
    info.cbSize = sizeof(info);
    HMONITOR monitor = MonitorFromWindow(hwnd, MONITOR_DEFAULTTONEAREST);
    if (monitor && GetMonitorInfoW(monitor, &info)) return info.rcWork;
    RECT work{};
    SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
    return work;
}

// Each of the box hooks passes every event on, before it removes itself, so
// that another hook of the thread sees the box as well; what that hook
// answers is the answer.
LRESULT CALLBACK CenteredBoxHook(int code, WPARAM wParam, LPARAM lParam) {
    if (code == HCBT_CREATEWND) {
        auto* create = reinterpret_cast<CBT_CREATEWNDW*>(lParam);
        LPCREATESTRUCTW cs = create->lpcs;
        bool dialogClass = IS_INTRESOURCE(cs->lpszClass) ? LOWORD(reinterpret_cast<ULONG_PTR>(cs->lpszClass)) == 32770
                                                         : _wcsicmp(cs->lpszClass, L"#32770") == 0;
        RECT parent{};
        if (dialogClass && cs->hwndParent && GetWindowRect(cs->hwndParent, &parent)) {
            cs->x = parent.left + ((parent.right - parent.left) - cs->cx) / 2;
            cs->y = parent.top + ((parent.bottom - parent.top) - cs->cy) / 2;
        }
    } else if (code == HCBT_ACTIVATE) {
        // The box has its final size only now: centre it once more.
        HWND box = reinterpret_cast<HWND>(wParam);
        if (IsDialogClass(box) && g_centered.owner) {
            WindowUtil::CenterWindow(box, g_centered.owner);
            const LRESULT next = CallNextHookEx(nullptr, code, wParam, lParam);
            if (g_centered.hook) {
                UnhookWindowsHookEx(g_centered.hook);
                g_centered.hook = nullptr;
            }
            return next;
        }
    }
    return CallNextHookEx(nullptr, code, wParam, lParam);
}

void RestoreFocus(HWND focus) {
    if (focus && IsWindow(focus)) SetFocus(focus);
}

BOOL CALLBACK AddMonitor(HMONITOR monitor, HDC, LPRECT, LPARAM data) {
    MONITORINFOEXW info{};
    info.cbSize = sizeof(info);
    // A monitor that cannot be read is skipped.
    if (GetMonitorInfoW(monitor, &info)) reinterpret_cast<std::vector<MONITORINFOEXW>*>(data)->push_back(info);
    return TRUE;
}

CriticalSection g_editorLock;
std::wstring g_editorPath;

}  // namespace

std::wstring GetWindowTextString(HWND hwnd) {
    wchar_t buf[kTextChars] = {};
    if (hwnd) GetWindowTextW(hwnd, buf, kTextChars);
    return buf;
}

std::wstring GetClassNameString(HWND hwnd) {
    wchar_t buf[256] = {};
    if (hwnd) GetClassNameW(hwnd, buf, 256);
    return buf;
}

int WindowUtil::MessageBox(const std::wstring& text, const wchar_t* caption, UINT type) {
    HWND focus = GetFocus();
    std::wstring title;
    if (caption) {
        title = std::wstring(caption).substr(0, kTextChars - 1);
    } else {
        title = GetWindowTextString(_hwnd);
        if (title.empty() || _wcsicmp(GetClassNameString(_hwnd).c_str(), L"Edit") == 0)
            title = GetWindowTextString(GetParent(_hwnd));
    }
    if (g_box.hook) UnhookWindowsHookEx(g_box.hook);
    g_box.owner = _hwnd;
    g_box.activated = nullptr;
    g_box.hook = SetWindowsHookExW(WH_CBT, &WindowUtil::_cbt_center_proc, nullptr, GetCurrentThreadId());
    int result = ::MessageBoxW(_hwnd, text.c_str(), title.c_str(), type);
    if (g_box.hook) {
        UnhookWindowsHookEx(g_box.hook);
        g_box.hook = nullptr;
    }
    RestoreFocus(focus);
    return result;
}

LRESULT CALLBACK WindowUtil::_cbt_center_proc(int code, WPARAM wParam, LPARAM lParam) {
    if (code == HCBT_ACTIVATE) {
        HWND window = reinterpret_cast<HWND>(wParam);
        g_box.activated = window;
        if (IsDialogClass(window)) {
            CenterWindow(window, g_box.owner);
            const LRESULT next = CallNextHookEx(nullptr, code, wParam, lParam);
            if (g_box.hook) {
                UnhookWindowsHookEx(g_box.hook);
                g_box.hook = nullptr;
            }
            return next;
        }
    }
    return CallNextHookEx(nullptr, code, wParam, lParam);
}

void WindowUtil::CenterWindow(HWND window, HWND reference) {
    if (!window) return;
    const bool child = (GetWindowLongPtrW(window, GWL_STYLE) & WS_CHILD) != 0;
    RECT ref{};
    if (!reference) reference = child ? GetParent(window) : GetWindow(window, GW_OWNER);
    if (!reference || !GetWindowRect(reference, &ref)) SystemParametersInfoW(SPI_GETWORKAREA, 0, &ref, 0);
    RECT rc{};
    GetWindowRect(window, &rc);
    const int width = rc.right - rc.left, height = rc.bottom - rc.top;
    POINT pt{ref.left + ((ref.right - ref.left) - width) / 2, ref.top + ((ref.bottom - ref.top) - height) / 2};
    if (child) {
        ScreenToClient(GetParent(window), &pt);
    } else {
        const RECT work = WorkAreaOf(reference ? reference : window);
        pt.x = std::max<LONG>(work.left, std::min<LONG>(pt.x, work.right - width));
        pt.y = std::max<LONG>(work.top, std::min<LONG>(pt.y, work.bottom - height));
    }
    SetWindowPos(window, nullptr, pt.x, pt.y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    SendMessageW(window, DM_REPOSITION, 0, 0);
}

POINT WindowUtil::CentreInArea(const RECT& area, int width, int height) {
    const int x = std::max(static_cast<int>((area.right - area.left) - width) / 2, 0);
    const int y = std::max(static_cast<int>((area.bottom - area.top) - height) / 2, 0);
    // Measured from the area's own corner, so that a window on a second
    // monitor stays there.
    return POINT{area.left + x, area.top + y};
}

void WindowUtil::CenterOnMonitor() { CenterOnMonitor(_hwnd); }

void WindowUtil::CenterOnMonitor(HWND window) {
    if (!window) return;
    MONITORINFO info{};
    info.cbSize = sizeof(info);
    if (!GetMonitorInfoW(MonitorFromWindow(window, MONITOR_DEFAULTTOPRIMARY), &info)) return;
    // The work area leaves out the taskbar on whichever edge it sits.
    RECT rc{};
    GetWindowRect(window, &rc);
    const int width = rc.right - rc.left, height = rc.bottom - rc.top;
    POINT pt = CentreInArea(info.rcWork, width, height);
    SetWindowPos(window, nullptr, pt.x, pt.y, width, height, SWP_NOZORDER);
}

int CenteredMessageBox(HWND owner, const std::wstring& text, const std::wstring& caption, UINT type) {
    HWND focus = GetFocus();
    if (g_centered.hook) UnhookWindowsHookEx(g_centered.hook);
    g_centered.owner = owner;
    g_centered.hook = SetWindowsHookExW(WH_CBT, CenteredBoxHook, nullptr, GetCurrentThreadId());
    int result = ::MessageBoxW(owner, text.c_str(), caption.c_str(), type);
    if (g_centered.hook) {
        UnhookWindowsHookEx(g_centered.hook);
        g_centered.hook = nullptr;
    }
    g_centered.owner = nullptr;
    RestoreFocus(focus);
    return result;
}

int CenteredMessageBox(UINT type, HWND owner, const std::wstring& text, const std::wstring& caption) {
    return CenteredMessageBox(owner, text, caption, type);
}

int CenteredMessageBox(HWND owner, const std::wstring& text, UINT type) {
    return CenteredMessageBox(owner, text, GetWindowTextString(owner), type);
}

int OwnerCaptionMessageBox(HWND owner, const std::wstring& text, UINT type) {
    return CenteredMessageBox(owner, text, GetWindowTextString(owner), type);
}

int OwnerCaptionMessageBox(UINT type, HWND owner, const std::wstring& text) {
    return OwnerCaptionMessageBox(owner, text, type);
}

void BuildMonitorLayout(std::vector<MONITORINFOEXW> monitors, MonitorLayout& layout) {
    std::stable_sort(monitors.begin(), monitors.end(), [](const MONITORINFOEXW& a, const MONITORINFOEXW& b) {
        if (a.rcMonitor.left != b.rcMonitor.left) return a.rcMonitor.left < b.rcMonitor.left;
        return a.rcMonitor.top < b.rcMonitor.top;
    });
    layout.monitors = std::move(monitors);
    layout.workUnion = RECT{0x7FFFFFFF, 0x7FFFFFFF, 0, 0};
    layout.primaryWork = RECT{0, 0, 0, 0};
    STRING::WStrVecEx texts;
    for (const auto& m : layout.monitors) {
        texts.push_back(std::to_wstring(m.rcMonitor.left) + L"," + std::to_wstring(m.rcMonitor.top) + L"," +
                        std::to_wstring(m.rcMonitor.right) + L"," + std::to_wstring(m.rcMonitor.bottom));
        layout.workUnion.left = std::min(layout.workUnion.left, m.rcWork.left);
        layout.workUnion.top = std::min(layout.workUnion.top, m.rcWork.top);
        layout.workUnion.right = std::max(layout.workUnion.right, m.rcWork.right);
        layout.workUnion.bottom = std::max(layout.workUnion.bottom, m.rcWork.bottom);
        if (m.dwFlags & MONITORINFOF_PRIMARY) layout.primaryWork = m.rcWork;
    }
    layout.text = texts.Join(L",");
}

void GetMonitorList(MonitorLayout& layout) {
    std::vector<MONITORINFOEXW> monitors;
    EnumDisplayMonitors(nullptr, nullptr, AddMonitor, reinterpret_cast<LPARAM>(&monitors));
    BuildMonitorLayout(std::move(monitors), layout);
}

void SetEditorPath(const std::wstring& path) {
    CSLock lock(g_editorLock);
    g_editorPath = path;
}

std::wstring GetEditorPath() {
    CSLock lock(g_editorLock);
    return g_editorPath;
}

bool ShellLaunch(const std::wstring& program, const std::wstring& parameters) {
    const HINSTANCE result = ShellExecuteW(nullptr, L"open", program.c_str(),
                                           parameters.empty() ? nullptr : parameters.c_str(), nullptr, SW_SHOW);
    return reinterpret_cast<INT_PTR>(result) > 32;
}

void ShellOpen(const std::wstring& file) {
    const std::wstring editor = GetEditorPath();
    if (!editor.empty() && PathFileExistsW(editor.c_str()) && !PathIsDirectoryW(editor.c_str())) {
        // Quoted, so that a path with blanks stays one argument.
        ShellLaunchSlot::Current()(editor, L"\"" + file + L"\"");
    } else {
        ShellLaunchSlot::Current()(file, L"");
    }
}

}  // namespace SYSTEM
