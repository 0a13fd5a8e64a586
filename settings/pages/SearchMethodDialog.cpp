#include "settings/pages/SearchMethodDialog.h"

#include "foundation/window/ListBase.h"
#include "resources/settings_ids.h"
#include "settings/pages/HostDialog.h"
#include "settings/pages/PingDialog.h"
#include "settings/pages/RouteDialog.h"

const std::map<int, std::wstring>& SearchTypeTable() {
    static const std::map<int, std::wstring> table{
        {FINDTYPE_WORKGROUP, L"Windowsが認識しているホスト"}, {FINDTYPE_PING, L"IPアドレス"}, {FINDTYPE_ROUTE, L"ルート"}};
    return table;
}

namespace {
template <class Page>
std::unique_ptr<SelConfDialog> MakeSubPage(int templateId, HWND parent) {
    Page* made = nullptr;
    WINDOW::Dialog::Create(templateId, parent, [&made](HWND hwnd) -> WINDOW::WindowT<int>* {
        made = new Page(hwnd);
        return made;
    });
    return std::unique_ptr<SelConfDialog>(made);
}
}  // namespace

SearchMethodDialog::SearchMethodDialog(HWND hwnd) : SelConfDialog(hwnd) {
    SetCommand(IDC_METHOD_TYPE, [this](WORD code, LPARAM) {
        if (code == CBN_SELCHANGE) _show_only(_selected_type());
    });
    _pages[FINDTYPE_WORKGROUP] = MakeSubPage<HostDialog>(IDD_HOST_PAGE, hwnd);
    _pages[FINDTYPE_PING] = MakeSubPage<PingDialog>(IDD_PING_PAGE, hwnd);
    _pages[FINDTYPE_ROUTE] = MakeSubPage<RouteDialog>(IDD_ROUTE_PAGE, hwnd);

    AddCheck(hwnd, [this] { _pages.at(_selected_type())->Check(); });

    WINDOW::ComboBox types(hwnd, IDC_METHOD_TYPE);
    for (const auto& [value, text] : SearchTypeTable()) {
        int index = types.InsertString(-1, text);
        types.SetItemData(index, value);
    }

    RECT marker{};
    GetWindowRect(GetDlgItem(hwnd, IDC_METHOD_MARKER), &marker);
    MapWindowPoints(nullptr, hwnd, reinterpret_cast<POINT*>(&marker), 2);
    for (const auto& [type, page] : _pages)
        if (page) SetWindowPos(page->Handle(), nullptr, marker.left, marker.top, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
}

SearchMethodDialog::~SearchMethodDialog() {
    // The sub-pages stop their threads and callbacks before this page's
    // window (their parent) goes.
    _pages.clear();
}

SelConfDialog* SearchMethodDialog::SubPage(int findType) const {
    auto it = _pages.find(findType);
    return it == _pages.end() ? nullptr : it->second.get();
}

int SearchMethodDialog::_selected_type() const {
    WINDOW::ComboBox types(_hwnd, IDC_METHOD_TYPE);
    int index = types.GetCurSel();
    return index < 0 ? FINDTYPE_WORKGROUP : static_cast<int>(types.GetItemData(index));
}

void SearchMethodDialog::_show_only(int findType) {
    for (const auto& [type, page] : _pages)
        if (page) ShowWindow(page->Handle(), type == findType ? SW_SHOW : SW_HIDE);
}

void SearchMethodDialog::ShowConf(SelConf& conf) {
    // A mode this page does not offer shows as the default one.
    int type = conf.FindType()->Value();
    if (_pages.count(type) == 0) type = FINDTYPE_WORKGROUP;
    WINDOW::ComboBox types(_hwnd, IDC_METHOD_TYPE);
    types.SetCurSel(types.FindItemData(type));
    _show_only(type);
    for (const auto& [key, page] : _pages)
        if (page) page->ShowConf(conf);
}

void SearchMethodDialog::ReadConf(SelConf& conf) {
    int type = _selected_type();
    _pages.at(type)->ReadConf(conf);
    conf.FindType()->Value() = static_cast<FindType>(type);
}
