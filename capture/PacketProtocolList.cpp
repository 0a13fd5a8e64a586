#include "capture/PacketProtocolList.h"

#include <algorithm>

#include "capture/FilterTables.h"

std::vector<std::wstring> PacketProtocolList::SortedNames() {
    std::vector<std::wstring> names;
    for (const auto& [number, name] : ProtocolNameTable()) names.push_back(name);
    std::sort(names.begin(), names.end());
    return names;
}

PacketProtocolList::PacketProtocolList(HWND dialog, int controlId) : WINDOW::CommonControl(dialog, controlId) {
    const LRESULT style = SendMessageW(_hwnd, LVM_GETEXTENDEDLISTVIEWSTYLE, 0, 0);
    SendMessageW(_hwnd, LVM_SETEXTENDEDLISTVIEWSTYLE, 0, static_cast<LPARAM>(style) | LVS_EX_CHECKBOXES);
    // An empty small image list of 20 pixels' height spaces the rows.
    _images = ImageList_Create(5, 20, ILC_COLOR4, 1, 1);
    if (_images) SendMessageW(_hwnd, LVM_SETIMAGELIST, LVSIL_SMALL, reinterpret_cast<LPARAM>(_images));
    const auto names = SortedNames();
    for (size_t i = 0; i < names.size(); ++i) {
        LVITEMW item{};
        item.mask = LVIF_TEXT | LVIF_STATE;
        item.iItem = static_cast<int>(i);
        item.pszText = const_cast<wchar_t*>(names[i].c_str());
        item.state = INDEXTOSTATEIMAGEMASK(1);
        item.stateMask = LVIS_STATEIMAGEMASK;
        SendMessageW(_hwnd, LVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&item));
    }
}

PacketProtocolList::~PacketProtocolList() {
    // The list view may outlive this object; it must not keep a freed list.
    if (_images) {
        if (IsWindow(_hwnd)) SendMessageW(_hwnd, LVM_SETIMAGELIST, LVSIL_SMALL, 0);
        ImageList_Destroy(_images);
    }
}

int PacketProtocolList::GetItemCount() const { return static_cast<int>(SendMessageW(_hwnd, LVM_GETITEMCOUNT, 0, 0)); }

std::wstring PacketProtocolList::GetName(int index) const {
    wchar_t buffer[1024] = {};
    LVITEMW item{};
    item.iSubItem = 0;
    item.pszText = buffer;
    item.cchTextMax = 1024;
    SendMessageW(_hwnd, LVM_GETITEMTEXTW, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&item));
    return buffer;
}

bool PacketProtocolList::IsChecked(int index) const {
    const UINT state =
        static_cast<UINT>(SendMessageW(_hwnd, LVM_GETITEMSTATE, static_cast<WPARAM>(index), LVIS_STATEIMAGEMASK));
    return (state >> 12) == 2;
}

void PacketProtocolList::SetChecked(int index, bool checked) {
    LVITEMW item{};
    item.state = INDEXTOSTATEIMAGEMASK(checked ? 2 : 1);
    item.stateMask = LVIS_STATEIMAGEMASK;
    SendMessageW(_hwnd, LVM_SETITEMSTATE, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&item));
}

std::vector<std::wstring> PacketProtocolList::GetCheckedNames() const {
    std::vector<std::wstring> names;
    for (int i = 0; i < GetItemCount(); ++i)
        if (IsChecked(i)) names.push_back(GetName(i));
    return names;
}

void PacketProtocolList::CheckAll(bool checked) { SetChecked(-1, checked); }

void PacketProtocolList::CheckNames(const std::vector<std::wstring>& names) {
    for (int i = 0; i < GetItemCount(); ++i)
        SetChecked(i, std::find(names.begin(), names.end(), GetName(i)) != names.end());
}
