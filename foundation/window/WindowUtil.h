#pragma once
// The root of every window object, centred message boxes and the placement
// of windows on their owner or monitor.

#include <windows.h>

#include "foundation/ServiceSlot.h"

#include <string>
#include <vector>

namespace SYSTEM {

class WindowUtil {
public:
    WindowUtil() = default;
    explicit WindowUtil(HWND hwnd) : _hwnd(hwnd) {}
    virtual ~WindowUtil() = default;

    // A box owned by this object's window and centred on it. Without a
    // caption it takes the window's title, or the parent's when the window
    // has none or is an edit control. The focus goes back afterwards to the
    // window that had it. Returns the button id.
    virtual int MessageBox(const std::wstring& text, const wchar_t* caption = nullptr, UINT type = MB_OK);

    HWND GetHwnd() const { return _hwnd; }
    void SetHwnd(HWND hwnd) { _hwnd = hwnd; }

    // Centres the window on the reference window; without one on its parent
    // (child windows) or owner, else on the work area. A top-level window is
    // kept inside the work area of the reference's monitor.
    static void CenterWindow(HWND window, HWND reference = nullptr);
    // Centres the object's own window in the work area of its monitor.
    void CenterOnMonitor();
    static void CenterOnMonitor(HWND window);
    // The top-left corner that centres a window of the given size in a work
    // area; an axis that does not fit starts at the area's edge.
    static POINT CentreInArea(const RECT& area, int width, int height);

protected:
    HWND _hwnd = nullptr;

private:
    static LRESULT CALLBACK _cbt_center_proc(int code, WPARAM wParam, LPARAM lParam);
};

// A box owned by and centred on the owner window.
int CenteredMessageBox(HWND owner, const std::wstring& text, const std::wstring& caption, UINT type);
int CenteredMessageBox(UINT type, HWND owner, const std::wstring& text, const std::wstring& caption);
// Captioned with the owner's title.
int CenteredMessageBox(HWND owner, const std::wstring& text, UINT type);
int OwnerCaptionMessageBox(HWND owner, const std::wstring& text, UINT type);
int OwnerCaptionMessageBox(UINT type, HWND owner, const std::wstring& text);

// The window's text (at most 1023 characters).
std::wstring GetWindowTextString(HWND hwnd);
// The window's class name.
std::wstring GetClassNameString(HWND hwnd);

// The display monitors, sorted by the left and then the top edge of their
// rectangles; the text lists each rectangle as "left,top,right,bottom",
// joined with ",". The main window stores it to notice layout changes.
struct MonitorLayout {
    std::vector<MONITORINFOEXW> monitors;
    std::wstring text;
    RECT workUnion{};
    RECT primaryWork{};
};
void GetMonitorList(MonitorLayout& layout);
// The same from a given list of monitors (sorts it in place).
void BuildMonitorLayout(std::vector<MONITORINFOEXW> monitors, MonitorLayout& layout);

// Files opened by ShellOpen go to this editor when it names an existing
// file (the "Editor" setting), else to the program associated with them.
void SetEditorPath(const std::wstring& path);
std::wstring GetEditorPath();
// Opens the file: the editor with the file's path quoted as its one
// argument, else the file itself through its association.
void ShellOpen(const std::wstring& file);
// What ShellOpen starts: ShellExecuteW "open" of the program with the
// parameters (empty: none); false when it could not be started. Tests put
// another launcher in.
bool ShellLaunch(const std::wstring& program, const std::wstring& parameters);
struct ShellLaunchSeam;
using ShellLaunchSlot = Slot<FunctionSeam<ShellLaunchSeam, bool(const std::wstring&, const std::wstring&), &ShellLaunch>>;

}  // namespace SYSTEM
