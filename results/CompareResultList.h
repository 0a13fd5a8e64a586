#pragma once
// The comparison of two result lists, done set-wise by SQL. The destination
// list (the window that compares) gets a search_state row for each of its
// rows that was added (0) or changed (2) against the source list, and a copy
// (state 1 in search_result, state 1 in search_state) of each source row
// that it lacks. The comparison lives as long as the object: the constructor
// runs it, the destructor undoes it.
//
// The statements carry the two list handles and the destination's largest
// row number as bound parameters (?1 source, ?2 destination, ?3 the number)
// and the column names of search_result; never a cell's text.

#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "foundation/SqliteDb.h"

namespace RESULTLIST {

// ---- SQL text builders ----
std::wstring SqlEq(const std::wstring& a, const std::wstring& b);
std::wstring SqlNe(const std::wstring& a, const std::wstring& b);
std::wstring SqlParen(const std::wstring& a);
std::wstring SqlAs(const std::wstring& a, const std::wstring& b);
std::wstring SqlSelect(const std::wstring& cols, const std::wstring& from);
std::wstring SqlSelectWhere(const std::wstring& cols, const std::wstring& from, const std::wstring& where);
std::wstring SqlSubquery(const std::wstring& cols, const std::wstring& from, const std::wstring& where);
std::wstring SqlAnd(const std::wstring& a, const std::wstring& b);
std::wstring SqlAnd3(const std::wstring& a, const std::wstring& b, const std::wstring& c);
std::wstring SqlWith(const std::wstring& a, const std::wstring& b);
std::wstring SqlStateColumns(const std::wstring& h, const std::wstring& l, const std::wstring& s);
std::wstring SqlJoinSet(const std::set<std::wstring>& set, const std::wstring& separator);
// True when the row `a` equals no row of `b` on the columns (a row with a
// NULL in them equals none): one lookup per row in a set the database
// builds once, so the cost grows as n log n however many rows share a value.
std::wstring SqlNoEqualRow(const std::wstring& a, const std::wstring& b, const std::vector<std::wstring>& columns);

class CompareResultList {
public:
    // Key choices: 0 IPv4 address, 1 IPv6 address, 2 host name, 3 MAC
    // address, 4 No. `listKind` is the destination's IpType (0, 1) for a
    // route list, 3 for host and ping lists. Runs the comparison; throws the
    // wide text "比較に失敗しました" when it fails (nothing of it is left).
    CompareResultList(long long sourceHandle, long long destinationHandle, int key, int listKind);
    // Undoes the comparison. A failed undo is traced and kept pending for
    // the destination list (RunPendingUndo).
    ~CompareResultList();
    CompareResultList(const CompareResultList&) = delete;
    CompareResultList& operator=(const CompareResultList&) = delete;

    // The display column that pairs the rows, or -1 when the key has none
    // for that kind of list.
    static int KeyToDisplayColumn(int key, bool route);
    // " ( SELECT cols FROM search_result WHERE handle = h AND state = 0)":
    // a list's own rows, never the copies a comparison put in it.
    static std::wstring ListRows(const std::wstring& cols, const std::wstring& handle);

    // Runs a failed undo of the destination list again, once; true when
    // none is pending any more. Called before the list's next comparison or
    // page load and when it closes.
    static bool RunPendingUndo(long long destinationHandle);
    static bool HasPendingUndo(long long destinationHandle);

    long long SourceHandle() const { return _source; }
    long long DestinationHandle() const { return _destination; }
    const std::wstring& KeyColumn() const { return _keyColumn; }

    // The three statements of the comparison (with the common table
    // expressions): changed and added rows, deleted rows, their copies.
    std::wstring ChangedAndAddedSql() const;
    std::wstring DeletedSql() const;
    std::wstring CopiesSql() const;

private:
    void _compare();
    // One try of the undo; false when it failed (traced).
    static bool _undo(long long destinationHandle);
    std::wstring _with() const;
    // The key and the compared columns.
    std::vector<std::wstring> _keyAndCompared() const;
    void _insertInto(const std::wstring& table, const std::wstring& select, const std::vector<SYSTEM::SqlValue>& values);
    std::wstring _getMaxLparam();
    std::vector<std::wstring> _getDataColumns();

    long long _source;
    long long _destination;
    std::wstring _maxLparam;
    std::wstring _keyColumn;
    std::set<std::wstring> _compared;
    std::vector<std::wstring> _dataColumns;
    SYSTEM::SqliteDb* _db;
};

}  // namespace RESULTLIST
