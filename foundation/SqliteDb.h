#pragma once
// The program's one SQLite connection. sqlite3.dll is loaded at run time from
// the program's folder.
//
// Values never go into SQL text: statements take bound parameters (Execute,
// Query and Prepare with a value list). SqlQuote is the one helper for the
// few statements that must stay plain text.
//
// Locking: one process-wide lock covers each operation and is held while a
// transaction is open, from Begin (or a statement that begins one) to the
// Commit, Rollback or End (or the statement) that closes it, so a statement
// of another thread can neither join nor end a transaction it did not begin. Lock order: a result list's row or view lock before this lock.
// The status code and texts describe the calling thread's last operation.
//
// Backlog: writes that other threads handed over without waiting (a write
// queue) run before any statement that a thread outside a transaction
// starts here (Execute, Query, Prepare, Begin), so every statement sees all
// the writes handed over before it.

#include <windows.h>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "CriticalSection.h"
#include "UniqueHandle.h"

struct sqlite3;
struct sqlite3_stmt;

namespace SYSTEM {

// NULL, integer, real or text.
using SqlValue = std::variant<std::monostate, long long, double, std::wstring>;

// 'text' with every ' doubled: a text literal for a statement kept as text.
std::wstring SqlQuote(std::wstring_view text);

class SqliteDb {
public:
    enum Status {
        NOT_INITIALISED = 0,
        SUCCESS = 1,
        LIBRARY_MISSING = 2,
        LIBRARY_LOAD_FAILED = 3,
        ENTRY_POINT_MISSING = 4,
        OPEN_FAILED = 5,
        QUERY_FAILED = 6,
        TRANSACTION_FAILED = 7,
        CONVERSION_FAILED = 8,
        PROCESSING_FAILED = 9,
    };
    static constexpr size_t kMaxSqlChars = 2000000;
    static constexpr int kBusyTimeoutMs = 1000;  // SQLite's own wait on a locked file, per statement
    static constexpr int kBeginRetries = 10;     // "BEGIN IMMEDIATE;" tries on a busy database
    static constexpr DWORD kBeginRetryMs = 100;  // pause between tries

    class ResultSet {
    public:
        std::vector<std::vector<std::wstring>> rows;
        std::vector<std::wstring> columns;
        size_t cursor = 0;

        void Clear() {
            rows.clear();
            columns.clear();
            cursor = 0;
        }
        bool Next(std::map<std::wstring, std::wstring>& row);
        bool Next(std::vector<std::wstring>& row);
    };

    // A prepared statement. Bind indexes start at 1.
    class Statement {
    public:
        ~Statement();
        Statement(const Statement&) = delete;
        Statement& operator=(const Statement&) = delete;

        bool Bind(int index, const SqlValue& value);
        bool BindAll(const std::vector<SqlValue>& values);
        // True while a row is ready; false when done or failed (see Failed()).
        bool Step();
        bool Failed() const { return _failed; }
        // Makes the statement ready to run again with new values.
        void Reset();
        // Reset, bind and run a statement that returns no rows, in one step.
        bool Run(const std::vector<SqlValue>& values);
        int ColumnCount();
        std::wstring ColumnName(int column);
        std::wstring ColumnText(int column);  // NULL gives ""
        // The texts of columns 0 to count - 1 into `texts`, which keeps its
        // strings' room: for reading many rows.
        void ColumnTexts(int count, std::vector<std::wstring>& texts);
        long long ColumnInt64(int column);
        bool ColumnIsNull(int column);

    private:
        friend class SqliteDb;
        Statement(SqliteDb* db, sqlite3_stmt* stmt) : _db(db), _stmt(stmt) {}
        bool _bind(int index, const SqlValue& value, bool copy);
        SqliteDb* _db;
        sqlite3_stmt* _stmt;
        bool _failed = false;
        std::vector<std::string> _utf8;  // per-parameter conversion buffers of Run
    };

    // The program-wide connection. While it is not open, a non-empty path
    // replaces the stored database path; "" opens a private temporary
    // database. Later calls return the same object and never retry a
    // failed load.
    static SqliteDb* Instance(const std::wstring& path = L"");

    // A separate connection (tests, tools): the library is taken from
    // `libraryFolder`.
    SqliteDb(const std::wstring& path, const std::wstring& libraryFolder);
    ~SqliteDb();
    SqliteDb(const SqliteDb&) = delete;
    SqliteDb& operator=(const SqliteDb&) = delete;

    bool IsReady() const { return _db != nullptr; }
    // The database file; empty for the private temporary database.
    const std::wstring& Path() const { return _path; }

    // Work handed over for this connection that has to run before the
    // connection's next statement.
    class Backlog {
    public:
        virtual ~Backlog() = default;
        // Any thread, cheap: whether work is waiting.
        virtual bool Pending() const = 0;
        // Runs at most `limit` waiting pieces of work; called with the
        // connection's lock held and no transaction open. Statements of this
        // connection made in here do not start the backlog again.
        virtual void Run(SqliteDb& db, size_t limit) = 0;
    };
    // The backlog of the connection (one at most; null removes it).
    void SetBacklog(Backlog* backlog);
    // Runs up to `limit` pieces of the backlog now (nothing while the
    // calling thread has a transaction open).
    void Settle(size_t limit = static_cast<size_t>(-1));

    bool Execute(const std::wstring& sql);
    bool Execute(const std::wstring& sql, const std::vector<SqlValue>& values);
    bool Query(const std::wstring& sql, ResultSet& result);
    bool Query(const std::wstring& sql, const std::vector<SqlValue>& values, ResultSet& result);
    // Null on failure (status and texts set).
    std::unique_ptr<Statement> Prepare(const std::wstring& sql);

    // Opens a write transaction. False when the database stays busy after
    // the bounded retries or refuses the transaction.
    bool Begin();
    bool Commit();
    bool End();
    bool Rollback();
    // True while the calling thread has a transaction open.
    bool InTransaction();

    int GetStatus();
    std::wstring GetError();   // the message of the status code
    std::wstring GetDetail();  // SQLite's own text of the last failure
    static std::wstring GetErrorText(int status);

private:
    struct Api;
    struct OpState {
        int status;
        std::wstring error;
        std::wstring detail;
    };

    using RowFn = int (*)(void*, int, char**, char**);
    int _load(const std::wstring& libraryFolder);
    // sqlite3_exec with the caller holding the lock; on failure `detail`
    // gets SQLite's message.
    int _exec(const char* sql, RowFn callback, void* arg, std::wstring* detail);
    // Checks that the database is open and converts the text (status set
    // on failure).
    bool _ready_text(const std::wstring& sql, std::string& utf8);
    bool _open();
    bool _to_utf8(const std::wstring& sql, std::string& out);
    OpState& _state();
    void _set(int status, std::wstring detail = {});
    std::wstring _last_error();
    bool _end_transaction(const char* sql);
    // With the lock held: runs the backlog unless this thread is in a
    // transaction or already running it.
    void _settle(size_t limit = static_cast<size_t>(-1));
    // Takes or lets go the transaction hold as the connection now stands.
    void _follow_transaction();

    unsigned long long _serial = 0;
    std::wstring _path;
    std::unique_ptr<Api> _api;
    UniqueModule _library;
    sqlite3* _db = nullptr;
    int _load_status = NOT_INITIALISED;
    CriticalSection _lock;   // each operation, and a whole transaction
    DWORD _txn_owner = 0;    // thread holding a transaction (0: none)
    int _txn_depth = 0;      // extra Enter()s of the owner for its transaction
    Backlog* _backlog = nullptr;  // under the lock
    bool _settling = false;       // under the lock: the backlog is running
};

}  // namespace SYSTEM
