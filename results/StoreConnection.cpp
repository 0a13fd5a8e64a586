#include "results/StoreConnection.h"

#include <mutex>

namespace RESULTLIST {

namespace {
constexpr const wchar_t* kLoadCacheSize = L"PRAGMA cache_size = -131072";  // KiB: 128 MiB at most
// The store's pages stay in memory up to this size (a sweep of 65,536 hosts
// makes some 15 MiB); beyond it the oldest go to the database file. With the
// library's default of 2 MiB a sweep's rows went out to the file and came
// back for every later lookup, sort and page, each page a file read.
constexpr const wchar_t* kStoreCacheSize = L"PRAGMA cache_size = -65536";  // KiB: 64 MiB at most
}

void PrepareStoreConnection(SYSTEM::SqliteDb* db) {
    static std::once_flag once;
    std::call_once(once, [db] {
        // Taken under the connection's lock, so no transaction is open.
        if (!db) return;
        db->Execute(L"PRAGMA temp_store = MEMORY");
        db->Execute(kStoreCacheSize);
        // The private temporary database goes with the process, so its
        // rollback journal need not survive a crash: kept in memory, a
        // transaction writes no journal file (README, "Performance notes"). A database file of its own (debug runs) keeps its journal
        // on disk, so that a crash cannot leave it damaged.
        if (db->Path().empty()) db->Execute(L"PRAGMA journal_mode = MEMORY");
    });
}

LargePageCache::LargePageCache(SYSTEM::SqliteDb* db) : _db(db) {
    SYSTEM::SqliteDb::ResultSet rs;
    if (!_db || !_db->Query(L"PRAGMA cache_size", rs) || rs.rows.empty() || rs.rows[0].empty()) return;
    _previous = rs.rows[0][0];
    if (!_db->Execute(kLoadCacheSize)) _previous.clear();
}

LargePageCache::~LargePageCache() {
    if (_previous.empty()) return;
    // A number read back from the connection itself.
    for (wchar_t c : _previous)
        if (c != L'-' && (c < L'0' || c > L'9')) return;
    _db->Execute(L"PRAGMA cache_size = " + _previous);
}

}  // namespace RESULTLIST
