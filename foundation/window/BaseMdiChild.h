#pragma once
// Base of the tool windows: an MDI child of the main window that hosts a
// modeless dialog. Each tool window object lives as long as the main window;
// its child window opens on RegistMdiChild (or is activated again when it is
// open) and closes on WM_CLOSE or CloseMdiChild.

#include <windows.h>

#include <set>
#include <string>
#include <utility>
#include <vector>

#include "foundation/window/WindowBase.h"

// What the tool windows need of the main window. The main window implements
// it and registers itself with BaseMdiChild::SetDefaultOwner.
class MdiOwner {
public:
    virtual ~MdiOwner() = default;
    // The Window menu follows the children (called with the message that
    // changed them).
    virtual void UpdateWindowMenu(UINT message) = 0;
    // Greys or restores the menu bar (and what mirrors it) while a tool
    // window works.
    virtual void EnableMenuBar(bool enable) = 0;
    // The flag set by the cascade command; moving or sizing a child clears it.
    virtual void SetCascaded(bool cascaded) = 0;
    // True while the main window arranges its children itself.
    virtual bool IsArranging() const = 0;
    // The font of the hosted dialogs (null: the system's).
    virtual HFONT GetDialogFont() const = 0;
    // Greys or restores the main toolbar while a tool window works.
    virtual void UpdateToolbar(bool enable) { (void)enable; }
    // A tool window's own popup in the menu bar (see WINDOW::InsertFrameMenu)
    // that stays usable while the rest of the bar is grey (null: none).
    virtual void KeepMenuEnabled(HMENU popup) { (void)popup; }
};

// The titles whose children open with show value 4.
const std::set<std::wstring>& MdiChildTitleTable();

namespace SYSTEM {
// LoadImageW of an icon resource at the given size; null when it is missing.
// Id 0 throws the wide text "リソースが見つかりません。".
HICON LoadIconImage(int resourceId, int width, int height, HINSTANCE instance = nullptr);
// The same, with the failure as text instead of an exception (empty: none).
HICON LoadIconImage(std::wstring& error, int resourceId, int width, int height, HINSTANCE instance = nullptr);
}  // namespace SYSTEM

class BaseMdiChild : public WindowBase {
public:
    // An open child: its handle and whether it is resizable.
    using ChildEntry = std::pair<HWND, bool>;

    explicit BaseMdiChild(bool resizable);
    ~BaseMdiChild() override;

    // Opens the child (or activates the open child of that class and title)
    // and returns its handle; NULL on failure. A null owner keeps the
    // stored one (at first the default owner).
    HWND RegistMdiChild(HINSTANCE instance, HWND mdiClient, const std::wstring& className, const std::wstring& title,
                        int templateId, DLGPROC dialogProc, int iconId, bool place, MdiOwner* owner = nullptr);
    // Asks CanClose, then closes the child.
    void CloseMdiChild();
    // The busy state of the window: everything but this child is greyed.
    void EnableOtherWindows(bool enable);

    virtual LRESULT WindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
    virtual bool IsSelfSized() { return false; }
    virtual bool CanClose() { return true; }

    // No exception leaves it, nor the hosted dialog's procedure.
    static LRESULT CALLBACK StaticWindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);

    HWND GetMdiChildHandle() const { return _child; }
    HWND GetMdiClient() const { return _mdiClient; }
    HWND GetDialogHandle() const { return _hwnd; }
    MdiOwner* Owner() const { return _owner; }
    int ShowValue() const { return _showValue; }
    bool IsResizable() const { return _resizable; }

    // The main window that every tool window reports to.
    static void SetDefaultOwner(MdiOwner* owner);
    static MdiOwner* DefaultOwner();
    // The open children of the program, in order of opening.
    static std::vector<ChildEntry>& OpenChildren();
    // The cascade position of a new child among the open children of the
    // MDI client: (x, y) to (W - 10, H - 10).
    static RECT ComputePlacement(HWND mdiClient);

protected:
    bool _initFlag = false;
    HWND _child = nullptr;
    HWND _mdiClient = nullptr;
    HINSTANCE _instance = nullptr;
    MdiOwner* _owner = nullptr;
    int _templateId = -1;
    DLGPROC _dialogProc = nullptr;
    bool _creationFailed = false;
    HMENU _systemMenu = nullptr;
    WORD _reserved0 = 0;
    int _firstFocusId = 0;
    WORD _reserved1 = 1;
    int _showValue = 3;
    int _x = CW_USEDEFAULT;
    int _y = CW_USEDEFAULT;
    bool _resizable;

private:
    static LRESULT _route(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
    static INT_PTR CALLBACK _hosted_dialog_proc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
    bool _create_hosted_dialog(HWND child);
    void _forget_child(HWND child);
    LRESULT _notify_dialog_children(HWND child, bool& answered);
};
