#include "search/HostRecords.h"

#include <cstdint>

HostAddrEntry::HostAddrEntry(const HostAddrEntry& other) {
    CSLock hold(const_cast<CriticalSection&>(other.lock));
    mac = other.mac;
    vendor = other.vendor;
    ipv4_list = other.ipv4_list;
    ipv6_list = other.ipv6_list;
    virtual_mark = other.virtual_mark;
}

HostAddrEntry& HostAddrEntry::operator=(const HostAddrEntry& other) {
    if (this == &other) return *this;
    // Copy the source under its lock first, then take ours: never both at once.
    HostAddrEntry copy(other);
    CSLock hold(lock);
    mac = std::move(copy.mac);
    vendor = std::move(copy.vendor);
    ipv4_list = std::move(copy.ipv4_list);
    ipv6_list = std::move(copy.ipv6_list);
    virtual_mark = std::move(copy.virtual_mark);
    return *this;
}

namespace {

// Lookups on one map are serialised by a lock that map shares with few
// others: every thread of a sweep fills a map of its own, and one lock for
// all of them had them queue behind each other (a holder put off the
// processor holds up the rest).
CriticalSection& MapLock(const HostAddrMap& map) {
    static CriticalSection locks[64];
    // The maps sit at one offset of stacks that lie a megabyte apart: the
    // address is mixed before its top bits pick the lock.
    const uint64_t address = reinterpret_cast<uintptr_t>(&map);
    return locks[((address ^ (address >> 20)) * 0x9E3779B97F4A7C15ull) >> 58];
}

}  // namespace

HostAddrEntry& FindOrAddHostAddrEntry(HostAddrMap& map, const std::wstring& mac, bool* created) {
    HostAddrEntry* entry = nullptr;
    bool isNew = false;
    {
        CSLock hold(MapLock(map));
        auto found = map.find(mac);
        if (found == map.end()) {
            found = map.try_emplace(mac).first;
            found->second.mac = mac;
            isNew = true;
        }
        entry = &found->second;
    }
    if (created) *created = isNew;
    return *entry;
}
