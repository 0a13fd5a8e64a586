#pragma once
// The device cache: the network devices (hosts that are not computers) found
// by the last device discovery, kept in table ntwkdev of the program's result
// database so that a later workgroup search can take them from there.

#include <memory>
#include <vector>

#include "search/HostRecords.h"

namespace SYSTEM {
class SqliteDb;
}

class HostCacheManager {
public:
    // Empties the cache (the table is dropped and created again).
    static void Init();
    // Caches one device. A record without a MAC text is ignored; a device
    // already cached (same MAC) keeps its first row. Always ends without an
    // open transaction.
    static void Add(const WORKER::NtwkHostInfo& host);
    // Every cached device, in the order the query returns them; empty when
    // the table is missing.
    static std::vector<std::shared_ptr<WORKER::NtwkHostInfo>> GetAll();

private:
    static SYSTEM::SqliteDb* _db();
};
