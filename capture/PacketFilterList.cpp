#include "capture/PacketFilterList.h"

#include <commctrl.h>

#include <algorithm>
#include <map>
#include <string>
#include <utility>

#include "capture/FilterTables.h"

namespace {

struct Column {
    const wchar_t* title;
    int width;
};

const std::map<int, Column>& Columns() {
    static const std::map<int, Column> columns = {
        {0, {L"選択", 40}},
        {1, {L"条件", 50}},
        {2, {L"項目", 140}},
        {3, {L"値", 605}},
    };
    return columns;
}

void SetCell(HWND list, int row, int column, const std::wstring& text) {
    LVITEMW item{};
    item.iSubItem = column;
    item.pszText = const_cast<wchar_t*>(text.c_str());
    SendMessageW(list, LVM_SETITEMTEXTW, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&item));
}

}  // namespace

void PacketFilterList::Init() {
    const LRESULT style = SendMessageW(_hwnd, LVM_GETEXTENDEDLISTVIEWSTYLE, 0, 0);
    SendMessageW(_hwnd, LVM_SETEXTENDEDLISTVIEWSTYLE, 0,
                 static_cast<LPARAM>(style) | LVS_EX_CHECKBOXES | LVS_EX_FULLROWSELECT);
    for (const auto& [index, column] : Columns()) {
        LVCOLUMNW lv{};
        lv.mask = LVCF_FMT | LVCF_WIDTH | LVCF_TEXT;
        lv.fmt = LVCFMT_LEFT;
        lv.cx = column.width;
        lv.pszText = const_cast<wchar_t*>(column.title);
        SendMessageW(_hwnd, LVM_INSERTCOLUMNW, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&lv));
    }
    HWND header = reinterpret_cast<HWND>(SendMessageW(_hwnd, LVM_GETHEADER, 0, 0));
    for (const auto& [index, column] : Columns()) {
        if (index == 3) continue;
        HDITEMW item{};
        item.mask = HDI_FORMAT;
        SendMessageW(header, HDM_GETITEMW, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&item));
        item.fmt |= HDF_FIXEDWIDTH;
        SendMessageW(header, HDM_SETITEMW, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&item));
    }
    headerId = header ? GetDlgCtrlID(header) : 0;
}

void PacketFilterList::Redraw() {
    SendMessageW(_hwnd, WM_SETREDRAW, FALSE, 0);
    SendMessageW(_hwnd, LVM_DELETEALLITEMS, 0, 0);
    for (size_t i = 0; i < rows.size(); ++i) {
        LVITEMW item{};
        item.mask = LVIF_TEXT | LVIF_STATE;
        item.iItem = static_cast<int>(i);
        item.pszText = const_cast<wchar_t*>(L"");
        item.state = INDEXTOSTATEIMAGEMASK(kUnchecked);
        item.stateMask = LVIS_STATEIMAGEMASK;
        const int row = static_cast<int>(
            SendMessageW(_hwnd, LVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&item)));
        SetRowTexts(row, rows[i]);
    }
    SendMessageW(_hwnd, WM_SETREDRAW, TRUE, 0);
    InvalidateRect(_hwnd, nullptr, TRUE);
    UpdateWindow(_hwnd);
}

void PacketFilterList::SetRowTexts(int index, const IP::ScopeEntry& entry) {
    SetCell(_hwnd, index, 2, FilterItemTable().at(entry.item).first);
    SetCell(_hwnd, index, 1, FilterActionTable().at(entry.action).first);
    SetCell(_hwnd, index, 3, entry.text);
}

void PacketFilterList::SetChecked(int index, bool checked) {
    LVITEMW item{};
    item.state = INDEXTOSTATEIMAGEMASK(checked ? kChecked : kUnchecked);
    item.stateMask = LVIS_STATEIMAGEMASK;
    SendMessageW(_hwnd, LVM_SETITEMSTATE, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&item));
}

bool PacketFilterList::IsChecked(int index) const {
    const UINT state = static_cast<UINT>(SendMessageW(_hwnd, LVM_GETITEMSTATE, static_cast<WPARAM>(index), LVIS_STATEIMAGEMASK));
    return (state >> 12) != kUnchecked;
}

int PacketFilterList::GetItemCount() const { return static_cast<int>(SendMessageW(_hwnd, LVM_GETITEMCOUNT, 0, 0)); }

std::vector<int> PacketFilterList::GetCheckedIndexes() const {
    std::vector<int> checked;
    for (int i = 0; i < GetItemCount(); ++i)
        if (IsChecked(i)) checked.push_back(i);
    return checked;
}

int PacketFilterList::CountItem(int item) const {
    return static_cast<int>(
        std::count_if(rows.begin(), rows.end(), [item](const IP::ScopeEntry& e) { return e.item == item; }));
}
