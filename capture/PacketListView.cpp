#include "capture/PacketListView.h"

#include <commctrl.h>

#include <algorithm>

#include "capture/PacketDlg.h"
#include "resources/capture_ids.h"

namespace {

constexpr const wchar_t* kTitles[] = {L"No.",    L"時間",       L"送信元", L"ポート",
                                      L"送信先", L"ポート",     L"プロトコル", L"長さ",
                                      L"パケット（バイナリー）", L"パケット（アスキー）"};
constexpr int kWidths[] = {45, 100, 120, 55, 120, 55, 85, 45, PacketListView::kDumpWidth, PacketListView::kDumpWidth};

// Copies the start of a cell's text into the list's buffer: a cell shows no
// more than kCellLength characters.
void CopyCell(NMLVDISPINFOW* info, const std::wstring& text) {
    if (!info->item.pszText || info->item.cchTextMax <= 0) return;
    const size_t room = static_cast<size_t>(info->item.cchTextMax) - 1;
    const size_t count = std::min({text.size(), PacketListView::kCellLength, room});
    text.copy(info->item.pszText, count);
    info->item.pszText[count] = L'\0';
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

void PacketListView::_set_item_count(bool keepView) {
    const WPARAM count = static_cast<WPARAM>(RowCount());
    SendMessageW(_hwnd, LVM_SETITEMCOUNT, count, keepView ? LVSICF_NOINVALIDATEALL | LVSICF_NOSCROLL : 0);
}

void PacketListView::_shift_states(int from, int by) {
    // The list keeps the selection and the focus by item number: they
    // follow their rows when rows come or go before them.
    const int count = static_cast<int>(SendMessageW(_hwnd, LVM_GETITEMCOUNT, 0, 0));
    for (UINT flag : {static_cast<UINT>(LVNI_SELECTED), static_cast<UINT>(LVNI_FOCUSED)}) {
        const int item = static_cast<int>(SendMessageW(_hwnd, LVM_GETNEXTITEM, static_cast<WPARAM>(-1), flag));
        if (item < from) continue;
        const UINT state = flag == LVNI_SELECTED ? LVIS_SELECTED : LVIS_FOCUSED;
        LVITEMW lv{};
        lv.stateMask = state;
        SendMessageW(_hwnd, LVM_SETITEMSTATE, static_cast<WPARAM>(item), reinterpret_cast<LPARAM>(&lv));
        const int moved = item + by;
        if (moved < 0 || moved >= count) continue;
        lv.state = state;
        SendMessageW(_hwnd, LVM_SETITEMSTATE, static_cast<WPARAM>(moved), reinterpret_cast<LPARAM>(&lv));
    }
}

void PacketListView::InsertRow(int position, const PacketRecord& record) {
    if (position < 0) position = 0;
    if (static_cast<size_t>(position) > _rows.size()) position = static_cast<int>(_rows.size());
    const bool last = static_cast<size_t>(position) == _rows.size();
    _rows.insert(_rows.begin() + position, record);
    // The control only counts items; a row put before others moves them down.
    SendMessageW(_hwnd, LVM_SETITEMCOUNT, static_cast<WPARAM>(_rows.size()),
                 last ? LVSICF_NOINVALIDATEALL | LVSICF_NOSCROLL : LVSICF_NOSCROLL);
    if (!last) _shift_states(position, 1);
    if (_rows.size() > static_cast<size_t>(kMaxRows)) {
        _rows.pop_front();
        // The rows below the first move up, with the selection and the focus.
        SendMessageW(_hwnd, LVM_DELETEITEM, 0, 0);
    }
}

void PacketListView::AppendRows(std::deque<PacketRecord>&& records) {
    const int before = RowCount();
    size_t dropped = 0;
    for (auto& record : records) {
        if (_rows.size() >= static_cast<size_t>(kMaxRows)) {
            _rows.pop_front();
            ++dropped;
        }
        _rows.push_back(std::move(record));
    }
    records.clear();
    const int gone = static_cast<int>(std::min<size_t>(dropped, static_cast<size_t>(before)));
    if (gone > 0) _shift_states(0, -gone);
    _set_item_count(gone == 0);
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

void PacketListView::_cell_text(NMLVDISPINFOW* info) const {
    if (!(info->item.mask & LVIF_TEXT)) return;
    const int index = info->item.iItem;
    if (index < 0 || static_cast<size_t>(index) >= _rows.size()) {
        if (info->item.pszText && info->item.cchTextMax > 0) info->item.pszText[0] = L'\0';
        return;
    }
    const PacketRecord& r = Row(index);
    switch (info->item.iSubItem) {
    case 0:
        CopyCell(info, std::to_wstring(r.number));
        break;
    case 1:
        CopyCell(info, r.time);
        break;
    case 2:
        CopyCell(info, r.source);
        break;
    case 3:
        CopyCell(info, r.sourcePort);
        break;
    case 4:
        CopyCell(info, r.destination);
        break;
    case 5:
        CopyCell(info, r.destinationPort);
        break;
    case 6:
        CopyCell(info, r.protocolName);
        break;
    case 7:
        CopyCell(info, std::to_wstring(r.length));
        break;
    case 8:
        CopyCell(info, r.hexDump);
        break;
    case 9:
        CopyCell(info, r.textDump);
        break;
    default:
        CopyCell(info, std::wstring());
        break;
    }
}

LRESULT PacketListView::_on_list_notify(HWND hwnd, UINT, WPARAM, LPARAM lParam) {
    const auto* header = reinterpret_cast<const NMHDR*>(lParam);
    if (!header || !_owner) return 0;
    switch (header->code) {
    case LVN_GETDISPINFOW:
        _cell_text(reinterpret_cast<NMLVDISPINFOW*>(lParam));
        break;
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
