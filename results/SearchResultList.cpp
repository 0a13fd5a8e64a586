#include "results/SearchResultList.h"

#include <algorithm>
#include <cwctype>
#include <mutex>

#include "foundation/StringUtil.h"
#include "foundation/Trace.h"
#include "net/IPAddrConverter.h"
#include "results/CompareResultList.h"
#include "results/ResultListWorkers.h"
#include "results/StoreConnection.h"

namespace RESULTLIST {

namespace {

// Handles of lists: one number per list for the life of the process, so a
// new list never meets rows that an earlier one left behind.
std::atomic<long long> g_nextHandle{1};

std::wstring FirstPiece(const std::wstring& text) {
    const size_t comma = text.find(L',');
    return comma == std::wstring::npos ? text : text.substr(0, comma);
}

// A whole decimal number, or the text itself.
SYSTEM::SqlValue NumberOrText(const std::wstring& text) {
    if (text.empty() || text.size() > 18) return text;
    size_t i = (text[0] == L'-') ? 1 : 0;
    if (i == text.size()) return text;
    for (size_t k = i; k < text.size(); ++k)
        if (text[k] < L'0' || text[k] > L'9') return text;
    return static_cast<long long>(_wtoi64(text.c_str()));
}

// Handles of the lists that exist.
std::mutex g_openLock;
std::unordered_set<long long> g_open;

int PageCountOf(int rows, int pageSize) { return rows <= 0 || pageSize <= 0 ? 0 : (rows - 1) / pageSize + 1; }

}  // namespace

// ---- row and cell ----

SearchResultRow::SearchResultRow(SearchResultList* owner) : _owner(owner) {
    const int count = ColumnCount(owner->mode);
    _cells.reserve(count);
    for (int c = 0; c < count; ++c) _cells.emplace_back(owner, c, this);
}

void SearchResultRow::HoldUpdates() {
    SlimGuard lock(_lock);
    _held = true;
}

bool SearchResultRow::Flush() { return _owner->_flushRow(*this); }

SearchResultCell* SearchResultRow::Cell(int column) {
    return column >= 0 && column < static_cast<int>(_cells.size()) ? &_cells[column] : nullptr;
}

bool SearchResultCell::_write(std::wstring text, int& lparam, bool& attempted) {
    SlimGuard lock(_row->_lock);
    _text = std::move(text);
    attempted = false;
    if (!writeThrough) return false;
    if (_row->_lparam == -1) {
        _row->_lparam = _owner->InsertRow(_column, _text);
        attempted = true;
    } else if (_row->_held) {
        _pending = true;
        return false;
    } else {
        _owner->UpdateCell(_column, _row->_lparam, _text);
    }
    lparam = _row->_lparam;
    return lparam >= 0 && _column < kHostColumns;
}

void SearchResultCell::SetValue(std::wstring text) {
    int lparam = -1;
    bool attempted = false;
    // Shown after the lock is left: the view is never called under a lock.
    if (_write(std::move(text), lparam, attempted))
        _owner->ShowCell(_owner->positions[_column], lparam, _text, attempted);
}

// ---- list ----

SearchResultList::SearchResultList(ResultListView* view, int rowsPerPage)
    : _view(view),
      _handle(g_nextHandle++),
      _db(SYSTEM::SqliteDb::Instance(L"")),
      _writes(StoreWriteQueue::Of(_db)),
      _pageSize(std::max(1, rowsPerPage)) {
    PrepareStoreConnection(_db);
    {
        std::lock_guard<std::mutex> lock(g_openLock);
        g_open.insert(_handle);
    }
    positions.fill(-1);
    widths = DefaultColumnWidths();
    sortDirections.fill(2);
}

namespace {
std::atomic<bool> g_programEnding{false};
}  // namespace

void SearchResultList::ProgramEnding(bool ending) { g_programEnding = ending; }

bool SearchResultList::IsOpen(long long handle) {
    std::lock_guard<std::mutex> lock(g_openLock);
    return g_open.count(handle) != 0;
}

SearchResultList::~SearchResultList() {
    {
        std::lock_guard<std::mutex> lock(g_openLock);
        g_open.erase(_handle);
    }
    // A save or load still working on the list ends first.
    ReleaseListWorkers(this);
    // The undo of a comparison that failed: its copies go with the list.
    CompareResultList::RunPendingUndo(_handle);
    if (g_programEnding.load() && _db->Path().empty()) {
        _writes->Forget(_handle);
        return;
    }
    // The query applies the writes still waiting, so none of them comes
    // after the delete.
    SYSTEM::SqliteDb::ResultSet rs;
    long long referenced = 0;
    if (_db->Query(L"SELECT COUNT( src_handle ) AS cnt FROM search_state WHERE src_handle = ?", {_handle}, rs) &&
        !rs.rows.empty() && !rs.rows[0].empty())
        referenced = _wtoi64(rs.rows[0][0].c_str());
    if (referenced == 0) {
        {
            CSLock view(_viewLock);
            _db->Execute(L"DELETE FROM search_result WHERE handle = ?", {_handle});
        }
        _db->Execute(L"DELETE FROM search_state WHERE handle = ?", {_handle});
    }
    _writes->Forget(_handle);
}

// ---- columns ----

bool SearchResultList::InitColumns(const std::array<int, kHostColumns>& newPositions,
                                   const std::vector<std::wstring>& newTitles) {
    if (newTitles.size() != static_cast<size_t>(kHostColumns)) return false;
    {
        CSLock view(_viewLock);
        sortDirections.fill(2);
        if (mode != FIND_ROUTE) {
            positions = newPositions;
            widths = DefaultColumnWidths();
            std::copy(newTitles.begin(), newTitles.end(), titles.begin());
            columnCount = kHostColumns;
        }
    }
    return mode == FIND_ROUTE ? BuildRouteColumns() : BuildHostColumns();
}

bool SearchResultList::BuildHostColumns() {
    std::vector<std::pair<std::wstring, int>> columns;
    {
        CSLock view(_viewLock);
        compareFlag = false;
        compareBoundary = 0;
        for (int p = 0; p < kHostColumns; ++p) {
            const int column = ColumnAtPosition(p);
            if (column < 0) break;
            columns.emplace_back(_shown_title(column), widths[column]);
        }
        _changed();
    }
    if (_view) _view->SetColumns(columns);
    return true;
}

bool SearchResultList::BuildRouteColumns() {
    std::vector<std::pair<std::wstring, int>> columns;
    {
        CSLock view(_viewLock);
        compareFlag = false;
        compareBoundary = 0;
        positions.fill(-1);
        for (int c = 0; c < kRouteColumns; ++c) {
            positions[c] = c;
            titles[c] = RouteColumnTitles()[c];
            columns.emplace_back(RouteColumnTitles()[c], RouteColumnWidths()[c]);
        }
        _changed();
    }
    if (_view) _view->SetColumns(columns);
    return true;
}

int SearchResultList::ColumnAtPosition(int position) const {
    if (position < 0) return -1;
    const int count = ColumnCount(mode);
    for (int c = 0; c < count; ++c)
        if (positions[c] == position) return c;
    return -1;
}

std::wstring SearchResultList::_shown_title(int column) const {
    return titles[column].empty() && mode != FIND_ROUTE ? DispItemTitles()[column] : titles[column];
}

std::vector<std::wstring> SearchResultList::ShownTitles() const {
    std::vector<std::wstring> shown;
    for (int column : GetShownColumns()) shown.push_back(_shown_title(column));
    return shown;
}

std::vector<int> SearchResultList::GetShownColumns() const {
    std::vector<int> shown;
    const int count = ColumnCount(mode);
    for (int p = 0; p < count; ++p) {
        const int column = ColumnAtPosition(p);
        if (column < 0) break;
        shown.push_back(column);
    }
    return shown;
}

// ---- sort values ----

SYSTEM::SqlValue SearchResultList::Ipv4SortValue(const std::wstring& text) {
    IP::IPAddr addr(FirstPiece(text), IP::PAD_NONE);
    if (!addr.IsValid() || addr.GetFamily() != AF_INET) return 0LL;
    return static_cast<long long>(ntohl(addr.GetIPv4()));
}

SYSTEM::SqlValue SearchResultList::Ipv6SortValue(const std::wstring& text) {
    IP::IPAddr addr(FirstPiece(text), IP::PAD_NONE);
    if (!addr.IsValid() || addr.GetFamily() != AF_INET6) return std::wstring();
    return addr.ToPaddedText(IP::PAD_ZERO);
}

long long SearchResultList::LeadingNumber(const std::wstring& text) {
    size_t i = 0;
    while (i < text.size() && std::iswspace(text[i])) ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == L'+' || text[i] == L'-')) negative = text[i++] == L'-';
    long long value = 0;
    for (; i < text.size() && text[i] >= L'0' && text[i] <= L'9'; ++i) {
        value = value * 10 + (text[i] - L'0');
        if (value > 0x7fffffffLL) break;
    }
    return negative ? -value : value;
}

// The stored columns and values of one written cell: the text (an address
// in plain form when updated) and, for addresses and response times, the
// sort value.
bool SearchResultList::_cellValues(int column, const std::wstring& text, bool update, CellValues& out) {
    const std::wstring name = SqlColumn(column, false);
    const uint32_t bit = name.empty() ? 0 : StoredColumnBit(name);
    if (!bit) return false;
    if (name == L"ipv4" || name == L"ipv6") {
        std::wstring stored = text;
        if (update) {
            IP::IPAddr addr(text, IP::PAD_NONE);
            if (addr.IsValid()) stored = addr.ToPaddedText(IP::PAD_NONE);
        }
        out.emplace_back(bit, std::move(stored));
        out.emplace_back(StoredColumnBit(SqlColumn(column, true)),
                         name == L"ipv4" ? Ipv4SortValue(text) : Ipv6SortValue(text));
    } else if (name == L"restime") {
        out.emplace_back(bit, text);
        out.emplace_back(StoredColumnBit(SqlColumn(column, true)), LeadingNumber(text));
    } else if (name == L"resno") {
        out.emplace_back(bit, NumberOrText(text));
    } else {
        out.emplace_back(bit, text);
    }
    return true;
}

// ---- writing ----

std::unique_ptr<SearchResultRow> SearchResultList::AddRow(int column, const std::wstring& text) {
    std::unique_ptr<SearchResultRow> row;
    SearchResultCell* cell = nullptr;
    int lparam = -1;
    bool attempted = false, show = false;
    // No list lock: the new row is this thread's alone, and its number
    // comes from the list's counter.
    row = NewRow();
    cell = row->Cell(column);
    if (cell) show = cell->_write(text, lparam, attempted);
    if (show) ShowCell(positions[column], lparam, cell->Text(), attempted);
    return row;
}

int SearchResultList::_newLParam() {
    for (;;) {
        int next = _nextLParam.load();
        while (next >= 0)
            if (_nextLParam.compare_exchange_weak(next, next + 1)) return next;
        CSLock lock(_numberLock);
        if (_nextLParam.load() >= 0) continue;
        // The first number after the list's highest stored one (the writes
        // waiting are applied first).
        next = GetMaxLParam() + 1;
        _nextLParam = next + 1;
        return next;
    }
}

namespace {

// Stored columns whose texts the find index keeps: the text columns.
uint32_t IndexableColumns() {
    static const uint32_t columns = [] {
        uint32_t all = 0;
        for (const auto& name : StoredColumnNames())
            if (name.find(L"_sort") == std::wstring::npos && name != L"resno") all |= StoredColumnBit(name);
        return all;
    }();
    return columns;
}

}  // namespace

void SearchResultList::_queue(bool insert, int lparam, CellValues& cells) {
    std::stable_sort(cells.begin(), cells.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    StoreWrite write;
    write.handle = _handle;
    write.lparam = lparam;
    write.insert = insert;
    write.values.reserve(cells.size() + 2);
    for (auto& [bit, value] : cells) {
        write.columns |= bit;
        write.values.push_back(std::move(value));
    }
    write.values.push_back(_handle);
    write.values.push_back(static_cast<long long>(lparam));
    const uint32_t columns = write.columns & IndexableColumns();
    // The texts for the find index, taken for the columns that a find has
    // asked for. A write that came before a column was first asked for and
    // meets its index being made drops the index (it is made again at the
    // next find), since its text may have missed it.
    const uint32_t wanted = _wanted.load() & columns;
    std::vector<std::pair<uint32_t, std::wstring>> texts;
    if (wanted) {
        size_t i = 0;
        for (uint32_t bit = 1; bit; bit <<= 1) {
            if (!(write.columns & bit)) continue;
            if ((wanted & bit) && std::holds_alternative<std::wstring>(write.values[i]))
                texts.emplace_back(bit, std::get<std::wstring>(write.values[i]));
            ++i;
        }
    }
    _writes->Push(std::move(write));
    _changed();
    const uint32_t now = _indexed.load() & columns;
    if (!now) return;
    CSLock lock(_indexLock);
    for (const auto& [bit, text] : texts)
        if ((_indexed.load() & bit) && !text.empty()) _index[bit].insert(text);
    for (uint32_t bit = 1; bit; bit <<= 1)
        if ((now & bit) && !(wanted & bit)) {
            _indexed &= ~bit;
            _index.erase(bit);
        }
}

int SearchResultList::InsertRow(int column, const std::wstring& text) {
    CellValues cells;
    if (!_cellValues(column, text, false, cells)) return -1;
    if (!_db->IsReady()) {
        CV_TRACE(L"SearchResultList::InsertRow", _db->GetError());
        return -1;
    }
    const int lparam = _newLParam();
    _queue(true, lparam, cells);
    return lparam;
}

bool SearchResultList::UpdateCell(int column, int lparam, const std::wstring& text) {
    CellValues cells;
    if (lparam < 0 || !_cellValues(column, text, true, cells) || !_db->IsReady()) return false;
    _queue(false, lparam, cells);
    return true;
}

bool SearchResultList::SettleWrites(std::wstring* reason) {
    _writes->Settle();
    std::wstring first;
    const int failed = _writes->TakeFailures(_handle, &first);
    if (failed == 0) return true;
    if (reason) *reason = std::to_wstring(failed) + L"件: " + first;
    return false;
}

bool SearchResultList::_flushRow(SearchResultRow& row) {
    std::vector<std::pair<int, std::wstring>> shown;
    int lparam;
    {
        SlimGuard lock(row._lock);
        row._held = false;
        lparam = row._lparam;
        CellValues cells;
        for (auto& cell : row._cells) {
            if (!cell._pending) continue;
            cell._pending = false;
            if (!_cellValues(cell._column, cell._text, true, cells)) continue;
            if (cell._column < kHostColumns) shown.emplace_back(cell._column, cell._text);
        }
        if (cells.empty() || lparam < 0) return true;
        if (!_db->IsReady()) return false;
        _queue(false, lparam, cells);
    }
    for (const auto& [column, text] : shown) ShowCell(positions[column], lparam, text, false);
    return true;
}

void SearchResultList::ClearHiddenColumns() {
    std::wstring sets;
    const int count = ColumnCount(mode);
    for (int c = 0; c < count; ++c) {
        if (positions[c] != -1) continue;
        const std::wstring name = SqlColumn(c, false);
        if (name.empty()) continue;
        const std::wstring sort = SqlColumn(c, true);
        if (!sets.empty()) sets += L",";
        sets += name + L" = ''";
        if (sort != name) sets += L"," + sort + (sort == L"ipv6_sort" ? L" = ''" : L" = 0");
    }
    if (sets.empty()) return;
    if (!_db->Begin()) return;
    _db->Execute(L"UPDATE search_result SET " + sets + L" WHERE handle = ?", {_handle});
    if (!_db->Commit()) _db->Rollback();
    _db->End();
    // Texts only went away: the find index stays a superset.
    _changed();
}

void SearchResultList::ShowCell(int position, int lparam, const std::wstring& text, bool allowInsert) {
    if (_currentPage.load() == 0) {
        CSLock view(_viewLock);
        if (_currentPage.load() == 0) {
            if (CountRows() <= 0) return;
            _currentPage = 1;
            _offset = 0;
        }
    }
    // The view checks the page again on its own thread.
    const int offset = _offset.load();
    if (lparam < offset || lparam >= offset + _pageSize) return;
    if (_view) _view->PostCell(lparam, position, text, allowInsert);
}

int SearchResultList::PageIndexOf(int lparam) {
    const int offset = _offset.load();
    if (_currentPage.load() == 0 || lparam < offset || lparam >= offset + _pageSize) return -1;
    return lparam - offset;
}

// ---- reading ----

std::wstring SearchResultList::_shownSelect(const std::vector<int>& shown) const {
    std::wstring sql = L"SELECT ";
    for (int column : shown) sql += SqlColumn(column, false) + L" ,";
    sql += L"lparam FROM search_result WHERE handle = ?";
    return sql;
}

void SearchResultList::_readRow(SYSTEM::SqliteDb::Statement& stmt, const std::vector<int>& shown, bool reformat,
                                std::vector<std::wstring>& texts) {
    stmt.ColumnTexts(static_cast<int>(shown.size()), texts);
    if (!reformat) return;
    for (size_t i = 0; i < shown.size(); ++i) {
        std::wstring& text = texts[i];
        if (text.empty() || text.size() >= 1024) continue;
        const std::wstring name = SqlColumn(shown[i], false);
        if (name == L"ipv4") FormatAddressList(0, text, zeroPad);
        else if (name == L"ipv6") FormatAddressList(1, text, zeroPad);
    }
}

std::wstring SearchResultList::_colouredSelect(const std::vector<int>& shown) const {
    std::wstring sql = L"SELECT ";
    for (int column : shown) sql += L"d." + SqlColumn(column, false) + L" ,";
    sql += L"d.lparam";
    // Added rows blue, copies of deleted rows grey, a changed row's cells
    // red where they differ from the linked source row; the search time
    // never counts. -1: the row has no comparison state.
    for (int column : shown) {
        const std::wstring sort = SqlColumn(column, true);
        sql += L" ,CASE WHEN t.state IS NULL THEN -1";
        if (SqlColumn(column, false) == L"date")
            sql += L" ELSE 0 END";
        else
            sql += L" WHEN t.state = 0 THEN 16711680 WHEN t.state = 1 THEN 12632256 ELSE ( CASE d." + sort +
                   L" WHEN s." + sort + L" THEN 0 ELSE 255 END ) END";
    }
    sql += L" FROM search_result AS d LEFT JOIN search_state AS t ON t.handle = d.handle AND t.lparam = d.lparam"
           L" LEFT JOIN search_result AS s ON s.handle = t.src_handle AND s.lparam = t.src_lparam"
           L" WHERE d.handle = ? AND d.lparam = ?";
    return sql;
}

int SearchResultList::CountRows() {
    SYSTEM::SqliteDb::ResultSet rs;
    if (!_db->Query(L"SELECT COUNT( lparam ) AS countlparam FROM search_result WHERE handle = ?", {_handle}, rs) ||
        rs.rows.empty() || rs.rows[0].empty())
        return 0;
    return _wtoi(rs.rows[0][0].c_str());
}

int SearchResultList::GetMaxLParam() {
    SYSTEM::SqliteDb::ResultSet rs;
    if (!_db->Query(L"SELECT MAX( lparam ) AS maxlparam FROM search_result WHERE handle = ?", {_handle}, rs) ||
        rs.rows.empty() || rs.rows[0].empty() || rs.rows[0][0].empty())
        return -1;
    return _wtoi(rs.rows[0][0].c_str());
}

void SearchResultList::DeleteRows() {
    CSLock view(_viewLock);
    _db->Execute(L"DELETE FROM search_result WHERE handle = ?", {_handle});
    _nextLParam = -1;
    _changed();
}

void SearchResultList::Touch() {
    _nextLParam = -1;
    {
        CSLock lock(_indexLock);
        _indexed = 0;
        _index.clear();
    }
    _changed();
}

void SearchResultList::ClearListView() {
    if (_view) _view->Clear();
}

void SearchResultList::ExecuteOrThrow(const std::wstring& sql, const std::vector<SYSTEM::SqlValue>& values) {
    if (!_db->Execute(sql, values)) throw AppErrorCode::DatabaseFailed;
    Touch();
}

bool SearchResultList::IsColumnEmpty(int column) {
    if (column < 0 || column >= kHostColumns || positions[column] == -1) return true;
    const std::wstring name = SqlColumn(column, false);
    if (name.empty() || CountRows() < 1) return true;
    SYSTEM::SqliteDb::ResultSet rs;
    if (!_db->Query(L"SELECT COUNT( lparam ) AS cnt FROM search_result WHERE " + name +
                        L" <> '' AND handle = ? AND state <> 1",
                    {_handle}, rs))
        throw AppErrorCode::DatabaseFailed;
    return rs.rows.empty() || rs.rows[0].empty() || _wtoi(rs.rows[0][0].c_str()) == 0;
}

std::unordered_map<int, std::wstring> SearchResultList::GetRowTexts(int lparam, const std::vector<int>& columns) {
    std::unordered_map<int, std::wstring> result;
    std::vector<int> wanted = columns;
    if (wanted.empty())
        for (int c = 0; c < kHostColumns; ++c) wanted.push_back(c);
    {
        CSLock view(_viewLock);
        // Rows of the loaded page; before any page load, the rows that the
        // written cells put on page 1 in creation order.
        const bool onPage = _pageLoaded ? std::find(_pageRows.begin(), _pageRows.end(), lparam) != _pageRows.end()
                                        : PageIndexOf(lparam) >= 0;
        if (!onPage) return result;
    }
    const std::vector<int> shown = GetShownColumns();
    auto stmt = _db->Prepare(_shownSelect(shown) + L" AND lparam = ?");
    if (!stmt || !stmt->BindAll({_handle, static_cast<long long>(lparam)}) || !stmt->Step()) return result;
    std::vector<std::wstring> texts;
    _readRow(*stmt, shown, true, texts);
    for (int column : wanted) {
        auto it = std::find(shown.begin(), shown.end(), column);
        result[column] = it == shown.end() ? std::wstring() : texts[it - shown.begin()];
    }
    return result;
}

std::unordered_map<int, std::wstring> SearchResultList::MakeBlankRowTexts(int findType,
                                                                          const std::vector<int>& columns) const {
    std::unordered_map<int, std::wstring> texts;
    if (!columns.empty()) {
        for (int c : columns) texts[c];
    } else if (findType != FIND_ROUTE) {
        for (int c = 0; c < kHostColumns; ++c) texts[c];
    } else {
        for (int item = 0; item <= ROUTE_IPV6; ++item) texts[item];
        for (int item : DetailItems()) {
            if (item < 0) break;
            if (item != static_cast<int>(DispItemID::IPV4) && item != static_cast<int>(DispItemID::NET) &&
                item != static_cast<int>(DispItemID::IPV6))
                texts[item];
        }
    }
    return texts;
}

int SearchResultList::GetSelectedLParam() { return _view ? _view->SelectedLParam() : -1; }

bool SearchResultList::QueryRow(const std::map<int, std::wstring>& criteria,
                                std::vector<std::map<int, std::wstring>>& rows) {
    rows.clear();
    const int count = ColumnCount(mode);
    std::vector<int> columns;
    std::wstring sql = L"SELECT ";
    for (int c = 0; c < count; ++c) {
        const std::wstring name = SqlColumn(c, false);
        if (name.empty()) continue;
        columns.push_back(c);
        sql += name + L" ,";
    }
    sql += L"lparam FROM search_result WHERE handle = ?";
    std::vector<SYSTEM::SqlValue> values{_handle};
    for (const auto& [column, text] : criteria) {
        const std::wstring name = SqlColumn(column, false);
        if (name.empty()) continue;
        sql += L" AND " + name + L" = ?";
        values.push_back(name == L"resno" ? NumberOrText(text) : SYSTEM::SqlValue(text));
    }
    sql += L" ORDER BY " + OrderByClause();
    auto stmt = _db->Prepare(sql);
    if (!stmt || !stmt->BindAll(values)) return false;
    while (stmt->Step()) {
        std::map<int, std::wstring> row;
        for (size_t i = 0; i < columns.size(); ++i) row[columns[i]] = stmt->ColumnText(static_cast<int>(i));
        row[-1] = stmt->ColumnText(static_cast<int>(columns.size()));
        rows.push_back(std::move(row));
    }
    return !stmt->Failed();
}

bool SearchResultList::_surelyAbsent(const std::map<int, std::wstring>& criteria) {
    for (const auto& [column, text] : criteria) {
        if (text.empty()) continue;
        const std::wstring name = SqlColumn(column, false);
        const uint32_t bit = name.empty() ? 0 : StoredColumnBit(name) & IndexableColumns();
        if (!bit) continue;
        CSLock lock(_indexLock);
        if (!(_indexed.load() & bit)) {
            // Marked before the store is read: a write handed over from now
            // on adds its text, one handed over before is applied by the
            // query.
            _wanted |= bit;
            _indexed |= bit;
            auto& texts = _index[bit];
            texts.clear();
            auto stmt = _db->Prepare(L"SELECT " + name + L" FROM search_result WHERE handle = ?");
            bool ok = stmt && stmt->Bind(1, _handle);
            while (ok && stmt->Step()) {
                std::wstring stored = stmt->ColumnText(0);
                if (!stored.empty()) texts.insert(std::move(stored));
            }
            if (!ok || stmt->Failed()) {
                _indexed &= ~bit;
                _index.erase(bit);
                continue;
            }
        }
        if (!_index[bit].count(text)) return true;
    }
    return false;
}

std::unique_ptr<SearchResultRow> SearchResultList::FindRow(const std::map<int, std::wstring>& criteria) {
    if (_surelyAbsent(criteria)) return nullptr;
    std::unique_ptr<SearchResultRow> row;
    {
        CSLock lock(_rowLock);
        std::vector<std::map<int, std::wstring>> rows;
        if (!QueryRow(criteria, rows) || rows.empty()) return nullptr;
        row = NewRow();
        row->_lparam = _wtoi(rows[0][-1].c_str());
        for (auto& [column, text] : rows[0])
            if (SearchResultCell* cell = row->Cell(column)) cell->_text = text;
    }
    for (size_t c = 0; c < row->CellCount(); ++c)
        if (positions[c] >= 0) ShowCell(positions[c], row->_lparam, row->_cells[c].Text(), false);
    return row;
}

bool SearchResultList::ForEachRowInOrder(const std::function<bool(const std::vector<std::wstring>&)>& callback,
                                         bool asShown) {
    const std::vector<int> shown = GetShownColumns();
    auto stmt = _db->Prepare(_shownSelect(shown) + L" ORDER BY " + OrderByClause());
    if (!stmt || !stmt->Bind(1, _handle)) return false;
    // The address columns' kinds (0 IPv4, 1 IPv6, -1 none), once per read.
    std::vector<int> kinds(shown.size(), -1);
    if (asShown) {
        for (size_t i = 0; i < shown.size(); ++i) {
            const std::wstring name = SqlColumn(shown[i], false);
            kinds[i] = name == L"ipv4" ? 0 : name == L"ipv6" ? 1 : -1;
        }
    }
    const bool pad = zeroPad;
    // One vector for all rows: its strings keep their room.
    std::vector<std::wstring> texts;
    while (stmt->Step()) {
        _readRow(*stmt, shown, false, texts);
        for (size_t i = 0; i < kinds.size(); ++i) {
            std::wstring& text = texts[i];
            if (kinds[i] >= 0 && !text.empty() && text.size() < 1024) FormatAddressList(kinds[i], text, pad);
        }
        if (!callback(texts)) return true;
    }
    return !stmt->Failed();
}

// ---- sorting and paging ----

std::wstring SearchResultList::OrderByClause() {
    CSLock view(_viewLock);
    std::wstring order;
    for (int column : sortOrder) {
        const std::wstring sort = SqlColumn(column, true);
        if (sort.empty()) continue;
        order += sort;
        if (column >= 0 && column < kHostColumns && sortDirections[column] == 2) order += L" DESC";
        order += L" ,";
    }
    return order + L"lparam";
}

bool SearchResultList::_ensureRanking() {
    const std::wstring order = OrderByClause();
    const unsigned long long generation = _generation.load();
    if (generation == _rankingGeneration && order == _rankingOrder) return true;
    auto stmt = _db->Prepare(L"SELECT lparam FROM search_result WHERE handle = ? ORDER BY " + order);
    if (!stmt || !stmt->Bind(1, _handle)) return false;
    std::vector<int> ranking;
    while (stmt->Step()) ranking.push_back(static_cast<int>(stmt->ColumnInt64(0)));
    if (stmt->Failed()) return false;
    _ranking = std::move(ranking);
    _rankingOrder = order;
    _rankingGeneration = generation;
    return true;
}

int SearchResultList::PageCount() { return PageCountOf(CountRows(), _pageSize); }

void SearchResultList::SortBy(int column) {
    {
        CSLock view(_viewLock);
        sortOrder.remove(column);
        sortOrder.push_front(column);
    }
    if (CountRows() > 0) {
        _currentPage = 1;
        _offset = 0;
    }
    ShowPage(_currentPage.load());
    if (_view) _view->PageChanged();
}

void SearchResultList::ShowPage(int page) {
    // Copies that a failed undo left go before the rows are counted.
    if (CompareResultList::HasPendingUndo(_handle) && CompareResultList::RunPendingUndo(_handle)) Touch();
    if (page > _currentPage.load() && page > PageCount()) return;
    const int selected = GetSelectedLParam();
    std::vector<PageRow> rows;
    {
        CSLock view(_viewLock);
        _pageRows.clear();
        const int rowCount = CountRows();
        if (page >= 1) {
            if (rowCount > 0 && page <= PageCountOf(rowCount, _pageSize)) {
                _currentPage = page;
                _offset = (page - 1) * _pageSize;
            }
        } else {
            _currentPage = page;
            _offset = (page - 1) * _pageSize;
        }
        _pageLoaded = page >= 1;
        if (page >= 1 && _ensureRanking()) {
            const std::vector<int> shown = GetShownColumns();
            std::vector<int> positionOf;
            for (int column : shown) positionOf.push_back(positions[column]);
            const int width = shown.empty() ? 0 : *std::max_element(positionOf.begin(), positionOf.end()) + 1;
            const bool coloured = compareFlag;
            auto stmt = _db->Prepare(coloured ? _colouredSelect(shown) : _shownSelect(shown) + L" AND lparam = ?");
            const size_t first = static_cast<size_t>(page - 1) * _pageSize;
            for (size_t rank = first; stmt && rank < _ranking.size() && rank < first + _pageSize; ++rank) {
                stmt->Reset();
                if (!stmt->BindAll({_handle, static_cast<long long>(_ranking[rank])}) || !stmt->Step()) continue;
                PageRow row;
                row.lparam = _ranking[rank];
                row.texts.resize(width);
                std::vector<std::wstring> texts;
                _readRow(*stmt, shown, true, texts);
                for (size_t i = 0; i < texts.size(); ++i) row.texts[positionOf[i]] = std::move(texts[i]);
                if (coloured && stmt->ColumnInt64(static_cast<int>(shown.size()) + 1) != -1) {
                    row.colours.assign(width, -1);
                    for (size_t i = 0; i < shown.size(); ++i)
                        row.colours[positionOf[i]] =
                            static_cast<long>(stmt->ColumnInt64(static_cast<int>(shown.size() + 1 + i)));
                }
                _pageRows.push_back(row.lparam);
                rows.push_back(std::move(row));
            }
        }
    }
    if (_view) _view->ShowRows(rows, selected);
}

}  // namespace RESULTLIST
