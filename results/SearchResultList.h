#pragma once
// The store of one result list. Rows live in search_result under the list's
// handle, a number given once per list in this process and never reused;
// the list view only ever holds the current page (ResultListView).
//
// Threads: search workers write cells from their own threads; the window's
// thread pages and sorts. A write hands its statement to the connection's
// write queue (StoreWriteQueue) and returns; every read of the store first
// applies the writes handed over before it. Row numbers are given at once
// from a counter of the list. Locks: the row lock, then the view lock, then
// a row object's lock, the number lock, the find index lock, and the
// database's own lock. No lock is held while the view is called, except
// PostCell, which only posts.

#include <array>
#include <atomic>
#include <functional>
#include <list>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "foundation/Synchronization.h"
#include "foundation/SqliteDb.h"
#include "results/ResultColumns.h"
#include "results/ResultListView.h"
#include "results/SearchResultRow.h"
#include "results/StoreWriteQueue.h"

namespace RESULTLIST {

// A store statement that had to succeed failed.
enum class AppErrorCode : int { DatabaseFailed = 17 };

class SearchResultList {
public:
    SearchResultList(ResultListView* view, int rowsPerPage);
    // Deletes the list's rows unless another list's comparison refers to them
    // or the program is ending (see ProgramEnding).
    ~SearchResultList();
    // The program is ending: its private result database goes away with it,
    // so lists destroyed from now on leave their rows to it instead of
    // deleting them one by one (a large list takes a second). A result
    // database in a file of its own is still tidied. `false` undoes it.
    static void ProgramEnding(bool ending = true);
    SearchResultList(const SearchResultList&) = delete;
    SearchResultList& operator=(const SearchResultList&) = delete;

    long long Handle() const { return _handle; }
    // Whether the list of that handle still exists.
    static bool IsOpen(long long handle);
    ResultListView* View() const { return _view; }

    // ---- columns ----
    // Needs 16 titles; builds host columns (mode 0/1) or route columns (2).
    bool InitColumns(const std::array<int, kHostColumns>& positions, const std::vector<std::wstring>& titles);
    bool BuildHostColumns();
    bool BuildRouteColumns();
    std::wstring SqlColumn(int column, bool sort) const { return GetSqlColumnName(column, sort, ColumnKey(mode, ipType)); }
    // Columns in list-view order.
    std::vector<int> GetShownColumns() const;
    // Their titles, as the list gave them to its view.
    std::vector<std::wstring> ShownTitles() const;
    // The column shown at a list-view position, or -1.
    int ColumnAtPosition(int position) const;

    // ---- writing (any thread) ----
    std::unique_ptr<SearchResultRow> AddRow(int column, const std::wstring& text);
    std::unique_ptr<SearchResultRow> NewRow() { return std::make_unique<SearchResultRow>(this); }
    // The first row in display order whose columns hold exactly these texts,
    // with its texts; null when none. A text that the list never stored in
    // its column is known absent without asking the store.
    std::unique_ptr<SearchResultRow> FindRow(const std::map<int, std::wstring>& criteria);
    // Every matching row (column -> text, plus key -1 for the row number).
    bool QueryRow(const std::map<int, std::wstring>& criteria, std::vector<std::map<int, std::wstring>>& rows);
    // Hands the insert of a new row to the write queue and returns its
    // number; -1 when the column has no storage or the store is not open.
    // An insert that fails later is traced and counted (SettleWrites), and
    // the next write to the row inserts it.
    int InsertRow(int column, const std::wstring& text);
    // Hands the update of a stored cell to the write queue: false when the
    // column has no storage or the store is not open. A statement that
    // fails later is traced and counted (SettleWrites).
    bool UpdateCell(int column, int lparam, const std::wstring& text);
    // Waits until every write handed over before is applied; false when a
    // write of this list failed since the last call, with the number of
    // failed writes and the database's reason for the first in `reason`.
    // Whoever shows a list's rows as complete (a finished search, a list
    // file, the log of an unattended run) calls it first.
    bool SettleWrites(std::wstring* reason = nullptr);
    void ClearHiddenColumns();
    // Shows a written cell when its row is on the current page.
    void ShowCell(int position, int lparam, const std::wstring& text, bool allowInsert);

    // ---- reading ----
    int CountRows();
    int GetMaxLParam();
    void DeleteRows();
    void ClearListView();
    bool IsColumnEmpty(int column);
    // Texts of a row on the current page, as shown; empty when not on it.
    std::unordered_map<int, std::wstring> GetRowTexts(int lparam, const std::vector<int>& columns);
    std::unordered_map<int, std::wstring> MakeBlankRowTexts(int findType, const std::vector<int>& columns) const;
    int GetSelectedLParam();
    // Index of the row on the shown page, or -1 when it is not on it.
    int PageIndexOf(int lparam);
    // Every row in display order: texts of the shown columns in list-view
    // order. The callback returns false to stop. False when the query failed.
    // With `asShown` the address cells come as the list view shows them
    // (padded or not, as the list's zeroPad says); else as stored.
    bool ForEachRowInOrder(const std::function<bool(const std::vector<std::wstring>&)>& row, bool asShown = false);
    // Runs a statement with values; throws AppErrorCode on failure.
    void ExecuteOrThrow(const std::wstring& sql, const std::vector<SYSTEM::SqlValue>& values = {});

    // ---- sorting and paging (view thread) ----
    void SortBy(int column);
    void ShowPage(int page);
    int PageCount();
    int CurrentPage() const { return _currentPage.load(); }
    int PageSize() const { return _pageSize; }
    int RowOffset() const { return _offset.load(); }
    // ORDER BY terms of the current sort order, ending with lparam.
    std::wstring OrderByClause();
    // Sort values of a cell, as the insert and update store them.
    static SYSTEM::SqlValue Ipv4SortValue(const std::wstring& text);
    static SYSTEM::SqlValue Ipv6SortValue(const std::wstring& text);
    static long long LeadingNumber(const std::wstring& text);
    // Marks the stored rows as changed by a statement of the caller: the
    // ranking, the next row number and the find index are made again.
    void Touch();

    // ---- fields used by the window, the loader and the main window ----
    int mode = FIND_PING;
    int ipType = IPTYPE_NONE;
    std::array<int, kHostColumns> positions;
    std::array<int, kHostColumns> widths;
    std::array<int, kHostColumns> sortDirections;
    std::array<std::wstring, kHostColumns> titles;
    std::list<int> sortOrder;
    int columnCount = 0;
    int compareBoundary = 0;
    bool compareFlag = false;
    std::atomic<bool> zeroPad{false};
    void* owner = nullptr;

    // The row and view locks, held while the guard lives.
    [[nodiscard]] CSLock HoldRows() { return CSLock(_rowLock); }
    [[nodiscard]] CSLock HoldView() { return CSLock(_viewLock); }

private:
    // A column's title: its own, else the item's default title.
    std::wstring _shown_title(int column) const;
    friend class SearchResultCell;
    friend class SearchResultRow;
    using CellValues = std::vector<std::pair<uint32_t, SYSTEM::SqlValue>>;
    // One update of the row's held cells; shows them.
    bool _flushRow(SearchResultRow& row);
    // The stored columns (bits) and values of a written cell, appended to
    // `out`; false when the column has no storage.
    bool _cellValues(int column, const std::wstring& text, bool update, CellValues& out);
    // Hands a write over and keeps the find index.
    void _queue(bool insert, int lparam, CellValues& cells);
    int _newLParam();
    // True when a criterion's text is in no row of the list.
    bool _surelyAbsent(const std::map<int, std::wstring>& criteria);
    void _changed() { ++_generation; }
    bool _ensureRanking();
    // The shown columns' texts of the statement's row into `texts`.
    void _readRow(SYSTEM::SqliteDb::Statement& stmt, const std::vector<int>& shown, bool reformat,
                  std::vector<std::wstring>& texts);
    std::wstring _shownSelect(const std::vector<int>& shown) const;
    // The page row statement with the comparison colours of the shown
    // columns after the texts and the row number.
    std::wstring _colouredSelect(const std::vector<int>& shown) const;

    ResultListView* _view;
    const long long _handle;
    SYSTEM::SqliteDb* _db;
    StoreWriteQueue* _writes;
    CriticalSection _rowLock;
    CriticalSection _viewLock;
    // The next row number; -1 until read from the store.
    std::atomic<int> _nextLParam{-1};
    CriticalSection _numberLock;
    // Find index: for each stored column in `_indexed`, every non-empty
    // text written to it (a text outside it is in no row). `_wanted`: the
    // columns that finds have asked for.
    CriticalSection _indexLock;
    std::atomic<uint32_t> _indexed{0};
    std::atomic<uint32_t> _wanted{0};
    std::map<uint32_t, std::unordered_set<std::wstring>> _index;
    const int _pageSize;
    std::atomic<int> _currentPage{0};
    std::atomic<int> _offset{0};
    // Display order: row numbers by rank, valid for one generation.
    std::vector<int> _ranking;
    unsigned long long _rankingGeneration = ~0ull;
    std::atomic<unsigned long long> _generation{0};
    std::wstring _rankingOrder;
    // Row numbers of the page last loaded.
    std::vector<int> _pageRows;
    bool _pageLoaded = false;
};

}  // namespace RESULTLIST
