#pragma once
// Dots per inch of a window's monitor. The program is per-monitor DPI aware,
// so Windows leaves every pixel size to it: sizes that were chosen at 96 DPI
// (the frame's first size, toolbar images, column widths) are scaled by the
// DPI of the window's monitor.

#include <windows.h>

namespace SYSTEM {

constexpr int kBaseDpi = 96;

// The DPI of the monitor the window is on (GetDpiForWindow where Windows has
// it, from Windows 10 1607), else the system DPI.
int WindowDpi(HWND hwnd);
// The DPI of the primary monitor (GetDpiForMonitor where Windows has it,
// from Windows 8.1), else the system DPI.
int PrimaryMonitorDpi();
// The system DPI (the screen's logical pixels per inch).
int SystemDpi();
// A size chosen at 96 DPI, at `dpi`.
inline int ScaleForDpi(int value, int dpi) { return MulDiv(value, dpi, kBaseDpi); }

}  // namespace SYSTEM
