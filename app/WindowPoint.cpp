#include "app/WindowPoint.h"

#include <dwmapi.h>

#include <algorithm>
#include <vector>

#include "foundation/Dpi.h"

namespace APP {

namespace {

const wchar_t kSection[] = L"WindowPoint";

int ReadInt(const std::wstring& path, const wchar_t* key, int fallback) {
    return static_cast<int>(GetPrivateProfileIntW(kSection, key, fallback, path.c_str()));
}

bool WriteInt(const std::wstring& path, const wchar_t* key, int value) {
    return WritePrivateProfileStringW(kSection, key, std::to_wstring(value).c_str(), path.c_str()) != FALSE;
}

}  // namespace

WindowPoint::WindowPoint() {
    SYSTEM::GetMonitorList(layout);
    _defaults();
    style = 0;
}

// The default size is for 96 DPI: scaled by the primary monitor's DPI,
// held inside its work area and centred on the screen.
void WindowPoint::_defaults() {
    const int dpi = SYSTEM::PrimaryMonitorDpi();
    RECT work{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
    SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
    w = std::min<int>(SYSTEM::ScaleForDpi(kDefaultWidth, dpi), work.right - work.left);
    h = std::min<int>(SYSTEM::ScaleForDpi(kDefaultHeight, dpi), work.bottom - work.top);
    x = std::max<int>(work.left, (GetSystemMetrics(SM_CXSCREEN) - w) / 2);
    y = std::max<int>(work.top, (GetSystemMetrics(SM_CYSCREEN) - h) / 2);
}

void WindowPoint::Load(const std::wstring& settingsPath) {
    std::vector<wchar_t> text(1024, L'\0');
    GetPrivateProfileStringW(kSection, L"Monitors", L"", text.data(), static_cast<DWORD>(text.size()),
                             settingsPath.c_str());
    savedMonitors = text.data();
    WindowPoint defaults;
    x = ReadInt(settingsPath, L"X", defaults.x);
    y = ReadInt(settingsPath, L"Y", defaults.y);
    w = ReadInt(settingsPath, L"W", defaults.w);
    h = ReadInt(settingsPath, L"H", defaults.h);
    style = ReadInt(settingsPath, L"STYLE", 0);
}

RECT WindowPoint::FrameBounds(HWND hwnd) {
    RECT rc{};
    if (FAILED(DwmGetWindowAttribute(hwnd, DWMWA_EXTENDED_FRAME_BOUNDS, &rc, sizeof(rc))) || IsRectEmpty(&rc))
        GetWindowRect(hwnd, &rc);
    return rc;
}

void WindowPoint::MoveFrameTo(HWND hwnd, const RECT& frame) {
    RECT window{};
    GetWindowRect(hwnd, &window);
    const RECT bounds = FrameBounds(hwnd);
    const int left = frame.left - (bounds.left - window.left);
    const int top = frame.top - (bounds.top - window.top);
    const int width = (frame.right - frame.left) + (bounds.left - window.left) + (window.right - bounds.right);
    const int height = (frame.bottom - frame.top) + (bounds.top - window.top) + (window.bottom - bounds.bottom);
    SetWindowPos(hwnd, nullptr, left, top, width, height, SWP_NOZORDER | SWP_NOACTIVATE);
}

void WindowPoint::Validate(HWND hwnd) {
    if (w < 1 || h < 1 || style < 0 || style > 2 || savedMonitors != layout.text) _defaults();
    MoveFrameTo(hwnd, RECT{x, y, x + w, y + h});
}

bool WindowPoint::CornersOnMonitors(const RECT& frame, const SYSTEM::MonitorLayout& monitors, int caption) {
    // Each corner must lie inside some monitor with a caption height of
    // margin towards the monitor's inside.
    struct Corner {
        LONG x, y;
        bool right, bottom;
    };
    const Corner corners[] = {{frame.left, frame.top, false, false},
                              {frame.left, frame.bottom, false, true},
                              {frame.right, frame.top, true, false},
                              {frame.right, frame.bottom, true, true}};
    for (const Corner& c : corners) {
        bool inside = false;
        for (const auto& monitor : monitors.monitors) {
            const RECT& m = monitor.rcMonitor;
            const bool inX = c.right ? (c.x >= m.left + caption && c.x <= m.right)
                                     : (c.x >= m.left && c.x <= m.right - caption);
            const bool inY = c.bottom ? (c.y >= m.top + caption && c.y <= m.bottom)
                                      : (c.y >= m.top && c.y <= m.bottom - caption);
            if (inX && inY) {
                inside = true;
                break;
            }
        }
        if (!inside) return false;
    }
    return true;
}

RECT WindowPoint::FitInto(const RECT& frame, const RECT& area) {
    const int width = std::min<int>(frame.right - frame.left, area.right - area.left);
    const int height = std::min<int>(frame.bottom - frame.top, area.bottom - area.top);
    int left = std::max<int>(frame.left, area.left);
    int top = std::max<int>(frame.top, area.top);
    if (left + width > area.right) left = area.right - width;
    if (top + height > area.bottom) top = area.bottom - height;
    return RECT{left, top, left + width, top + height};
}

void WindowPoint::PlaceWindow(HWND hwnd, int placeStyle) {
    RECT frame = FrameBounds(hwnd);
    const int caption = GetSystemMetrics(SM_CYCAPTION);
    if (!CornersOnMonitors(frame, layout, caption)) {
        MONITORINFO info{};
        info.cbSize = sizeof(info);
        GetMonitorInfoW(MonitorFromWindow(hwnd, MONITOR_DEFAULTTONEAREST), &info);
        frame = FitInto(frame, info.rcMonitor);
    }
    MoveFrameTo(hwnd, frame);
    if (placeStyle == 1) ShowWindow(hwnd, SW_MAXIMIZE);
}

bool WindowPoint::Save(HWND hwnd, const std::wstring& settingsPath) {
    bool ok = WritePrivateProfileStringW(kSection, L"Monitors", layout.text.c_str(), settingsPath.c_str()) != FALSE;
    WINDOWPLACEMENT placement{};
    placement.length = sizeof(placement);
    GetWindowPlacement(hwnd, &placement);
    int saveStyle = 0;
    if (placement.showCmd == SW_SHOWMAXIMIZED || IsZoomed(hwnd)) saveStyle = 1;
    else if (placement.showCmd == SW_SHOWMINIMIZED || IsIconic(hwnd)) saveStyle = 2;
    ok = WriteInt(settingsPath, L"STYLE", saveStyle) && ok;
    RECT frame{};
    if (saveStyle == 0) {
        frame = FrameBounds(hwnd);
    } else {
        // The restored place, moved by the current gap between the window
        // rectangle and its visible frame.
        RECT window{};
        GetWindowRect(hwnd, &window);
        const RECT bounds = FrameBounds(hwnd);
        frame = placement.rcNormalPosition;
        frame.left += bounds.left - window.left;
        frame.top += bounds.top - window.top;
        frame.right -= window.right - bounds.right;
        frame.bottom -= window.bottom - bounds.bottom;
    }
    ok = WriteInt(settingsPath, L"X", frame.left) && ok;
    ok = WriteInt(settingsPath, L"Y", frame.top) && ok;
    ok = WriteInt(settingsPath, L"W", frame.right - frame.left) && ok;
    ok = WriteInt(settingsPath, L"H", frame.bottom - frame.top) && ok;
    return ok;
}

}  // namespace APP
