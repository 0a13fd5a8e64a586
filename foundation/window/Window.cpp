#include "foundation/window/Window.h"

#include <commctrl.h>

#include <atomic>
#include <stdexcept>
#include <type_traits>
#include <typeinfo>

#include "foundation/ScopeExit.h"
#include "foundation/StringUtil.h"

namespace WINDOW {

std::map<HWND, Window*>& WindowRegistry() {
    static std::map<HWND, Window*> registry;
    return registry;
}

Window* FindWindowObject(HWND hwnd) {
    auto& registry = WindowRegistry();
    auto it = registry.find(hwnd);
    return it == registry.end() ? nullptr : it->second;
}

namespace {
HWND g_mdiClient = nullptr;
std::atomic<UINT_PTR> g_subclassCounter{0};
}  // namespace

void SetMdiClient(HWND mdiClient) { g_mdiClient = mdiClient; }
HWND GetMdiClient() { return g_mdiClient; }

Window::Window(HWND hwnd) : WindowBase(hwnd) { WindowRegistry()[hwnd] = this; }

Window::~Window() {
    auto& registry = WindowRegistry();
    auto it = registry.find(_hwnd);
    // The handle may already belong to a newer object after its window died.
    if (it != registry.end() && it->second == this) registry.erase(it);
}

template <class T>
WindowT<T>::WindowT(HWND hwnd, EventProcedure<T>& procedure) : Window(hwnd), _procedure(&procedure) {
    _procedure->Add(hwnd, &_events);
    _events.SetHandler(WM_COMMAND, &WindowT::OnCommand, this);
}

template <class T>
WindowT<T>::~WindowT() {
    _procedure->Remove(_hwnd, &_events);
}

template <class T>
typename WindowT<T>::Result WindowT<T>::OnCommand(HWND, UINT, WPARAM wParam, LPARAM lParam) {
    auto it = _commands.find(LOWORD(wParam));
    if (it == _commands.end()) return 1;
    CommandHandler handler = it->second;
    handler(HIWORD(wParam), lParam);
    return 0;
}

template <class T>
EventProcedure<T>& WindowT<T>::Procedure() {
    static EventProcedure<T> instance;
    return instance;
}

template <class T>
typename WindowT<T>::Result CALLBACK WindowT<T>::StaticProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    auto& procedure = Procedure();
    auto route = [&]() -> Result { return procedure.Route(hwnd, message, wParam, lParam); };
    Result result = 0;
    if constexpr (std::is_same_v<T, int>)
        result = GuardedDialogMessage(L"WINDOW::WindowT<int>::StaticProc", hwnd, message, route);
    else
        result = GuardedWindowMessage<Result>(L"WINDOW::WindowT<long>::StaticProc", hwnd, message, route);
    // A destroyed window's handle may be reused: its entry goes with it.
    if (message == WM_NCDESTROY) procedure.Remove(hwnd);
    return result;
}

namespace {

// 32-bit FNV-1a.
unsigned int Fnv1a(const char* text) {
    unsigned int hash = 0x811C9DC5u;
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text); *p; ++p) {
        hash ^= *p;
        hash *= 16777619u;
    }
    return hash;
}

}  // namespace

std::wstring MakeClassName() {
    const char* decorated = typeid(EventProcedure<long>).name();
    if (*decorated) ++decorated;
    std::string narrow = "WINDOW_CLASS(" + std::to_string(Fnv1a(decorated)) + ")";
    return STRING::MultiByteToWide(narrow, CP_UTF8);
}

template <>
const WNDCLASSEXW& WindowT<long>::RegisterWindowClass(WNDPROC defaultProc) {
    static WNDCLASSEXW record = {};
    static std::wstring className;
    if (className.empty()) {
        className = MakeClassName();
        record.cbSize = sizeof(record);
        record.style = CS_HREDRAW | CS_VREDRAW;
        record.lpfnWndProc = &WindowT<long>::StaticProc;
        record.hInstance = GetModuleHandleW(nullptr);
        record.hCursor = LoadCursorW(nullptr, IDC_ARROW);
        record.hbrBackground = reinterpret_cast<HBRUSH>(static_cast<INT_PTR>(5));
        record.lpszClassName = className.c_str();
        if (!RegisterClassExW(&record) && GetLastError() != ERROR_CLASS_ALREADY_EXISTS) {
            className.clear();
            throw std::runtime_error("Failed to register class.");
        }
        auto& defaults = Procedure().DefaultMap();
        if (defaultProc) {
            defaults.SetDefaultHandler([defaultProc](HWND h, UINT m, WPARAM w, LPARAM l) -> LRESULT {
                return CallWindowProcW(defaultProc, h, m, w, l);
            });
        }
    }
    return record;
}

template <>
WindowT<long>* WindowT<long>::CreateMdiChild(Factory factory, HWND mdiClient, const std::wstring& title) {
    if (!mdiClient) mdiClient = GetMdiClient();
    EventMap<long> creation;
    creation.Set(WM_CREATE, [&creation, &factory](HWND hwnd, UINT, WPARAM, LPARAM) -> LRESULT {
        Procedure().Unregister(&creation);
        WindowT<long>* object = factory ? factory(hwnd) : nullptr;
        if (object) {
            object->Events().SetDefaultHandler([](HWND h, UINT m, WPARAM w, LPARAM l) -> LRESULT {
                return DefMDIChildProcW(h, m, w, l);
            });
        }
        return 0;
    });
    Procedure().Register(&creation);
    // Whatever happens, the creation map leaves the broadcast set before it dies.
    SYSTEM::ScopeExit unregister([&creation] { Procedure().Unregister(&creation); });

    const WNDCLASSEXW& wc = RegisterWindowClass(DefMDIChildProcW);
    HWND child = CreateMDIWindowW(wc.lpszClassName, title.c_str(),
                                  WS_CLIPCHILDREN | WS_OVERLAPPEDWINDOW | 0x1, 0, 0, CW_USEDEFAULT,
                                  CW_USEDEFAULT, mdiClient, wc.hInstance, 0);
    if (!child) return nullptr;
    return dynamic_cast<WindowT<long>*>(FindWindowObject(child));
}

template class WindowT<int>;
template class WindowT<long>;

HWND Dialog::Create(HINSTANCE instance, LPCWSTR templateName, HWND parent, DialogFactory factory) {
    auto& procedure = WindowT<int>::Procedure();
    EventMap<int> creation;
    creation.Set(WM_INITDIALOG, [&creation, &factory, &procedure](HWND hwnd, UINT, WPARAM, LPARAM) -> INT_PTR {
        procedure.Unregister(&creation);
        if (factory) factory(hwnd);
        return 0;
    });
    procedure.Register(&creation);
    // Removed also when the dialog fails before its first message.
    SYSTEM::ScopeExit unregister([&creation, &procedure] { procedure.Unregister(&creation); });
    return CreateDialogParamW(instance, templateName, parent, &WindowT<int>::StaticProc, 0);
}

HWND Dialog::Create(int templateId, HWND parent, DialogFactory factory) {
    return Create(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(templateId), parent, std::move(factory));
}

WindowSubclass::WindowSubclass(HWND hwnd) : _subclassed(hwnd), _subclassId(++g_subclassCounter) { _attach(); }

WindowSubclass::WindowSubclass(HWND dialog, int controlId)
    : _subclassed(GetDlgItem(dialog, controlId)), _subclassId(++g_subclassCounter) {
    _attach();
}

void WindowSubclass::_attach() {
    _subclassEvents.SetDefaultHandler([](HWND h, UINT m, WPARAM w, LPARAM l) -> LRESULT {
        return DefSubclassProc(h, m, w, l);
    });
    if (_subclassed) SetWindowSubclass(_subclassed, &WindowSubclass::_subclass_proc, _subclassId,
                                       reinterpret_cast<DWORD_PTR>(this));
}

WindowSubclass::~WindowSubclass() {
    if (_subclassed) RemoveWindowSubclass(_subclassed, &WindowSubclass::_subclass_proc, _subclassId);
}

LRESULT CALLBACK WindowSubclass::_subclass_proc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR,
                                                DWORD_PTR reference) {
    auto* self = reinterpret_cast<WindowSubclass*>(reference);
    return GuardedWindowMessage<LRESULT>(L"WINDOW::WindowSubclass::_subclass_proc", hwnd, message, [&] {
        return self->_subclassEvents.Invoke(hwnd, message, wParam, lParam);
    });
}

}  // namespace WINDOW
