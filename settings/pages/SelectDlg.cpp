#include "settings/pages/SelectDlg.h"

#include <commctrl.h>

#include "foundation/window/EnterKey.h"
#include "foundation/window/WindowUtil.h"
#include "resources/settings_ids.h"
#include "settings/pages/DisplayOrderDialog.h"
#include "settings/pages/SearchMethodDialog.h"

namespace {
template <class Page>
SelectDlg::PageFactory MakeFactory(int templateId) {
    return [templateId](HINSTANCE instance, HWND parent) -> SelConfDialog* {
        HWND page = WINDOW::Dialog::Create(instance, MAKEINTRESOURCEW(templateId), parent,
                                           [](HWND hwnd) -> WINDOW::WindowT<int>* { return new Page(hwnd); });
        return page ? dynamic_cast<SelConfDialog*>(WINDOW::FindWindowObject(page)) : nullptr;
    };
}
}  // namespace

const std::map<int, SelectDlg::PageRow>& SelectDlg::PageTable() {
    static const std::map<int, PageRow> table{
        {0, {L"検索方法", MakeFactory<SearchMethodDialog>(IDD_SEARCH_METHOD)}},
        {1, {L"検索設定", MakeFactory<DisplayOrderDialog>(IDD_DISPLAY_ORDER)}},
    };
    return table;
}

SelectDlg::SelectDlg(HWND hwnd) : WINDOW::Dialog(hwnd) {
    InitCommonControls();
    HWND tab = GetDlgItem(hwnd, IDC_SELECT_TAB);
    for (const auto& [index, row] : PageTable()) {
        TCITEMW item{};
        item.mask = TCIF_TEXT;
        std::wstring caption = row.caption;
        item.pszText = caption.data();
        SendMessageW(tab, TCM_INSERTITEMW, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&item));
        _pages[index].reset(row.factory(GetModuleHandleW(nullptr), hwnd));
    }
    InputValueChecker::SetFocusFilter([hwnd](HWND newFocus) {
        auto* host = dynamic_cast<SelectDlg*>(WINDOW::FindWindowObject(hwnd));
        return !host || host->IsFocusFiltered(newFocus);
    });
    for (const auto& [index, page] : _pages)
        if (page) _place_page(page->Handle());
    SendMessageW(tab, TCM_SETCURSEL, 0, 0);
    _show_current();

    SetMsgHandler(WM_NOTIFY, [this](HWND h, UINT m, WPARAM w, LPARAM l) { return OnNotify(h, m, w, l); });
    SetMsgHandler(WM_SIZE, [this](HWND, UINT, WPARAM, LPARAM) -> INT_PTR {
        _show_scroll_bars(true);
        return 1;
    });
    SetMsgHandler(WM_CLOSE, [this](HWND, UINT, WPARAM, LPARAM) -> INT_PTR {
        OnCancel();
        return 1;
    });
    SetMsgHandler(WM_DESTROY, [this](HWND, UINT, WPARAM, LPARAM) -> INT_PTR {
        _pages.clear();
        return 1;
    });
    SetCommand(IDC_SELECT_SEARCH, [this](WORD, LPARAM) { OnSearch(); });
    SetCommand(IDC_SELECT_CLOSE, [this](WORD, LPARAM) { OnCancel(); });
    SetCommand(IDCANCEL, [this](WORD, LPARAM) { OnCancel(); });
}

SelectDlg::~SelectDlg() {
    // The pages stop their threads and callbacks while their windows live.
    _pages.clear();
    _search = nullptr;
}

SelConfDialog* SelectDlg::Page(int index) const {
    auto it = _pages.find(index);
    return it == _pages.end() ? nullptr : it->second.get();
}

bool SelectDlg::IsFocusFiltered(HWND newFocus) const {
    if (!newFocus || newFocus == GetDlgItem(_hwnd, IDC_SELECT_CLOSE)) return true;
    for (HWND w = GetParent(newFocus); w; w = GetParent(w))
        if (w == _hwnd) return false;
    return true;
}

void SelectDlg::_place_page(HWND page) {
    HWND tab = GetDlgItem(_hwnd, IDC_SELECT_TAB);
    RECT host{}, tabRect{}, display{};
    GetWindowRect(_hwnd, &host);
    GetWindowRect(tab, &tabRect);
    GetClientRect(tab, &display);
    SendMessageW(tab, TCM_ADJUSTRECT, FALSE, reinterpret_cast<LPARAM>(&display));
    MoveWindow(page, tabRect.left - host.left + display.left - 2, tabRect.top - host.top + display.top,
               display.right - display.left + 2, display.bottom - display.top + 2, TRUE);
}

void SelectDlg::_show_current() {
    int current = static_cast<int>(SendDlgItemMessageW(_hwnd, IDC_SELECT_TAB, TCM_GETCURSEL, 0, 0));
    for (const auto& [index, page] : _pages)
        if (page) ShowWindow(page->Handle(), index == current ? SW_SHOW : SW_HIDE);
}

INT_PTR SelectDlg::OnNotify(HWND, UINT, WPARAM, LPARAM lParam) {
    const auto* header = reinterpret_cast<const NMHDR*>(lParam);
    if (!header || header->idFrom != IDC_SELECT_TAB) return 0;
    if (header->code == TCN_SELCHANGING) {
        int current = static_cast<int>(SendDlgItemMessageW(_hwnd, IDC_SELECT_TAB, TCM_GETCURSEL, 0, 0));
        try {
            if (SelConfDialog* page = Page(current)) page->Check();
        } catch (const InputError& report) {
            report();
            SetWindowLongPtrW(_hwnd, DWLP_MSGRESULT, TRUE);
            return 1;
        }
        return 0;
    }
    if (header->code == TCN_SELCHANGE) _show_current();
    return 0;
}

void SelectDlg::OnSearch() {
    try {
        for (const auto& [index, page] : _pages) page->Check();
        SelConf conf(_shown);
        for (const auto& [index, page] : _pages) page->ReadConf(conf);
        if (SYSTEM::IsEnterKeyDown() &&
            SYSTEM::CenteredMessageBox(_hwnd, L"検索を開始します。\nよろしいですか？", L"検索設定",
                                       MB_YESNO | MB_ICONQUESTION) != IDYES)
            return;
        _search(conf);
        for (const auto& [index, page] : _pages) page->ShowConf(conf);
    } catch (const InputError& report) {
        report();
    }
}

void SelectDlg::OnCancel() {
    if (!SYSTEM::ConfirmOnEnterKey(L"キャンセルします。\nよろしいですか？", _hwnd)) return;
    HWND mdiClient = GetParent(GetParent(_hwnd));
    _show_scroll_bars(false);
    SendMessageW(mdiClient, WM_MDIDESTROY, reinterpret_cast<WPARAM>(GetParent(_hwnd)), 0);
}

void SelectDlg::_show_scroll_bars(bool show) {
    HWND mdiClient = GetParent(GetParent(_hwnd));
    if (!mdiClient) return;
    ShowScrollBar(mdiClient, SB_HORZ, show);
    ShowScrollBar(mdiClient, SB_VERT, show);
}
