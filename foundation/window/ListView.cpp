#include "foundation/window/ListView.h"

#include <commctrl.h>

#include "foundation/StringUtil.h"

namespace WINDOW {

int ListView::GetItemCount() const {
    return _hwnd ? static_cast<int>(SendMessageW(_hwnd, LVM_GETITEMCOUNT, 0, 0)) : 0;
}

int ListView::GetColumnCount() const {
    if (!_hwnd) return 0;
    HWND header = reinterpret_cast<HWND>(SendMessageW(_hwnd, LVM_GETHEADER, 0, 0));
    return header ? static_cast<int>(SendMessageW(header, HDM_GETITEMCOUNT, 0, 0)) : 0;
}

void ListView::Reset() {
    if (!_hwnd) return;
    SendMessageW(_hwnd, LVM_DELETEALLITEMS, 0, 0);
    for (int column = GetColumnCount() - 1; column >= 0; --column)
        SendMessageW(_hwnd, LVM_DELETECOLUMN, static_cast<WPARAM>(column), 0);
    _columns = 0;
}

std::vector<std::vector<std::wstring>> ListView::GetAllItems() const {
    std::vector<std::vector<std::wstring>> rows;
    const int count = GetItemCount();
    const int columns = GetColumnCount();
    rows.reserve(static_cast<size_t>(count));
    for (int row = 0; row < count; ++row) {
        std::vector<std::wstring> cells;
        for (int column = 0; column < columns; ++column) {
            wchar_t buf[1024] = {};
            LVITEMW item{};
            item.iSubItem = column;
            item.pszText = buf;
            item.cchTextMax = 1024;
            SendMessageW(_hwnd, LVM_GETITEMTEXTW, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&item));
            buf[1023] = L'\0';
            cells.emplace_back(buf);
        }
        rows.push_back(std::move(cells));
    }
    return rows;
}

std::vector<std::vector<std::string>> ListView::GetAllItemsAnsi() const {
    std::vector<std::vector<std::string>> rows;
    for (const auto& wideRow : GetAllItems()) {
        std::vector<std::string> row;
        for (const auto& cell : wideRow) row.push_back(STRING::WideToMultiByte(cell, CP_ACP));
        rows.push_back(std::move(row));
    }
    return rows;
}

int ListView::AddColumn(const std::wstring& title, int width) {
    LVCOLUMNW column{};
    column.mask = LVCF_TEXT | LVCF_WIDTH | LVCF_SUBITEM;
    column.pszText = const_cast<wchar_t*>(title.c_str());
    column.cx = width;
    const int index = GetColumnCount();
    column.iSubItem = index;
    const int added = static_cast<int>(
        SendMessageW(_hwnd, LVM_INSERTCOLUMNW, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&column)));
    if (added >= 0) _columns = added + 1;
    return added;
}

int ListView::AddRow(const std::vector<std::wstring>& cells, LPARAM data) {
    if (!_hwnd || cells.empty()) return -1;
    LVITEMW item{};
    item.mask = LVIF_TEXT | LVIF_PARAM;
    item.iItem = GetItemCount();
    item.pszText = const_cast<wchar_t*>(cells[0].c_str());
    item.lParam = data;
    const int row = static_cast<int>(SendMessageW(_hwnd, LVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&item)));
    if (row < 0) return row;
    for (size_t i = 1; i < cells.size(); ++i) {
        LVITEMW sub{};
        sub.iSubItem = static_cast<int>(i);
        sub.pszText = const_cast<wchar_t*>(cells[i].c_str());
        SendMessageW(_hwnd, LVM_SETITEMTEXTW, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&sub));
    }
    return row;
}

std::wstring ListCellText(HWND list, int item, int column) {
    std::wstring buffer(256, L'\0');
    for (;;) {
        LVITEMW lv{};
        lv.iSubItem = column;
        lv.pszText = buffer.data();
        lv.cchTextMax = static_cast<int>(buffer.size());
        const int length = static_cast<int>(
            SendMessageW(list, LVM_GETITEMTEXTW, static_cast<WPARAM>(item), reinterpret_cast<LPARAM>(&lv)));
        if (length < static_cast<int>(buffer.size()) - 1) {
            buffer.resize(static_cast<size_t>(length));
            return buffer;
        }
        buffer.resize(buffer.size() * 2);
    }
}

void SetListCellText(HWND list, int item, int column, const std::wstring& text) {
    LVITEMW lv{};
    lv.iSubItem = column;
    lv.pszText = const_cast<wchar_t*>(text.c_str());
    SendMessageW(list, LVM_SETITEMTEXTW, static_cast<WPARAM>(item), reinterpret_cast<LPARAM>(&lv));
}

}  // namespace WINDOW
