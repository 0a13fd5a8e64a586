#include "foundation/window/Toolbar.h"

#include "foundation/Dpi.h"

#include <algorithm>
#include <cstring>

#include "foundation/window/BaseMdiChild.h"

namespace WINDOW {

namespace {
constexpr int kSpacing = 6;
constexpr int kIndent = 3;

// Copies the image of an icon resource that is exactly size x size pixels
// of 32 bits into a top-down 32-bit bitmap whose rows are `stride` pixels
// apart; false (nothing copied) when the icon has no such image.
bool CopyIconPixels(HINSTANCE instance, int id, int size, DWORD* to, size_t stride) {
    HRSRC group = FindResourceW(instance, MAKEINTRESOURCEW(id), RT_GROUP_ICON);
    if (!group) return false;
    auto* directory = static_cast<BYTE*>(LockResource(LoadResource(instance, group)));
    if (!directory) return false;
    const int entry = LookupIconIdFromDirectoryEx(directory, TRUE, size, size, LR_DEFAULTCOLOR);
    HRSRC image = entry ? FindResourceW(instance, MAKEINTRESOURCEW(entry), RT_ICON) : nullptr;
    if (!image) return false;
    const DWORD bytes = SizeofResource(instance, image);
    const auto* header = static_cast<const BITMAPINFOHEADER*>(LockResource(LoadResource(instance, image)));
    // A PNG image or any other depth is left to the system's icon loader.
    if (!header || bytes < sizeof(BITMAPINFOHEADER) || header->biSize < sizeof(BITMAPINFOHEADER) ||
        header->biWidth != size || header->biHeight != 2 * size || header->biBitCount != 32 ||
        header->biCompression != BI_RGB)
        return false;
    const size_t rowBytes = static_cast<size_t>(size) * 4;
    if (header->biSize + rowBytes * size > bytes) return false;
    const BYTE* rows = reinterpret_cast<const BYTE*>(header) + header->biSize;
    // The icon's colour image is stored bottom-up.
    for (int y = 0; y < size; ++y) std::memcpy(to + stride * y, rows + rowBytes * (size - 1 - y), rowBytes);
    return true;
}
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

Toolbar::Toolbar(HWND hwnd, HINSTANCE instance)
    : _hwnd(hwnd), _instance(instance), _dpi(SYSTEM::WindowDpi(GetParent(hwnd))) {
    _create_image_lists();
}

int Toolbar::_pixels(int key) const { return SYSTEM::ScaleForDpi(IconSizeTable().at(key), _dpi); }

void Toolbar::_create_image_lists() {
    for (auto& [key, list] : _imageLists)
        if (list) ImageList_Destroy(list);
    _imageLists.clear();
    _filled.clear();
    for (const auto& [key, size] : IconSizeTable()) {
        const int pixels = _pixels(key);
        _imageLists[key] = ImageList_Create(pixels, pixels, ILC_COLOR32 | ILC_MASK, 0, 0);
    }
}

void Toolbar::SetDpi(int dpi) {
    if (dpi <= 0 || dpi == _dpi) return;
    _dpi = dpi;
    // The toolbar lets go of the list it shows before the lists go.
    SendMessageW(_hwnd, TB_SETIMAGELIST, 0, 0);
    _create_image_lists();
    SetIconSize(_key);
}

void Toolbar::_fill_image_list(int key) {
    if (_filled.count(key)) return;
    HIMAGELIST list = _imageLists.at(key);
    const int size = _pixels(key);
    ImageList_Remove(list, -1);
    _filled.insert(key);
    if (_icons.empty()) return;

    // The program's icons are 32-bit images of each size: they go into the
    // list as one strip in one call (README, "Performance notes").
    const int count = static_cast<int>(_icons.size());
    std::vector<bool> inStrip(_icons.size(), false);
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(info.bmiHeader);
    info.bmiHeader.biWidth = size * count;
    info.bmiHeader.biHeight = -size;  // top-down
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    HBITMAP strip = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    if (strip && bits) {
        auto* pixels = static_cast<DWORD*>(bits);
        std::fill(pixels, pixels + static_cast<size_t>(size) * size * count, 0);
        for (int i = 0; i < count; ++i)
            inStrip[i] = CopyIconPixels(_instance, _icons[i], size, pixels + static_cast<size_t>(i) * size,
                                        static_cast<size_t>(size) * count);
        if (ImageList_Add(list, strip, nullptr) < 0) std::fill(inStrip.begin(), inStrip.end(), false);
    }
    if (strip) DeleteObject(strip);
    if (ImageList_GetImageCount(list) != count) {
        ImageList_Remove(list, -1);
        ImageList_SetImageCount(list, static_cast<UINT>(count));
        std::fill(inStrip.begin(), inStrip.end(), false);
    }

    // Any other image goes in by itself; a missing icon keeps its place, so
    // that every list has the same indices.
    for (int i = 0; i < count; ++i) {
        if (inStrip[i]) continue;
        std::wstring error;
        HICON icon = SYSTEM::LoadIconImage(error, _icons[i], size, size, _instance);
        const bool owned = icon != nullptr;
        if (!icon) icon = LoadIconW(nullptr, IDI_APPLICATION);
        ImageList_ReplaceIcon(list, i, icon);
        if (owned) DestroyIcon(icon);
    }
}

Toolbar::~Toolbar() {
    if (IsWindow(_hwnd)) SendMessageW(_hwnd, TB_SETIMAGELIST, 0, 0);
    for (auto& [key, list] : _imageLists)
        if (list) ImageList_Destroy(list);
}

void Toolbar::SetButtons(const std::vector<ToolbarButton>& buttons) {
    _icons.clear();
    _filled.clear();
    _iconIndex.clear();
    _entries.clear();

    // Only the icons of the size shown are loaded now; the other sizes when
    // the toolbar first changes to them (README, "Performance notes").
    auto addIcon = [this](int iconId) {
        _icons.push_back(iconId);
        return static_cast<int>(_icons.size()) - 1;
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
            int index = found != _iconIndex.end() ? found->second : addIcon(row.iconOrWidth);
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
    overflow.iBitmap = addIcon(kOverflowIcon);
    overflow.idCommand = kOverflowCommand;
    overflow.fsState = TBSTATE_ENABLED | TBSTATE_HIDDEN;
    overflow.fsStyle = BTNS_DROPDOWN;
    overflow.iString = -1;
    tb.push_back(overflow);
    _overflowCommand = kOverflowCommand;

    _fill_image_list(_key);

    // Buttons set earlier go first.
    while (SendMessageW(_hwnd, TB_BUTTONCOUNT, 0, 0) > 0) SendMessageW(_hwnd, TB_DELETEBUTTON, 0, 0);
    SendMessageW(_hwnd, TB_SETIMAGELIST, 0, reinterpret_cast<LPARAM>(_imageLists.at(_key)));
    SendMessageW(_hwnd, TB_ADDBUTTONSW, tb.size(), reinterpret_cast<LPARAM>(tb.data()));
    SetIconSize(_key);
}

void Toolbar::SetIconSize(int key) {
    const int size = _pixels(key);
    _fill_image_list(key);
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
    const int size = _pixels(_key);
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

void Toolbar::SetButtonShown(int command, bool shown) {
    for (auto& entry : _entries) {
        if (entry.command != command || entry.shown == shown) continue;
        entry.shown = shown;
        SendMessageW(_hwnd, TB_HIDEBUTTON, static_cast<WPARAM>(command), MAKELPARAM(shown ? FALSE : TRUE, 0));
        _compute_total_width();
        Resize();
        return;
    }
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
