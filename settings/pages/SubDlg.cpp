#include "settings/pages/SubDlg.h"

#include <algorithm>
#include <map>

#include "foundation/window/BaseMdiChild.h"
#include "foundation/window/WindowUtil.h"
#include "settings/pages/DisplayOrderDialog.h"
#include "settings/pages/SelectDlg.h"

namespace {
constexpr LONG_PTR kSizingStyles = WS_THICKFRAME | WS_MINIMIZEBOX | WS_MAXIMIZEBOX;

struct KindRow {
    bool registered;
    bool resizable;
};
const std::map<int, KindRow>& KindTable() {
    static const std::map<int, KindRow> table{{7000, {true, false}}};
    return table;
}

void SetSizingStyles(HWND hwnd, bool resizable) {
    LONG_PTR style = GetWindowLongPtrW(hwnd, GWL_STYLE);
    style = resizable ? (style | kSizingStyles) : (style & ~kSizingStyles);
    SetWindowLongPtrW(hwnd, GWL_STYLE, style);
    SetWindowPos(hwnd, nullptr, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
}

void AddControlParent(HWND hwnd) {
    SetWindowLongPtrW(hwnd, GWL_EXSTYLE, GetWindowLongPtrW(hwnd, GWL_EXSTYLE) | WS_EX_CONTROLPARENT);
}

HFONT DialogFont() {
    MdiOwner* owner = BaseMdiChild::DefaultOwner();
    return owner ? owner->GetDialogFont() : nullptr;
}
}  // namespace

SubDlg::SubDlg(HWND hwnd, SearchSettingsOwner* owner, int kind)
    : WINDOW::MDIChildWindow(hwnd), _owner(owner), _kind(kind) {
    // Messages without a handler of their own (the frame's size among
    // them) take the MDI child's default handling from the start.
    Events().SetDefaultHandler([](HWND h, UINT m, WPARAM w, LPARAM l) -> LRESULT { return DefMDIChildProcW(h, m, w, l); });
    const KindRow& row = KindTable().at(kind);
    _registered = row.registered;
    _resizable = row.resizable;
    if (_registered && _owner) _owner->RegisterSettingsWindow(kind, this);
    _host = _create_host(kind);
    SetSizingStyles(hwnd, _resizable);

    if (_host) {
        RECT window{}, client{}, dialog{};
        GetWindowRect(hwnd, &window);
        GetClientRect(hwnd, &client);
        GetWindowRect(_host->Handle(), &dialog);
        int width = (window.right - window.left) - client.right + (dialog.right - dialog.left);
        int height = (window.bottom - window.top) - client.bottom + (dialog.bottom - dialog.top);
        SetWindowPos(hwnd, nullptr, 0, 0, width, height, SWP_NOMOVE | SWP_NOZORDER);
    }

    SetMsgHandler(WM_CREATE, [this](HWND h, UINT m, WPARAM w, LPARAM l) { return OnCreate(h, m, w, l); });
    SetMsgHandler(WM_SIZE, [this](HWND h, UINT m, WPARAM w, LPARAM l) -> LRESULT {
        RECT rc{};
        GetClientRect(h, &rc);
        if (_host) MoveWindow(_host->Handle(), 0, 0, rc.right, rc.bottom, TRUE);
        return DefMDIChildProcW(h, m, w, l);
    });
    SetMsgHandler(WM_CLOSE, [](HWND h, UINT, WPARAM, LPARAM) -> LRESULT {
        SendMessageW(GetParent(h), WM_MDIDESTROY, reinterpret_cast<WPARAM>(h), 0);
        return 0;
    });
    SetMsgHandler(WM_DESTROY, [this](HWND h, UINT m, WPARAM w, LPARAM l) { return OnDestroy(h, m, w, l); });
    SetMsgHandler(WM_MOVE, [](HWND h, UINT m, WPARAM w, LPARAM l) -> LRESULT {
        MdiOwner* mdi = BaseMdiChild::DefaultOwner();
        if (mdi && !mdi->IsArranging()) mdi->SetCascaded(false);
        UpdateClientScrollBars(GetParent(h));
        return DefMDIChildProcW(h, m, w, l);
    });
    SetMsgHandler(WM_MDIACTIVATE, [](HWND h, UINT m, WPARAM w, LPARAM l) -> LRESULT {
        if (MdiOwner* mdi = BaseMdiChild::DefaultOwner()) mdi->UpdateWindowMenu(WM_MDIACTIVATE);
        return DefMDIChildProcW(h, m, w, l);
    });
    SetMsgHandler(WM_USER, [this](HWND h, UINT m, WPARAM w, LPARAM l) { return OnQuery(h, m, w, l); });

    if (_host) ShowWindow(_host->Handle(), SW_SHOW);
    if (HFONT font = DialogFont()) SendMessageW(hwnd, WM_SETFONT, reinterpret_cast<WPARAM>(font), TRUE);
    AddControlParent(hwnd);
    SetSizingStyles(hwnd, _resizable);
}

SubDlg::~SubDlg() {
    if (_registered && _owner) _owner->UnregisterSettingsWindow(_kind);
    _check = nullptr;
    _save = nullptr;
    _load = nullptr;
}

SubDlg* SubDlg::Open(SearchSettingsOwner* owner, HWND mdiClient, int kind) {
    auto* made = WINDOW::WindowT<long>::CreateMdiChild(
        [owner, kind](HWND hwnd) -> WINDOW::WindowT<long>* { return new SubDlg(hwnd, owner, kind); }, mdiClient,
        L"検索設定");
    return dynamic_cast<SubDlg*>(made);
}

SelectDlg* SubDlg::_create_host(int kind) {
    HWND dialog = WINDOW::Dialog::Create(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(kind), _hwnd,
                                         [](HWND hwnd) -> WINDOW::WindowT<int>* { return new SelectDlg(hwnd); });
    auto* host = dialog ? dynamic_cast<SelectDlg*>(WINDOW::FindWindowObject(dialog)) : nullptr;
    if (!host) return nullptr;

    SearchSettingsOwner* owner = _owner;
    auto search = [owner](SelConf& conf) { owner->FindNet(conf); };
    host->SetSearchCallback(search);
    if (auto* order = dynamic_cast<DisplayOrderDialog*>(host->Page(1))) order->SetDisplaySettingsCallback(search);
    _load = [host](std::shared_ptr<ObjectVar> tree) {
        host->SetShownSettings(tree);
        SelConf conf(tree);
        for (const auto& [index, page] : host->Pages())
            if (page) page->ShowConf(conf);
    };
    _save = [host](std::shared_ptr<ObjectVar> tree) {
        // Values no page reads keep what the tree holds.
        SelConf conf(tree);
        for (const auto& [index, page] : host->Pages())
            if (page) page->ReadConf(conf);
        conf.Save(tree);
    };
    _check = [host] {
        for (const auto& [index, page] : host->Pages())
            if (page) page->Check();
    };
    return host;
}

LRESULT SubDlg::OnCreate(HWND hwnd, UINT, WPARAM, LPARAM) {
    BaseMdiChild::OpenChildren().emplace_back(hwnd, _resizable);
    if (HFONT font = DialogFont()) SendMessageW(hwnd, WM_SETFONT, reinterpret_cast<WPARAM>(font), TRUE);
    SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    AddControlParent(hwnd);
    SetSizingStyles(hwnd, _resizable);
    if (HMENU menu = GetSystemMenu(hwnd, FALSE)) {
        DeleteMenu(menu, 6, MF_BYPOSITION);
        InsertMenuW(menu, 6, MF_BYPOSITION | MF_STRING, SC_CLOSE, L"閉じる(&C)");
        InsertMenuW(menu, 7, MF_BYPOSITION | MF_SEPARATOR, 0, nullptr);
        InsertMenuW(menu, 8, MF_BYPOSITION | MF_STRING, SC_NEXTWINDOW, L"次のウィンドウに移る(&T)");
    }
    return 0;
}

LRESULT SubDlg::OnDestroy(HWND hwnd, UINT message, WPARAM, LPARAM) {
    auto& children = BaseMdiChild::OpenChildren();
    children.erase(std::remove_if(children.begin(), children.end(),
                                  [hwnd](const BaseMdiChild::ChildEntry& e) { return e.first == hwnd; }),
                   children.end());
    if (MdiOwner* mdi = BaseMdiChild::DefaultOwner()) mdi->UpdateWindowMenu(message);
    SetWindowLongPtrW(hwnd, GWLP_USERDATA, 0);
    HWND mdiClient = GetParent(hwnd);
    delete _host;
    _host = nullptr;
    delete this;
    if (mdiClient) {
        ShowScrollBar(mdiClient, SB_HORZ, FALSE);
        ShowScrollBar(mdiClient, SB_VERT, FALSE);
    }
    return 0;
}

namespace {
struct QueryAnswer {
    LRESULT answer = 0x534B0000;
};
BOOL CALLBACK AskDialogChild(HWND child, LPARAM param) {
    auto* query = reinterpret_cast<QueryAnswer*>(param);
    if (SYSTEM::GetClassNameString(child) != L"#32770") return TRUE;
    LRESULT answer = SendMessageW(child, WM_USER, 0, 0);
    if ((static_cast<ULONG_PTR>(answer) >> 16 & 0xFFFF) != 0x534B) return TRUE;
    query->answer = 0x534B0000 | (answer & 0xFFFF);
    return FALSE;
}
}  // namespace

LRESULT SubDlg::OnQuery(HWND hwnd, UINT, WPARAM, LPARAM) {
    QueryAnswer query;
    EnumChildWindows(hwnd, AskDialogChild, reinterpret_cast<LPARAM>(&query));
    return query.answer;
}

void SubDlg::UpdateClientScrollBars(HWND mdiClient) {
    if (!mdiClient) return;
    RECT client{};
    GetClientRect(mdiClient, &client);
    bool horizontal = false, vertical = false;
    for (HWND child = GetWindow(mdiClient, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
        RECT rc{};
        GetWindowRect(child, &rc);
        MapWindowPoints(nullptr, mdiClient, reinterpret_cast<POINT*>(&rc), 2);
        horizontal = horizontal || rc.right > client.right || rc.left < client.left;
        vertical = vertical || rc.bottom > client.bottom || rc.top < client.top;
    }
    ShowScrollBar(mdiClient, SB_HORZ, horizontal);
    ShowScrollBar(mdiClient, SB_VERT, vertical);
}
