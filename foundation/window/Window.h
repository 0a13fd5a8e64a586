#pragma once
// The window library: an object for a window or dialog handle, with its own
// handler map registered in a shared procedure, a command table, modeless
// dialogs from templates, MDI children and control subclassing.

#include <windows.h>

#include <functional>
#include <map>
#include <string>

#include "foundation/window/EventMap.h"
#include "foundation/window/WindowBase.h"

namespace WINDOW {

class Window;

// The program-wide window registry (main thread only): every live Window
// under its handle.
std::map<HWND, Window*>& WindowRegistry();
Window* FindWindowObject(HWND hwnd);

// The MDI client of the main window, used by CreateMdiChild without one.
void SetMdiClient(HWND mdiClient);
HWND GetMdiClient();

// A window object of the library; its message box is the one of every
// window object of the program (shown centred, or traced when unattended).
class Window : public WindowBase {
public:
    explicit Window(HWND hwnd);
    ~Window() override;
    Window(const Window&) = delete;
    Window& operator=(const Window&) = delete;

    HWND Handle() const { return _hwnd; }
};

template <class T>
class WindowT : public Window {
public:
    using Result = typename EventResult<T>::type;
    using Handler = typename EventMap<T>::Handler;
    // Called with the notification code (high word of WPARAM) and LPARAM.
    using CommandHandler = std::function<void(WORD, LPARAM)>;
    using Factory = std::function<WindowT*(HWND)>;

    WindowT(HWND hwnd, EventProcedure<T>& procedure);
    ~WindowT() override;

    EventMap<T>& Events() { return _events; }
    bool SetMsgHandler(UINT message, Handler handler) { return _events.SetHandler(message, std::move(handler)); }
    void SetCommand(WORD id, CommandHandler handler) { _commands[id] = std::move(handler); }

    // WM_COMMAND: 1 when the command id has no entry, else the entry is
    // called and 0 returned.
    Result OnCommand(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);

    // The shared procedure of all objects of this kind, made on first use.
    static EventProcedure<T>& Procedure();
    static Result CALLBACK StaticProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);

    // Windows only (T = long): the class of the toolkit's windows,
    // registered once; its default procedure becomes the default handling
    // of handles without an own map.
    static const WNDCLASSEXW& RegisterWindowClass(WNDPROC defaultProc);
    // Creates an MDI child of the MDI client (the program's one when null)
    // and returns the object the factory built for it, or null.
    static WindowT* CreateMdiChild(Factory factory, HWND mdiClient = nullptr, const std::wstring& title = L"");

protected:
    EventMap<T> _events;
    std::map<WORD, CommandHandler> _commands;
    EventProcedure<T>* _procedure;
};

template <>
const WNDCLASSEXW& WindowT<long>::RegisterWindowClass(WNDPROC defaultProc);
template <>
WindowT<long>* WindowT<long>::CreateMdiChild(Factory factory, HWND mdiClient, const std::wstring& title);

// Class name of the toolkit's window class: "WINDOW_CLASS(<hash>)".
std::wstring MakeClassName();

// Modeless dialog from a resource template.
class Dialog : public WindowT<int> {
public:
    explicit Dialog(HWND hwnd) : WindowT<int>(hwnd, WindowT<int>::Procedure()) {}
    ~Dialog() override = default;

    using DialogFactory = std::function<WindowT<int>*(HWND)>;
    // The factory is called once, at WM_INITDIALOG, and builds the dialog's
    // object; NULL when the dialog cannot be created (no factory call).
    static HWND Create(HINSTANCE instance, LPCWSTR templateName, HWND parent, DialogFactory factory);
    static HWND Create(int templateId, HWND parent, DialogFactory factory);
};

// An MDI child window object.
class MDIChildWindow : public WindowT<long> {
public:
    explicit MDIChildWindow(HWND hwnd) : WindowT<long>(hwnd, WindowT<long>::Procedure()) {}
    ~MDIChildWindow() override = default;
};

// Routes the messages of an existing control through an own map; a message
// without a handler goes on to the control's own procedure.
class WindowSubclass {
public:
    explicit WindowSubclass(HWND hwnd);
    WindowSubclass(HWND dialog, int controlId);
    virtual ~WindowSubclass();
    WindowSubclass(const WindowSubclass&) = delete;
    WindowSubclass& operator=(const WindowSubclass&) = delete;

    EventMap<long>& SubclassEvents() { return _subclassEvents; }
    HWND SubclassedHandle() const { return _subclassed; }
    UINT_PTR SubclassId() const { return _subclassId; }

private:
    void _attach();
    static LRESULT CALLBACK _subclass_proc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR id,
                                           DWORD_PTR reference);

    HWND _subclassed;
    UINT_PTR _subclassId;
    EventMap<long> _subclassEvents;
};

}  // namespace WINDOW
