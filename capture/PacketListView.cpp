#include "capture/PacketListView.h"

#include <commctrl.h>

#include "capture/PacketDlg.h"
#include "resources/capture_ids.h"

namespace {

constexpr const wchar_t* kTitles[] = {L"No.",    L"時間",       L"送信元", L"ポート",
                                      L"送信先", L"ポート",     L"プロトコル", L"長さ",
                                      L"パケット（バイナリー）", L"パケット（アスキー）"};
constexpr int kWidths[] = {45, 100, 120, 55, 120, 55, 85, 45, PacketListView::kDumpWidth, PacketListView::kDumpWidth};

void SetCell(HWND list, int item, int column, const std::wstring& text) {
    // A cell shows no more than kCellLength characters: it gets the start.
    std::wstring cell = text.size() > PacketListView::kCellLength ? text.substr(0, PacketListView::kCellLength) : text;
    LVITEMW lv{};
    lv.iSubItem = column;
    lv.pszText = cell.data();
    SendMessageW(list, LVM_SETITEMTEXTW, static_cast<WPARAM>(item), reinterpret_cast<LPARAM>(&lv));
}

void SetColumnWidth(HWND list, int column, int width) {
    LVCOLUMNW col{};
    col.mask = LVCF_WIDTH | LVCF_SUBITEM;
    col.cx = width;
    col.iSubItem = column;
    SendMessageW(list, LVM_SETCOLUMNW, static_cast<WPARAM>(column), reinterpret_cast<LPARAM>(&col));
}

}  // namespace

const wchar_t* const* PacketListView::ColumnTitles() { return kTitles; }

PacketListView::PacketListView(HWND dialog, PacketDlg* owner)
    : WINDOW::CommonControl(dialog, IDC_PCP_LIST), WINDOW::WindowSubclass(dialog, IDC_PCP_LIST), _owner(owner) {
    SendMessageW(_hwnd, LVM_SETEXTENDEDLISTVIEWSTYLE, LVS_EX_GRIDLINES | LVS_EX_FULLROWSELECT,
                 LVS_EX_GRIDLINES | LVS_EX_FULLROWSELECT);
    for (int i = 0; i < 10; ++i) {
        LVCOLUMNW col{};
        col.mask = LVCF_FMT | LVCF_TEXT | LVCF_WIDTH | LVCF_SUBITEM;
        col.fmt = LVCFMT_LEFT;
        col.cx = i == _hiddenColumn ? 0 : kWidths[i];
        col.pszText = const_cast<wchar_t*>(kTitles[i]);
        col.iSubItem = i;
        SendMessageW(_hwnd, LVM_INSERTCOLUMNW, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&col));
    }
    SubclassEvents().SetHandler(WM_NOTIFY, &PacketListView::_on_notify, this);
    SubclassEvents().SetHandler(kListNotify, &PacketListView::_on_list_notify, this);
}

PacketListView::~PacketListView() = default;

int PacketListView::RowCount() const { return static_cast<int>(std::min<size_t>(_rows.size(), kMaxRows)); }

void PacketListView::_insert_item(int index, const PacketRecord& record) {
    const std::wstring number = std::to_wstring(record.number);
    LVITEMW item{};
    item.mask = LVIF_TEXT;
    item.iItem = index;
    item.pszText = const_cast<wchar_t*>(number.c_str());
    const int at = static_cast<int>(SendMessageW(_hwnd, LVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&item)));
    if (at < 0) return;
    SetCell(_hwnd, at, 2, record.source);
    SetCell(_hwnd, at, 4, record.destination);
    SetCell(_hwnd, at, 3, record.sourcePort);
    SetCell(_hwnd, at, 5, record.destinationPort);
    SetCell(_hwnd, at, 7, std::to_wstring(record.length));
    SetCell(_hwnd, at, 6, record.protocolName);
    SetCell(_hwnd, at, 1, record.time);
    SetCell(_hwnd, at, 8, record.hexDump);
    SetCell(_hwnd, at, 9, record.textDump);
}

void PacketListView::InsertRow(int position, const PacketRecord& record) {
    if (position < 0) position = 0;
    if (static_cast<size_t>(position) > _rows.size()) position = static_cast<int>(_rows.size());
    _rows.insert(_rows.begin() + position, record);
    _insert_item(position, record);
    if (_rows.size() > static_cast<size_t>(kMaxRows)) {
        _rows.pop_front();
        SendMessageW(_hwnd, LVM_DELETEITEM, 0, 0);
    }
}

void PacketListView::AppendRows(std::deque<PacketRecord>&& records) {
    SendMessageW(_hwnd, WM_SETREDRAW, FALSE, 0);
    for (auto& record : records) {
        if (_rows.size() >= static_cast<size_t>(kMaxRows)) {
            _rows.pop_front();
            SendMessageW(_hwnd, LVM_DELETEITEM, 0, 0);
        }
        _rows.push_back(std::move(record));
        _insert_item(static_cast<int>(_rows.size()) - 1, _rows.back());
    }
    records.clear();
    SendMessageW(_hwnd, WM_SETREDRAW, TRUE, 0);
    InvalidateRect(_hwnd, nullptr, TRUE);
}

void PacketListView::ClearRows() {
    _runningNumber = 0;
    _rows.clear();
    SendMessageW(_hwnd, LVM_DELETEALLITEMS, 0, 0);
}

void PacketListView::SetDumpColumn(int column) {
    if (column == _dumpColumn) return;
    _dumpColumn = column;
    _hiddenColumn = 9 - column;
    SetColumnWidth(_hwnd, 8, column == 0 ? kDumpWidth : 0);
    SetColumnWidth(_hwnd, 9, column == 1 ? kDumpWidth : 0);
}

int PacketListView::SelectedRow() const {
    return static_cast<int>(SendMessageW(_hwnd, LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_SELECTED));
}

LRESULT PacketListView::_on_notify(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    const auto* header = reinterpret_cast<const NMHEADERW*>(lParam);
    if (header) {
        const UINT code = header->hdr.code;
        const bool track = code == static_cast<UINT>(HDN_BEGINTRACKW) || code == static_cast<UINT>(HDN_BEGINTRACKA) ||
                           code == static_cast<UINT>(HDN_DIVIDERDBLCLICKW) ||
                           code == static_cast<UINT>(HDN_DIVIDERDBLCLICKA);
        // The zero-width column is neither dragged nor opened by a double click.
        if (track && header->iItem == _hiddenColumn) return 1;
    }
    return DefSubclassProc(hwnd, message, wParam, lParam);
}

LRESULT PacketListView::_on_list_notify(HWND hwnd, UINT, WPARAM, LPARAM lParam) {
    const auto* header = reinterpret_cast<const NMHDR*>(lParam);
    if (!header || !_owner) return 0;
    switch (header->code) {
    case NM_CLICK:
        _owner->ShowRecord(SelectedRow(), true);
        break;
    case LVN_KEYDOWN: {
        const auto* key = reinterpret_cast<const NMLVKEYDOWN*>(lParam);
        int row = SelectedRow();
        if (key->wVKey == VK_UP) --row;
        if (key->wVKey == VK_DOWN) ++row;
        _owner->ShowRecord(row, true);
        break;
    }
    case NM_RCLICK: {
        const auto* item = reinterpret_cast<const NMITEMACTIVATE*>(lParam);
        POINT pt = item->ptAction;
        ClientToScreen(hwnd, &pt);
        _owner->ShowListMenu(pt, item->iItem >= 0);
        break;
    }
    default:
        break;
    }
    return 0;
}
