#include "foundation/window/Toolbar.h"

#include "foundation/window/BaseMdiChild.h"

namespace WINDOW {

namespace {
constexpr int kSpacing = 6;
constexpr int kIndent = 3;
}  // namespace

const std::map<int, int>& Toolbar::IconSizeTable() {
    static const std::map<int, int> table = {{0, 16}, {1, 32}, {2, 48}};
    return table;
}

std::unique_ptr<Toolbar> Toolbar::Create(HWND parent, HINSTANCE instance) {
    HWND hwnd = CreateWindowExW(0, TOOLBARCLASSNAMEW, nullptr,
                                WS_CHILD | WS_VISIBLE | WS_BORDER | TBSTYLE_FLAT | TBSTYLE_TOOLTIPS, 0, 0, 0, 0,
                                parent, reinterpret_cast<HMENU>(static_cast<INT_PTR>(kControlId)), instance, nullptr);
    if (!hwnd) return nullptr;
    SendMessageW(hwnd, TB_BUTTONSTRUCTSIZE, sizeof(TBBUTTON), 0);
    SendMessageW(hwnd, TB_SETINDENT, kIndent, 0);
    TBMETRICS metrics{};
    metrics.cbSize = sizeof(metrics);
    metrics.dwMask = TBMF_BUTTONSPACING;
    metrics.cxButtonSpacing = kSpacing;
    metrics.cyButtonSpacing = kSpacing;
    SendMessageW(hwnd, TB_SETMETRICS, 0, reinterpret_cast<LPARAM>(&metrics));
    return std::unique_ptr<Toolbar>(new Toolbar(hwnd, instance));
}

Toolbar::Toolbar(HWND hwnd, HINSTANCE instance) : _hwnd(hwnd), _instance(instance) {
    for (const auto& [key, size] : IconSizeTable())
        _imageLists[key] = ImageList_Create(size, size, ILC_COLOR32 | ILC_MASK, 0, 0);
}

Toolbar::~Toolbar() {
    if (IsWindow(_hwnd)) SendMessageW(_hwnd, TB_SETIMAGELIST, 0, 0);
    for (auto& [key, list] : _imageLists)
        if (list) ImageList_Destroy(list);
}

void Toolbar::SetButtons(const std::vector<ToolbarButton>& buttons) {
    for (auto& [key, list] : _imageLists) ImageList_Remove(list, -1);
    _iconIndex.clear();
    _entries.clear();

    auto addIcon = [this](int iconId, bool overflow) {
        int index = -1;
        for (const auto& [key, list] : _imageLists) {
            const int size = IconSizeTable().at(key);
            HICON icon = nullptr;
            if (overflow) {
                std::wstring error;
                icon = SYSTEM::LoadIconImage(error, iconId, size, size, _instance);
            } else {
                icon = static_cast<HICON>(
                    LoadImageW(_instance, MAKEINTRESOURCEW(iconId), IMAGE_ICON, size, size, 0));
            }
            // A missing icon keeps its place, so that every list has the
            // same indices.
            const bool owned = icon != nullptr;
            if (!icon) icon = LoadIconW(nullptr, IDI_APPLICATION);
            index = ImageList_ReplaceIcon(list, -1, icon);
            if (owned) DestroyIcon(icon);
        }
        return index;
    };

    std::vector<TBBUTTON> tb;
    int separators = 0;
    for (const auto& row : buttons) {
        TBBUTTON b{};
        if (row.command < 0) {
            b.iBitmap = row.iconOrWidth;
            b.idCommand = kFirstSeparatorId + separators++;
            b.fsStyle = BTNS_SEP;
            _entries.push_back(Entry{b.idCommand, row.text, row.iconOrWidth, -1, true, true});
        } else {
            auto found = _iconIndex.find(row.iconOrWidth);
            int index = found != _iconIndex.end() ? found->second : addIcon(row.iconOrWidth, false);
            _iconIndex[row.iconOrWidth] = index;
            b.iBitmap = index;
            b.idCommand = row.command;
            b.fsState = TBSTATE_ENABLED;
            b.fsStyle = BTNS_AUTOSIZE;
            b.iString = -1;
            _entries.push_back(Entry{row.command, row.text, 0, index, true, false});
        }
        tb.push_back(b);
    }

    TBBUTTON overflow{};
    overflow.iBitmap = addIcon(kOverflowIcon, true);
    overflow.idCommand = kOverflowCommand;
    overflow.fsState = TBSTATE_ENABLED | TBSTATE_HIDDEN;
    overflow.fsStyle = BTNS_DROPDOWN;
    overflow.iString = -1;
    tb.push_back(overflow);
    _overflowCommand = kOverflowCommand;

    // Buttons set earlier go first.
    while (SendMessageW(_hwnd, TB_BUTTONCOUNT, 0, 0) > 0) SendMessageW(_hwnd, TB_DELETEBUTTON, 0, 0);
    SendMessageW(_hwnd, TB_SETIMAGELIST, 0, reinterpret_cast<LPARAM>(_imageLists.at(_key)));
    SendMessageW(_hwnd, TB_ADDBUTTONSW, tb.size(), reinterpret_cast<LPARAM>(tb.data()));
    SetIconSize(_key);
}

void Toolbar::SetIconSize(int key) {
    const int size = IconSizeTable().at(key);
    _key = key;
    for (const auto& entry : _entries) {
        if (entry.separator) continue;
        TBBUTTONINFOW info{};
        info.cbSize = sizeof(info);
        info.dwMask = TBIF_SIZE;
        info.cx = static_cast<WORD>(size);
        SendMessageW(_hwnd, TB_SETBUTTONINFOW, static_cast<WPARAM>(entry.command), reinterpret_cast<LPARAM>(&info));
    }
    SendMessageW(_hwnd, TB_SETIMAGELIST, 0, reinterpret_cast<LPARAM>(_imageLists.at(key)));
    _compute_total_width();
    Resize();
}

void Toolbar::_compute_total_width() {
    const int size = IconSizeTable().at(_key);
    int total = 0;
    for (const auto& entry : _entries) {
        if (!entry.shown) continue;
        int width = entry.separatorWidth;
        if (!entry.separator) {
            TBBUTTONINFOW info{};
            info.cbSize = sizeof(info);
            info.dwMask = TBIF_SIZE;
            SendMessageW(_hwnd, TB_GETBUTTONINFOW, static_cast<WPARAM>(entry.command),
                         reinterpret_cast<LPARAM>(&info));
            width = info.cx;
        }
        total += kSpacing + width;
    }
    _totalWidth = total + size + 9;
}

void Toolbar::Resize() {
    SendMessageW(_hwnd, TB_AUTOSIZE, 0, 0);
    RECT rc{};
    GetWindowRect(_hwnd, &rc);
    const int available = rc.right - rc.left;
    const int icon = GetIconSize();
    if (_totalWidth > available) {
        int x = kIndent;
        for (const auto& entry : _entries) {
            if (!entry.shown) continue;
            x += kSpacing + (entry.separator ? entry.separatorWidth : icon);
            const bool hide = x + icon + kSpacing > available;
            SendMessageW(_hwnd, TB_HIDEBUTTON, static_cast<WPARAM>(entry.command), MAKELPARAM(hide, 0));
        }
        SendMessageW(_hwnd, TB_HIDEBUTTON, static_cast<WPARAM>(_overflowCommand), MAKELPARAM(FALSE, 0));
    } else {
        for (const auto& entry : _entries)
            if (entry.shown)
                SendMessageW(_hwnd, TB_HIDEBUTTON, static_cast<WPARAM>(entry.command), MAKELPARAM(FALSE, 0));
        SendMessageW(_hwnd, TB_HIDEBUTTON, static_cast<WPARAM>(_overflowCommand), MAKELPARAM(TRUE, 0));
    }
    UpdateWindow(_hwnd);
}

int Toolbar::GetIconSize() const {
    int cx = 0, cy = 0;
    auto it = _imageLists.find(_key);
    if (it == _imageLists.end() || !ImageList_GetIconSize(it->second, &cx, &cy)) return 0;
    return cx;
}

bool Toolbar::IsButtonHidden(int command) const {
    const LRESULT state = SendMessageW(_hwnd, TB_GETSTATE, static_cast<WPARAM>(command), 0);
    return state != -1 && (state & TBSTATE_HIDDEN) != 0;
}

std::wstring Toolbar::GetButtonText(int command) const {
    for (const auto& entry : _entries)
        if (!entry.separator && entry.command == command) return entry.text;
    return std::wstring();
}

HMENU Toolbar::BuildOverflowMenu() const {
    HMENU menu = CreatePopupMenu();
    for (const auto& entry : _entries) {
        if (entry.separator || !entry.shown) continue;
        const LRESULT state = SendMessageW(_hwnd, TB_GETSTATE, static_cast<WPARAM>(entry.command), 0);
        if (state == -1 || !(state & TBSTATE_HIDDEN)) continue;
        const UINT flags = MF_STRING | ((state & TBSTATE_ENABLED) ? 0 : MF_GRAYED);
        AppendMenuW(menu, flags, static_cast<UINT_PTR>(entry.command), entry.text.c_str());
    }
    return menu;
}

void Toolbar::ShowDropDown(const NMTOOLBARW* notification, HWND owner) {
    if (notification && notification->iItem != _overflowCommand) return;
    HMENU menu = BuildOverflowMenu();
    RECT rc{};
    SendMessageW(_hwnd, TB_GETRECT, static_cast<WPARAM>(_overflowCommand), reinterpret_cast<LPARAM>(&rc));
    MapWindowPoints(_hwnd, nullptr, reinterpret_cast<POINT*>(&rc), 2);
    TPMPARAMS params{};
    params.cbSize = sizeof(params);
    params.rcExclude = rc;
    TrackPopupMenuEx(menu, 0, rc.left, rc.bottom, owner, &params);
    DestroyMenu(menu);
}

}  // namespace WINDOW
