#include "search/HostRecords.h"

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

CriticalSection& MapLock() {
    static CriticalSection lock;
    return lock;
}

}  // namespace

HostAddrEntry& FindOrAddHostAddrEntry(HostAddrMap& map, const std::wstring& mac, bool* created) {
    HostAddrEntry* entry = nullptr;
    bool isNew = false;
    {
        CSLock hold(MapLock());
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
