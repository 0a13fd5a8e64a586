#include "results/SearchResultDlg.h"

#include "foundation/ScopeExit.h"

#include <commctrl.h>
#include <shellapi.h>

#include <algorithm>

#include "foundation/Clipboard.h"
#include "foundation/CommandRunner.h"
#include "foundation/StringUtil.h"
#include "foundation/Trace.h"
#include "net/HostNameCheck.h"
#include "net/IPAddrConverter.h"
#include "results/ListCopy.h"
#include "results/ResultListWorkers.h"
#include "search/Searcher.h"
#include "net/ValueValidator.h"
#include "tools/hostdetail/HostDlg.h"

using RESULTLIST::FIND_ROUTE;

namespace {

constexpr UINT kRunLater = WM_APP + 1;

LRESULT CALLBACK RunLaterProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == kRunLater) {
        std::unique_ptr<std::function<void()>> call(reinterpret_cast<std::function<void()>*>(lParam));
        if (call && *call) (*call)();
        return 0;
    }
    return DefWindowProcW(hwnd, message, wParam, lParam);
}

const wchar_t* const kTargets[8][2] = {
    {L"http://%s/", L"http://[%s]/"}, {L"ftp://%s/", L"ftp://[%s]/"}, {L"\\\\%s\\", L"\\\\%s\\"},
    {L"%s", L"%s"}, {L"%s", L"%s"}, {L"", L""}, {L"", L""}, {L"%s", L"%s"}};
const wchar_t* const kCaptions[8] = {L"%s へアクセス", L"%s へアクセス", L"%s へアクセス", L"%s へPING実行",
                                     L"%s へTRACERT実行", L"ホスト詳細情報表示", L"選択行をクリップ",
                                     L"選択行の%sをクリップ"};

std::wstring Format(const wchar_t* pattern, const std::wstring& value) {
    std::wstring out = pattern;
    const size_t at = out.find(L"%s");
    if (at != std::wstring::npos) out.replace(at, 2, value);
    return out.substr(0, 1023);
}

}  // namespace

void SearchResultDlg::RunLater(std::function<void()> call) {
    static HWND window = [] {
        WNDCLASSEXW wc{};
        wc.cbSize = sizeof wc;
        wc.lpfnWndProc = RunLaterProc;
        wc.hInstance = GetModuleHandleW(nullptr);
        wc.lpszClassName = L"CorvaleRunLater";
        RegisterClassExW(&wc);
        return CreateWindowExW(0, L"CorvaleRunLater", L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, wc.hInstance, nullptr);
    }();
    auto* heap = new std::function<void()>(std::move(call));
    if (!window || !PostMessageW(window, kRunLater, 0, reinterpret_cast<LPARAM>(heap))) {
        (*heap)();
        delete heap;
    }
}

SearchResultDlg::SearchResultDlg(int rowsPerPage, std::wstring title, std::function<void(const std::wstring&)> removed)
    : BaseMdiChild(true), _rowsPerPage(rowsPerPage), _title(std::move(title)), _removed(std::move(removed)) {
    _firstFocusId = kList;
}

SearchResultDlg::~SearchResultDlg() {
    // Detail windows that stay open no longer report to this one.
    for (auto& [lparam, detail] : _details) detail->closeCallbacks.clear();
    _details.clear();
    // The comparison is undone while its destination list still exists.
    _comparison.reset();
    // Another owner may still hold the searcher: its workers end here all
    // the same, since they write into the list.
    if (_searcher) {
        _searcher->Cancel();
        _searcher->WaitAll();
        _searcher.reset();
    }
    _list.reset();
}

void SearchResultDlg::SetSearcher(std::shared_ptr<Searcher> searcher) {
    std::shared_ptr<Searcher> earlier = std::move(_searcher);
    _searcher = std::move(searcher);
    earlier.reset();
}

// ---- creation, layout, window procedures ----

INT_PTR CALLBACK SearchResultDlg::DialogProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_INITDIALOG) SetWindowLongPtrW(hwnd, DWLP_USER, lParam);
    auto* base = reinterpret_cast<BaseMdiChild*>(GetWindowLongPtrW(hwnd, DWLP_USER));
    auto* self = dynamic_cast<SearchResultDlg*>(base);
    if (!self) return 0;
    self->_hwnd = hwnd;
    return self->_dialogProc(message, wParam, lParam);
}

INT_PTR SearchResultDlg::_dialogProc(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_INITDIALOG:
        _onInit();
        return 0;
    case WM_SIZE:
        _layout();
        return 0;
    case kCellsQueued:
        _applyQueuedCells();
        return 0;
    case WM_COMMAND: {
        const int id = LOWORD(wParam);
        switch (id) {
        case kFirst: case kPrev: case kNext: case kLast: GoToPage(id); break;
        case kGo: OnGo(); break;
        case kMenuBase + 0: case kMenuBase + 1: case kMenuBase + 2:
            ShellExecuteW(nullptr, L"open", _menuTargets[id - kMenuBase].c_str(), nullptr, nullptr, SW_SHOW);
            break;
        case kMenuBase + 3: RunInCommandPrompt(false); break;
        case kMenuBase + 4: RunInCommandPrompt(true); break;
        case kMenuBase + 5: ShowHostDetail(); break;
        case kMenuBase + 6: CopySelection(_findItem(SelectedLParam()), -1); break;
        case kMenuBase + 7: CopySelection(_findItem(SelectedLParam()), _clickedColumn); break;
        default: break;
        }
        return 0;
    }
    case WM_NOTIFY: {
        auto* header = reinterpret_cast<NMHDR*>(lParam);
        if (!header || header->idFrom != static_cast<UINT_PTR>(kList)) return 0;
        if (header->code == NM_CUSTOMDRAW) {
            if (!_list || !_list->compareFlag) return 0;
            const LRESULT answer = OnCustomDraw(*reinterpret_cast<NMLVCUSTOMDRAW*>(lParam));
            SetWindowLongPtrW(_hwnd, DWLP_MSGRESULT, answer);
            return answer ? TRUE : FALSE;
        }
        auto* item = reinterpret_cast<NMITEMACTIVATE*>(lParam);
        switch (header->code) {
        case LVN_COLUMNCLICK: HeaderClick(reinterpret_cast<NMLISTVIEW*>(lParam)->iSubItem); break;
        case LVN_ITEMCHANGED:
            // The menus follow the selection; a row's texts do not touch them.
            if (_mdiClient && (reinterpret_cast<NMLISTVIEW*>(lParam)->uChanged & LVIF_STATE))
                PostMessageW(GetParent(_mdiClient), WM_MDIREFRESHMENU, 0, 0);
            break;
        case NM_RCLICK: {
            POINT pt = item->ptAction;
            ClientToScreen(_listView, &pt);
            ShowContextMenu(item->iItem, item->iSubItem, pt);
            break;
        }
        case NM_CLICK: PickHostText(item->iItem, item->iSubItem, _hostText); break;
        case NM_DBLCLK:
            if (item->iItem >= 0) ShowHostDetail();
            break;
        default: break;
        }
        return 0;
    }
    default: return 0;
    }
}

void SearchResultDlg::_onInit() {
    _cells.Open(_hwnd);
    _listView = GetDlgItem(_hwnd, kList);
    SendMessageW(_listView, LVM_SETEXTENDEDLISTVIEWSTYLE, 0,
                 SendMessageW(_listView, LVM_GETEXTENDEDLISTVIEWSTYLE, 0, 0) | LVS_EX_FULLROWSELECT |
                     LVS_EX_HEADERDRAGDROP | LVS_EX_LABELTIP);
    _list = std::make_unique<RESULTLIST::SearchResultList>(this, _rowsPerPage);
    _list->owner = this;
    _list->BuildHostColumns();
    RECT rc{};
    GetWindowRect(_hwnd, &rc);
    _initialWidth = rc.right - rc.left;
    _initialHeight = rc.bottom - rc.top;
    _layoutTable.clear();
    for (int id : {kList, kFirst, kPrev, kCount, kNext, kLast, kPage, kGo}) {
        HWND control = GetDlgItem(_hwnd, id);
        RECT r{};
        GetWindowRect(control, &r);
        MapWindowPoints(nullptr, _hwnd, reinterpret_cast<POINT*>(&r), 2);
        _layoutTable.push_back({control, id, r.left, r.top, r.right - r.left, r.bottom - r.top});
    }
    UpdatePageControls();
}

void SearchResultDlg::_layout() {
    if (_layoutTable.empty()) return;
    RECT rc{};
    GetWindowRect(_hwnd, &rc);
    const int dx = (rc.right - rc.left) - _initialWidth, dy = (rc.bottom - rc.top) - _initialHeight;
    for (const auto& c : _layoutTable) {
        if (c.id == kList)
            MoveWindow(c.hwnd, c.x, c.y, c.w + dx, c.h + dy - 8, TRUE);
        else
            MoveWindow(c.hwnd, c.x + dx / 2, c.y + dy, c.w, c.h, TRUE);
    }
}

LRESULT SearchResultDlg::WindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_CREATE:
        if (_hwnd) {
            RECT rc{};
            GetClientRect(hwnd, &rc);
            MoveWindow(_hwnd, 0, 0, rc.right, rc.bottom, TRUE);
            ShowWindow(_hwnd, SW_SHOW);
        }
        if (_mdiClient) PostMessageW(GetParent(_mdiClient), WM_MDIREFRESHMENU, 0, 0);
        return 0;
    case WM_SIZE:
        if (_hwnd) {
            RECT rc{};
            GetClientRect(hwnd, &rc);
            MoveWindow(_hwnd, 0, 0, rc.right, rc.bottom, TRUE);
        }
        break;
    case WM_GETMINMAXINFO: {
        auto* info = reinterpret_cast<MINMAXINFO*>(lParam);
        info->ptMinTrackSize = POINT{450, 200};
        break;
    }
    case WM_DESTROY:
        // A save or load of the list stops now, while its list view can still
        // take what the worker sends (closing the program during a load).
        if (_list) RESULTLIST::ReleaseListWorkers(_list.get());
        // A MAC re-acquisition stops; the object waits for it when it goes.
        if (_searcher) _searcher->Cancel();
        _cells.Close();
        // The object is deleted by its owner after this procedure returned.
        if (_removed) {
            auto removed = _removed;
            const std::wstring title = _title;
            RunLater([removed, title] { removed(title); });
        }
        return 0;
    default: break;
    }
    return BaseMdiChild::WindowProc(hwnd, message, wParam, lParam);
}

// ---- paging ----

void SearchResultDlg::UpdatePageControls() {
    if (!_hwnd || !_list) return;
    _currentPage = _list->CurrentPage();
    const int rows = _list->CountRows();
    _pageCount = rows == 0 ? 0 : (rows - 1) / _rowsPerPage + 1;
    auto enable = [this](int id, bool on) { EnableWindow(GetDlgItem(_hwnd, id), on ? TRUE : FALSE); };
    if (_pageCount == 0) {
        SetDlgItemTextW(_hwnd, kCount, L"/ -");
        SetDlgItemTextW(_hwnd, kPage, L"");
        for (int id : {kPage, kFirst, kPrev, kNext, kLast, kGo}) enable(id, false);
    } else {
        enable(kFirst, _currentPage != 1);
        enable(kPrev, _currentPage != 1);
        const bool last = _currentPage == _pageCount;
        for (int id : {kNext, kLast, kPage, kGo}) enable(id, !last);
        SetDlgItemTextW(_hwnd, kCount, (L"/ " + std::to_wstring(_pageCount)).c_str());
        SetDlgItemTextW(_hwnd, kPage, std::to_wstring(_currentPage).c_str());
    }
    InvalidateRect(_hwnd, nullptr, FALSE);
    UpdateWindow(_hwnd);
}

void SearchResultDlg::GoToPage(int controlId) {
    _pageCount = _list->PageCount();
    switch (controlId) {
    case kFirst: _currentPage = 1; break;
    case kPrev: if (_currentPage > 1) --_currentPage; break;
    case kNext: if (_currentPage < _pageCount) ++_currentPage; break;
    case kLast: _currentPage = _pageCount; break;
    default: break;
    }
    auto enable = [this](int id, bool on) { EnableWindow(GetDlgItem(_hwnd, id), on ? TRUE : FALSE); };
    const bool first = _currentPage <= 1, last = _currentPage >= _pageCount;
    if (first || last) SetFocus(GetDlgItem(_hwnd, kCount));
    enable(kFirst, !first);
    enable(kPrev, !first);
    enable(kNext, !last);
    enable(kLast, !last);
    _list->ShowPage(_currentPage);
    if (_pageCount == 0) {
        SetDlgItemTextW(_hwnd, kPage, L"");
        SetDlgItemTextW(_hwnd, kCount, L"/ -");
    } else {
        SetDlgItemTextW(_hwnd, kPage, std::to_wstring(_currentPage).c_str());
        SetDlgItemTextW(_hwnd, kCount, (L"/ " + std::to_wstring(_pageCount)).c_str());
    }
    InvalidateRect(_hwnd, nullptr, FALSE);
    UpdateWindow(_hwnd);
}

void SearchResultDlg::OnGo() {
    BOOL ok = FALSE;
    const int page = static_cast<int>(GetDlgItemInt(_hwnd, kPage, &ok, FALSE));
    _pageCount = _list->PageCount();
    if (ok && page >= 1 && page <= _pageCount) {
        _currentPage = page;
        GoToPage(kPage);
        return;
    }
    MessageBox(L"ページ番号は1～" + std::to_wstring(_pageCount) + L"を設定してください。", nullptr, MB_ICONERROR);
    SetFocus(GetDlgItem(_hwnd, kPage));
}

void SearchResultDlg::HeaderClick(int subItem) {
    const int column = _list->ColumnAtPosition(subItem);
    if (column < 0) return;
    _list->sortDirections[column] = _list->sortDirections[column] == 1 ? 2 : 1;
    _list->SortBy(column);
}

// ---- comparison ----

bool SearchResultDlg::Compare(SearchResultDlg* source, int key) {
    SetCursor(LoadCursorW(nullptr, IDC_WAIT));
    SYSTEM::ScopeExit arrow([] { SetCursor(LoadCursorW(nullptr, IDC_ARROW)); });
    SendMessageW(_listView, WM_SETREDRAW, FALSE, 0);
    SYSTEM::ScopeExit redraw([this] {
        SendMessageW(_listView, WM_SETREDRAW, TRUE, 0);
        InvalidateRect(_listView, nullptr, TRUE);
        UpdateWindow(_listView);
    });
    try {
        const int max = _list ? _list->GetMaxLParam() : -1;
        if (max == -1 || !source || !source->List()) throw L"比較に失敗しました";
        _list->compareBoundary = max;
        _list->compareFlag = true;
        // The previous comparison is undone before the new one is made.
        _comparison.reset();
        _list->Touch();
        const bool route = _list->mode == RESULTLIST::FIND_ROUTE;
        try {
            _comparison = std::make_shared<RESULTLIST::CompareResultList>(
                source->List()->Handle(), _list->Handle(), key, route ? _list->ipType : RESULTLIST::IPTYPE_NONE);
        } catch (...) {
            // The page no longer holds what it showed.
            _list->ShowPage(_list->CurrentPage());
            UpdatePageControls();
            throw;
        }
        _list->Touch();
        _list->SortBy(RESULTLIST::CompareResultList::KeyToDisplayColumn(key, route));
        return true;
    } catch (const wchar_t* text) {
        MessageBox(text, nullptr, MB_ICONERROR);
    }
    return false;
}

void SearchResultDlg::DropComparison() {
    if (!_comparison || !_list) return;
    _comparison.reset();
    _list->compareFlag = false;
    _list->compareBoundary = 0;
    _list->Touch();
    for (auto& item : _shown) item.colours.clear();
}

LRESULT SearchResultDlg::OnCustomDraw(NMLVCUSTOMDRAW& draw) {
    switch (draw.nmcd.dwDrawStage) {
    case CDDS_PREPAINT:
    case CDDS_ITEMPREPAINT: return CDRF_NOTIFYSUBITEMDRAW;
    case CDDS_ITEMPREPAINT | CDDS_SUBITEM: {
        COLORREF colour = RGB(0, 0, 0);
        const size_t item = static_cast<size_t>(draw.nmcd.dwItemSpec);
        if (item < _shown.size()) {
            const auto& colours = _shown[item].colours;
            if (draw.iSubItem >= 0 && static_cast<size_t>(draw.iSubItem) < colours.size() &&
                colours[draw.iSubItem] >= 0)
                colour = static_cast<COLORREF>(colours[draw.iSubItem]);
        }
        draw.clrText = colour;
        return CDRF_NEWFONT;
    }
    default: return 0;
    }
}

void SearchResultDlg::FitToColumns() {
    HWND header = reinterpret_cast<HWND>(SendMessageW(_listView, LVM_GETHEADER, 0, 0));
    const int count = static_cast<int>(SendMessageW(header, HDM_GETITEMCOUNT, 0, 0));
    int sum = 0;
    for (int i = 0; i < count; ++i) {
        HDITEMW item{};
        item.mask = HDI_WIDTH;
        SendMessageW(header, HDM_GETITEMW, i, reinterpret_cast<LPARAM>(&item));
        sum += item.cxy;
    }
    RECT child{}, listClient{}, frame{};
    GetWindowRect(_child, &child);
    GetClientRect(_listView, &listClient);
    int width = sum + ((child.right - child.left) - listClient.right);
    GetWindowRect(GetParent(_mdiClient), &frame);
    if (width > frame.right - frame.left) width = child.right - child.left;
    SetWindowPos(_child, nullptr, 0, 0, width, child.bottom - child.top, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

// ---- the list view ----

void SearchResultDlg::PostCell(int lparam, int position, const std::wstring& text, bool allowInsert) {
    _cells.Post({lparam, position, text, allowInsert});
}

void SearchResultDlg::_applyQueuedCells() {
    const std::vector<QueuedCell> cells = _cells.Take();
    // Redrawn once for the whole batch: each insert or text change would
    // otherwise lay out and repaint the list on its own (a sweep fills the
    // first page a row at a time).
    const bool batch = cells.size() > 1;
    if (batch) SendMessageW(_listView, WM_SETREDRAW, FALSE, 0);
    SYSTEM::ScopeExit redraw([&] {
        if (!batch) return;
        SendMessageW(_listView, WM_SETREDRAW, TRUE, 0);
        InvalidateRect(_listView, nullptr, FALSE);
    });
    for (const auto& cell : cells) {
        const int slot = _list->PageIndexOf(cell.lparam);
        int item = _findItem(cell.lparam);
        if (item < 0) {
            if (!cell.allowInsert || slot < 0) continue;
            LVITEMW lv{};
            lv.mask = LVIF_PARAM;
            lv.iItem = slot;
            lv.lParam = cell.lparam;
            item = static_cast<int>(SendMessageW(_listView, LVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&lv)));
            if (item < 0) continue;
            _shown.insert(_shown.begin() + std::min<size_t>(item, _shown.size()), ShownItem{cell.lparam, {}, {}});
        }
        if (cell.position < 0) continue;
        _setItemText(item, cell.position, cell.text);
    }
}

void SearchResultDlg::_setItemText(int item, int subItem, const std::wstring& text) {
    if (item < 0 || static_cast<size_t>(item) >= _shown.size() || subItem < 0) return;
    std::vector<std::wstring>& texts = _shown[item].texts;
    if (static_cast<size_t>(subItem) >= texts.size()) {
        if (text.empty()) return;  // a new item's cells are empty already
        texts.resize(subItem + 1);
    } else if (texts[subItem] == text) {
        return;
    }
    LVITEMW lv{};
    lv.mask = LVIF_TEXT;
    lv.iItem = item;
    lv.iSubItem = subItem;
    lv.pszText = const_cast<wchar_t*>(text.c_str());
    SendMessageW(_listView, LVM_SETITEMW, 0, reinterpret_cast<LPARAM>(&lv));
    texts[subItem] = text;
}

void SearchResultDlg::SetColumns(const std::vector<std::pair<std::wstring, int>>& columns) {
    SendMessageW(_listView, LVM_DELETEALLITEMS, 0, 0);
    _shown.clear();
    while (SendMessageW(_listView, LVM_DELETECOLUMN, 0, 0)) {
    }
    for (size_t i = 0; i < columns.size(); ++i) {
        LVCOLUMNW column{};
        column.mask = LVCF_FMT | LVCF_WIDTH | LVCF_TEXT | LVCF_SUBITEM;
        column.fmt = LVCFMT_LEFT;
        column.cx = columns[i].second;
        column.pszText = const_cast<wchar_t*>(columns[i].first.c_str());
        column.iSubItem = static_cast<int>(i);
        SendMessageW(_listView, LVM_INSERTCOLUMNW, i, reinterpret_cast<LPARAM>(&column));
    }
}

void SearchResultDlg::ShowRows(const std::vector<RESULTLIST::PageRow>& rows, int selectLParam) {
    // Items are reused in place: a page shown again after a sort or a
    // refresh mostly holds the rows it held, and every message to the list
    // view costs (more so while the main window's message hook is set).
    SendMessageW(_listView, WM_SETREDRAW, FALSE, 0);
    if (rows.empty() && !_shown.empty()) {
        SendMessageW(_listView, LVM_DELETEALLITEMS, 0, 0);
        _shown.clear();
    }
    while (_shown.size() > rows.size()) {
        SendMessageW(_listView, LVM_DELETEITEM, _shown.size() - 1, 0);
        _shown.pop_back();
    }
    for (size_t i = 0; i < rows.size(); ++i) {
        LVITEMW lv{};
        lv.mask = LVIF_PARAM;
        lv.iItem = static_cast<int>(i);
        lv.lParam = rows[i].lparam;
        if (i >= _shown.size()) {
            const int item = static_cast<int>(SendMessageW(_listView, LVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&lv)));
            if (item != static_cast<int>(i)) {
                // The control refused the row: what it holds is read again
                // from scratch the next time.
                if (item >= 0) SendMessageW(_listView, LVM_DELETEITEM, item, 0);
                break;
            }
            _shown.push_back(ShownItem{rows[i].lparam, {}, {}});
        } else if (_shown[i].lparam != rows[i].lparam) {
            SendMessageW(_listView, LVM_SETITEMW, 0, reinterpret_cast<LPARAM>(&lv));
            _shown[i].lparam = rows[i].lparam;
        }
        _shown[i].colours = rows[i].colours;
        const size_t width = std::max(rows[i].texts.size(), _shown[i].texts.size());
        for (size_t p = 0; p < width; ++p) {
            static const std::wstring kEmpty;
            _setItemText(static_cast<int>(i), static_cast<int>(p), p < rows[i].texts.size() ? rows[i].texts[p] : kEmpty);
        }
    }
    // As on a fresh page: the selection is only the given row, no row has
    // the focus, and the page starts at its top. Only the rows that hold a
    // state are asked to drop it (a change to every row would notify for
    // every row).
    const int selected = _findItem(selectLParam);
    for (const UINT flag : {LVNI_SELECTED, LVNI_FOCUSED}) {
        for (int item = -1;
             (item = static_cast<int>(SendMessageW(_listView, LVM_GETNEXTITEM, static_cast<WPARAM>(item), flag))) >= 0;) {
            if (flag == LVNI_SELECTED && item == selected) continue;
            LVITEMW none{};
            none.stateMask = flag == LVNI_SELECTED ? LVIS_SELECTED : LVIS_FOCUSED;
            SendMessageW(_listView, LVM_SETITEMSTATE, item, reinterpret_cast<LPARAM>(&none));
        }
    }
    if (selected >= 0) {
        LVITEMW state{};
        state.stateMask = LVIS_SELECTED;
        state.state = LVIS_SELECTED;
        SendMessageW(_listView, LVM_SETITEMSTATE, selected, reinterpret_cast<LPARAM>(&state));
    }
    if (!_shown.empty()) SendMessageW(_listView, LVM_ENSUREVISIBLE, 0, FALSE);
    SendMessageW(_listView, WM_SETREDRAW, TRUE, 0);
    InvalidateRect(_listView, nullptr, TRUE);
    UpdateWindow(_listView);
}

void SearchResultDlg::Clear() {
    SendMessageW(_listView, LVM_DELETEALLITEMS, 0, 0);
    _shown.clear();
}

int SearchResultDlg::SelectedLParam() {
    const int item = static_cast<int>(SendMessageW(_listView, LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_SELECTED));
    if (item < 0) return -1;
    LVITEMW lv{};
    lv.mask = LVIF_PARAM;
    lv.iItem = item;
    if (!SendMessageW(_listView, LVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&lv))) return -1;
    return static_cast<int>(lv.lParam);
}

std::vector<int> SearchResultDlg::ShownLParams() const {
    std::vector<int> lparams;
    if (!_listView) return lparams;
    const int count = static_cast<int>(SendMessageW(_listView, LVM_GETITEMCOUNT, 0, 0));
    for (int item = 0; item < count; ++item) {
        LVITEMW lv{};
        lv.mask = LVIF_PARAM;
        lv.iItem = item;
        if (SendMessageW(_listView, LVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&lv)))
            lparams.push_back(static_cast<int>(lv.lParam));
    }
    return lparams;
}

int SearchResultDlg::ItemCount() const { return static_cast<int>(SendMessageW(_listView, LVM_GETITEMCOUNT, 0, 0)); }

bool SearchResultDlg::HasSelection() const {
    return SendMessageW(_listView, LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_SELECTED) >= 0;
}

bool SearchResultDlg::CanReacquireMac() const {
    if (!_list || _list->mode == FIND_ROUTE) return false;
    const auto& p = _list->positions;
    return p[static_cast<int>(DispItemID::MAC)] >= 0 &&
           (p[static_cast<int>(DispItemID::IPV4)] >= 0 || p[static_cast<int>(DispItemID::NET)] >= 0 ||
            p[static_cast<int>(DispItemID::IPV6)] >= 0);
}

int SearchResultDlg::_findItem(int lparam) const {
    if (lparam < 0) return -1;
    for (size_t i = 0; i < _shown.size(); ++i)
        if (_shown[i].lparam == lparam) return static_cast<int>(i);
    return -1;
}

std::wstring SearchResultDlg::_cellText(int item, int subItem) const {
    wchar_t buffer[1024] = {};
    LVITEMW lv{};
    lv.iSubItem = subItem;
    lv.pszText = buffer;
    lv.cchTextMax = 1024;
    SendMessageW(_listView, LVM_GETITEMTEXTW, item, reinterpret_cast<LPARAM>(&lv));
    return buffer;
}

// ---- row commands ----

bool SearchResultDlg::_readAddressCell(int item, int subItem, std::wstring& out, bool ipv6) const {
    const std::wstring text = _cellText(item, subItem);
    const std::wstring first = text.substr(0, text.find(L','));
    IP::IPAddr addr(first, IP::PAD_NONE);
    out = addr.IsValid() ? addr.ToPaddedText(IP::PAD_NONE) : std::wstring();
    return addr.IsValid() && addr.GetFamily() == (ipv6 ? AF_INET6 : AF_INET);
}

int SearchResultDlg::PickHostText(int item, int subItem, std::wstring& host) {
    host.clear();
    if (item < 0 || !_list) return 3;
    int v4 = -1, v6 = -1, name = -1;
    if (_list->mode == FIND_ROUTE) {
        name = _list->positions[2];
        (_list->ipType == RESULTLIST::IPTYPE_V4 ? v4 : v6) = _list->positions[1];
    } else {
        v4 = _list->positions[static_cast<int>(DispItemID::IPV4)];
        name = _list->positions[static_cast<int>(DispItemID::NET)];
        v6 = _list->positions[static_cast<int>(DispItemID::IPV6)];
    }
    std::wstring a4, a6, hostName;
    bool has4 = false, has6 = false;
    if (v4 >= 0) {
        has4 = _readAddressCell(item, v4, a4, false);
        if (has4 && subItem == v4) return host = a4, 0;
    }
    if (v6 >= 0) {
        has6 = _readAddressCell(item, v6, a6, true);
        if (has6 && subItem == v6) return host = a6, 1;
    }
    if (name >= 0) hostName = _cellText(item, name);
    if (!hostName.empty() && IP::IsValidHostName(hostName)) return host = hostName, 2;
    if (has4) return host = a4, 0;
    if (has6) return host = a6, 1;
    return 3;
}

std::vector<std::wstring> SearchResultDlg::MenuCaptions(int item, int subItem) {
    std::vector<std::wstring> captions;
    _clickedColumn = -1;
    const int kind = PickHostText(item, subItem, _hostText);
    if (kind == 3) return captions;
    const std::wstring host = _hostText.substr(0, _hostText.find(L','));
    wchar_t title[1024] = {};
    LVCOLUMNW column{};
    column.mask = LVCF_TEXT;
    column.pszText = title;
    column.cchTextMax = 1024;
    SendMessageW(_listView, LVM_GETCOLUMNW, subItem, reinterpret_cast<LPARAM>(&column));
    _clickedColumn = subItem;
    for (int i = 0; i < 8; ++i) {
        const bool v6 = kind == 1;
        if (i == 2 && v6)
            _menuTargets[i] = RESULTLIST::MakeUncName(RESULTLIST::IPTYPE_V6, host) + L"\\";
        else
            _menuTargets[i] = Format(kTargets[i][v6 ? 1 : 0], i == 7 ? std::wstring(title) : host);
        captions.push_back(Format(kCaptions[i], _menuTargets[i]));
    }
    return captions;
}

void SearchResultDlg::ShowContextMenu(int item, int subItem, POINT screen) {
    if (item < 0) return;
    try {
        const std::vector<std::wstring> captions = MenuCaptions(item, subItem);
        if (captions.empty()) return;
        HMENU menu = CreatePopupMenu();
        for (int i = 0; i < 8; ++i) {
            AppendMenuW(menu, MF_STRING, kMenuBase + i, captions[i].c_str());
        }
        InsertMenuW(menu, 6, MF_BYPOSITION | MF_SEPARATOR, 0, nullptr);
        TrackPopupMenu(menu, TPM_RIGHTBUTTON, screen.x, screen.y, 0, _hwnd, nullptr);
        DestroyMenu(menu);
    } catch (...) {
        MessageBox(L"メモリの確保に失敗しました。", nullptr, MB_ICONERROR);
    }
}

bool SearchResultDlg::HasHostIdentity(const std::unordered_map<int, std::wstring>& texts) const {
    if (!_list) return false;
    auto names = [&](int column, int specialRow) {
        auto it = texts.find(column);
        return it != texts.end() && VALID::ValueValidator::IsNotSpecialText(it->second.c_str(), specialRow);
    };
    if (_list->mode == FIND_ROUTE)
        return names(RESULTLIST::ROUTE_IP, VALID::SPECIAL_ROUTE_ADDRESS) ||
               names(RESULTLIST::ROUTE_NET, VALID::SPECIAL_ROUTE_HOST);
    const std::pair<DispItemID, int> identity[] = {{DispItemID::IPV4, VALID::SPECIAL_ADDRESS},
                                                   {DispItemID::NET, VALID::SPECIAL_HOST},
                                                   {DispItemID::IPV6, VALID::SPECIAL_ADDRESS},
                                                   {DispItemID::MAC, VALID::SPECIAL_MAC}};
    for (auto [column, row] : identity) {
        const int c = static_cast<int>(column);
        if (_list->positions[c] != -1 && names(c, row)) return true;
    }
    return false;
}

void SearchResultDlg::ShowHostDetail() {
    if (!_list) return;
    const int lparam = _list->GetSelectedLParam();
    if (lparam < 0) return;
    static const std::vector<int> kDetailItems = {1, 5, 3, 12, 14, 4, 6, 0, 2, 13};
    const auto texts = _list->GetRowTexts(lparam, kDetailItems);
    if (!HasHostIdentity(texts)) {
        MessageBox(L"ホストを特定する情報が不足しているため、詳細を表示できません。", nullptr, MB_ICONINFORMATION);
        return;
    }
    const bool route = _list->mode == FIND_ROUTE;
    const int ipv4 = static_cast<int>(DispItemID::IPV4), ipv6 = static_cast<int>(DispItemID::IPV6);
    const int net = static_cast<int>(DispItemID::NET), mac = static_cast<int>(DispItemID::MAC);
    HostDlg::RowTexts detail;
    int kind = 1;
    auto textOf = [&](int column) {
        auto it = texts.find(column);
        return it == texts.end() ? std::wstring() : it->second;
    };
    if (route) {
        detail = _list->MakeBlankRowTexts(FIND_ROUTE, {});
        detail[net] = textOf(RESULTLIST::ROUTE_NET);
        detail[_list->ipType == RESULTLIST::IPTYPE_V4 ? ipv4 : ipv6] = textOf(RESULTLIST::ROUTE_IP);
        kind = 5;
    } else {
        detail = texts;
    }
    auto open = _details.find(lparam);
    if (open != _details.end()) {
        SendMessageW(_mdiClient, WM_MDIACTIVATE, reinterpret_cast<WPARAM>(open->second->GetMdiChildHandle()), 0);
        return;
    }
    // The label: the first of the address, MAC and name that names exactly
    // one row of the list.
    std::wstring label;
    const std::pair<int, int> pairs[] = {{ipv4, ipv4}, {ipv6, ipv6}, {mac, mac}, {net, net}};
    for (auto [searched, column] : pairs) {
        auto it = detail.find(column);
        if (it == detail.end() || it->second.empty()) continue;
        label = it->second;
        int queried = searched;
        if (route) {
            if (searched == mac) continue;
            queried = searched == net ? RESULTLIST::ROUTE_NET : RESULTLIST::ROUTE_IP;
        }
        std::vector<std::map<int, std::wstring>> rows;
        if (_list->QueryRow({{queried, label}}, rows) && rows.size() == 1) break;
    }
    const std::wstring title = L"ホスト詳細  " + SYSTEM::GetWindowTextString(_child) + L" - " + label;
    auto window = std::make_unique<HostDlg>(lparam, detail, kind, _list->mode);
    HostDlg* opened = HostDlg::Open(std::move(window), _mdiClient, title, _owner);
    if (!opened) return;
    _details[lparam] = opened;
    opened->closeCallbacks.push_back([this, lparam] { _details.erase(lparam); });
}

std::wstring SearchResultDlg::SelectionText(int item, int column) {
    if (item < 0) return L"";
    if (column != -1) return _cellText(item, column);
    HWND header = reinterpret_cast<HWND>(SendMessageW(_listView, LVM_GETHEADER, 0, 0));
    const int count = static_cast<int>(SendMessageW(header, HDM_GETITEMCOUNT, 0, 0));
    std::list<std::wstring> texts;
    for (int i = 0; i < count; ++i) texts.push_back(_cellText(item, i));
    return STRING::Join(texts, L"\t") + L"\r\n";
}

bool SearchResultDlg::CopySelection(int item, int column) {
    if (item < 0) return false;
    if (!CopyToClipboard(SelectionText(item, column))) return false;
    MessageBox(column == -1 ? L"選択行をクリップしました。" : L"選択項目をクリップしました。", nullptr, MB_OK);
    return true;
}

bool SearchResultDlg::CopyToClipboard(const std::wstring& text) {
    std::wstring error;
    if (SYSTEM::CopyTextToClipboard(_hwnd, text, error) == SYSTEM::CLIPBOARD_OK) return true;
    MessageBox(error, nullptr, MB_ICONERROR);
    return false;
}

bool SearchResultDlg::CommandPromptArguments(const std::wstring& host, bool tracert, std::wstring& arguments) {
    arguments.clear();
    const std::wstring first = host.substr(0, host.find(L','));
    IP::IPAddr addr(first, IP::PAD_NONE);
    std::wstring target;
    if (addr.IsValid())
        target = addr.ToPaddedText(IP::PAD_NONE);
    else if (IP::IsValidHostName(first) && first.find_first_of(L" \t\"&|<>^%;'()") == std::wstring::npos)
        target = first;
    else
        return false;
    arguments = std::wstring(L"/K \"") + (tracert ? L"tracert " : L"ping ") + target + L"\"";
    return true;
}

void SearchResultDlg::RunInCommandPrompt(bool tracert) {
    std::wstring arguments;
    if (!CommandPromptArguments(_hostText, tracert, arguments)) {
        CV_TRACE(L"SearchResultDlg::RunInCommandPrompt", L"not an address or host name: " + _hostText);
        return;
    }
    // The system folder's cmd.exe only, never one beside the program.
    const std::wstring cmd = SYSTEM::FindSystemProgram(L"cmd");
    if (cmd.empty()) {
        MessageBox(SYSTEM::SystemErrorText(ERROR_FILE_NOT_FOUND), nullptr, MB_ICONERROR);
        return;
    }
    ShellExecuteW(nullptr, L"open", cmd.c_str(), arguments.c_str(), nullptr, SW_SHOW);
}
