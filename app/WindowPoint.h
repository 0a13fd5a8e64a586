#pragma once
// The main window's place, kept in section "WindowPoint" of the settings
// file: X, Y, W, H of the visible frame, STYLE (1 maximised, 2 minimised)
// and the monitor layout it was saved on.

#include <windows.h>

#include <string>

#include "foundation/window/WindowUtil.h"

namespace APP {

class WindowPoint {
public:
    static constexpr int kDefaultWidth = 960;
    static constexpr int kDefaultHeight = 750;

    WindowPoint();

    // Reads the section (defaults for missing keys).
    void Load(const std::wstring& settingsPath);
    // Falls back to the default place when the values cannot be used or the
    // monitors changed, then moves the window there.
    void Validate(HWND hwnd);
    // Keeps the frame on a monitor (at least a caption height inside at
    // every corner), else fits it into the nearest monitor; style 1
    // maximises it.
    void PlaceWindow(HWND hwnd, int style);
    // Writes the window's current place. False when the file cannot be
    // written.
    bool Save(HWND hwnd, const std::wstring& settingsPath);

    // The visible frame of a window (the window rectangle where the
    // desktop window manager does not tell).
    static RECT FrameBounds(HWND hwnd);
    // Moves the window so that its visible frame is the rectangle.
    static void MoveFrameTo(HWND hwnd, const RECT& frame);
    // Whether all four corners of the frame lie a caption height inside
    // some monitor; else the frame fitted into the work rectangle.
    static bool CornersOnMonitors(const RECT& frame, const SYSTEM::MonitorLayout& layout, int caption);
    static RECT FitInto(const RECT& frame, const RECT& area);

    int x, y, w, h, style;
    std::wstring savedMonitors;
    SYSTEM::MonitorLayout layout;

private:
    void _defaults();
};

}  // namespace APP
