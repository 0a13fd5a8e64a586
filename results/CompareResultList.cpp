#include "results/CompareResultList.h"

#include <map>

#include "foundation/Trace.h"
#include "results/ResultColumns.h"
#include "results/SearchResultList.h"

namespace RESULTLIST {

namespace {

const wchar_t kStateTable[] = L"search_state";
const wchar_t kResultTable[] = L"search_result";
const wchar_t kAdded[] = L"0";
const wchar_t kDeleted[] = L"1";
const wchar_t kChanged[] = L"2";
// Parameters of every statement.
const wchar_t kSource[] = L"?1";
const wchar_t kDestination[] = L"?2";
const wchar_t kMaxLparam[] = L"?3";

const std::set<std::wstring>& NotDataColumns() {
    static const std::set<std::wstring> names{L"handle", L"lparam", L"state"};
    return names;
}

const wchar_t kFailed[] = L"比較に失敗しました";

// Destination lists whose undo failed.
std::mutex g_pendingLock;
std::set<long long> g_pending;

}  // namespace

// ---- builders ----

std::wstring SqlEq(const std::wstring& a, const std::wstring& b) { return a + L" = " + b; }
std::wstring SqlNe(const std::wstring& a, const std::wstring& b) { return a + L" != " + b; }
std::wstring SqlParen(const std::wstring& a) { return L"( " + a + L")"; }
std::wstring SqlAs(const std::wstring& a, const std::wstring& b) { return a + L" AS " + b; }
std::wstring SqlSelect(const std::wstring& cols, const std::wstring& from) { return L"SELECT " + cols + L" FROM " + from; }
std::wstring SqlSelectWhere(const std::wstring& cols, const std::wstring& from, const std::wstring& where) {
    return SqlSelect(cols, from) + L" WHERE " + where;
}
std::wstring SqlSubquery(const std::wstring& cols, const std::wstring& from, const std::wstring& where) {
    return SqlParen(SqlSelectWhere(cols, from, where));
}
std::wstring SqlAnd(const std::wstring& a, const std::wstring& b) { return a + L" AND " + b; }
std::wstring SqlAnd3(const std::wstring& a, const std::wstring& b, const std::wstring& c) {
    return a + L" AND " + b + L" AND " + c;
}
std::wstring SqlWith(const std::wstring& a, const std::wstring& b) { return L"WITH " + a + L"," + b + L" "; }
std::wstring SqlStateColumns(const std::wstring& h, const std::wstring& l, const std::wstring& s) {
    return L"dst.handle,dst.lparam," + h + L"," + l + L"," + s;
}
std::wstring SqlJoinSet(const std::set<std::wstring>& set, const std::wstring& separator) {
    std::wstring out;
    for (const auto& member : set) {
        if (!out.empty()) out += separator;
        out += member;
    }
    return out;
}

std::wstring SqlNoEqualRow(const std::wstring& a, const std::wstring& b, const std::vector<std::wstring>& columns) {
    std::wstring nulls, left, right, notNull;
    for (const auto& column : columns) {
        if (!left.empty()) {
            nulls += L" OR ";
            left += L",";
            right += L",";
            notNull += L" AND ";
        }
        nulls += a + L"." + column + L" IS NULL";
        left += a + L"." + column;
        right += b + L"." + column;
        notNull += b + L"." + column + L" IS NOT NULL";
    }
    return SqlParen(nulls + L" OR " + SqlParen(left) + L" NOT IN " + SqlSubquery(right, b, notNull));
}

// ---- the comparison ----

int CompareResultList::KeyToDisplayColumn(int key, bool route) {
    static const std::map<int, int> hostColumns{{0, static_cast<int>(DispItemID::IPV4)},
                                                {1, static_cast<int>(DispItemID::IPV6)},
                                                {2, static_cast<int>(DispItemID::NET)},
                                                {3, static_cast<int>(DispItemID::MAC)}};
    static const std::map<int, int> routeColumns{{0, ROUTE_IP}, {1, ROUTE_IP}, {2, ROUTE_NET}, {4, ROUTE_NO}};
    const auto& table = route ? routeColumns : hostColumns;
    const auto it = table.find(key);
    return it == table.end() ? -1 : it->second;
}

std::wstring CompareResultList::ListRows(const std::wstring& cols, const std::wstring& handle) {
    return SqlSubquery(cols, kResultTable, SqlAnd(SqlEq(L"handle", handle), SqlEq(L"state", L"0")));
}

CompareResultList::CompareResultList(long long sourceHandle, long long destinationHandle, int key, int listKind)
    : _source(sourceHandle), _destination(destinationHandle), _db(SYSTEM::SqliteDb::Instance(L"")) {
    const bool route = listKind == IPTYPE_V4 || listKind == IPTYPE_V6;
    // A list whose last undo failed has its copies still in it.
    if (!RunPendingUndo(_destination)) throw kFailed;
    try {
        _dataColumns = _getDataColumns();
    } catch (...) {
        CV_TRACE(L"CompareResultList::CompareResultList", _db->GetError() + L" " + _db->GetDetail());
        throw kFailed;
    }
    _compared.insert(_dataColumns.begin(), _dataColumns.end());
    const int column = KeyToDisplayColumn(key, route);
    _keyColumn = column < 0 ? std::wstring() : GetSqlColumnName(column, true, route ? listKind : IPTYPE_NONE);
    _compared.erase(_keyColumn);
    _compared.erase(GetSqlColumnName(route ? 0 : static_cast<int>(DispItemID::DATE), true,
                                     route ? listKind : IPTYPE_NONE));
    _compare();
}

std::vector<std::wstring> CompareResultList::_getDataColumns() {
    SYSTEM::SqliteDb::ResultSet rs;
    if (!_db->Query(L"PRAGMA TABLE_INFO " + SqlParen(kResultTable), rs)) throw AppErrorCode::DatabaseFailed;
    std::vector<std::wstring> columns;
    for (const auto& row : rs.rows)
        if (row.size() > 1 && !NotDataColumns().count(row[1])) columns.push_back(row[1]);
    return columns;
}

std::wstring CompareResultList::_getMaxLparam() {
    SYSTEM::SqliteDb::ResultSet rs;
    if (!_db->Query(SqlSelectWhere(L"MAX(lparam)", kResultTable, SqlEq(L"handle", L"?1")), {_destination}, rs))
        throw AppErrorCode::DatabaseFailed;
    return rs.rows.empty() || rs.rows[0].empty() ? std::wstring() : rs.rows[0][0];
}

void CompareResultList::_insertInto(const std::wstring& table, const std::wstring& select,
                                    const std::vector<SYSTEM::SqlValue>& values) {
    if (!_db->Execute(L"INSERT INTO " + table + L" " + select, values)) throw AppErrorCode::DatabaseFailed;
}

std::wstring CompareResultList::_with() const {
    // Not materialised: each reference reads search_result itself, so a
    // probe by the key goes through the key's index.
    return SqlWith(L"dst AS NOT MATERIALIZED " + ListRows(L"*", kDestination),
                   L"src AS NOT MATERIALIZED " + ListRows(L"*", kSource));
}

std::vector<std::wstring> CompareResultList::_keyAndCompared() const {
    std::vector<std::wstring> columns{_keyColumn};
    columns.insert(columns.end(), _compared.begin(), _compared.end());
    return columns;
}

std::wstring CompareResultList::ChangedAndAddedSql() const {
    const std::wstring& k = _keyColumn;
    const std::wstring keyed = SqlParen(SqlAnd(SqlNe(L"dst." + k, L"''"), SqlNe(L"dst." + k, L"0")));
    // Changed: the key is not empty, some source row has it, and no source
    // row equals the row on the key and every compared column.
    const std::wstring changed =
        SqlSelectWhere(SqlStateColumns(L"src.handle", L"src.lparam", kChanged), L"dst JOIN src USING " + SqlParen(k),
                       SqlAnd3(SqlNe(L"dst." + k, L"''"), SqlNe(L"dst." + k, L"0"),
                               SqlNoEqualRow(L"dst", L"src", _keyAndCompared()))) +
        L" GROUP BY dst.lparam";
    // Added: a row with a key that no source row has; a row with an empty
    // key that no source row equals in full. The two are asked apart so
    // that the empty keys are not paired with one another.
    const std::wstring added =
        SqlSelectWhere(SqlStateColumns(L"NULL", L"NULL", kAdded), L"dst",
                       L"CASE WHEN " + keyed + L" THEN NOT EXISTS " +
                           SqlSubquery(L"1", L"src", SqlEq(L"src." + k, L"dst." + k)) + L" ELSE " +
                           SqlNoEqualRow(L"dst", L"src", _keyAndCompared()) + L" END");
    return _with() + changed + L" UNION " + added;
}

std::wstring CompareResultList::DeletedSql() const {
    // Deleted: no destination row equals the source row on the key and every
    // compared column, and no changed row is linked to it. New row numbers
    // follow the destination's largest.
    const std::wstring notLinked =
        L"src.lparam NOT IN " + SqlSubquery(L"src_lparam", kStateTable,
                                            SqlAnd3(SqlEq(L"handle", kDestination), SqlEq(L"src_handle", kSource),
                                                    L"src_lparam IS NOT NULL"));
    return _with() + SqlSelectWhere(std::wstring(kDestination) + L"," + kMaxLparam +
                                        L" + ROW_NUMBER() OVER(),src.handle,src.lparam," + kDeleted,
                                    L"src", SqlAnd(SqlNoEqualRow(L"src", L"dst", _keyAndCompared()), notLinked));
}

std::wstring CompareResultList::CopiesSql() const {
    std::wstring g;
    for (const auto& column : _dataColumns) g += L",src." + column;
    return SqlWith(SqlAs(L"state", SqlSubquery(L"lparam, src_lparam", kStateTable,
                                               SqlAnd3(SqlEq(L"handle", kDestination), SqlEq(L"src_handle", kSource),
                                                       SqlEq(L"state", kDeleted)))),
                   SqlAs(L"src", ListRows(L"*", kSource))) +
           SqlSelect(std::wstring(kDestination) + L",state.lparam," + kDeleted + g,
                     L"src JOIN state ON src.lparam = state.src_lparam");
}

void CompareResultList::_compare() {
    // One Begin, then exactly one Commit or Rollback.
    if (!_db->Begin()) {
        CV_TRACE(L"CompareResultList::_Compare", _db->GetError() + L" " + _db->GetDetail());
        throw kFailed;
    }
    try {
        if (_keyColumn.empty()) throw AppErrorCode::DatabaseFailed;
        _maxLparam = _getMaxLparam();
        const long long max = _maxLparam.empty() ? 0 : _wtoi64(_maxLparam.c_str());
        _insertInto(kStateTable, ChangedAndAddedSql(), {_source, _destination});
        _insertInto(kStateTable, DeletedSql(), {_source, _destination, max});
        _insertInto(kResultTable, CopiesSql(), {_source, _destination});
        if (!_db->Commit()) throw AppErrorCode::DatabaseFailed;
    } catch (...) {
        CV_TRACE(L"CompareResultList::_Compare", _db->GetError() + L" " + _db->GetDetail());
        _db->Rollback();
        throw kFailed;
    }
}

bool CompareResultList::_undo(long long destinationHandle) {
    SYSTEM::SqliteDb* db = SYSTEM::SqliteDb::Instance(L"");
    if (!db->Begin()) {
        CV_TRACE(L"CompareResultList::~CompareResultList", db->GetError() + L" " + db->GetDetail());
        return false;
    }
    // The sources this list was compared with: one that has closed keeps
    // its rows only while a comparison refers to them.
    std::vector<long long> sources;
    bool ok = true;
    {
        auto stmt = db->Prepare(L"SELECT DISTINCT src_handle FROM search_state WHERE handle = ?1 AND src_handle IS NOT NULL");
        ok = stmt && stmt->Bind(1, destinationHandle);
        while (ok && stmt->Step()) sources.push_back(stmt->ColumnInt64(0));
        ok = ok && !stmt->Failed();
    }
    ok = ok && db->Execute(L"DELETE FROM search_result WHERE " + SqlAnd(SqlEq(L"handle", L"?1"), SqlEq(L"state", kDeleted)),
                           {destinationHandle});
    ok = ok && db->Execute(L"DELETE FROM search_state WHERE " + SqlEq(L"handle", L"?1"), {destinationHandle});
    for (long long source : sources) {
        if (!ok) break;
        if (SearchResultList::IsOpen(source)) continue;
        ok = db->Execute(L"DELETE FROM search_result WHERE handle = ?1 AND NOT EXISTS ( SELECT 1 FROM search_state "
                         L"WHERE src_handle = ?1)",
                         {source});
    }
    if (ok && db->Commit()) return true;
    CV_TRACE(L"CompareResultList::~CompareResultList", db->GetError() + L" " + db->GetDetail());
    db->Rollback();
    return false;
}

CompareResultList::~CompareResultList() {
    if (_undo(_destination)) return;
    std::lock_guard<std::mutex> lock(g_pendingLock);
    g_pending.insert(_destination);
}

bool CompareResultList::RunPendingUndo(long long destinationHandle) {
    {
        std::lock_guard<std::mutex> lock(g_pendingLock);
        if (!g_pending.count(destinationHandle)) return true;
    }
    if (!_undo(destinationHandle)) return false;
    std::lock_guard<std::mutex> lock(g_pendingLock);
    g_pending.erase(destinationHandle);
    return true;
}

bool CompareResultList::HasPendingUndo(long long destinationHandle) {
    std::lock_guard<std::mutex> lock(g_pendingLock);
    return g_pending.count(destinationHandle) != 0;
}

}  // namespace RESULTLIST
