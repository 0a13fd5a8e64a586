#pragma once
// The store of one result list. Rows live in search_result under the list's
// handle, a number given once per list in this process and never reused;
// the list view only ever holds the current page (ResultListView).
//
// Threads: search workers write cells from their own threads; the window's
// thread pages and sorts. Locks: the row lock, then the view lock, then the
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
#include <vector>

#include "foundation/CriticalSection.h"
#include "foundation/SqliteDb.h"
#include "results/ResultColumns.h"
#include "results/ResultListView.h"
#include "results/SearchResultRow.h"

namespace RESULTLIST {

// A store statement that had to succeed failed.
enum class AppErrorCode : int { DatabaseFailed = 17 };

class SearchResultList {
public:
    SearchResultList(ResultListView* view, int rowsPerPage);
    // Deletes the list's rows unless another list's comparison refers to them.
    ~SearchResultList();
    SearchResultList(const SearchResultList&) = delete;
    SearchResultList& operator=(const SearchResultList&) = delete;

    long long Handle() const { return _handle; }
    ResultListView* View() const { return _view; }

    // ---- columns ----
    // Needs 16 titles; builds host columns (mode 0/1) or route columns (2).
    bool InitColumns(const std::array<int, kHostColumns>& positions, const std::vector<std::wstring>& titles);
    bool BuildHostColumns();
    bool BuildRouteColumns();
    std::wstring SqlColumn(int column, bool sort) const { return GetSqlColumnName(column, sort, ColumnKey(mode, ipType)); }
    // Columns in list-view order.
    std::vector<int> GetShownColumns() const;
    // The column shown at a list-view position, or -1.
    int ColumnAtPosition(int position) const;

    // ---- writing (any thread) ----
    std::unique_ptr<SearchResultRow> AddRow(int column, const std::wstring& text);
    std::unique_ptr<SearchResultRow> NewRow() { return std::make_unique<SearchResultRow>(this); }
    // The first row in display order whose columns hold exactly these texts,
    // with its texts; null when none.
    std::unique_ptr<SearchResultRow> FindRow(const std::map<int, std::wstring>& criteria);
    // Every matching row (column -> text, plus key -1 for the row number).
    bool QueryRow(const std::map<int, std::wstring>& criteria, std::vector<std::map<int, std::wstring>>& rows);
    // The new row number, or -1 (nothing stored, no transaction left open).
    int InsertRow(int column, const std::wstring& text);
    bool UpdateCell(int column, int lparam, const std::wstring& text);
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
    bool ForEachRowInOrder(const std::function<bool(const std::vector<std::wstring>&)>& row);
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
    // Marks the stored rows as changed (the ranking is built again).
    void Touch() { ++_generation; }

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

    CriticalSection& RowLock() { return _rowLock; }
    CriticalSection& ViewLock() { return _viewLock; }

private:
    friend class SearchResultCell;
    friend class SearchResultRow;
    // One update of the row's held cells; shows them.
    bool _flushRow(SearchResultRow& row);
    std::vector<SYSTEM::SqlValue> _valuesOf(int column, const std::wstring& text, std::wstring& columns, bool update);
    bool _ensureRanking();
    std::vector<std::wstring> _readRow(SYSTEM::SqliteDb::Statement& stmt, const std::vector<int>& shown, bool reformat);
    std::wstring _shownSelect(const std::vector<int>& shown) const;

    ResultListView* _view;
    const long long _handle;
    SYSTEM::SqliteDb* _db;
    CriticalSection _rowLock;
    CriticalSection _viewLock;
    const int _pageSize;
    std::atomic<int> _currentPage{0};
    std::atomic<int> _offset{0};
    // Display order: row numbers by rank, valid for one generation.
    std::vector<int> _ranking;
    unsigned long long _rankingGeneration = ~0ull;
    std::atomic<unsigned long long> _generation{0};
    std::wstring _rankingOrder;
    // Cached update statements by column (under the view lock).
    std::map<std::wstring, std::unique_ptr<SYSTEM::SqliteDb::Statement>> _updates;
    // Row numbers of the page last loaded.
    std::vector<int> _pageRows;
    bool _pageLoaded = false;
};

}  // namespace RESULTLIST
