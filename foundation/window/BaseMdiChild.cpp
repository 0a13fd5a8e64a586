#include "foundation/window/BaseMdiChild.h"

#include <algorithm>

#include "foundation/Trace.h"
#include "foundation/window/MessageGuard.h"

namespace {

const std::set<std::wstring> kMdiChildTitles = {L"コマンド実行", L"パケットキャプチャ"};

MdiOwner* g_defaultOwner = nullptr;

constexpr DWORD kChildStyle = WS_CLIPCHILDREN | WS_OVERLAPPEDWINDOW | 0x1;

// The window property under which a hosted dialog keeps its own procedure.
const wchar_t* const kHostedProcedure = L"CorvaleHostedDialogProc";
// The procedure of the hosted dialog being created on this thread, for its
// messages before the property is set.
thread_local DLGPROC t_creatingProcedure = nullptr;

}  // namespace

const std::set<std::wstring>& MdiChildTitleTable() { return kMdiChildTitles; }

namespace SYSTEM {

HICON LoadIconImage(int resourceId, int width, int height, HINSTANCE instance) {
    if (resourceId == 0) throw L"リソースが見つかりません。";
    if (!instance) instance = GetModuleHandleW(nullptr);
    return static_cast<HICON>(
        LoadImageW(instance, MAKEINTRESOURCEW(resourceId), IMAGE_ICON, width, height, 0));
}

HICON LoadIconImage(std::wstring& error, int resourceId, int width, int height, HINSTANCE instance) {
    error.clear();
    try {
        HICON icon = LoadIconImage(resourceId, width, height, instance);
        if (!icon) error = L"アイコンの読み込みに失敗しました。";
        return icon;
    } catch (const wchar_t* text) {
        error = text;
        return nullptr;
    }
}

}  // namespace SYSTEM

BaseMdiChild::BaseMdiChild(bool resizable) : _resizable(resizable) {}

BaseMdiChild::~BaseMdiChild() {
    // Only a child of this object's own: a registration that found the open
    // child of another object (same class and title) only activated it.
    if (_child && IsWindow(_child) &&
        reinterpret_cast<BaseMdiChild*>(GetWindowLongPtrW(_child, GWLP_USERDATA)) == this) {
        SetWindowLongPtrW(_child, GWLP_USERDATA, 0);
        _forget_child(_child);
    }
}

void BaseMdiChild::SetDefaultOwner(MdiOwner* owner) { g_defaultOwner = owner; }
MdiOwner* BaseMdiChild::DefaultOwner() { return g_defaultOwner; }

std::vector<BaseMdiChild::ChildEntry>& BaseMdiChild::OpenChildren() {
    static std::vector<ChildEntry> children;
    return children;
}

void BaseMdiChild::_forget_child(HWND child) {
    auto& children = OpenChildren();
    children.erase(std::remove_if(children.begin(), children.end(),
                                  [child](const ChildEntry& e) { return e.first == child; }),
                   children.end());
}

RECT BaseMdiChild::ComputePlacement(HWND mdiClient) {
    RECT client{};
    GetClientRect(mdiClient, &client);
    const int width = client.right - client.left, height = client.bottom - client.top;
    std::vector<POINT> corners;
    for (const auto& entry : OpenChildren()) {
        if (!IsWindow(entry.first) || GetParent(entry.first) != mdiClient) continue;
        RECT rc{};
        GetWindowRect(entry.first, &rc);
        MapWindowPoints(nullptr, mdiClient, reinterpret_cast<POINT*>(&rc), 2);
        corners.push_back(POINT{rc.left, rc.top});
    }
    int x = 0, y = 0;
    if (!corners.empty()) {
        for (int step = 0;; ++step) {
            x = y = step * 20;
            if (x >= width - 200 || y >= height - 100) {
                x = y = 0;
                break;
            }
            const bool taken = std::any_of(corners.begin(), corners.end(),
                                           [x, y](const POINT& p) { return p.x == x && p.y == y; });
            if (!taken) break;
        }
    }
    return RECT{x, y, width - 10, height - 10};
}

HWND BaseMdiChild::RegistMdiChild(HINSTANCE instance, HWND mdiClient, const std::wstring& className,
                                  const std::wstring& title, int templateId, DLGPROC dialogProc, int iconId,
                                  bool place, MdiOwner* owner) {
    _templateId = templateId;
    _dialogProc = dialogProc;
    if (owner) _owner = owner;
    if (!_owner) _owner = g_defaultOwner;

    const RECT placement = ComputePlacement(mdiClient);
    _x = placement.left;
    _y = placement.top;

    BOOL activeMaximized = FALSE;
    if (_resizable) SendMessageW(mdiClient, WM_MDIGETACTIVE, 0, reinterpret_cast<LPARAM>(&activeMaximized));

    if (HWND existing = FindWindowExW(mdiClient, nullptr, className.c_str(), title.c_str())) {
        SendMessageW(mdiClient, WM_MDIACTIVATE, reinterpret_cast<WPARAM>(existing), 0);
        _child = existing;
        return existing;
    }

    _creationFailed = false;
    _instance = instance;
    _mdiClient = mdiClient;

    HICON icon = nullptr;
    if (iconId != 0) {
        std::wstring error;
        icon = SYSTEM::LoadIconImage(error, iconId, 16, 16, instance);
        if (!error.empty()) CV_TRACE(L"BaseMdiChild::RegistMdiChild", error);
    } else {
        icon = LoadIconW(nullptr, IDI_APPLICATION);
    }

    WNDCLASSEXW wc{};
    wc.cbSize = sizeof(wc);
    wc.style = CS_HREDRAW | CS_VREDRAW;
    wc.lpfnWndProc = &BaseMdiChild::StaticWindowProc;
    wc.hInstance = instance;
    wc.hIcon = icon;
    wc.hIconSm = icon;
    wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    wc.hbrBackground = reinterpret_cast<HBRUSH>(static_cast<INT_PTR>(5));
    wc.lpszClassName = className.c_str();
    RegisterClassExW(&wc);  // a class registered earlier stays valid

    HWND child = CreateMDIWindowW(className.c_str(), title.c_str(), kChildStyle, _x, _y, CW_USEDEFAULT,
                                  CW_USEDEFAULT, mdiClient, instance, reinterpret_cast<LPARAM>(this));
    if (!child) {
        _child = nullptr;
        if (!_creationFailed) MessageBox(L"MDIウィンドウの生成に失敗しました。", nullptr, MB_ICONERROR);
        return nullptr;
    }
    if (place) {
        if (IsSelfSized() && !activeMaximized) return child;
        // A window that cannot be resized keeps the size of its dialog:
        // stretched over the frame it would look maximised, with its dialog
        // in one corner of an empty area.
        const UINT keepSize = _resizable ? 0 : SWP_NOSIZE;
        SetWindowPos(child, nullptr, placement.left, placement.top, placement.right - placement.left,
                     placement.bottom - placement.top, SWP_NOZORDER | keepSize);
        if (activeMaximized) SendMessageW(mdiClient, WM_MDIMAXIMIZE, reinterpret_cast<WPARAM>(child), 0);
    }
    return child;
}

void BaseMdiChild::CloseMdiChild() {
    if (!CanClose()) return;
    if (_child && _mdiClient) SendMessageW(_mdiClient, WM_MDIDESTROY, reinterpret_cast<WPARAM>(_child), 0);
    _child = nullptr;
}

bool BaseMdiChild::_create_hosted_dialog(HWND child) {
    _child = child;
    OpenChildren().emplace_back(child, _resizable);

    _showValue = kMdiChildTitles.count(SYSTEM::GetWindowTextString(child)) ? 4 : 3;

    HFONT font = _owner ? _owner->GetDialogFont() : nullptr;
    SendMessageW(child, WM_SETFONT, reinterpret_cast<WPARAM>(font), TRUE);
    SetWindowLongPtrW(child, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    SetWindowLongPtrW(child, GWL_EXSTYLE, GetWindowLongPtrW(child, GWL_EXSTYLE) | WS_EX_CONTROLPARENT);
    _initFlag = false;
    if (!_resizable) {
        SetWindowLongPtrW(child, GWL_STYLE,
                          GetWindowLongPtrW(child, GWL_STYLE) & ~static_cast<LONG_PTR>(WS_THICKFRAME | WS_MINIMIZEBOX |
                                                                                       WS_MAXIMIZEBOX));
        // The thin frame takes effect now, so that the frame measured below
        // is the one the child keeps and its client area fits the dialog.
        SetWindowPos(child, nullptr, 0, 0, 0, 0,
                     SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
    }

    HWND dialog = nullptr;
    if (_templateId != -1) {
        RECT window{}, client{};
        GetWindowRect(child, &window);
        GetClientRect(child, &client);
        const int frameW = (window.right - window.left) - client.right;
        const int frameH = (window.bottom - window.top) - client.bottom;
        // The dialog's own procedure is called through a guard that keeps
        // its exceptions in the window.
        const DLGPROC outer = t_creatingProcedure;
        t_creatingProcedure = _dialogProc;
        dialog = CreateDialogParamW(_instance, MAKEINTRESOURCEW(_templateId), child,
                                    _dialogProc ? &BaseMdiChild::_hosted_dialog_proc : nullptr,
                                    reinterpret_cast<LPARAM>(this));
        t_creatingProcedure = outer;
        if (dialog) {
            RECT dlg{};
            GetWindowRect(dialog, &dlg);
            SetWindowPos(child, nullptr, 0, 0, (dlg.right - dlg.left) + frameW, (dlg.bottom - dlg.top) + frameH,
                         SWP_NOMOVE | SWP_NOZORDER);
            ShowWindow(dialog, SW_SHOW);
        } else {
            _creationFailed = true;
        }
    }
    _hwnd = dialog;
    return !_creationFailed;
}

// WM_USER is DM_GETDEFID: the first hosted dialog that has a default button
// answers for the child, so that Enter in the tool window reaches it.
LRESULT BaseMdiChild::_notify_dialog_children(HWND child, bool& answered) {
    answered = false;
    for (HWND w = GetWindow(child, GW_CHILD); w; w = GetWindow(w, GW_HWNDNEXT)) {
        if (_wcsicmp(SYSTEM::GetClassNameString(w).c_str(), L"#32770") != 0) continue;
        LRESULT answer = SendMessageW(w, WM_USER, 0, 0);
        if (HIWORD(answer) == DC_HASDEFID) {
            answered = LOWORD(answer) != 0;
            return answer;
        }
    }
    return 0;
}

LRESULT CALLBACK BaseMdiChild::StaticWindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    return WINDOW::GuardedWindowMessage<LRESULT>(L"BaseMdiChild::StaticWindowProc", hwnd, message,
                                                 [&] { return _route(hwnd, message, wParam, lParam); });
}

INT_PTR CALLBACK BaseMdiChild::_hosted_dialog_proc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    auto procedure = reinterpret_cast<DLGPROC>(reinterpret_cast<INT_PTR>(GetPropW(hwnd, kHostedProcedure)));
    if (!procedure && t_creatingProcedure) {
        procedure = t_creatingProcedure;
        SetPropW(hwnd, kHostedProcedure, reinterpret_cast<HANDLE>(reinterpret_cast<INT_PTR>(procedure)));
    }
    if (message == WM_NCDESTROY) RemovePropW(hwnd, kHostedProcedure);
    if (!procedure) return FALSE;
    return WINDOW::GuardedDialogMessage(L"BaseMdiChild::_hosted_dialog_proc", hwnd, message,
                                        [&] { return procedure(hwnd, message, wParam, lParam); });
}

LRESULT BaseMdiChild::_route(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    auto* self = reinterpret_cast<BaseMdiChild*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
    if (message == WM_CREATE) {
        auto* cs = reinterpret_cast<CREATESTRUCTW*>(lParam);
        auto* mdi = cs ? static_cast<MDICREATESTRUCTW*>(cs->lpCreateParams) : nullptr;
        self = mdi ? reinterpret_cast<BaseMdiChild*>(mdi->lParam) : nullptr;
        if (!self) return DefMDIChildProcW(hwnd, message, wParam, lParam);
        const bool hosted = self->_create_hosted_dialog(hwnd);
        self->_systemMenu = GetSystemMenu(hwnd, FALSE);
        if (self->_systemMenu) {
            DeleteMenu(self->_systemMenu, 6, MF_BYPOSITION);
            InsertMenuW(self->_systemMenu, 6, MF_BYPOSITION | MF_STRING, SC_CLOSE, L"閉じる(&C)");
            InsertMenuW(self->_systemMenu, 7, MF_BYPOSITION | MF_SEPARATOR, 0, nullptr);
            InsertMenuW(self->_systemMenu, 8, MF_BYPOSITION | MF_STRING, SC_NEXTWINDOW, L"次のウィンドウに移る(&T)");
        }
        if (!hosted) {
            // The creation fails: the system destroys the half-made child.
            self->_forget_child(hwnd);
            SetWindowLongPtrW(hwnd, GWLP_USERDATA, 0);
            self->_child = nullptr;
            return -1;
        }
        if (self->_hwnd) {
            if (HWND first = GetDlgItem(self->_hwnd, self->_firstFocusId)) SetFocus(first);
            SendMessageW(self->_hwnd, WM_NEXTDLGCTL, 1, 0);
            // One Tab press makes the dialog show its focus cues.
            keybd_event(VK_TAB, 0, KEYEVENTF_EXTENDEDKEY, 0);
            keybd_event(VK_TAB, 0, KEYEVENTF_EXTENDEDKEY | KEYEVENTF_KEYUP, 0);
        }
    }
    if (!self) return DefMDIChildProcW(hwnd, message, wParam, lParam);

    MdiOwner* owner = self->_owner;
    switch (message) {
    case WM_DESTROY:
        self->_forget_child(hwnd);
        if (owner) owner->UpdateWindowMenu(message);
        SetWindowLongPtrW(hwnd, GWLP_USERDATA, 0);
        break;
    case WM_MOVE:
        if (owner) owner->SetCascaded(false);
        if (self->_mdiClient) {
            for (int bar : {SB_HORZ, SB_VERT}) {
                SCROLLINFO si{};
                si.cbSize = sizeof(si);
                si.fMask = SIF_POS;
                GetScrollInfo(self->_mdiClient, bar, &si);
                SetScrollInfo(self->_mdiClient, bar, &si, TRUE);
            }
        }
        break;
    case WM_SIZE:
    case WM_MDIMAXIMIZE:
        if (owner) {
            if (!owner->IsArranging()) owner->SetCascaded(false);
            owner->UpdateWindowMenu(message);
        }
        break;
    case WM_MDIACTIVATE:
    case WM_MDIRESTORE:
        if (owner) owner->UpdateWindowMenu(message);
        break;
    case WM_USER: {
        bool answered = false;
        LRESULT answer = self->_notify_dialog_children(hwnd, answered);
        if (answered) return MAKELRESULT(LOWORD(answer), DC_HASDEFID);
        break;
    }
    default:
        break;
    }
    LRESULT result = self->WindowProc(hwnd, message, wParam, lParam);
    if (!IsWindow(hwnd) && self->_child == hwnd) self->_child = nullptr;
    return result;
}

LRESULT BaseMdiChild::WindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_CLOSE) {
        if (CanClose()) {
            if (_mdiClient) SendMessageW(_mdiClient, WM_MDIDESTROY, reinterpret_cast<WPARAM>(hwnd), 0);
            _child = nullptr;
        }
        return 0;
    }
    return DefMDIChildProcW(hwnd, message, wParam, lParam);
}

void BaseMdiChild::EnableOtherWindows(bool enable) {
    if (_owner) _owner->EnableMenuBar(enable);
    if (!_child) return;
    if (HMENU menu = GetSystemMenu(_child, FALSE)) {
        const int count = GetMenuItemCount(menu);
        for (int i = 0; i < count; ++i) {
            const UINT id = GetMenuItemID(menu, i);
            if (id == SC_MAXIMIZE || id == SC_MINIMIZE || id == SC_RESTORE || id == SC_SIZE) continue;
            EnableMenuItem(menu, i, MF_BYPOSITION | (enable ? MF_ENABLED : MF_GRAYED));
        }
    }
    HWND first = GetWindow(_mdiClient, GW_CHILD);
    for (HWND w = first; w; w = GetWindow(w, GW_HWNDNEXT)) {
        if (w == first || w == _child) continue;
        EnableWindow(w, enable);
    }
    if (enable) {
        if (HWND next = GetWindow(_child, GW_HWNDNEXT)) {
            const bool maximized = IsZoomed(_child) != FALSE;
            HWND frame = GetParent(_mdiClient);
            SendMessageW(frame, WM_SETREDRAW, FALSE, 0);
            SendMessageW(_mdiClient, WM_MDIACTIVATE, reinterpret_cast<WPARAM>(next), 0);
            SendMessageW(_mdiClient, WM_MDIACTIVATE, reinterpret_cast<WPARAM>(_child), 0);
            if (maximized) SendMessageW(_mdiClient, WM_MDIMAXIMIZE, reinterpret_cast<WPARAM>(_child), 0);
            SendMessageW(frame, WM_SETREDRAW, TRUE, 0);
            RedrawWindow(frame, nullptr, nullptr, RDW_INVALIDATE | RDW_ALLCHILDREN | RDW_FRAME);
        }
    }
    SetWindowPos(_child, nullptr, 0, 0, 0, 0, SWP_NOSIZE | SWP_NOMOVE | SWP_NOZORDER | SWP_FRAMECHANGED);
}
