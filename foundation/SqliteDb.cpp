#include "SqliteDb.h"

#include <shlwapi.h>

#include <algorithm>
#include <atomic>
#include <mutex>

#include "ProgramState.h"
#include "StringUtil.h"
#include "sqlite3.h"

namespace SYSTEM {

std::wstring SqlQuote(std::wstring_view text) {
    std::wstring out;
    out.reserve(text.size() + 2);
    out += L'\'';
    for (wchar_t c : text) {
        if (c == L'\'') out += L'\'';
        out += c;
    }
    out += L'\'';
    return out;
}

// The entry points taken from sqlite3.dll.
struct SqliteDb::Api {
    decltype(&sqlite3_open_v2) open_v2 = nullptr;
    decltype(&sqlite3_exec) exec = nullptr;
    decltype(&sqlite3_close) close = nullptr;
    decltype(&sqlite3_errmsg) errmsg = nullptr;
    decltype(&sqlite3_free) free = nullptr;
    decltype(&sqlite3_prepare16_v2) prepare16_v2 = nullptr;
    decltype(&sqlite3_bind_text16) bind_text16 = nullptr;
    decltype(&sqlite3_bind_text) bind_text = nullptr;
    decltype(&sqlite3_bind_int64) bind_int64 = nullptr;
    decltype(&sqlite3_bind_double) bind_double = nullptr;
    decltype(&sqlite3_bind_null) bind_null = nullptr;
    decltype(&sqlite3_step) step = nullptr;
    decltype(&sqlite3_reset) reset = nullptr;
    decltype(&sqlite3_clear_bindings) clear_bindings = nullptr;
    decltype(&sqlite3_finalize) finalize = nullptr;
    decltype(&sqlite3_column_count) column_count = nullptr;
    decltype(&sqlite3_column_name16) column_name16 = nullptr;
    decltype(&sqlite3_column_text16) column_text16 = nullptr;
    decltype(&sqlite3_column_text) column_text = nullptr;
    decltype(&sqlite3_column_bytes) column_bytes = nullptr;
    decltype(&sqlite3_column_int64) column_int64 = nullptr;
    decltype(&sqlite3_column_type) column_type = nullptr;
    decltype(&sqlite3_get_autocommit) get_autocommit = nullptr;
    decltype(&sqlite3_busy_timeout) busy_timeout = nullptr;

    bool Load(HMODULE lib) {
        auto get = [lib](auto& fn, const char* name) {
            fn = reinterpret_cast<std::remove_reference_t<decltype(fn)>>(
                reinterpret_cast<void*>(GetProcAddress(lib, name)));
            return fn != nullptr;
        };
        return get(open_v2, "sqlite3_open_v2") && get(exec, "sqlite3_exec") && get(close, "sqlite3_close") &&
               get(errmsg, "sqlite3_errmsg") && get(free, "sqlite3_free") &&
               get(prepare16_v2, "sqlite3_prepare16_v2") && get(bind_text16, "sqlite3_bind_text16") && get(bind_text, "sqlite3_bind_text") &&
               get(bind_int64, "sqlite3_bind_int64") && get(bind_double, "sqlite3_bind_double") &&
               get(bind_null, "sqlite3_bind_null") && get(step, "sqlite3_step") && get(reset, "sqlite3_reset") &&
               get(clear_bindings, "sqlite3_clear_bindings") && get(finalize, "sqlite3_finalize") &&
               get(column_count, "sqlite3_column_count") && get(column_name16, "sqlite3_column_name16") &&
               get(column_text16, "sqlite3_column_text16") && get(column_text, "sqlite3_column_text") &&
               get(column_bytes, "sqlite3_column_bytes") && get(column_int64, "sqlite3_column_int64") &&
               get(column_type, "sqlite3_column_type") && get(get_autocommit, "sqlite3_get_autocommit") &&
               get(busy_timeout, "sqlite3_busy_timeout");
    }
};

namespace {

const wchar_t* Text16(const void* p) { return p ? static_cast<const wchar_t*>(p) : L""; }

// Collects the rows of sqlite3_exec; a value that cannot be converted stops
// the statement (sqlite3_exec then returns SQLITE_ABORT).
int RowCallback(void* arg, int count, char** values, char** names) {
    auto* result = static_cast<SqliteDb::ResultSet*>(arg);
    try {
        std::vector<std::wstring> row, columns;
        row.reserve(count);
        columns.reserve(count);
        for (int i = 0; i < count; ++i) {
            columns.push_back(STRING::FromUtf8(names[i] ? names[i] : ""));
            row.push_back(STRING::FromUtf8(values[i] ? values[i] : ""));
        }
        result->rows.push_back(std::move(row));
        result->columns = std::move(columns);
    } catch (STRING::STRING_ERR) {
        return 1;
    }
    return 0;
}

bool IsBusy(int rc) { return (rc & 0xFF) == SQLITE_BUSY || (rc & 0xFF) == SQLITE_LOCKED; }

}  // namespace

bool SqliteDb::ResultSet::Next(std::map<std::wstring, std::wstring>& row) {
    row.clear();
    if (cursor >= rows.size()) return false;
    const auto& r = rows[cursor++];
    for (size_t i = 0; i < r.size() && i < columns.size(); ++i) row[columns[i]] = r[i];
    return true;
}

bool SqliteDb::ResultSet::Next(std::vector<std::wstring>& row) {
    row.clear();
    if (cursor >= rows.size()) return false;
    row = rows[cursor++];
    return true;
}

SqliteDb* SqliteDb::Instance(const std::wstring& path) {
    static SlimLock guard;
    static std::wstring storedPath;
    static std::unique_ptr<SqliteDb> instance;
    std::lock_guard<SlimLock> lock(guard);
    if (!instance || !instance->IsReady()) {
        if (!path.empty()) storedPath = path;
    }
    if (!instance) instance = std::make_unique<SqliteDb>(storedPath, ProgramFolder());
    return instance.get();
}

SqliteDb::SqliteDb(const std::wstring& path, const std::wstring& libraryFolder) : _path(path) {
    static std::atomic<unsigned long long> serials{0};
    _serial = ++serials;
    _load_status = _load(libraryFolder);
}

SqliteDb::~SqliteDb() {
    if (_db && _api) _api->close(_db);
    _db = nullptr;
}

int SqliteDb::_load(const std::wstring& libraryFolder) {
    std::wstring file = libraryFolder + L"\\sqlite3.dll";
    if (!PathFileExistsW(file.c_str())) return LIBRARY_MISSING;
    // By full path: a sqlite3.dll elsewhere on the search path is never used.
    _library.reset(LoadLibraryExW(file.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH));
    if (!_library) return LIBRARY_LOAD_FAILED;
    _api = std::make_unique<Api>();
    if (!_api->Load(_library.get())) {
        _api.reset();
        return ENTRY_POINT_MISSING;
    }
    return _open() ? SUCCESS : OPEN_FAILED;
}

bool SqliteDb::_open() {
    std::string path;
    try {
        path = STRING::ToUtf8(_path);
    } catch (STRING::STRING_ERR) {
        return false;
    }
    sqlite3* db = nullptr;
    // Every call into the library on this connection is made under _lock,
    // so the library's own lock of the connection, taken again by every
    // call (each column of each row read), is left out.
    int rc = _api->open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX,
                           nullptr);
    if (rc != SQLITE_OK) {
        if (db) _api->close(db);
        return false;
    }
    // Another process (or connection) holding the file briefly makes a
    // statement wait up to this long instead of failing with "busy"; a
    // commit that meets a reader then completes.
    _api->busy_timeout(db, kBusyTimeoutMs);
    _db = db;
    return true;
}

SqliteDb::OpState& SqliteDb::_state() {
    // Per thread, keyed by the connection's serial number: an address may be
    // reused by a later connection, a serial number never. The states live
    // in a fiber-local slot whose callback frees them when the thread ends;
    // a thread_local map would be destroyed after this runtime has already
    // freed the thread's storage, which corrupts the heap at thread exit.
    struct States {
        std::map<unsigned long long, OpState> bySerial;
        unsigned long long lastOwner = 0;
        OpState* last = nullptr;
        static void WINAPI Free(void* states) { delete static_cast<States*>(states); }
    };
    static const DWORD slot = FlsAlloc(&States::Free);
    thread_local States* unslotted = nullptr;  // only without a free slot; kept to the end
    States* states = slot == FLS_OUT_OF_INDEXES ? unslotted : static_cast<States*>(FlsGetValue(slot));
    if (!states) {
        states = new States;
        if (slot == FLS_OUT_OF_INDEXES) unslotted = states;
        else FlsSetValue(slot, states);
    }
    if (states->lastOwner == _serial) return *states->last;
    auto it = states->bySerial.find(_serial);
    if (it == states->bySerial.end())
        it = states->bySerial.emplace(_serial, OpState{_load_status, GetErrorText(_load_status), {}}).first;
    states->lastOwner = _serial;
    states->last = &it->second;
    return it->second;
}

void SqliteDb::_set(int status, std::wstring detail) {
    auto& st = _state();
    if (st.status != status) {
        st.status = status;
        st.error = GetErrorText(status);
    }
    if (status != SUCCESS) st.detail = std::move(detail);
}

int SqliteDb::GetStatus() { return _state().status; }
std::wstring SqliteDb::GetError() { return _state().error; }
std::wstring SqliteDb::GetDetail() { return _state().detail; }

std::wstring SqliteDb::GetErrorText(int status) {
    switch (status) {
        case NOT_INITIALISED: return L"初期化未実行です。";
        case SUCCESS: return L"";
        case LIBRARY_MISSING: return L"sqlite3.dll が見つかりません。";
        case LIBRARY_LOAD_FAILED:
        case ENTRY_POINT_MISSING:
        case OPEN_FAILED: return L"データベースの初期化に失敗しました。";
        case QUERY_FAILED: return L"SQLクエリ実行に失敗しました。";
        case TRANSACTION_FAILED: return L"トランザクション処理に失敗しました。";
        case CONVERSION_FAILED: return L"文字コードの変換に失敗しました。";
        case PROCESSING_FAILED: return L"データベース処理に失敗しました。";
        default: return L"";
    }
}

bool SqliteDb::_to_utf8(const std::wstring& sql, std::string& out) {
    if (sql.size() > kMaxSqlChars) return false;
    try {
        out = STRING::ToUtf8(sql);
    } catch (STRING::STRING_ERR) {
        return false;
    }
    return true;
}

std::wstring SqliteDb::_last_error() {
    try {
        return STRING::FromUtf8(_api->errmsg(_db));
    } catch (STRING::STRING_ERR) {
        return L"エラーメッセージ取得に失敗しました。";
    }
}

int SqliteDb::_exec(const char* sql, RowFn callback, void* arg, std::wstring* detail) {
    char* message = nullptr;
    int rc = _api->exec(_db, sql, callback, arg, &message);
    if (rc != SQLITE_OK && detail) {
        try {
            *detail = message ? STRING::FromUtf8(message) : _last_error();
        } catch (STRING::STRING_ERR) {
            *detail = L"エラーメッセージ取得に失敗しました。";
        }
    }
    if (message) _api->free(message);
    return rc;
}

bool SqliteDb::_ready_text(const std::wstring& sql, std::string& utf8) {
    if (!IsReady()) {
        _set(_load_status);
        return false;
    }
    if (!_to_utf8(sql, utf8)) {
        _set(CONVERSION_FAILED);
        return false;
    }
    return true;
}

void SqliteDb::SetBacklog(Backlog* backlog) {
    CSLock lock(_lock);
    _backlog = backlog;
}

void SqliteDb::Settle(size_t limit) {
    if (!IsReady()) return;
    CSLock lock(_lock);
    _settle(limit);
}

void SqliteDb::_settle(size_t limit) {
    if (!_backlog || _settling || _txn_owner == GetCurrentThreadId() || !_backlog->Pending()) return;
    _settling = true;
    try {
        _backlog->Run(*this, limit);
    } catch (...) {
    }
    _settling = false;
}

bool SqliteDb::Execute(const std::wstring& sql) {
    std::string utf8;
    if (!_ready_text(sql, utf8)) return false;
    CSLock lock(_lock);
    _settle();
    std::wstring detail;
    const int rc = _exec(utf8.c_str(), nullptr, nullptr, &detail);
    _follow_transaction();
    if (rc != SQLITE_OK) {
        _set(QUERY_FAILED, detail);
        return false;
    }
    _set(SUCCESS);
    return true;
}

bool SqliteDb::Query(const std::wstring& sql, ResultSet& result) {
    result.Clear();
    std::string utf8;
    if (!_ready_text(sql, utf8)) return false;
    CSLock lock(_lock);
    _settle();
    std::wstring detail;
    int rc = _exec(utf8.c_str(), &RowCallback, &result, &detail);
    _follow_transaction();
    if (rc == SQLITE_OK) {
        _set(SUCCESS);
        return true;
    }
    _set(rc == SQLITE_ABORT ? CONVERSION_FAILED : QUERY_FAILED, detail);
    return false;
}

std::unique_ptr<SqliteDb::Statement> SqliteDb::Prepare(const std::wstring& sql) {
    if (!IsReady()) {
        _set(_load_status);
        return nullptr;
    }
    if (sql.size() > kMaxSqlChars) {
        _set(CONVERSION_FAILED);
        return nullptr;
    }
    CSLock lock(_lock);
    _settle();
    sqlite3_stmt* stmt = nullptr;
    const void* tail = nullptr;
    int bytes = static_cast<int>((sql.size() + 1) * sizeof(wchar_t));
    int rc = _api->prepare16_v2(_db, sql.c_str(), bytes, &stmt, &tail);
    if (rc != SQLITE_OK || stmt == nullptr) {
        _set(QUERY_FAILED, rc != SQLITE_OK ? _last_error() : L"empty statement");
        if (stmt) _api->finalize(stmt);
        return nullptr;
    }
    // One statement per text: bound values must not go to a second one.
    if (tail && !STRING::Trim(static_cast<const wchar_t*>(tail)).empty()) {
        _api->finalize(stmt);
        _set(QUERY_FAILED, L"more than one statement in a prepared text");
        return nullptr;
    }
    _set(SUCCESS);
    return std::unique_ptr<Statement>(new Statement(this, stmt));
}

bool SqliteDb::Execute(const std::wstring& sql, const std::vector<SqlValue>& values) {
    auto stmt = Prepare(sql);
    if (!stmt || !stmt->BindAll(values)) return false;
    while (stmt->Step()) {
    }
    return !stmt->Failed();
}

bool SqliteDb::Query(const std::wstring& sql, const std::vector<SqlValue>& values, ResultSet& result) {
    result.Clear();
    auto stmt = Prepare(sql);
    if (!stmt || !stmt->BindAll(values)) return false;
    CSLock lock(_lock);
    while (stmt->Step()) {
        int n = stmt->ColumnCount();
        if (result.columns.empty())
            for (int i = 0; i < n; ++i) result.columns.push_back(stmt->ColumnName(i));
        std::vector<std::wstring> row;
        row.reserve(n);
        for (int i = 0; i < n; ++i) row.push_back(stmt->ColumnText(i));
        result.rows.push_back(std::move(row));
    }
    if (stmt->Failed()) {
        result.Clear();
        return false;
    }
    return true;
}

bool SqliteDb::InTransaction() {
    CSLock lock(_lock);
    return _txn_owner == GetCurrentThreadId();
}

bool SqliteDb::Begin() {
    if (!IsReady()) {
        _set(_load_status);
        return false;
    }
    _lock.Enter();  // kept until the transaction ends
    if (_txn_owner == GetCurrentThreadId()) {
        _lock.Leave();
        _set(TRANSACTION_FAILED, L"a transaction is already open on this thread");
        return false;
    }
    _settle();
    for (int attempt = 0;; ++attempt) {
        std::wstring detail;
        int rc = _exec("BEGIN IMMEDIATE;", nullptr, nullptr, &detail);
        if (rc == SQLITE_OK) {
            _txn_owner = GetCurrentThreadId();
            _set(SUCCESS);
            return true;
        }
        if (!IsBusy(rc) || attempt + 1 >= kBeginRetries) {
            _set(TRANSACTION_FAILED, detail);
            _lock.Leave();
            return false;
        }
        Sleep(kBeginRetryMs);
    }
}

void SqliteDb::_follow_transaction() {
    // Called with the operation lock held, after a statement has run. A
    // transaction that a statement text opened ("BEGIN;") is held for this
    // thread as one of Begin is; one that a statement ended (COMMIT, END,
    // ROLLBACK as text, or an error that rolled it back) lets the hold go.
    const DWORD self = GetCurrentThreadId();
    const bool open = !_api->get_autocommit(_db);
    if (open && _txn_owner == 0) {
        _lock.Enter();  // kept until the transaction ends
        _txn_owner = self;
    } else if (!open && _txn_owner == self) {
        _txn_owner = 0;
        _lock.Leave();  // the hold taken when the transaction began
    }
}

bool SqliteDb::_end_transaction(const char* sql) {
    if (!IsReady()) {
        _set(_load_status);
        return false;
    }
    CSLock lock(_lock);
    std::wstring detail;
    int rc = _exec(sql, nullptr, nullptr, &detail);
    if (rc == SQLITE_OK)
        _set(SUCCESS);
    else
        _set(TRANSACTION_FAILED, detail);
    _follow_transaction();
    return rc == SQLITE_OK;
}

bool SqliteDb::Commit() { return _end_transaction("COMMIT;"); }
bool SqliteDb::End() { return _end_transaction("END;"); }
bool SqliteDb::Rollback() { return _end_transaction("ROLLBACK;"); }

// ---- Statement ----

SqliteDb::Statement::~Statement() {
    CSLock lock(_db->_lock);
    _db->_api->finalize(_stmt);
}

bool SqliteDb::Statement::Run(const std::vector<SqlValue>& values) {
    CSLock lock(_db->_lock);
    auto& api = *_db->_api;
    api.reset(_stmt);
    _failed = false;
    // The values outlive the step, so SQLite need not copy them; the bindings
    // are cleared again before returning. The buffers are all made first: a
    // short text lives inside its buffer object, which must not move once
    // bound.
    if (_utf8.size() < values.size()) _utf8.resize(values.size());
    bool ok = true;
    for (size_t i = 0; i < values.size() && ok; ++i) ok = _bind(static_cast<int>(i + 1), values[i], false);
    if (ok)
        while (Step()) {
        }
    api.reset(_stmt);
    api.clear_bindings(_stmt);
    return ok && !_failed;
}

bool SqliteDb::Statement::Bind(int index, const SqlValue& value) {
    CSLock lock(_db->_lock);
    return _bind(index, value, true);
}

bool SqliteDb::Statement::_bind(int index, const SqlValue& value, bool copy) {
    auto& api = *_db->_api;
    int rc = SQLITE_OK;
    if (std::holds_alternative<std::monostate>(value)) {
        rc = api.bind_null(_stmt, index);
    } else if (auto* i = std::get_if<long long>(&value)) {
        rc = api.bind_int64(_stmt, index, *i);
    } else if (auto* d = std::get_if<double>(&value)) {
        rc = api.bind_double(_stmt, index, *d);
    } else {
        const auto& s = std::get<std::wstring>(value);
        if (copy) {
            rc = api.bind_text16(_stmt, index, s.c_str(), static_cast<int>(s.size() * sizeof(wchar_t)),
                                 SQLITE_TRANSIENT);
        } else {
            // Converted into a buffer of the statement that is reused from
            // row to row, and handed over without a copy.
            std::string& buf = _utf8[index - 1];
            int need = s.empty() ? 0
                                 : WideCharToMultiByte(CP_UTF8, 0, s.data(), static_cast<int>(s.size()), nullptr, 0,
                                                       nullptr, nullptr);
            if (buf.size() < static_cast<size_t>(need) + 1) buf.resize(static_cast<size_t>(need) + 1);
            int n = need ? WideCharToMultiByte(CP_UTF8, 0, s.data(), static_cast<int>(s.size()), buf.data(), need,
                                               nullptr, nullptr)
                         : 0;
            if (n != need) {
                _failed = true;
                _db->_set(CONVERSION_FAILED);
                return false;
            }
            rc = api.bind_text(_stmt, index, buf.data(), n, SQLITE_STATIC);
        }
    }
    if (rc != SQLITE_OK) {
        _failed = true;
        _db->_set(QUERY_FAILED, _db->_last_error());
        return false;
    }
    return true;
}

bool SqliteDb::Statement::BindAll(const std::vector<SqlValue>& values) {
    for (size_t i = 0; i < values.size(); ++i)
        if (!Bind(static_cast<int>(i + 1), values[i])) return false;
    return true;
}

bool SqliteDb::Statement::Step() {
    CSLock lock(_db->_lock);
    if (_failed) return false;
    int rc = _db->_api->step(_stmt);
    if (rc == SQLITE_ROW) return true;
    if (rc == SQLITE_DONE) {
        _db->_set(SUCCESS);
    } else {
        _failed = true;
        _db->_set(QUERY_FAILED, _db->_last_error());
    }
    _db->_follow_transaction();
    return false;
}

void SqliteDb::Statement::Reset() {
    CSLock lock(_db->_lock);
    _db->_api->reset(_stmt);
    _db->_api->clear_bindings(_stmt);
    _failed = false;
}

int SqliteDb::Statement::ColumnCount() {
    CSLock lock(_db->_lock);
    return _db->_api->column_count(_stmt);
}

std::wstring SqliteDb::Statement::ColumnName(int column) {
    CSLock lock(_db->_lock);
    return Text16(_db->_api->column_name16(_stmt, column));
}

std::wstring SqliteDb::Statement::ColumnText(int column) {
    CSLock lock(_db->_lock);
    return Text16(_db->_api->column_text16(_stmt, column));
}

void SqliteDb::Statement::ColumnTexts(int count, std::vector<std::wstring>& texts) {
    texts.resize(static_cast<size_t>(std::max(count, 0)));
    CSLock lock(_db->_lock);
    for (int i = 0; i < count; ++i) {
        // The stored UTF-8, converted here: the library's own conversion to
        // UTF-16 allocates a buffer for every column of every row.
        const auto* utf8 = reinterpret_cast<const char*>(_db->_api->column_text(_stmt, i));
        const int bytes = utf8 ? _db->_api->column_bytes(_stmt, i) : 0;
        std::wstring& text = texts[static_cast<size_t>(i)];
        const int n = bytes > 0 ? MultiByteToWideChar(CP_UTF8, 0, utf8, bytes, nullptr, 0) : 0;
        text.resize(static_cast<size_t>(n));
        if (n > 0) MultiByteToWideChar(CP_UTF8, 0, utf8, bytes, text.data(), n);
        // As ColumnText: a text ends at its first NUL.
        const size_t nul = text.find(L'\0');
        if (nul != std::wstring::npos) text.resize(nul);
    }
}

long long SqliteDb::Statement::ColumnInt64(int column) {
    CSLock lock(_db->_lock);
    return _db->_api->column_int64(_stmt, column);
}

bool SqliteDb::Statement::ColumnIsNull(int column) {
    CSLock lock(_db->_lock);
    return _db->_api->column_type(_stmt, column) == SQLITE_NULL;
}

}  // namespace SYSTEM
