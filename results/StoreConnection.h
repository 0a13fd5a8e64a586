#pragma once
// Settings of the program's database connection for the result store.
//
// The result database is a private temporary file of this process: its
// pages live in the connection's page cache (64 MiB at most) until the cache
// overflows. Its rollback journal, statement journals and sorts go to
// memory, so that a transaction, a multi-row insert or a large ORDER BY does
// not write temporary files.

#include "foundation/SqliteDb.h"

namespace RESULTLIST {

// Made once per process, before the first list uses the connection.
void PrepareStoreConnection(SYSTEM::SqliteDb* db);

// Raises the connection's page cache while many rows are inserted (a list
// file load), so that the indexes' pages are not written out and read back
// for every batch; the previous size comes back with the object's end.
class LargePageCache {
public:
    explicit LargePageCache(SYSTEM::SqliteDb* db);
    ~LargePageCache();
    LargePageCache(const LargePageCache&) = delete;
    LargePageCache& operator=(const LargePageCache&) = delete;

private:
    SYSTEM::SqliteDb* _db;
    std::wstring _previous;
};

}  // namespace RESULTLIST
