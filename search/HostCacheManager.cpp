#include "search/HostCacheManager.h"

#include <map>
#include <string>

#include "foundation/Synchronization.h"
#include "foundation/SqliteDb.h"
#include "foundation/Trace.h"

namespace {

// Serialises the cache's writers and readers of the whole program.
CriticalSection& CacheLock() {
    static CriticalSection lock;
    return lock;
}

const wchar_t kCreateTable[] =
    L"CREATE TABLE ntwkdev ("
    L" mac TEXT NOT NULL "
    L",ipv4 TEXT NOT NULL "
    L",ipv6 TEXT NOT NULL "
    L",host TEXT NOT NULL "
    L",PRIMARY KEY( mac ) )";

}  // namespace

SYSTEM::SqliteDb* HostCacheManager::_db() { return SYSTEM::SqliteDb::Instance(); }

void HostCacheManager::Init() {
    SYSTEM::SqliteDb* db = _db();
    if (db->Execute(L"DROP TABLE IF EXISTS ntwkdev") && db->Execute(kCreateTable)) return;
    SYSTEM::Trace(L"`anonymous-namespace'::HostCacheManager::Init", __LINE__,
                  L"InitNtwkDevTable failed : " + db->GetError() + L" " + db->GetDetail());
}

void HostCacheManager::Add(const WORKER::NtwkHostInfo& host) {
    if (host.mac.empty()) return;
    CSLock lock(CacheLock());
    SYSTEM::SqliteDb* db = _db();
    if (!db->Begin()) {
        SYSTEM::Trace(L"HostCacheManager::Add", __LINE__, L"Begin failed : " + db->GetError() + L" " + db->GetDetail());
        return;
    }
    // Announced texts come from the network: they are bound, never part of
    // the statement.
    const bool inserted = db->Execute(L"INSERT INTO ntwkdev ( mac, ipv4, ipv6, host ) VALUES ( ?, ?, ?, ? ) ",
                                      {host.mac, host.ipv4, host.ipv6, host.host});
    if (inserted && db->Commit()) return;
    SYSTEM::Trace(L"HostCacheManager::Add", __LINE__,
                  L"insert failed : " + db->GetError() + L" " + db->GetDetail() + L" mac=" + host.mac);
    // A failed insert (a MAC already cached) or commit must not leave the
    // transaction open: the next Begin of this or any other thread would
    // wait for it forever.
    if (db->InTransaction()) db->Rollback();
}

std::vector<std::shared_ptr<WORKER::NtwkHostInfo>> HostCacheManager::GetAll() {
    std::vector<std::shared_ptr<WORKER::NtwkHostInfo>> hosts;
    CSLock lock(CacheLock());
    SYSTEM::SqliteDb::ResultSet rs;
    if (!_db()->Query(L"SELECT mac ,ipv4 ,ipv6 ,host FROM ntwkdev ", rs)) return hosts;
    std::map<std::wstring, std::wstring> row;
    while (rs.Next(row)) {
        auto host = std::make_shared<WORKER::NtwkHostInfo>();
        host->host = row[L"host"];
        host->ipv4 = row[L"ipv4"];
        host->ipv6 = row[L"ipv6"];
        host->mac = row[L"mac"];
        hosts.push_back(std::move(host));
    }
    return hosts;
}
